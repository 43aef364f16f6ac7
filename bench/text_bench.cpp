// Glyph-set preloading against a plain FreeType loop over the same glyphs,
// and text-run drawing throughput.
//
// BM_PreloadVsFreeType times, in each iteration, the nine ttf_glyphs_preload
// calls of DejaVu Sans (sizes 10, 16, 32; regular, bold, italic) and the
// plain loop (FT_Load_Glyph + FT_Render_Glyph of the same 256 codes at the
// same sizes, once per style); "ratio" is ours over the loop (target <= 1.5).
// BM_DrawPage draws a full 640x480 page of 12-point text; "glyphs/s".
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "text/ttfengine.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

static const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
static const int kSizes[] = {10, 16, 32};

// A working directory where DATA/fonts/sans.ttf resolves to DejaVu Sans,
// removed at exit.
static void enter_font_dir()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static support::TempDir dir("text_bench");
    std::error_code error;   // a copy: the reader follows no link out of the issue
    if (!std::filesystem::copy_file(kDejaVuSans, "sans.ttf", error))
        abort();
    FILE* archive = fopen("data.rs", "wb");   // an empty archive: names are plain files
    if (!archive)
        abort();
    fclose(archive);
}

struct Engine {
    TtfEngine engine = {};
    Engine()
    {
        enter_font_dir();
        ttf_engine_init(&engine);
        ttf_font_pool_add(&engine, "DATA/fonts/sans.ttf");
    }
    ~Engine() { ttf_engine_done(&engine); }
};

static double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

static void preload_all(TtfEngine* engine)
{
    for (int size : kSizes) {
        for (int style = 0; style < 3; style++) {
            GlyphSet* set = ttf_glyphs_preload(engine, "DATA/fonts/sans.ttf", size, size, style == 1,
                                           style == 2, 0);
            benchmark::DoNotOptimize(set->solid[0]);
            ttf_glyph_set_free(set);
        }
    }
}

static void freetype_loop(FT_Face face)
{
    for (int size : kSizes) {
        for (int style = 0; style < 3; style++) {
            FT_Set_Char_Size(face, size * 64, size * 64, 96, 96);
            for (int c = 0; c < 256; c++) {
                FT_Load_Glyph(face, FT_Get_Char_Index(face, (FT_ULong)c), FT_LOAD_DEFAULT);
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
    }
}

static void BM_PreloadVsFreeType(benchmark::State& state)
{
    Engine ours;
    FT_Library library;
    FT_Face face;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kDejaVuSans, 0, &face);
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    double oursTime = 0, peerTime = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        preload_all(&ours.engine);
        oursTime += seconds_since(start);
        start = std::chrono::steady_clock::now();
        freetype_loop(face);
        peerTime += seconds_since(start);
    }
    double n = (double)state.iterations();
    state.counters["ours_ms"] = oursTime / n * 1000;
    state.counters["freetype_ms"] = peerTime / n * 1000;
    state.counters["ratio"] = oursTime / peerTime;
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_PreloadVsFreeType)->Unit(benchmark::kMillisecond)->MinTime(2.0);

static void BM_Preload(benchmark::State& state)
{
    Engine ours;
    int size = (int)state.range(0), style = (int)state.range(1);
    for (auto _ : state) {
        GlyphSet* set = ttf_glyphs_preload(&ours.engine, "DATA/fonts/sans.ttf", size, size, style == 1,
                                       style == 2, 0);
        benchmark::DoNotOptimize(set->solid[0]);
        ttf_glyph_set_free(set);
    }
}
BENCHMARK(BM_Preload)->ArgsProduct({{10, 16, 32}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

static void BM_DrawPage(benchmark::State& state)
{
    Engine ours;
    GlyphSet* set = ttf_glyphs_preload(&ours.engine, "DATA/fonts/sans.ttf", 12, 12, 0, 0, 0);
    Pix page = {};
    pix_alloc(&page, 640, 480);
    static const char kText[] =
        "The quick brown fox jumps over the lazy dog; Pack my box with five dozen liquor jugs! "
        "Sphinx of black quartz, judge my vow. How vexingly quick daft zebras jump.";
    const int lineHeight = ttf_measure(&ours.engine, kText, set).height;
    // As many characters as fit the 640 columns, on every line of the page.
    std::string line;
    for (const char* p = kText; *p; p++) {
        line += *p;
        if (ttf_measure(&ours.engine, line.c_str(), set).width > 640) {
            line.pop_back();
            break;
        }
    }
    long glyphs = 0;
    for (auto _ : state) {
        for (int y = lineHeight; y <= 480; y += lineHeight) {
            ttf_draw_text(&ours.engine, line.c_str(), 0, y, 0x000000, set, &page, 0, 1);
            glyphs += (long)line.size();
        }
        benchmark::DoNotOptimize(page.pixels[0]);
    }
    state.counters["lines"] = 480 / lineHeight;
    state.counters["chars_per_line"] = (double)line.size();
    state.counters["glyphs/s"] = benchmark::Counter((double)glyphs, benchmark::Counter::kIsRate);
    pix_free(&page);
    ttf_glyph_set_free(set);
}
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
