// Integer scaling: each source row is widened once into the first of its
// target rows, which is then copied to the other factor - 1 rows.
#include "gfx/scale.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The scalar widening, used for whole rows and for the pixels left over by the vector loops. With
// Factor 3, a row A B becomes A A A B B B.
template <class Pixel, int Factor>
static void widen_plain(const Pixel* source, Pixel* target, int width)
{
    for (int x = 0; x < width; x++) {
        Pixel p = source[x];
        for (int k = 0; k < Factor; k++)
            target[x * Factor + k] = p;
    }
}

// Widens four 32-bit pixels per step where SSE2 has a shuffle for it.
template <int Factor>
static void widen32(const uint32_t* source, uint32_t* target, int width)
{
    // Counts the source pixels already widened. Without SSE2, or with a factor that has no vector
    // branch, it stays 0 and widen_plain does the whole row.
    int x = 0;
#if defined(__SSE2__)
    if (Factor == 2 || Factor == 4) {
        // A step runs only while four whole pixels remain, so no load passes the row's end: width
        // 10 takes two steps and leaves two pixels.
        for (; x + 4 <= width; x += 4) {
            // Unaligned loads and stores, because nothing here requires the rows to start on a
            // 16-byte boundary.
            __m128i p = _mm_loadu_si128((const __m128i*)(source + x));
            __m128i* out = (__m128i*)(target + x * Factor);
            if (Factor == 2) {
                // Interleaving p with itself doubles each pixel: the low half gives 0 0 1 1, the
                // high half 2 2 3 3.
                _mm_storeu_si128(out, _mm_unpacklo_epi32(p, p));
                _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(p, p));
            } else {
                // Each constant repeats one 2-bit pixel number in all four lanes: 0x55 is 01 01 01
                // 01, so pixel 1 fills the whole register.
                _mm_storeu_si128(out, _mm_shuffle_epi32(p, 0x00));
                _mm_storeu_si128(out + 1, _mm_shuffle_epi32(p, 0x55));
                _mm_storeu_si128(out + 2, _mm_shuffle_epi32(p, 0xAA));
                _mm_storeu_si128(out + 3, _mm_shuffle_epi32(p, 0xFF));
            }
        }
    } else if (Factor == 3) {
        // p0 p0 p0 p1 | p1 p1 p2 p2 | p2 p3 p3 p3
        for (; x + 4 <= width; x += 4) {
            __m128i p = _mm_loadu_si128((const __m128i*)(source + x));
            __m128i* out = (__m128i*)(target + x * 3);
            // The lowest two bits choose the first lane: 0x40 is 01 00 00 00 in binary, which
            // reads as 0 0 0 1 from the first lane on.
            __m128i a = _mm_shuffle_epi32(p, 0x40);   // 0 0 0 1
            __m128i b = _mm_shuffle_epi32(p, 0xA5);   // 1 1 2 2
            __m128i c = _mm_shuffle_epi32(p, 0xFE);   // 2 3 3 3
            _mm_storeu_si128(out, a);
            _mm_storeu_si128(out + 1, b);
            _mm_storeu_si128(out + 2, c);
        }
    }
#endif
    // With width 10 and factor 3, x is 8 here, so the last two pixels go to target pixels 24 to
    // 29.
    widen_plain<uint32_t, Factor>(source + x, target + x * Factor, width - x);
}

// Eight 16-bit pixels per step for factor 2; the others pixel by pixel.
template <int Factor>
static void widen16(const uint16_t* source, uint16_t* target, int width)
{
    int x = 0;
#if defined(__SSE2__)
    if (Factor == 2) {
        for (; x + 8 <= width; x += 8) {
            __m128i p = _mm_loadu_si128((const __m128i*)(source + x));
            __m128i* out = (__m128i*)(target + x * 2);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(p, p));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(p, p));
        }
    }
#endif
    widen_plain<uint16_t, Factor>(source + x, target + x * Factor, width - x);
}

// Any size but 4 is taken as 16-bit, so the caller must have ruled out other sizes.
template <int Factor>
static void widen_row(const uint8_t* source, uint8_t* target, int width, int bytesPerPixel)
{
    if (bytesPerPixel == 4)
        widen32<Factor>((const uint32_t*)source, (uint32_t*)target, width);
    else
        widen16<Factor>((const uint16_t*)source, (uint16_t*)target, width);
}

void scale_blocks(const void* source, int sourcePitch, int width, int height, int bytesPerPixel,
                  void* target, int targetPitch, int factor)
{
    // Must come first: factor indexes kWiden below, and a negative width would turn into a huge
    // size_t row length.
    if (factor < 1 || factor > SCALE_FACTOR_MAX || (bytesPerPixel != 2 && bytesPerPixel != 4) ||
        width <= 0 || height <= 0)
        return;
    typedef void (*Widen)(const uint8_t*, uint8_t*, int, int);
    static const Widen kWiden[SCALE_FACTOR_MAX + 1] = {nullptr, widen_row<1>, widen_row<2>,
                                                       widen_row<3>, widen_row<4>};
    // The widened pixels alone, not the pitch, so padding between target rows is left unwritten.
    size_t rowBytes = (size_t)width * factor * bytesPerPixel;
    for (int y = 0; y < height; y++) {
        const uint8_t* in = (const uint8_t*)source + (ptrdiff_t)y * sourcePitch;
        // The cast makes the whole product pointer-sized and signed, so large pictures do not
        // overflow int and a negative pitch steps backwards. With factor 3, source row 2 starts at
        // target row 6.
        uint8_t* first = (uint8_t*)target + (ptrdiff_t)y * factor * targetPitch;
        if (factor == 1)
            memcpy(first, in, rowBytes);
        else
            kWiden[factor](in, first, width, bytesPerPixel);
        for (int k = 1; k < factor; k++)
            memcpy(first + (ptrdiff_t)k * targetPitch, first, rowBytes);
    }
}
