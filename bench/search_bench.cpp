// search_init over 10, 100 and 1,000 listed articles of 200 lines, as plain
// files and packed in data.rs; at 1,000 the peer: grep -c of the three
// header tags over the same plain files, a process start included, in the
// same run.
#include "articles/search.h"

#include "fsys/mx_fsys.h"
#include "support/archive.h"
#include "support/picture_fixtures.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

const int kMostArticles = 1000;
const int kLinesPerArticle = 200;

void write_text(const std::string& path, const std::string& text)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
}

std::string article_file(int i)
{
    return "s" + std::to_string(i) + ".art";
}

// Headers at the top, then lines of text with the markup of a real article.
std::string article_text(int i)
{
    // The tags searched for all sit in these opening lines, one to a line; the rest of the article
    // is body text with none of them.
    std::string text = "<#FACENAME:DATA/fonts/sans.ttf#><#SIZE:12:12#>\n";
    text += "<#TITLE#>Article number " + std::to_string(i) + "<#END#>\n";
    // Authors repeat every 37 articles: article 40 gets "Author 3", the same as article 3. Titles
    // and keywords stay distinct.
    text += "<#AUTHOR#>Author " + std::to_string(i % 37) + "<#END#>\n";
    text += "<#KEYWORDS#>demo scene music pixel " + std::to_string(i) + "<#END#>\n";
    for (int line = 3; line < kLinesPerArticle; line++) {
        if (line % 9 == 0)
            text += "<#COLOR:FFCC00#>A coloured line <#LINK:ART:DATA/arts/a.art#>with a link<#ENDL#>"
                    " and more words after it.<#COLOR:FFFFFF#>\n";
        else
            text += "Plain words of the article body, long enough to look like a line of prose.\n";
    }
    return text;
}

// Folders of 10, 100 and 1,000 articles, each with its own search.lst.
std::string root;

std::string setup_issue(int articles)
{
    // The first call builds the folders of every size, whichever one is asked for, and an empty
    // root marks that this is still to do. Later calls only join a path, so articles must be 10,
    // 100 or kMostArticles for the folder to exist.
    if (root.empty()) {
        static support::TempDir dir("orvane_search_bench", support::TempDir::Cwd::Stay);
        root = dir.path();
        for (int i = 0; i < kMostArticles; i++)
            write_text(root + "/" + article_file(i), article_text(i));
        for (int n : {10, 100, kMostArticles}) {
            std::string dir = root + "/" + std::to_string(n);
            if (mkdir(dir.c_str(), 0700) != 0)
                abort();
            // With an empty archive the listed names are found as plain files, which is what
            // separates this set from the packed one.
            write_text(dir + "/data.rs", "");
            write_text(dir + "/search.txt", "10 20 30 40\n");
            std::string list;
            for (int i = 0; i < n; i++) {
                list += "DATA/arts/" + article_file(i) + "\n";
                // A copy: the reader follows no link out of the issue.
                std::filesystem::copy_file(root + "/" + article_file(i), dir + "/" + article_file(i));
            }
            write_text(dir + "/search.lst", list);
            fixtures::make_jpg(dir + "/search.jpg", 64, 32, 3, fixtures::Bytes(64 * 32 * 3, 0x40));
        }
    }
    return root + "/" + std::to_string(articles);
}

// The first 10, 100 or 1,000 articles packed, compressed, in data.rs; the
// configuration files beside it.
std::string setup_packed_issue(int articles)
{
    // This must come first: it sets root, which the next path is built on, and makes the
    // configuration files copied below.
    std::string plain = setup_issue(articles);
    std::string dir = root + "/packed" + std::to_string(articles);
    // A benchmark function can be called several times while the library settles on an iteration
    // count. The mkdir succeeds just the first time, so the archive is packed once and then
    // reused.
    if (mkdir(dir.c_str(), 0700) == 0) {
        std::string archive;
        for (int i = 0; i < articles; i++)
            archive += support::archive_compressed("DATA/arts/" + article_file(i), article_text(i));
        write_text(dir + "/data.rs", archive);
        for (const char* file : {"search.txt", "search.lst", "search.jpg"})
            std::filesystem::copy_file(plain + "/" + file, dir + "/" + file);
    }
    return dir;
}

void search_init_rounds(benchmark::State& state, const std::string& dir, int articles)
{
    // The names in search.lst are relative, so the process has to stand in the issue's folder
    // before the resources are opened.
    if (chdir(dir.c_str()) != 0)
        abort();
    resource_open();
    for (auto _ : state) {
        search_init();
        // Just search_init is timed. The check and the release run with the clock stopped, and
        // search_done comes before the next round so that each one starts without the previous
        // entries.
        state.PauseTiming();
        int found = 0;
        // An entry adds 1 when all three headers were found and 0 if one is missing. For 10
        // articles, nine complete entries and one without an author give 9, and the row is
        // reported as an error.
        for (SearchEntry* e = searchEngine.entries; e; e = e->next)
            found += e->title && e->author && e->keywords;
        // The loop is not left here, so search_done and resource_close still run after a failed
        // check.
        if (found != articles)
            state.SkipWithError("an article's headers were missed");
        search_done();
        state.ResumeTiming();
    }
    resource_close();
    state.counters["articles"] = articles;
}

void BM_SearchInit(benchmark::State& state)
{
    int articles = (int)state.range(0);
    search_init_rounds(state, setup_issue(articles), articles);
}
BENCHMARK(BM_SearchInit)->Arg(10)->Arg(100)->Arg(kMostArticles)->UseRealTime()->Unit(benchmark::kMillisecond);

// Every article read from the archive into memory (no temporary file).
void BM_SearchInitPacked(benchmark::State& state)
{
    int articles = (int)state.range(0);
    search_init_rounds(state, setup_packed_issue(articles), articles);
}
BENCHMARK(BM_SearchInitPacked)->Arg(10)->Arg(100)->Arg(kMostArticles)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GrepCountPeer(benchmark::State& state)
{
    std::string dir = setup_issue(kMostArticles);
    std::vector<std::string> args = {"grep", "-c", "-e", "<#TITLE#>", "-e", "<#AUTHOR#>", "-e",
                                     "<#KEYWORDS#>"};
    for (int i = 0; i < kMostArticles; i++)
        args.push_back(dir + "/" + article_file(i));
    // The pointers refer into the strings of args, so they are taken once args has stopped
    // growing; a later push_back could move the strings and leave them dangling.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    // The spawn call finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        // Each iteration waits for its child, so the time covers the whole run of grep and no
        // process is left behind. An exit status of 1 (no match) or 2 (an error) counts as
        // failure.
        pid_t pid = 0;
        int status = 0;
        if (posix_spawnp(&pid, "grep", &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("grep failed");
    }
    posix_spawn_file_actions_destroy(&actions);
    state.counters["articles"] = kMostArticles;
}
// The work happens in a child process, so wall time is used; this process's own CPU time would
// leave it out.
BENCHMARK(BM_GrepCountPeer)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // root is still empty when the chosen benchmarks needed no folders. A failed removal does not
    // change the exit status.
    if (!root.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    return 0;
}
