// Keyword search over the searchable articles: the search panel,
// the typed query and the generated result articles.
#pragma once

struct Pix;

void search_init();
// One frame of search mode: draws the panel into frame; on submission writes
// the result article's name into resultName and sets *searchActive to 0.
void search_frame(char* resultName, int* searchActive, Pix* frame);
void search_done();
