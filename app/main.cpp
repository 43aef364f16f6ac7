#include "app/main.h"

#include <cstdio>

int orvane_main(int, char**)
{
    printf("orvane: the reader is not built yet\n");
    return 0;
}
