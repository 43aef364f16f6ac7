// STAND-IN until the search engine lands (the browsing unit replaces this
// file): no search panel, no result articles.
#include "articles/search.h"

void search_init()
{
}

void search_frame(char*, int*, Pix*)
{
}

void search_done()
{
}
