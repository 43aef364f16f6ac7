// The magazine's picture: every frame is composed at this size, the covers'
// textures and the glyph rasters match it, and the window shows it scaled
// by a whole factor.
#pragma once

enum { SCREEN_WIDTH = 640, SCREEN_HEIGHT = 480 };
