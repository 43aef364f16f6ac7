#include "base/misc.h"
#include "support/child.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using support::run_child;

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
    EXPECT_EQ(out, "\a\n PROGRAM: -- ERROR: at parse 12 : Parse error ! [a][r][b][c]");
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
    EXPECT_EQ(out, "\a\n PROGRAM: -- ERROR: at misc 1 : x ! [b]");
}

TEST(Misc, The129thHandlerIsDropped)
{
    auto [out, status] = run_child([] {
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
    auto [out, status] = run_child([] { log_message("LOG: Initialising resource [%s] %i", "data.rs", 3); });
    EXPECT_EQ(out, "");
}

TEST(Misc, XallocGivesSizePlusFourZeroBytes)
{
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
    struct Record { int a; char b[64]; Record() {} };
    Record* r = new Record;
    EXPECT_EQ(r->a, 0);
    for (char c : r->b)
        EXPECT_EQ(c, 0);
    delete r;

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
    const Case cases[] = {
        {"PNG", "png", 0}, {"a", "B", -1}, {"B", "a", 1}, {"[", "{", -1},
        {"abc", "ab", 1}, {"", "", 0}, {".Png", ".pNG", 0},
    };
    for (const Case& c : cases) {
        int r = compare_nocase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    }
}

TEST(Misc, FatalMessageIsWhatFollowsTheSourcePosition)
{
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
