// The reader's command line: what each word sets, and which command lines
// are refused with the usage line.
#include "app/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs options_parse on made-up command lines and checks the result code, the option fields and
// the exact text on both output streams. Tables of words go through parse(), which builds an argv,
// gives the parser two temporary files as its streams and returns everything in one Parsed. The
// expected usage text comes from the program's own printer, and one test pins that text to a
// literal. The two option strings of a Parsed live in storage shared by all parse() calls, so they
// must be checked before the next call.
struct Parsed {
    OptionsResult result;
    ReaderOptions options;
    std::string out, err;
};

// Takes over the stream: it is closed here, which also deletes a tmpfile, so each stream can be
// read back once.
std::string read_back(FILE* f)
{
    std::string text;
    // The writer left the position at the end; without the rewind the first fgetc would give EOF.
    rewind(f);
    // An int keeps EOF apart from a byte of value 255.
    int c;
    while ((c = fgetc(f)) != EOF)
        text += (char)c;
    fclose(f);
    return text;
}

Parsed parse(std::vector<std::string> words)
{
    // The program name goes in before any pointer is taken, since an insert can move the strings
    // and leave argv dangling.
    words.insert(words.begin(), "orvane");
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // Ends argv as main's is ended; the null is not counted, so {"--fps", "30"} gives an argc of
    // 3.
    argv.push_back(nullptr);
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    Parsed p;
    p.result = options_parse((int)words.size(), argv.data(), &p.options, out, err);
    // The issue points into words: keep it as text.
    static std::string issue, preview;
    issue = p.options.issue ? p.options.issue : "<none>";
    p.options.issue = issue.c_str();
    preview = p.options.preview ? p.options.preview : "<none>";
    p.options.preview = preview.c_str();
    p.out = read_back(out);
    p.err = read_back(err);
    return p;
}

std::string usage()
{
    FILE* f = tmpfile();
    options_print_usage(f);
    return read_back(f);
}

// The last two members have defaults so that most rows can leave them out; a new member belongs at
// the end, or the values of existing rows shift.
struct RunCase {
    std::vector<std::string> words;
    int fps, scale, window, fullscreen, skipCover, stats;
    const char* issue;
    const char* preview = "<none>";
    int fromStart = 0;
};

TEST(Options, WordsSetTheirFields)
{
    const RunCase cases[] = {
        {{}, 60, 0, 0, 0, 0, 0, "<none>"},
        {{"--fps", "30"}, 30, 0, 0, 0, 0, 0, "<none>"},
        {{"--fps=0"}, 0, 0, 0, 0, 0, 0, "<none>"},
        {{"--fps", "1000"}, 1000, 0, 0, 0, 0, 0, "<none>"},
        {{"--scale", "3"}, 60, 3, 0, 0, 0, 0, "<none>"},
        {{"--scale=1", "--fps", "25"}, 25, 1, 0, 0, 0, 0, "<none>"},
        {{"--window"}, 60, 0, 1, 0, 0, 0, "<none>"},
        {{"--fullscreen"}, 60, 0, 0, 1, 0, 0, "<none>"},
        {{"--skip-cover", "--stats"}, 60, 0, 0, 0, 1, 1, "<none>"},
        {{"issues/five"}, 60, 0, 0, 0, 0, 0, "issues/five"},
        {{"--stats", "five/data.rs", "--fps", "10"}, 10, 0, 0, 0, 0, 1, "five/data.rs"},
        {{"--", "--odd-folder"}, 60, 0, 0, 0, 0, 0, "--odd-folder"},
        {{"-"}, 60, 0, 0, 0, 0, 0, "-"},
        {{"--preview", "DATA/arts/x.art", "issues/five"}, 60, 0, 0, 0, 0, 0, "issues/five", "DATA/arts/x.art"},
        {{"--preview=data\\ARTS\\x.art"}, 60, 0, 0, 0, 0, 0, "<none>", "data\\ARTS\\x.art"},
        {{"--from-start", "--skip-cover"}, 60, 0, 0, 0, 1, 0, "<none>", "<none>", 1},
    };
    for (const RunCase& c : cases) {
        Parsed p = parse(c.words);
        SCOPED_TRACE(testing::PrintToString(c.words));
        // A refusal ends the whole test here, with the parser's message, as the fields below would
        // mean nothing.
        ASSERT_EQ(p.result, OPTIONS_RUN) << p.err;
        EXPECT_EQ(p.options.fps, c.fps);
        EXPECT_EQ(p.options.scale, c.scale);
        EXPECT_EQ(p.options.window, c.window);
        EXPECT_EQ(p.options.fullscreen, c.fullscreen);
        EXPECT_EQ(p.options.skipCover, c.skipCover);
        EXPECT_EQ(p.options.stats, c.stats);
        EXPECT_STREQ(p.options.issue, c.issue);
        EXPECT_STREQ(p.options.preview, c.preview);
        EXPECT_EQ(p.options.fromStart, c.fromStart);
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "");
    }
}

struct BadCase {
    std::vector<std::string> words;
    const char* message;   // the start of the one line on stderr
};

TEST(Options, BadCommandLinesPrintOneUsageLine)
{
    // The rows sit just outside the ranges: -1 and 1001 for --fps, where 0 and 1000 are accepted
    // above. The last row shows that --help does not hide a bad word after it.
    const BadCase cases[] = {
        {{"--frobnicate"}, "orvane: unknown option '--frobnicate'; "},
        {{"-x"}, "orvane: unknown option '-x'; "},
        {{"--fps"}, "orvane: missing value '--fps'; "},
        {{"--from-start=yes"}, "orvane: no value expected '--from-start=yes'; "},
        {{"--fps", "fast"}, "orvane: bad value 'fast'; "},
        {{"--fps", "-1"}, "orvane: bad value '-1'; "},
        {{"--fps", "1001"}, "orvane: bad value '1001'; "},
        {{"--fps", "30x"}, "orvane: bad value '30x'; "},
        {{"--scale", "0"}, "orvane: bad value '0'; "},
        {{"--scale", "5"}, "orvane: bad value '5'; "},
        {{"--scale="}, "orvane: bad value ''; "},
        {{"--stats=1"}, "orvane: no value expected '--stats=1'; "},
        {{"--preview"}, "orvane: missing value '--preview'; "},
        {{"one", "two"}, "orvane: more than one issue 'two'; "},
        {{"--window", "--fullscreen"}, "orvane: choose one of '--window --fullscreen'; "},
        {{"--help", "--bogus"}, "orvane: unknown option '--bogus'; "},
    };
    for (const BadCase& c : cases) {
        Parsed p = parse(c.words);
        SCOPED_TRACE(testing::PrintToString(c.words));
        EXPECT_EQ(p.result, OPTIONS_BAD);
        // Whole-text equality: message, usage and one newline, so a second complaint would fail
        // too.
        EXPECT_EQ(p.err, std::string(c.message) + usage() + "\n");
        EXPECT_EQ(p.out, "");
    }
}

TEST(Options, UsageNamesEveryOptionAndTheIssue)
{
    EXPECT_EQ(usage(), "usage: orvane [--fps N] [--scale N] [--window] [--fullscreen] "
                       "[--skip-cover] [--from-start] [--stats] [--every-frame] [--preview ARTICLE] [--version] [--help] [ISSUE]");
}

TEST(Options, HelpAndVersionPrintAndEnd)
{
    Parsed help = parse({"--help"});
    EXPECT_EQ(help.result, OPTIONS_DONE);
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(help.out.rfind(usage() + "\n", 0), 0u) << help.out;
    for (const char* name : {"--fps N", "--scale N", "--window", "--fullscreen", "--skip-cover",
                             "--stats", "--preview ARTICLE", "--version", "--help"})
        EXPECT_NE(help.out.find("\n  " + std::string(name) + " "), std::string::npos) << name;
    EXPECT_EQ(help.err, "");

    Parsed version = parse({"--version", "--fps", "5"});
    EXPECT_EQ(version.result, OPTIONS_DONE);
    EXPECT_EQ(version.out.rfind("orvane ", 0), 0u);
    EXPECT_EQ(version.out.back(), '\n');
    // The first newline is also the last character, so nothing follows the version line.
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line";
}

}  // namespace
