// Pictures every issue needs in the same form: the plasma map of the
// dissolve and the mouse cursor. The demo and `magtool new` share them.
#pragma once

#include "imgwrite.h"

// Diamond-square fractal plasma, 640 x 480, equalised so every threshold
// 0..255 dissolves an equal share of the screen.
Indexed plasma_map();
// The arrow cursor, 12 x 19: hot spot at the top-left pixel, 0 transparent.
Canvas cursor_arrow();
