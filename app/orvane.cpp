/*
 * Passes the command line to orvane_main and returns its status.
 */
#include "app/main.h"

int main(int argc, char** argv)
{
    return orvane_main(argc, argv);
}
