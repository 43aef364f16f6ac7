#include "app/main.h"

#include <cstdio>

EngineSetup engineSetup = {1, 1, 1, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32, 1};

void setup_defaults(EngineSetup* setup)
{
    *setup = EngineSetup{1, 1, 1, 2000, 2000, 1, 0, 1, 1, 0, 1, 0, 32, 1};
}

int orvane_main(int, char**)
{
    printf("orvane: the reader is not built yet\n");
    return 0;
}

void setup_load()
{
}

void setup_save()
{
}
