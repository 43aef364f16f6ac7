// magtool html on an issue of 1,000 articles (the demo issue's articles in
// turn under new names, packed), in seconds per article; beside it, in the
// same run, the layout alone: magtool art (the laid-out model as JSON) run
// once for every article of the same issue, and an outside peer: cmark
// (the CommonMark converter) making one HTML page of every article's text,
// as a plain static-site script would, one process a page.
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int kArticles = 1000;

std::string build_folder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    path[n] = 0;
    std::string exe = path;
    return exe.substr(0, exe.rfind('/'));
}

int sh(const std::string& command)
{
    return system(command.c_str());
}

// The demo's DATA tree with kArticles more articles in DATA/arts/many/, packed.
struct LargeIssue {
    support::TempDir dir{"orvane_html_bench", support::TempDir::Cwd::Stay};
    std::string root = dir.path(), issue, magtool, stage;
    LargeIssue()
    {
        issue = root + "/issue";
        std::string build = build_folder();
        magtool = build + "/magtool";
        stage = root + "/stage";
        sh("mkdir -p " + issue + " " + stage + " && cp -r " + build + "/issue/stage/DATA " + stage +
           " && mkdir -p " + stage + "/DATA/arts/many");
        const std::vector<std::string> demo = {"index", "reading", "help", "showcase", "formats", "magtool",
                                               "music", "panels", "files", "francais", "deutsch"};
        std::string copy;
        for (int i = 0; i < kArticles; i++) {
            char name[32];
            snprintf(name, sizeof name, "a%04d.art", i);
            copy += "cp " + stage + "/DATA/arts/" + demo[(size_t)i % demo.size()] + ".art " + stage +
                    "/DATA/arts/many/" + name + "\n";
        }
        FILE* script = popen("sh", "w");
        if (script) {
            fputs(copy.c_str(), script);
            pclose(script);
        }
        // readme.txt in the tree too: the pack ships an EXE: link's target only from there.
        sh("cp " + build + "/issue/readme.txt " + stage + " && " + magtool + " pack " + stage + " " + issue +
           "/data.rs >/dev/null && cp " + build + "/issue/readme.txt " + issue);
        FILE* list = fopen((root + "/articles.txt").c_str(), "w");
        for (int i = 0; list && i < kArticles; i++)
            fprintf(list, "DATA/arts/many/a%04d.art\n", i);
        for (size_t i = 0; list && i < demo.size(); i++)
            fprintf(list, "DATA/arts/%s.art\n", demo[i].c_str());
        if (list)
            fclose(list);
    }
};

LargeIssue& large_issue()
{
    static LargeIssue issue;
    return issue;
}

void run_timed(benchmark::State& state, const std::string& command, int articles)
{
    for (auto _ : state) {
        if (sh(command) != 0)
            state.SkipWithError(("failed: " + command).c_str());
    }
    state.counters["s/article"] =
        benchmark::Counter((double)articles * (double)state.iterations(), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}

void BM_HtmlExport(benchmark::State& state)
{
    LargeIssue& large = large_issue();
    std::string out = large.root + "/site";
    run_timed(state, "rm -rf " + out + " && " + large.magtool + " html --issue " + large.issue + " " + out +
                         " >/dev/null 2>&1",
              kArticles + 11);
}

void BM_ArtModelOfEachArticle(benchmark::State& state)
{
    LargeIssue& large = large_issue();
    run_timed(state, "cd " + large.issue + " && while read a; do " + large.magtool +
                         " art $a >/dev/null || exit 1; done < " + large.root + "/articles.txt",
              kArticles + 11);
}

void BM_PeerCmarkPageOfEachArticle(benchmark::State& state)
{
    if (system("command -v cmark >/dev/null 2>&1") != 0) {
        state.SkipWithError("cmark missing (apt-get install cmark)");
        return;
    }
    LargeIssue& large = large_issue();
    std::string out = large.root + "/peer";
    run_timed(state, "rm -rf " + out + " && mkdir -p " + out + " && cd " + large.stage +
                         " && while read a; do cmark \"$a\" > " + out +
                         "/\"$(echo \"$a\" | tr / _)\".html || exit 1; done < " + large.root + "/articles.txt",
              kArticles + 11);
}

BENCHMARK(BM_HtmlExport)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ArtModelOfEachArticle)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PeerCmarkPageOfEachArticle)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
