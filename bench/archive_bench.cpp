// Archive directory costs at 10 to 100,000 entries: opening (reading every
// header) and one look-up of a name, asked in another case and with
// backslashes, as articles ask. Target: a look-up at 100,000 entries within
// twice the time of one at 10.
//
//   archive_bench                     the benchmarks (Google Benchmark flags apply)
//   archive_bench --make DIR [N] [--small]
//                                     write DIR/root/DATA/... with N article-like
//                                     files of 1-50 KB (default 100,000), or of
//                                     100 bytes to 4 KB with --small, for magtool
//                                     pack/unpack against tar
#include "fsys/mx_fsys.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

static std::string entry_name(int i)
{
    char name[96];
    snprintf(name, sizeof name, "DATA/arts/section_%03d/article_%06d.art", i / 1000, i);
    return name;
}

// The same name as a reader's configuration may spell it.
static std::string requested_name(int i)
{
    std::string name = entry_name(i);
    for (char& c : name) {
        if (c == '/')
            c = '\\';
        else if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    }
    return name;
}


// An archive of count stored entries of 40 bytes each in the folder.
static std::string make_archive(const support::TempDir& dir, int count)
{
    std::string path = dir.file("data.rs");
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    unsigned char header[270];
    const char data[41] = "article text of forty bytes, more or le";
    for (int i = 0; i < count; i++) {
        if (!resource_pack_header(header, entry_name(i).c_str(), 40, 40, 0))
            abort();
        fwrite(header, 1, sizeof header, f);
        fwrite(data, 1, 40, f);
    }
    fclose(f);
    return path;
}

static void BM_Lookup(benchmark::State& state)
{
    int count = (int)state.range(0);
    support::TempDir dir("orvane_archive_bench", support::TempDir::Cwd::Stay);
    std::string archive = make_archive(dir, count);
    resource_open_file(archive.c_str());
    std::vector<std::string> names;
    std::mt19937 rng(7);
    for (int i = 0; i < 4096; i++)
        names.push_back(requested_name((int)(rng() % (unsigned)count)));
    size_t next = 0;
    for (auto _ : state) {
        const ResourceEntry* entry = resource_find(names[next++ & 4095].c_str());
        benchmark::DoNotOptimize(entry);
        if (!entry)
            state.SkipWithError("a name was not found");
    }
    state.SetItemsProcessed(state.iterations());
    resource_close();
}
BENCHMARK(BM_Lookup)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000);

static void BM_Open(benchmark::State& state)
{
    int count = (int)state.range(0);
    support::TempDir dir("orvane_archive_bench", support::TempDir::Cwd::Stay);
    std::string archive = make_archive(dir, count);
    for (auto _ : state) {
        resource_open_file(archive.c_str());
        state.PauseTiming();
        resource_close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Open)->Arg(10)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Prose of a small vocabulary, so the files compress as articles do.
static std::string article(std::mt19937& rng, size_t size)
{
    static const char* const words[] = {"the", "magazine", "issue", "of", "and", "music", "tracker", "demo",
                                        "party", "scene", "picture", "reader", "a", "to", "in", "Amiga",
                                        "<#BOLD#>", "<#END#>", "colour", "module", "release", "interview"};
    std::string text;
    while (text.size() < size) {
        text += words[rng() % (sizeof words / sizeof words[0])];
        text += rng() % 12 ? " " : ".\n";
    }
    text.resize(size);
    return text;
}

static int make_tree(const std::string& dir, int count, bool small)
{
    std::mt19937 rng(20261218);
    std::string root = dir + "/root";
    for (const std::string& d : {dir, root, root + "/DATA", root + "/DATA/arts"})
        mkdir(d.c_str(), 0755);
    for (int i = 0; i < count; i++) {
        std::string name = entry_name(i);
        if (i % 1000 == 0)
            mkdir((root + "/" + name.substr(0, name.rfind('/'))).c_str(), 0755);
        std::string text = small ? article(rng, 100 + rng() % 3997) : article(rng, 1000 + rng() % 49001);
        FILE* f = fopen((root + "/" + name).c_str(), "wb");
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            perror(name.c_str());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc >= 3 && !strcmp(argv[1], "--make"))
        return make_tree(argv[2], argc >= 4 ? atoi(argv[3]) : 100000, argc >= 5 && !strcmp(argv[4], "--small"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
