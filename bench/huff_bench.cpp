// Decoding a 64 MiB Huffman-coded text against `gzip -dc` of the same text
// compressed with gzip -6, in one run. The ratio counter is our time over
// gzip's (target: at most 1.0).
//
//   huff_bench                      both benchmarks (Google Benchmark flags apply)
//   huff_bench --decode FILE.huf    decode one stream to standard output (for
//                                   whole-process timing against gzip -dc)
//   huff_bench --make DIR           write DIR/text.txt, text.huf, text.txt.gz
#include "fsys/mx_fsys.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

static const size_t kTextBytes = 64u << 20;

// Article-like prose: words of a small vocabulary in a Zipf-like mix, with
// punctuation, paragraphs and a little markup, from a fixed seed.
static std::string make_text()
{
    static const char* const words[] = {
        "the", "of", "and", "to", "a", "in", "is", "that", "it", "for", "as", "with", "was", "on", "be",
        "by", "this", "are", "from", "at", "or", "an", "which", "but", "not", "have", "one", "all", "their",
        "music", "magazine", "issue", "article", "reader", "screen", "demo", "party", "scene", "group",
        "picture", "module", "tracker", "release", "code", "graphics", "sound", "editor", "people",
        "Amiga", "PC", "Atari", "competition", "winner", "interview", "review", "charts", "news", "letters",
        "through", "between", "something", "everything", "because", "although", "everywhere", "nobody",
        "beautiful", "strange", "wonderful", "difficult", "important", "remember", "question", "answer",
        "first", "second", "last", "next", "years", "months", "days", "night", "morning", "computer",
        "keyboard", "joystick", "floppy", "disk", "memory", "processor", "colour", "palette", "pixel",
        "font", "text", "page", "link", "panel", "button", "cover", "menu", "help", "search", "export",
        "Orvane", "Ljubljana", "Helsinki", "Budapest", "Warsaw", "Oslo", "1997", "1998", "64k", "4k",
    };
    const int n = sizeof words / sizeof words[0];
    std::mt19937 rng(20240601);
    std::vector<double> weights;
    for (int i = 0; i < n; i++)
        weights.push_back(1.0 / (i + 1));
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    std::string text;
    text.reserve(kTextBytes + 64);
    int sentence = 0, paragraph = 0;
    while (text.size() < kTextBytes) {
        std::string w = words[pick(rng)];
        if (sentence == 0)
            w[0] = (char)toupper((unsigned char)w[0]);
        text += w;
        if (++sentence > 6 + (int)(rng() % 12)) {
            text += (rng() % 5) ? ". " : "! ";
            sentence = 0;
            if (++paragraph > 4 + (int)(rng() % 4)) {
                text += (rng() % 3) ? "\n\n" : "\n<b>News</b>\n";
                paragraph = 0;
            }
        } else {
            text += (rng() % 9) ? " " : ", ";
        }
    }
    text.resize(kTextBytes);
    return text;
}

static bool write_bytes(const std::string& path, const void* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

static std::vector<unsigned char> read_bytes(const std::string& path)
{
    std::vector<unsigned char> bytes;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    fseek(f, 0, SEEK_END);
    bytes.resize((size_t)ftell(f));
    fseek(f, 0, SEEK_SET);
    if (fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    fclose(f);
    return bytes;
}

static bool make_files(const std::string& dir)
{
    mkdir(dir.c_str(), 0777);
    std::string text = make_text();
    std::vector<unsigned char> code((size_t)huff_encode_bound((int)text.size()));
    int n = huff_encode((const unsigned char*)text.data(), code.data(), (int)text.size());
    if (!write_bytes(dir + "/text.txt", text.data(), text.size()) || !write_bytes(dir + "/text.huf", code.data(), (size_t)n))
        return false;
    std::string gzip = "gzip -6 -c '" + dir + "/text.txt' > '" + dir + "/text.txt.gz'";
    return system(gzip.c_str()) == 0;
}

// Reads the stream file, decodes it, writes the text: what a reader of the
// stream has to do, as `gzip -dc` reads, inflates and writes.
static size_t decode_file(const std::string& path, FILE* out)
{
    std::vector<unsigned char> stream = read_bytes(path);
    std::vector<unsigned char> text(kTextBytes);
    int n = huff_decode(stream.data(), (int)stream.size(), text.data(), (int)text.size());
    if (n < 0)
        return 0;
    fwrite(text.data(), 1, (size_t)n, out);
    return (size_t)n;
}

static std::string workDir;

static void BM_HuffDecode64MiB(benchmark::State& state)
{
    FILE* sink = fopen("/dev/null", "wb");
    for (auto _ : state) {
        size_t n = decode_file(workDir + "/text.huf", sink);
        if (n != kTextBytes)
            state.SkipWithError("decode failed");
    }
    fclose(sink);
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kTextBytes);
}

// gzip as its own process, as an author would run it; wall time.
static void BM_GzipDecompress64MiB(benchmark::State& state)
{
    std::string command = "gzip -dc '" + workDir + "/text.txt.gz' > /dev/null";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
            state.SkipWithError("gzip failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kTextBytes);
}

// Alternates the two, pair by pair, so a drift of the machine's speed hits
// both; reports the median of our time over gzip's.
static void BM_HuffOverGzipRatio(benchmark::State& state)
{
    std::string command = "gzip -dc '" + workDir + "/text.txt.gz' > /dev/null";
    FILE* sink = fopen("/dev/null", "wb");
    std::vector<double> ratios;
    double huffTotal = 0, gzipTotal = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        decode_file(workDir + "/text.huf", sink);
        auto t1 = std::chrono::steady_clock::now();
        if (system(command.c_str()) != 0)
            state.SkipWithError("gzip failed");
        auto t2 = std::chrono::steady_clock::now();
        double h = std::chrono::duration<double>(t1 - t0).count();
        double g = std::chrono::duration<double>(t2 - t1).count();
        huffTotal += h;
        gzipTotal += g;
        ratios.push_back(h / g);
        state.SetIterationTime(h + g);
    }
    fclose(sink);
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["huff_ms"] = huffTotal * 1000 / (double)ratios.size();
    state.counters["gzip_ms"] = gzipTotal * 1000 / (double)ratios.size();
}

BENCHMARK(BM_HuffDecode64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_GzipDecompress64MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_HuffOverGzipRatio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

int main(int argc, char** argv)
{
    if (argc == 3 && !strcmp(argv[1], "--decode"))
        return decode_file(argv[2], stdout) ? 0 : 1;
    if (argc == 3 && !strcmp(argv[1], "--make"))
        return make_files(argv[2]) ? 0 : 1;

    support::TempDir dir("huff_bench", support::TempDir::Cwd::Stay);
    workDir = dir.path();
    if (!make_files(workDir)) {
        fprintf(stderr, "huff_bench: cannot prepare %s\n", workDir.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return dir.remove() ? 0 : 1;
}
