// Article loading, first layout and drawing with three TrueType faces; the
// page stops against the literal one-pass-per-stop procedure as the peer; and
// the cost of one frame (hover detection and drawing) and of the page stops
// at 1,000, 10,000 and 100,000 lines, which should hardly grow with the article.
#include "base/misc.h"
#include "articles/art.h"
#include "bench/bench_issue.h"
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "text/ttfengine.h"
#include "support/temp_dir.h"
#include "ui/panel.h"

#include <filesystem>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <unistd.h>
#include <vector>

namespace {

const char* const kFaces[3] = {"DATA/fonts/DejaVuSans.ttf", "DATA/fonts/DejaVuSerif.ttf",
                               "DATA/fonts/DejaVuSansMono.ttf"};

TtfEngine* engine;

// An article of the given number of lines: three faces, two sizes, links,
// justified paragraphs, a rule now and then.
std::string article_text(int lines)
{
    std::string text = "<#TITLE#>Benchmark<#END#>\n";
    char line[512];
    for (int i = 0; i < lines; i++) {
        const char* face = kFaces[i % 3];
        int size = 10 + (i / 3) % 2 * 4;
        if (i % 50 == 49) {
            text += "<#HLINE#>\n";
            continue;
        }
        // A link on every fourth line (every sixteenth in the longest articles)
        // keeps the LinksTable (8190 regions) in bounds.
        char link[128] = "and no link";
        if (i % (lines > 20000 ? 16 : 4) == 0)
            snprintf(link, sizeof link, "<#LINK:ART:DATA/arts/a%d.art:ALT:Page %d#>and a link<#ENDL#>",
                     i % 40, i % 40);
        snprintf(line, sizeof line,
                 "<#FACENAME:%s#><#SIZE:%d:%d#>%sLine %d of the article, with some words %s"
                 " at the end.%s\n",
                 face, size, size, i % 7 == 0 ? "<#JUSTIFY1#><#JLIMIT:600#>" : "", i, link,
                 i % 7 == 0 ? "<#ENDJ#>" : "");
        text += line;
    }
    return text;
}

std::string link_target(int i)
{
    return "ART:DATA/arts/target" + std::to_string(i) + ".art:ALT:Page " + std::to_string(i);
}

// Only link tags, each with a target of its own: the load is the link ids.
std::string links_text(int targets)
{
    std::string text;
    for (int i = 0; i < targets; i++)
        text += "<#LINK:" + link_target(i) + "#><#ENDL#>\n";
    return text;
}

// The articles (tens of megabytes) go when the run ends.
void setup_issue()
{
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
    engine = bench_issue::articles_issue(
        "artbench", {dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSerif.ttf", dejavu + "DejaVuSansMono.ttf"}, [] {
            for (int lines : {1000, 5000, 10000, 20000, 100000})
                bench_issue::write_text("a" + std::to_string(lines) + ".art", article_text(lines));
            for (int targets : {5000, 50000})
                bench_issue::write_text("l" + std::to_string(targets) + ".art", links_text(targets));
        });
}

std::string article_name(int lines)
{
    return "DATA/arts/a" + std::to_string(lines) + ".art";
}

void BM_LoadAndFirstView(benchmark::State& state)
{
    setup_issue();
    bench_issue::time_load_and_first_view(state, article_name(20000).c_str());
}
BENCHMARK(BM_LoadAndFirstView)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RenderOnePage(benchmark::State& state)
{
    setup_issue();
    Pix view = {};
    pix_alloc(&view, 640, 300);
    Art* art = new Art();
    art_load(art, article_name(20000).c_str());
    art_set_view(art, &view);
    art_home(art);
    for (int i = 0; i < 500; i++)
        art_page_down(art);
    int position[2];
    art_get_scroll(art, position);
    art_set_scroll(art, position);
    art_set_pointer(art, 100, 100);
    for (auto _ : state)
        art_render(art, 0, ART_HOVER_DETECT, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    art_free(art);
    delete art;
    pix_free(&view);
}
BENCHMARK(BM_RenderOnePage)->Unit(benchmark::kMillisecond);

// The procedure read literally: each stop a pass over every line.
int literal_page_stops(const Art* art, int V, int* stops)
{
    std::vector<const ArtLine*> lines;
    for (const ArtLine* l = art->lines; l; l = l->next)
        lines.push_back(l);
    std::vector<char> placed(lines.size(), 0);
    int count = 0, s = 0;
    for (;;) {
        stops[count++] = s;
        if (count == ART_MAX_PAGE_STOPS)
            return count;
        int m = 0;
        bool found = false;
        for (size_t i = 0; i < lines.size(); i++) {
            int top = lines[i]->y - s, bottom = top + lines[i]->height;
            if (!placed[i] && top >= 0 && bottom <= V)
                placed[i] = 1;
            if (!placed[i] && bottom > V && (!found || bottom < m)) {
                m = bottom;
                found = true;
            }
        }
        if (!found)
            return count;
        int t = s + m - 1, cut = 0;
        for (const ArtLine* l : lines) {
            int top = l->y - t;
            if (top < 0 && top + l->height > 0)
                cut = std::max(cut, -top);
        }
        s = t - cut;
    }
}

struct Loaded {
    Art* art;
    Pix views[2];
};

Loaded& loaded(int lines)
{
    static std::map<int, Loaded> cache;
    Loaded& l = cache[lines];
    if (!l.art) {
        setup_issue();
        l.art = new Art();
        art_load(l.art, article_name(lines).c_str());
        pix_alloc(&l.views[0], 640, 300);
        pix_alloc(&l.views[1], 640, 301);
    }
    return l;
}

void BM_PageStops(benchmark::State& state)
{
    Loaded& l = loaded((int)state.range(0));
    int flip = 0;
    for (auto _ : state) {
        // A new height makes the view recompute its stops.
        art_set_view(l.art, &l.views[flip]);
        flip ^= 1;
    }
    state.counters["stops"] = l.art->pageStopCount;
}
BENCHMARK(BM_PageStops)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

// One frame of the reader at the middle page: hover detection with the
// pointer over the text, then drawing.
void BM_RenderFrame(benchmark::State& state)
{
    Loaded& l = loaded((int)state.range(0));
    art_set_view(l.art, &l.views[0]);
    int middle[2] = {l.art->pageStops[l.art->pageStopCount / 2], 0};
    art_set_scroll(l.art, middle);
    art_set_pointer(l.art, 100, 100);
    for (auto _ : state)
        art_render(l.art, 0, ART_HOVER_DETECT, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    state.counters["lines"] = (double)state.range(0);
}
BENCHMARK(BM_RenderFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_PageStopsLiteralPeer(benchmark::State& state)
{
    Loaded& l = loaded((int)state.range(0));
    static int stops[ART_MAX_PAGE_STOPS];
    int count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = literal_page_stops(l.art, 300, stops));
    art_set_view(l.art, &l.views[1]);
    art_set_view(l.art, &l.views[0]);
    if (count != l.art->pageStopCount || !std::equal(stops, stops + count, l.art->pageStops))
        state.SkipWithError("the literal procedure disagrees");
    state.counters["stops"] = count;
}
BENCHMARK(BM_PageStopsLiteralPeer)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// One step of each band slide (kinds 1-4) with a real article: the 20,000-line
// article drawn twice into a 640 x 400 band, between two pages, the pointer
// over the text; t walks through the open interval so every step does its
// full work.
void BM_SlideRealArticle(benchmark::State& state)
{
    Loaded& l = loaded(20000);
    Panel panel{};
    Pix screen{};
    pix_alloc(&panel.top_band, 640, 40);
    pix_alloc(&panel.article_band, 640, 400);
    pix_alloc(&screen, 640, 480);
    for (int i = 0; i < 640 * 400; i++)
        panel.article_band.pixels[i] = 0x203040;
    art_set_view(l.art, &l.views[0]);
    int from[2] = {l.art->pageStops[100], 0}, to[2] = {l.art->pageStops[101], 0};
    art_set_scroll(l.art, from);
    art_set_pointer(l.art, 100, 100);
    SlideKind kind = (SlideKind)state.range(0);
    int i = 0;
    panel_slide(&panel, l.art, 1, kind, from, to, 0.5f, &screen);
    int drawn = 0;
    for (int p = 640 * 40; p < 640 * 440; p++)
        drawn += screen.pixels[p] != 0x203040;
    if (drawn < 1000)
        state.SkipWithError("the slide drew no article");
    for (auto _ : state) {
        float t = 0.05f + 0.9f * (float)(i++ % 97) / 97;
        panel_slide(&panel, l.art, 1, kind, from, to, t, &screen);
        benchmark::ClobberMemory();
    }
    state.counters["drawn"] = drawn;
    panel_destroy(&panel);
    pix_free(&screen);
}
BENCHMARK(BM_SlideRealArticle)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// Loading an article of 5,000 and 50,000 distinct link targets, against the
// peer: a hash map given the same texts.
void BM_LinkTargets(benchmark::State& state)
{
    setup_issue();
    int targets = (int)state.range(0);
    std::string name = "DATA/arts/l" + std::to_string(targets) + ".art";
    Art* art = new Art();
    for (auto _ : state) {
        art_load(art, name.c_str());
        state.PauseTiming();
        if (art->linkTargets->linkId != targets - 1)
            state.SkipWithError("ids are not 0 ... n - 1");
        art_free(art);
        memset((void*)art, 0, sizeof *art);
        state.ResumeTiming();
    }
    delete art;
    state.counters["targets"] = targets;
}
BENCHMARK(BM_LinkTargets)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_LinkTargetsHashPeer(benchmark::State& state)
{
    int targets = (int)state.range(0);
    std::vector<std::string> texts;
    for (int i = 0; i < targets; i++)
        texts.push_back(link_target(i));
    for (auto _ : state) {
        std::unordered_map<std::string, int> ids;
        for (const std::string& t : texts)
            ids.emplace(t, (int)ids.size());
        benchmark::DoNotOptimize(ids.size());
    }
    state.counters["targets"] = targets;
}
BENCHMARK(BM_LinkTargetsHashPeer)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
