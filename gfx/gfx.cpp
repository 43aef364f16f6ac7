#include "gfx/gfx.h"

#include "base/misc.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <utility>
#include <xmmintrin.h>

// The allocators belong to the diagnostics-and-memory unit by contract.
static const char kAllocUnit[] = "misc";

// Scratch tables of the blend, rebuilt by every blending blit.
static uint8_t weight_src[256];
static uint8_t weight_dst[256];

static void* alloc_aligned(int64_t size, void** block)
{
    if (size > 0x7FFFFFFF)
        fatal_error(__LINE__, kAllocUnit, "Internal error !");
    *block = xalloc((int)size, __LINE__, kAllocUnit);
    uintptr_t address = ((uintptr_t)*block + 15) & ~(uintptr_t)15;
    return (void*)address;
}

void pix_alloc(Pix* pix, int width, int height)
{
    if (width <= 0 || height <= 0)
        fatal_error(__LINE__, kAllocUnit, "Internal error !");
    if (width > (0x7FFFFFFF - 32) / 4 / height)
        fatal_error(__LINE__, kAllocUnit, "Internal error !");
    pix->width = width;
    pix->height = height;
    pix->pixels = (uint32_t*)alloc_aligned((int64_t)width * height * 4 + 32, &pix->block);
}

void pix_free(Pix* pix)
{
    if (pix->block)
        xfree(pix->block, __LINE__, kAllocUnit);
    pix->block = nullptr;
    pix->pixels = nullptr;
    pix->width = 0;
    pix->height = 0;
}

void pix8_alloc(Pix8* pix8, int width, int height)
{
    if (width <= 0 || height <= 0)
        fatal_error(__LINE__, kAllocUnit, "Internal error !");
    pix8->width = width;
    pix8->height = height;
    pix8->pixels = (uint8_t*)alloc_aligned((int64_t)width * height + 32, &pix8->block);
}

void pix8_free(Pix8* pix8)
{
    if (pix8->block)
        xfree(pix8->block, __LINE__, kAllocUnit);
    pix8->block = nullptr;
    pix8->pixels = nullptr;
    pix8->width = 0;
    pix8->height = 0;
}

// --- block copies ----------------------------------------------------------
//
// Every path gives memcpy's bytes; the switches only choose how. A copy that
// stays within the caches is fastest with ordinary (temporal) stores, and the
// C library's memcpy has the widest ones the processor offers, so both paths
// hand such copies (every picture and every 640x480 frame) to it. From
// kStreamingBytes on, the destination would only push the source and all else
// out of the caches: the SIMD path then streams it with non-temporal 16-byte
// stores, four pages at a time (one line of each in turn), which keeps more
// memory pages open at once than a single sequential stream. The MMX path is
// memcpy at every size: copies through the eight-byte MMX registers, with
// ordinary or non-temporal stores, fall behind it in and out of the caches
// (and memcpy streams very large copies itself).

static const int kStreamingBytes = 4 << 20;
static const int kPage = 4096;
static const int kLine = 64;

// Bytes up to the next line boundary of the destination, at most count.
static int lead_to_line(const uint8_t* d, int count)
{
    return std::min((int)((kLine - ((uintptr_t)d & (kLine - 1))) & (kLine - 1)), count);
}

static inline void stream_line(const uint8_t* s, uint8_t* d)
{
    __m128i a = _mm_loadu_si128((const __m128i*)s);
    __m128i b = _mm_loadu_si128((const __m128i*)(s + 16));
    __m128i c = _mm_loadu_si128((const __m128i*)(s + 32));
    __m128i e = _mm_loadu_si128((const __m128i*)(s + 48));
    _mm_stream_si128((__m128i*)d, a);
    _mm_stream_si128((__m128i*)(d + 16), b);
    _mm_stream_si128((__m128i*)(d + 32), c);
    _mm_stream_si128((__m128i*)(d + 48), e);
}

// The destination is line-aligned; whole lines only, the rest is returned.
static int stream_lines(const uint8_t* s, uint8_t* d, int count)
{
    for (; count >= 4 * kPage; count -= 4 * kPage, s += 4 * kPage, d += 4 * kPage)
        for (int o = 0; o < kPage; o += kLine) {
            stream_line(s + o, d + o);
            stream_line(s + kPage + o, d + kPage + o);
            stream_line(s + 2 * kPage + o, d + 2 * kPage + o);
            stream_line(s + 3 * kPage + o, d + 3 * kPage + o);
        }
    for (; count >= kLine; count -= kLine, s += kLine, d += kLine)
        stream_line(s, d);
    return count;
}

static void copy_streaming(const uint8_t* s, uint8_t* d, int count)
{
    if (count < kStreamingBytes) {
        memcpy(d, s, (size_t)count);
        return;
    }
    int lead = lead_to_line(d, count);
    memcpy(d, s, (size_t)lead);
    int rest = stream_lines(s + lead, d + lead, count - lead);
    _mm_sfence();
    memcpy(d + count - rest, s + count - rest, (size_t)rest);
}

static GfxCopyMode copyMode = {0, 0};

void gfx_set_copy_mode(GfxCopyMode mode)
{
    copyMode = mode;
}

GfxCopyMode gfx_copy_mode()
{
    return copyMode;
}

void fast_copy(const void* source, void* destination, int count)
{
    if (count <= 0)
        return;
    if (copyMode.useSimd == 1)
        copy_streaming((const uint8_t*)source, (uint8_t*)destination, count);
    else
        memcpy(destination, source, (size_t)count);
}

// --- blits -----------------------------------------------------------------

static void copy_row(const uint32_t* s, uint32_t* d, int n)
{
    if (copyMode.useSimd == 1 || copyMode.useMmx == 1)
        fast_copy(s, d, n * 4);
    else
        memcpy(d, s, (size_t)n * 4);
}

struct ClipRect {
    int sx, tx, n;        // first source column, first target column, columns
    int firstRow, endRow; // source rows drawn: firstRow … endRow - 1
};

static bool blit_clip(const Pix* source, int x, int y, const Pix* target, ClipRect* clip)
{
    if (!source || !source->pixels || source->width <= 0 || source->height <= 0)
        return false;
    if (x >= target->width || y >= target->height)
        return false;
    if ((int64_t)x + source->width <= 0 || (int64_t)y + source->height <= 0)
        return false;
    clip->sx = x < 0 ? -x : 0;
    clip->tx = x > 0 ? x : 0;
    int sourceCols = source->width - clip->sx;
    int targetCols = target->width - clip->tx;
    clip->n = sourceCols < targetCols ? sourceCols : targetCols;
    clip->firstRow = y < 0 ? -y : 0;
    int64_t end = (int64_t)target->height - y;
    clip->endRow = end < source->height ? (int)end : source->height;
    return clip->n > 0 && clip->firstRow < clip->endRow;
}

static void blit_copy(const Pix* source, int x, int y, Pix* target)
{
    if (x == 0 && y == 0 && source && source->pixels && source->width > 0 && source->height > 0) {
        if (source->width == target->width && source->height == target->height) {
            copy_row(source->pixels, target->pixels, source->width * source->height);
            return;
        }
        int rows = source->height < target->height ? source->height : target->height;
        int cols = source->width < target->width ? source->width : target->width;
        for (int i = 0; i < rows; i++)
            copy_row(source->pixels + (size_t)i * source->width,
                     target->pixels + (size_t)i * target->width, cols);
        return;
    }
    ClipRect c;
    if (!blit_clip(source, x, y, target, &c))
        return;
    for (int i = c.firstRow; i < c.endRow; i++)
        copy_row(source->pixels + (size_t)i * source->width + c.sx,
                 target->pixels + (size_t)(y + i) * target->width + c.tx, c.n);
}

static void blit_keyed(const Pix* source, int x, int y, Pix* target)
{
    ClipRect c;
    if (!blit_clip(source, x, y, target, &c))
        return;
    for (int i = c.firstRow; i < c.endRow; i++) {
        const uint32_t* s = source->pixels + (size_t)i * source->width + c.sx;
        uint32_t* d = target->pixels + (size_t)(y + i) * target->width + c.tx;
        for (int j = 0; j < c.n; j++) {
            if (s[j])
                d[j] = s[j];
        }
    }
}

static void blit_blend(const Pix* source, int x, int y, Pix* target, float alpha, bool under)
{
    // NaN fails both tests below and draws nothing, like alpha <= 0.
    if (!(alpha > 0)) {
        if (under)
            blit_copy(source, x, y, target);
        return;
    }
    if (alpha >= 1) {
        if (!under)
            blit_copy(source, x, y, target);
        return;
    }
    ClipRect c;
    if (!blit_clip(source, x, y, target, &c))
        return;
    double a = alpha;
    for (int i = 0; i < 256; i++) {
        weight_src[i] = (uint8_t)(int)(a * i);
        weight_dst[i] = (uint8_t)(int)((1.0 - a) * i);
    }
    for (int i = c.firstRow; i < c.endRow; i++) {
        const uint32_t* s = source->pixels + (size_t)i * source->width + c.sx;
        uint32_t* d = target->pixels + (size_t)(y + i) * target->width + c.tx;
        for (int j = 0; j < c.n; j++) {
            uint32_t sp = s[j], tp = d[j];
            if (under)
                std::swap(sp, tp);
            uint32_t b = weight_src[sp & 0xFF] + weight_dst[tp & 0xFF];
            uint32_t g = weight_src[(sp >> 8) & 0xFF] + weight_dst[(tp >> 8) & 0xFF];
            uint32_t r = weight_src[(sp >> 16) & 0xFF] + weight_dst[(tp >> 16) & 0xFF];
            d[j] = b | (g << 8) | (r << 16);
        }
    }
}

void blit(const Pix* source, int x, int y, Pix* target, int type, float alpha)
{
    switch (type) {
    case BLIT_COPY:
        blit_copy(source, x, y, target);
        break;
    case BLIT_KEYED:
        blit_keyed(source, x, y, target);
        break;
    case BLIT_BLEND:
        blit_blend(source, x, y, target, alpha, false);
        break;
    case BLIT_BLEND_UNDER:
        blit_blend(source, x, y, target, alpha, true);
        break;
    default:
        log_message("Unsupported blit type [%i]", type);
        break;
    }
}

// --- lines and pixel formats -----------------------------------------------

static void plot(Pix* target, int x, int y, uint32_t colour)
{
    if (x >= 0 && x < target->width && y >= 0 && y < target->height)
        target->pixels[(size_t)y * target->width + x] = colour;
}

// The Bresenham walk in closed form: after k major steps the minor axis has
// moved minor_steps(k) times and the error term is e0 - k*dmin + m*D. This
// lets a bounded walk start at its first point inside the bounds and stop
// after its last, with exactly the points of the point-by-point walk,
// however long the line.
namespace {
struct LineWalk {
    int64_t major0, minor0;   // start point on the major and minor axis
    int64_t smajor, sminor;   // step directions
    int64_t D, dmin;          // major and minor extent (D >= dmin >= 0)
    int64_t e0;               // starting error term, D / 2

    int64_t minor_steps(int64_t k) const
    {
        __int128 e = (__int128)k * dmin - e0;
        return e <= 0 ? 0 : (int64_t)((e + D - 1) / D);
    }
    // First k in [lo, hi] with minor_steps(k) >= m, or hi + 1.
    int64_t first_reaching(int64_t m, int64_t lo, int64_t hi) const
    {
        while (lo <= hi) {
            int64_t mid = lo + (hi - lo) / 2;
            if (minor_steps(mid) >= m)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        return lo;
    }
    // Narrows [kFirst, kLast] to the steps whose points lie within the
    // inclusive bounds of both axes; false when none does.
    bool clip(int64_t majorMin, int64_t majorMax, int64_t minorMin, int64_t minorMax,
              int64_t* kFirst, int64_t* kLast) const
    {
        int64_t a = smajor > 0 ? majorMin - major0 : major0 - majorMax;
        int64_t b = smajor > 0 ? majorMax - major0 : major0 - majorMin;
        *kFirst = std::max(*kFirst, a);
        *kLast = std::min(*kLast, b);
        int64_t mLo = sminor > 0 ? minorMin - minor0 : minor0 - minorMax;
        int64_t mHi = sminor > 0 ? minorMax - minor0 : minor0 - minorMin;
        if (*kFirst > *kLast || mHi < 0 || mLo > mHi)
            return false;
        *kFirst = std::max(*kFirst, first_reaching(mLo, 0, D));
        *kLast = std::min(*kLast, first_reaching(mHi + 1, 0, D) - 1);
        return *kFirst <= *kLast;
    }
};
} // namespace

void gfx_line_walk(int x0, int x1, int y0, int y1, const LineBounds* bounds, LineVisitor visit, void* context)
{
    int64_t dx = (int64_t)x1 - x0, dy = (int64_t)y1 - y0;
    int64_t x = x0, y = y0;
    if (dx < 0) {
        x = x1;
        y = y1;
        dx = -dx;
        dy = -dy;
    }
    int64_t sy = 1;
    if (dy < 0) {
        sy = -1;
        dy = -dy;
    }
    bool xMajor = dx > dy;
    LineWalk w = xMajor ? LineWalk{x, y, 1, sy, dx, dy, dx / 2} : LineWalk{y, x, sy, 1, dy, dx, dy / 2};
    int64_t kFirst = 0, kLast = w.D;
    if (bounds) {
        bool inside = xMajor ? w.clip(bounds->xMin, bounds->xMax, bounds->yMin, bounds->yMax, &kFirst, &kLast)
                             : w.clip(bounds->yMin, bounds->yMax, bounds->xMin, bounds->xMax, &kFirst, &kLast);
        if (!inside)
            return;
    }
    int64_t m = w.minor_steps(kFirst);
    int64_t err = w.e0 - kFirst * w.dmin + m * w.D;
    int64_t major = w.major0 + w.smajor * kFirst, minor = w.minor0 + w.sminor * m;
    for (int64_t k = kFirst; k <= kLast; k++) {
        if (xMajor)
            visit((int)major, (int)minor, context);
        else
            visit((int)minor, (int)major, context);
        err -= w.dmin;
        if (err < 0) {
            err += w.D;
            minor += w.sminor;
        }
        major += w.smajor;
    }
}

struct LinePlot {
    Pix* target;
    uint32_t colour;
};

static void plot_point(int x, int y, void* context)
{
    LinePlot* p = (LinePlot*)context;
    plot(p->target, x, y, p->colour);
}

void draw_line(int x0, int x1, int y0, int y1, uint32_t colour, Pix* target)
{
    if (target->width <= 0 || target->height <= 0)
        return;
    LineBounds bounds = {0, (int64_t)target->width - 1, 0, (int64_t)target->height - 1};
    LinePlot p = {target, colour};
    gfx_line_walk(x0, x1, y0, y1, &bounds, plot_point, &p);
}
