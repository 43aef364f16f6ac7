// Integer scaling of a picture for presentation: every pixel becomes a
// factor × factor block (no filtering), for 16- and 32-bit pixels.
#pragma once

#include <cstdint>

enum { SCALE_FACTOR_MAX = 4 };

// Writes the width × height picture at source (rows sourcePitch bytes
// apart, bytesPerPixel 2 or 4) into target (rows targetPitch bytes apart)
// as (width × factor) × (height × factor) pixels. Factors outside 1 ...
// SCALE_FACTOR_MAX and other pixel sizes write nothing.
void scale_blocks(const void* source, int sourcePitch, int width, int height, int bytesPerPixel,
                  void* target, int targetPitch, int factor);
