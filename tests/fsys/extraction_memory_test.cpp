// Memory of extractions, measured in a child process: a large compressed
// entry is decoded in chunks, and an entry that claims more than 256 MiB
// (the bomb of a small data.rs decoding to 320 MB) is refused before any of
// it is decoded, with the whole reader running.
#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"

#include <gtest/gtest.h>
#include "support/reader_run.h"
#include "support/small_issue.h"
#include "support/tool.h"

#include <sys/stat.h>

using namespace support;

namespace {

#if defined(__SANITIZE_ADDRESS__)
const bool kMeasuringMemory = false;   // the sanitizer's shadow memory counts too
#else
const bool kMeasuringMemory = true;
#endif

const size_t kBlock = 64 << 10;

// 64 KiB of article-like text; block n differs from the others.
std::string text_block(unsigned n)
{
    static const char* const words[] = {"the", "magazine", "issue", "of", "and", "music", "tracker", "demo",
                                        "party", "scene", "picture", "reader", "a", "to", "in", "Amiga"};
    std::string block;
    unsigned state = 2166136261u ^ n;
    while (block.size() < kBlock) {
        state = state * 1103515245u + 12345u;
        block += words[(state >> 16) % 16];
        block += (state >> 8) % 11 ? " " : ".\n";
    }
    block.resize(kBlock);
    return block;
}

TEST(ExtractionMemory, LargeCompressedEntryIsStreamed)
{
    ReaderDir dir;
    const unsigned blocks = 4000;   // 250 MiB
    mkdir("root", 0755);
    mkdir("root/DATA", 0755);
    mkdir("root/DATA/arts", 0755);
    FILE* f = fopen("root/DATA/arts/big.art", "wb");
    ASSERT_NE(f, nullptr);
    for (unsigned i = 0; i < blocks; i++)
        ASSERT_EQ(fwrite(text_block(i).data(), 1, kBlock, f), kBlock);
    ASSERT_EQ(fclose(f), 0);
    support::ToolRun pack = support::run_tool(std::string(ORVANE_BINARY_DIR) + "/magtool pack root data.rs");
    ASSERT_EQ(pack.status, 0) << pack.err;
    ASSERT_EQ(unlink("root/DATA/arts/big.art"), 0);
    struct stat packed;
    ASSERT_EQ(stat("data.rs", &packed), 0);
    ASSERT_LT(packed.st_size, (off_t)blocks * kBlock) << "the entry must be compressed";

    support::MeasuredChild child = support::measured_child([&] {
        ResourceLock* lock = resource_lock("DATA/arts/big.art");
        FILE* in = fopen(lock->path, "rb");
        std::string block(kBlock, '\0');
        unsigned same = 0;
        for (unsigned i = 0; in && fread(&block[0], 1, kBlock, in) == kBlock; i++)
            same += block == text_block(i);
        bool ended = in && fgetc(in) == EOF;
        resource_unlock(lock->path);
        _exit(same == blocks && ended ? 0 : 3);
    });
    EXPECT_EQ(child.status, 0) << "the extraction differs from the file";
    printf("peak resident memory extracting a 250 MiB entry: %ld KiB\n", child.peakKiB);
    if (kMeasuringMemory) {
        EXPECT_LT(child.peakKiB, 100 * 1024);
    }
}

// The whole reader on an issue whose index article claims 320 MB and holds
// a code of 40 MB that would decode to it.
TEST(ExtractionMemory, BombIsRefusedBeforeItIsDecoded)
{
    ReaderDir dir;
    small_issue::write_small_issue();
    small_issue::write_setup({1, 1, 0, 2000, 1000, 1, 0, 1, 0, 0, 1, 0, 32});
    const int decoded = 320 << 20, codeBytes = decoded / 8 + 1;
    // "A" alone with the end symbol: A is the bit 1, the end the bit 0.
    std::string table(1024, '\0');
    table.replace(4 * 'A', 4, archive_le32(decoded));
    FILE* f = fopen("data.rs", "wb");
    ASSERT_NE(f, nullptr);
    std::string start = archive_header("DATA/arts/index.art", 1024 + codeBytes, decoded, 1) + table;
    fwrite(start.data(), 1, start.size(), f);
    std::string ones(1 << 20, '\xff');
    for (int left = codeBytes - 1; left > 0; left -= (int)ones.size())
        fwrite(ones.data(), 1, std::min((size_t)left, ones.size()), f);
    fputc(0, f);
    ASSERT_EQ(fclose(f), 0);

    support::MeasuredChild child = support::measured_child([] {
        if (!freopen("stdout.txt", "w", stdout))
            _exit(4);
        alarm(60);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        reader_run::hook_sdl(nullptr, nullptr);
        reader_run::run_orvane();
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_NE(read_text("stdout.txt", "<missing>").find("HUFF broken !"), std::string::npos) << read_text("stdout.txt", "<missing>");
    printf("peak resident memory of the reader on the 320 MB bomb: %ld KiB\n", child.peakKiB);
    if (kMeasuringMemory) {
        EXPECT_LT(child.peakKiB, 300 * 1024);
    }
    EXPECT_TRUE(dir.private_folders().empty()) << "the stop leaves no private folder";
}

}  // namespace
