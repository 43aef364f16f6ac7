// UTF-8 issues against Latin-1 ones, side by side in one run: the glyphs of
// one page of Japanese text (shaped, rendered on first use) against a page of
// Latin-1 text (one set of 256 codes), time and memory; and the layout of a
// 10,000-line article in UTF-8 (shaped) against the same text in Latin-1.
#include "articles/art.h"
#include "bench/bench_issue.h"
#include "fsys/mx_fsys.h"
#include "gfx/gfx.h"
#include "support/temp_dir.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/ttfshape.h"
#include "text/utf8.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

TtfEngine* engine;
const int kPageLines = 28;

std::string utf8_of(unsigned code)
{
    char bytes[UTF8_MAX_BYTES];
    return std::string(bytes, (size_t)utf8_encode(code, bytes));
}

// Common kanji in order of frequency, as a page of running text meets them.
const char kKanji[] =
    "日一国会人年大十二本中長出三同時政事自行社見月分議後前民生連五発間対上部東者党地合市業内相方四定今回新場金員"
    "九入選立開手米力学問高代明実円関決子動京全目表戦経通外最言氏現理調体化田当八六約主題下首意法不来作性的要用制"
    "治度務強気小七成期公持野協取都和統以機平総加山思家話世受区領多県続進正安設保改数記院女初北午指権心界支第産結"
    "百派点教報済書府活原先共得解名交資予川向際査勝面委告軍文反元重近千考判認画海参売利組知案道信策集在件団別物側"
    "任引使求所次水半品昨論計死官増係感特情投示変打男基私各始島直両朝革価式確村提運終挙果西勢減台広容必応演電歳住"
    "争談能無再位置企真流格有疑口過局少放税検藤町常校料沢裁状工建語球営空職証土与急止送援供可役構木割聞身費付施切"
    "由説転食比難防補車優夫研収断井何南石足違消境神番規術護展態導鮮備宅害配副算視条幹独警宮究育席輸訪楽起万着乗店"
    "述残想線率病農州武声質念待試族象銀域助労例衛然早張映限親額監環験追審商葉義伝働形景落欧担好退準賞訴辺造英被株";

// A page of Japanese: 28 lines of 30 characters, two kanji to one kana.
std::vector<std::string> japanese_page()
{
    const char* kana[] = {"の", "は", "を", "に", "が", "て", "す", "ま", "し", "た", "。", "、"};
    std::vector<std::string> lines;
    const size_t kanjiCount = (sizeof kKanji - 1) / 3;
    size_t next = 0;
    for (int l = 0; l < kPageLines; l++) {
        std::string line;
        for (int c = 0; c < 30; c++) {
            if (c % 3 == 2) {
                line += kana[(l * 7 + c) % 12];
            } else {
                line.append(kKanji + 3 * (next % kanjiCount), 3);
                next++;
            }
        }
        lines.push_back(line);
    }
    return lines;
}

const char kLatin1Words[] = "Gr\xF6\xDF" "e caf\xE9 na\xEFve fa\xE7" "ade \xE9t\xE9 Stra\xDF" "e co\xF6peration "
                            "r\xE9sum\xE9 se\xF1or \xC5ngstr\xF6m ";

std::string to_utf8(const std::string& latin1)
{
    std::string out;
    for (unsigned char c : latin1)
        out += utf8_of(c);
    return out;
}

std::vector<std::string> latin1_page()
{
    std::vector<std::string> lines;
    for (int l = 0; l < kPageLines; l++)
        lines.push_back(std::string(kLatin1Words) + "line " + std::to_string(l));
    return lines;
}

// 10,000 lines in Latin-1: two sizes, every seventh line justified.
std::string article_latin1(int lines)
{
    std::string text = "<#TITLE#>Benchmark<#END#>\n";
    for (int i = 0; i < lines; i++) {
        int size = 10 + (i / 3) % 2 * 4;
        text += "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:" + std::to_string(size) + ":" + std::to_string(size) +
                "#>" + (i % 7 == 0 ? "<#JUSTIFY1#><#JLIMIT:600#>" : "") + "Line " + std::to_string(i) + ": " +
                kLatin1Words + (i % 7 == 0 ? "<#ENDJ#>" : "") + "\n";
    }
    return text;
}

void setup_issue()
{
    engine = bench_issue::articles_issue("langbench",
                                         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                          "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"},
                                         [] {
                                             std::string latin1 = article_latin1(10000);
                                             bench_issue::write_text("latin1.art", latin1);
                                             bench_issue::write_text("utf8.art", to_utf8(latin1));
                                         });
}

// Prepares a set of the face and draws the page with it, as the reader does
// when an article opens; reports the bytes of glyph bits it took.
void prepare_page(benchmark::State& state, TextEncoding encoding, const char* face,
                  const std::vector<std::string>& page)
{
    setup_issue();
    textenc_set(encoding);
    Pix view = {};
    pix_alloc(&view, 640, 480);
    size_t bytes = 0;
    int glyphs = 0;
    for (auto _ : state) {
        GlyphSet* set = ttf_glyphs_preload(engine, face, 12, 12, 0, 0, 0);
        for (int l = 0; l < (int)page.size(); l++)
            ttf_draw_text(engine, page[(size_t)l].c_str(), 4, 16 + l * 16, 0xFFFFFF, set, &view, 0, 1);
        bytes = 2 * (size_t)set->atlas_width * set->atlas_height;
        glyphs = 256;
        if (set->shaping) {
            TtfShapingFigures figures = ttf_shaping_figures(set->shaping);
            bytes += figures.glyphBytes;
            glyphs += figures.glyphs;
        }
        ttf_glyph_set_free(set);
    }
    state.counters["glyph_bytes"] = (double)bytes;
    state.counters["glyphs"] = glyphs;
    pix_free(&view);
    textenc_set(TEXTENC_LATIN1);
}

void BM_GlyphPageLatin1(benchmark::State& state)
{
    prepare_page(state, TEXTENC_LATIN1, "DATA/fonts/DejaVuSans.ttf", latin1_page());
}
BENCHMARK(BM_GlyphPageLatin1)->Unit(benchmark::kMillisecond);

void BM_GlyphPageJapanese(benchmark::State& state)
{
    prepare_page(state, TEXTENC_UTF8, "DATA/fonts/ipag.ttf", japanese_page());
}
BENCHMARK(BM_GlyphPageJapanese)->Unit(benchmark::kMillisecond);

void layout(benchmark::State& state, TextEncoding encoding, const char* name)
{
    setup_issue();
    textenc_set(encoding);
    bench_issue::time_load_and_first_view(state, name);
    textenc_set(TEXTENC_LATIN1);
}

void BM_Layout10000LinesLatin1(benchmark::State& state)
{
    layout(state, TEXTENC_LATIN1, "DATA/arts/latin1.art");
}
BENCHMARK(BM_Layout10000LinesLatin1)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Layout10000LinesUtf8(benchmark::State& state)
{
    layout(state, TEXTENC_UTF8, "DATA/arts/utf8.art");
}
BENCHMARK(BM_Layout10000LinesUtf8)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
