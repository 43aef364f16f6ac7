// STAND-IN until navigation lands (the browsing unit replaces this file):
// links, buttons and action keys do nothing yet.
#include "shell/magazine.h"

void magazine_actions()
{
}
