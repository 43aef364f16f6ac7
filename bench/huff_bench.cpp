// Decoding a 64 MiB Huffman-coded text in memory, in one process and one
// run: our decoder (several bytes a table look-up), its plain one-byte form,
// and the same text as a DEFLATE stream (level 6) inflated by zlib and by
// libdeflate. Every decoder writes into one buffer that is never filled
// beforehand (malloc, not the zero-filling new), and the input is in memory
// before the timing starts. The ratio benchmark alternates the decoders
// round by round, so a drift of the machine's speed hits them all. The
// entry rows decode 1,000 small streams of one size, each with its own
// tables, as an archive's entries are read.
//
//   huff_bench                      the benchmarks (Google Benchmark flags apply)
//   huff_bench --decode FILE.huf    decode one stream to standard output
//   huff_bench --make DIR           write DIR/text.txt and DIR/text.huf
#include "fsys/mx_fsys.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

static std::vector<unsigned char> huff_of(const std::string& text)
{
    std::vector<unsigned char> code((size_t)huff_encode_bound((int)text.size()));
    code.resize((size_t)huff_encode((const unsigned char*)text.data(), code.data(), (int)text.size()));
    return code;
}

static bool make_files(const std::string& dir)
{
    mkdir(dir.c_str(), 0777);
    std::string text = make_text();
    std::vector<unsigned char> code = huff_of(text);
    return write_bytes(dir + "/text.txt", text.data(), text.size()) &&
           write_bytes(dir + "/text.huf", code.data(), code.size());
}

static int decode_file(const std::string& path, FILE* out)
{
    std::vector<unsigned char> stream = read_bytes(path);
    unsigned char* text = (unsigned char*)malloc(kTextBytes);
    int n = text ? huff_decode(stream.data(), (int)stream.size(), text, (int)kTextBytes) : -1;
    if (n > 0)
        fwrite(text, 1, (size_t)n, out);
    free(text);
    return n > 0 ? 0 : 1;
}

// The text, its streams and the one output buffer, made once.
struct Inputs {
    std::string text;
    std::vector<unsigned char> huff;
    std::vector<unsigned char> deflate;   // raw DEFLATE, level 6
    unsigned char* out = nullptr;
    libdeflate_decompressor* libdeflate = nullptr;
    bool ready = false;
};

static Inputs& inputs()
{
    static Inputs in;
    if (in.ready)
        return in;
    in.text = make_text();
    in.huff = huff_of(in.text);
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    in.deflate.resize(deflateBound(&z, in.text.size()));
    z.next_in = (Bytef*)in.text.data();
    z.avail_in = (uInt)in.text.size();
    z.next_out = in.deflate.data();
    z.avail_out = (uInt)in.deflate.size();
    deflate(&z, Z_FINISH);
    in.deflate.resize(z.total_out);
    deflateEnd(&z);
    in.out = (unsigned char*)malloc(kTextBytes);
    in.libdeflate = libdeflate_alloc_decompressor();
    in.ready = true;
    return in;
}

static size_t decode_multi(Inputs& in)
{
    return (size_t)huff_decode(in.huff.data(), (int)in.huff.size(), in.out, (int)kTextBytes);
}

static size_t decode_single(Inputs& in)
{
    return (size_t)huff_decode_single(in.huff.data(), (int)in.huff.size(), in.out, (int)kTextBytes);
}

static size_t inflate_zlib(Inputs& in)
{
    z_stream z{};
    inflateInit2(&z, -15);
    z.next_in = in.deflate.data();
    z.avail_in = (uInt)in.deflate.size();
    z.next_out = in.out;
    z.avail_out = (uInt)kTextBytes;
    int status = inflate(&z, Z_FINISH);
    size_t n = status == Z_STREAM_END ? z.total_out : 0;
    inflateEnd(&z);
    return n;
}

static size_t inflate_libdeflate(Inputs& in)
{
    size_t n = 0;
    if (libdeflate_deflate_decompress(in.libdeflate, in.deflate.data(), in.deflate.size(), in.out, kTextBytes, &n) !=
        LIBDEFLATE_SUCCESS)
        return 0;
    return n;
}

struct Decoder {
    const char* name;
    size_t (*run)(Inputs&);
};

static const Decoder kDecoders[] = {
    {"huff", decode_multi},
    {"huff_single", decode_single},
    {"zlib", inflate_zlib},
    {"libdeflate", inflate_libdeflate},
};

static void BM_Decode64MiB(benchmark::State& state)
{
    Inputs& in = inputs();
    const Decoder& d = kDecoders[state.range(0)];
    state.SetLabel(d.name);
    // Checked once, outside the timing: the loop decodes and nothing else.
    if (d.run(in) != kTextBytes || memcmp(in.out, in.text.data(), kTextBytes))
        state.SkipWithError("decode failed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.run(in));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)kTextBytes);
}

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Round by round each decoder once; the medians of the times and of our
// decoder's time over each peer's.
static void BM_RatioRounds(benchmark::State& state)
{
    Inputs& in = inputs();
    const int n = sizeof kDecoders / sizeof kDecoders[0];
    std::vector<std::vector<double>> times(n);
    for (auto _ : state) {
        double round = 0;
        for (int i = 0; i < n; i++) {
            auto t0 = std::chrono::steady_clock::now();
            size_t got = kDecoders[i].run(in);
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::ClobberMemory();
            if (got != kTextBytes)
                state.SkipWithError("decode failed");
            times[i].push_back(t);
            round += t;
        }
        state.SetIterationTime(round);
    }
    std::vector<double> ours = times[0];
    for (int i = 0; i < n; i++) {
        state.counters[std::string(kDecoders[i].name) + "_ms"] = median(times[i]) * 1000;
        if (i == 0)
            continue;
        std::vector<double> ratios;
        for (size_t k = 0; k < ours.size(); k++)
            ratios.push_back(ours[k] / times[i][k]);
        state.counters[std::string("huff_over_") + kDecoders[i].name] = median(ratios);
    }
}

// Entries of one size, as an archive holds them: 1,000 pieces of the text,
// each its own stream, decoded round by round by the several-bytes loop,
// the one-byte loop and huff_decode, which picks one by the size. Each entry
// builds its tables anew, so this row weighs the bigger table's build
// against what it saves, which is where kHuffMultiFrom stands.
static void BM_EntryRounds(benchmark::State& state)
{
    const int size = (int)state.range(0);
    const int kEntries = 1000;
    const std::string& text = inputs().text;
    std::vector<std::vector<unsigned char>> streams;
    for (int i = 0; i < kEntries; i++)
        streams.push_back(huff_of(text.substr((size_t)i * (size_t)size, (size_t)size)));
    unsigned char* out = (unsigned char*)malloc((size_t)size);
    struct Way {
        const char* name;
        int (*decode)(const unsigned char*, int, unsigned char*, int);
    };
    const Way ways[] = {{"multi", huff_decode_multi}, {"single", huff_decode_single}, {"huff_decode", huff_decode}};
    const int n = sizeof ways / sizeof ways[0];
    std::vector<std::vector<double>> times(n);
    for (auto _ : state) {
        double round = 0;
        for (int w = 0; w < n; w++) {
            auto t0 = std::chrono::steady_clock::now();
            bool whole = true;
            for (const std::vector<unsigned char>& s : streams)
                whole = ways[w].decode(s.data(), (int)s.size(), out, size) == size && whole;
            double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::ClobberMemory();
            if (!whole)
                state.SkipWithError("decode failed");
            times[w].push_back(t);
            round += t;
        }
        state.SetIterationTime(round);
    }
    free(out);
    for (int w = 0; w < n; w++)
        state.counters[std::string(ways[w].name) + "_us"] = median(times[w]) * 1e6 / kEntries;
    std::vector<double> ratios;
    for (size_t k = 0; k < times[0].size(); k++)
        ratios.push_back(times[1][k] / times[0][k]);
    state.counters["single_over_multi"] = median(ratios);
}

BENCHMARK(BM_Decode64MiB)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RatioRounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);
BENCHMARK(BM_EntryRounds)->Arg(512)->Arg(2048)->Arg(4096)->Arg(6144)->Arg(8192)->Arg(16384)
    ->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

int main(int argc, char** argv)
{
    if (argc == 3 && !strcmp(argv[1], "--decode"))
        return decode_file(argv[2], stdout);
    if (argc == 3 && !strcmp(argv[1], "--make"))
        return make_files(argv[2]) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
