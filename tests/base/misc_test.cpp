/*
 * Checks the process-wide helpers for fatal stops, exit handlers, logging, allocation and text
 * comparison, mainly through the exact text they print. A stop ends its process, so those tests
 * run in a child and compare its captured output and exit status. Where a stop has to be examined
 * in-process, a trap set for the current thread takes it instead. The log tests work in a
 * temporary folder, so the files found there come from the test itself.
 */
#include "base/misc.h"
#include "support/fatal.h"
#include "support/child.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using support::run_child;

// Each handler prints its own tag, so the captured output shows which handlers ran and in what
// order.
void say_a() { printf("[a]"); }
void say_b() { printf("[b]"); }
void say_c() { printf("[c]"); }
void registers_c() { printf("[r]"); register_exit_handler(say_c); }

TEST(Misc, FatalErrorPrintsExactTextAndRunsHandlersInOrder)
{
    auto [out, status] = run_child([] {
        register_exit_handler(say_a);
        register_exit_handler(registers_c);
        register_exit_handler(say_b);
        fatal_error(12, "parse", "Parse error !");
    });
    // registers_c adds say_c while the handlers are already running. The new handler takes the
    // slot after say_b and is still reached, hence [r][b][c].
    EXPECT_EQ(out, "\a\n PROGRAM: -- ERROR: at parse 12 : Parse error ! [a][r][b][c]");
    EXPECT_EQ(status, 1);
}

// A loading thread traps its own stops; the main thread raises them again.
[[noreturn]] void record_trap(const char*)
{
    // Throwing unwinds out of fatal_error, which otherwise would not return, and carries the stop
    // to the catch in the thread.
    throw fatal_current_stop();
}

TEST(Misc, AStopTrappedOnAnotherThreadIsRaisedAgainWithItsTextAndSubject)
{
    support::FatalTrap mainTrap;
    // Copied into a string so that later stops cannot change the text being compared.
    std::string messageBefore = fatal_stop_message();
    fatal_about("DATA/panels/main.txt", "missing");
    // Both locals are written by the other thread and read only after join, so they need no lock.
    FatalStopRecord record = {};
    std::string seenThere;
    std::thread other([&] {
        // This thread's trap and subject are its own.
        fatal_set_trap(record_trap);
        fatal_about("DATA/configs/fonts.txt", "line 3\x01");
        try {
            fatal_error(77, "magazine", "Cannot open configs/fonts.txt file !");
        } catch (const FatalStopRecord& stop) {
            record = stop;
        }
        // Must be read inside the thread, because the stop message is kept per thread.
        seenThere = fatal_stop_message();
    });
    other.join();
    EXPECT_EQ(seenThere, "Cannot open configs/fonts.txt file !");
    EXPECT_EQ(fatal_stop_message(), messageBefore) << "the other thread's stop is not this one's";
    // The subject named here before the other thread's stop is still this thread's.
    support::trapped_fatal_text([] { fatal_error(5, "panel", "Cannot open panel file !"); });
    EXPECT_STREQ(fatal_subject(), "DATA/panels/main.txt: missing");

    // The record brings its own place, line, message and subject, which replace those this thread
    // held.
    std::string text = support::trapped_fatal_text([&] { fatal_raise(record); });
    EXPECT_EQ(text, "\a\n PROGRAM: -- ERROR: at magazine 77 : Cannot open configs/fonts.txt file ! ");
    // The raw control byte 1 comes back as the four printable characters \x01.
    EXPECT_STREQ(fatal_subject(), "DATA/configs/fonts.txt: line 3\\x01");
    EXPECT_STREQ(fatal_stop_message(), "Cannot open configs/fonts.txt file !");
}

TEST(Misc, ARaisedStopPrintsAsTheFirstDid)
{
    auto [out, status] = run_child([] {
        fatal_raise({12, "parse", "Parse error !", "DATA/arts/a.art:3: Unexpected end of tag !"});
    });
    // The fourth field of the record, the subject, is not part of the printed text.
    EXPECT_EQ(out, "\a\n PROGRAM: -- ERROR: at parse 12 : Parse error ! ");
    EXPECT_EQ(status, 1);
}

TEST(Misc, UnregisterEmptiesEverySlotOfTheHandler)
{
    auto [out, status] = run_child([] {
        register_exit_handler(say_a);
        register_exit_handler(say_b);
        register_exit_handler(say_a);
        unregister_exit_handler(say_a);
        fatal_error(1, "misc", "x !");
    });
    // say_a held the first and third slots. Both are emptied, and the gaps do not keep say_b from
    // running.
    EXPECT_EQ(out, "\a\n PROGRAM: -- ERROR: at misc 1 : x ! [b]");
}

TEST(Misc, The129thHandlerIsDropped)
{
    auto [out, status] = run_child([] {
        // Repeats are not merged: the same handler fills all 128 slots, leaving none for say_b.
        for (int i = 0; i < 128; i++)
            register_exit_handler(say_a);
        register_exit_handler(say_b);
        fatal_error(1, "misc", "x !");
    });
    std::string expected = "\a\n PROGRAM: -- ERROR: at misc 1 : x ! ";
    for (int i = 0; i < 128; i++)
        expected += "[a]";
    EXPECT_EQ(out, expected);
}

TEST(Misc, LogMessageWritesNothing)
{
    support::TempDir dir("misc_log");
    auto [out, status] = run_child([] {
        // Otherwise a value inherited from the caller's environment would turn logging on.
        unsetenv("ORVANE_LOG");
        log_message("LOG: Initialising resource [%s] %i", "data.rs", 3);
    });
    EXPECT_EQ(out, "");
    DIR* here = opendir(".");
    ASSERT_NE(here, nullptr);
    int entries = 0;
    while (dirent* e = readdir(here))
        entries += strcmp(e->d_name, ".") && strcmp(e->d_name, "..");
    closedir(here);
    EXPECT_EQ(entries, 0) << "no file is written";
}

// With ORVANE_LOG=FILE every message is one line of FILE behind its time
// stamp, appended to what the file held; the standard streams stay silent.
TEST(Misc, OrvaneLogAppendsEachMessageWithItsTimeStamp)
{
    support::TempDir dir("misc_log");
    // An existing line shows that the log appends rather than truncates.
    support::write_file("bug.log", std::string("earlier line\n"));
    auto [out, status] = run_child([] {
        setenv("ORVANE_LOG", "bug.log", 1);
        log_message("LOG: Initialising resource [%s] %i", "data.rs", 3);
        // This message brings its own newline, yet must not leave a blank line: one old line plus
        // three messages make four.
        log_message("Kill video BEG\n");
        log_message("WARNING: Cannot remove [%s] [error=%i]", "tmp_0.art", 2);
    });
    EXPECT_EQ(out, "");
    std::vector<std::string> lines;
    std::string text = support::read_text("bug.log");
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << text;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "earlier line");
    const std::regex stamp("^20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3}Z ");
    const char* const messages[] = {"LOG: Initialising resource [data.rs] 3", "Kill video BEG",
                                    "WARNING: Cannot remove [tmp_0.art] [error=2]"};
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(std::regex_search(lines[i + 1], stamp)) << lines[i + 1];
        // The stamp holds no space, so the first space ends it and the message follows.
        EXPECT_EQ(lines[i + 1].substr(lines[i + 1].find(' ') + 1), messages[i]);
    }
}

TEST(Misc, XallocGivesSizePlusFourZeroBytes)
{
    // Size 0 still gives a real block, with four readable zero bytes.
    for (int size : {0, 1, 7, 4096}) {
        unsigned char* block = (unsigned char*)xalloc(size, __LINE__, "test");
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < size + 4; i++)
            EXPECT_EQ(block[i], 0) << size;
        xfree(block, __LINE__, "test");
    }
    xfree(nullptr, __LINE__, "test");
}

TEST(Misc, NewZeroFillsObjects)
{
    // The empty constructor leaves the members unset, so the zeros can only come from operator
    // new.
    struct Record { int a; char b[64]; Record() {} };
    Record* r = new Record;
    EXPECT_EQ(r->a, 0);
    for (char c : r->b)
        EXPECT_EQ(c, 0);
    delete r;

    // Alignment above the default selects the aligned form of operator new[], which must zero its
    // memory too.
    struct alignas(64) Wide { unsigned char bytes[200]; Wide() {} };
    Wide* w = new Wide[3];
    EXPECT_EQ((uintptr_t)w % 64, 0u);
    for (int i = 0; i < 3; i++)
        for (unsigned char c : w[i].bytes)
            EXPECT_EQ(c, 0);
    delete[] w;
}

TEST(Misc, CompareNocase)
{
    struct Case { const char* a; const char* b; int sign; };
    // "[" and "{" differ by 32, just as "A" and "a" do, but are not letters and must stay
    // different. "a" sorts before "B" although its byte value is higher.
    const Case cases[] = {
        {"PNG", "png", 0}, {"a", "B", -1}, {"B", "a", 1}, {"[", "{", -1},
        {"abc", "ab", 1}, {"", "", 0}, {".Png", ".pNG", 0},
    };
    for (const Case& c : cases) {
        int r = compare_nocase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since only its sign matters.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Misc, FatalMessageIsWhatFollowsTheSourcePosition)
{
    // Blanks and newlines around the message are trimmed. Text without a position is kept whole
    // apart from that trimming.
    const struct { const char* text; const char* message; } cases[] = {
        {"\a\n PROGRAM: -- ERROR: at parse 12 : Parse error ! ", "Parse error !"},
        {"\a\n PROGRAM: -- ERROR: at mx_fsys 9 : HUFF broken ! \n", "HUFF broken !"},
        {"\a\n PROGRAM: -- ERROR: at misc 1 :  ", ""},
        {" no position here ", "no position here"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fatal_message(c.text), c.message) << c.text;
}

} // namespace
