// Opening the demo issue's picture-heaviest article (showcase.art: six
// pictures, three faces) from the built data.rs: the load, its pictures,
// the first view and the close. Its pictures alone are also read the way the reader
// reads them (into memory) beside the peer, the same pictures extracted to
// a temporary file each and decoded from that file, in the same run.
#include "base/misc.h"
#include "articles/art.h"
#include "bench/bench_issue.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "gfx/pixload.h"
#include "text/ttfengine.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const char kArticle[] = "DATA/arts/showcase.art";
const char* const kPictures[] = {"DATA/pics/sky.jpg", "DATA/pics/wave.gif",  "DATA/pics/chip.bmp",
                                 "DATA/pics/ramp.bmp", "DATA/pics/tape.gif", "DATA/pics/tape_hi.gif",
                                 "DATA/pics/go_help.png"};

TtfEngine* engine;
BitFont* fixedFont;

void setup_issue()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    support::Bytes archive = support::read_bytes(std::string(ORVANE_BINARY_DIR) + "/issue/data.rs");
    bench_issue::enter("demo_article_bench", std::string(archive.begin(), archive.end()));
    ConfigFile fonts;
    if (!config_open(&fonts, "DATA/configs/fonts.txt"))
        abort();
    engine = bench_issue::engine_with_faces(config_read_names(fonts.file));
    config_close(&fonts);
    fixedFont = new BitFont("DATA/fonts/fixed.fnt");
    art_use_fonts(engine, fixedFont);
}

void BM_OpenShowcase(benchmark::State& state)
{
    setup_issue();
    Pix view = {};
    pix_alloc(&view, 640, 300);
    for (auto _ : state) {
        Art* art = new Art();
        art_load(art, kArticle);
        art_set_view(art, &view);
        art_render(art, 0, 0, 1, 1);
        art_free(art);
        delete art;
    }
    pix_free(&view);
}
BENCHMARK(BM_OpenShowcase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ShowcasePictures(benchmark::State& state)
{
    setup_issue();
    for (auto _ : state) {
        for (const char* name : kPictures) {
            Pix pix = {};
            pix_load(name, &pix);
            pix_free(&pix);
        }
    }
}

// The peer: each picture extracted to a temporary file, decoded from it.
void BM_ShowcasePicturesThroughTemporaryFilesPeer(benchmark::State& state)
{
    setup_issue();
    for (auto _ : state) {
        for (const char* name : kPictures) {
            char path[sizeof(ResourceLock::path)];
            copy_limited(path, resource_lock(name)->path, sizeof path);
            Pix pix = {};
            pix_load_file_named(path, name, &pix);
            resource_unlock(path);
            pix_free(&pix);
        }
    }
}

// Interleaved: each round times ours and the peer back to back.
BENCHMARK(BM_ShowcasePictures)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_ShowcasePicturesThroughTemporaryFilesPeer)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
