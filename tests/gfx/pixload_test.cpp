#include "gfx/pixload.h"
#include "fsys/ownfile.h"

#include "support/archive_dir.h"
#include "support/child.h"
#include "gfx/gfx.h"

#include <gtest/gtest.h>

#include <dirent.h>

using namespace fixtures;

namespace {

Bytes small_gif()
{
    GifSpec spec;
    spec.width = 3;
    spec.height = 2;
    spec.m = 2;
    spec.tableBits = 1;
    spec.indexes = {0, 1, 2, 3, 2, 1};
    spec.palette = {0, 0, 0, 0xFF, 0x10, 0x20, 0x01, 0x02, 0x03, 0xA0, 0xB0, 0xC0};
    return make_gif(spec);
}

int temporary_files(const std::string& dir)
{
    int count = 0;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
        count += strncmp(e->d_name, "tmp_", 4) == 0;
    closedir(d);
    return count;
}

TEST(PixLoad, ArchivedGifBecomesPaletteColours)
{
    ArchiveDir dir({{"DATA/panels/Small.GIF", small_gif()}});
    Pix pix = {};
    pix_load("data/panels/small.gif", &pix);
    ASSERT_EQ(pix.width, 3);
    ASSERT_EQ(pix.height, 2);
    const uint32_t expected[] = {0x000000, 0xFF1020, 0x010203, 0xA0B0C0, 0x010203, 0xFF1020};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(pix.pixels[i], expected[i]) << i;
    pix_free(&pix);
    EXPECT_EQ(temporary_files(ownfile_private_dir()), 0) << "the extraction is unlocked";
}

TEST(PixLoad, PlainFilesByExtensionInAnyCase)
{
    ArchiveDir dir;
    dir.put("pic.PNG", Bytes());
    PngSpec png;
    png.width = 2;
    png.samples = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(make_png(dir.path() + "/pic.PNG", png));
    dir.put("pic.Bmp", make_bmp(1, 1, 24, {0x0A0B0C}));
    ASSERT_TRUE(make_jpg(dir.path() + "/pic.jpg", 8, 8, 1, Bytes(64, 0)));
    struct Case {
        const char* name;
        uint32_t first;
    } cases[] = {
        {"DATA/pics/pic.PNG", 0x010203},
        {"DATA/pics/pic.Bmp", 0x0A0B0C},
        {"DATA/pics/pic.jpg", 0x000001},
    };
    for (const Case& c : cases) {
        Pix pix = {};
        pix_load(c.name, &pix);
        ASSERT_NE(pix.pixels, nullptr) << c.name;
        EXPECT_EQ(pix.pixels[0], c.first) << c.name;
        pix_free(&pix);
    }
}

TEST(PixLoad, RefusalsStopWithTheFrontEndsMessage)
{
    ArchiveDir dir;
    dir.put("bad.png", Bytes{1, 2, 3});
    dir.put("bad.jpg", Bytes{1, 2, 3});
    dir.put("bad.bmp", Bytes{1, 2, 3});
    dir.put("bad.gif", Bytes{1, 2, 3});
    dir.put("pic.jpeg", Bytes{1, 2, 3});
    dir.put("a.b", Bytes{1, 2, 3});
    ASSERT_TRUE(make_jpg(dir.path() + "/cmyk.jpg", 8, 8, 4, Bytes(256, 50)));
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"DATA/bad.png", "Pix loader error ![PNG]"},
        {"DATA/bad.jpg", "Pix loader error ![JPG]"},
        {"DATA/bad.bmp", "Pix loader error ![BMP]"},
        {"DATA/bad.gif", "Pix loader error ![GIF]"},
        {"DATA/missing.png", "Pix loader error ![PNG]"},
        {"DATA/cmyk.jpg", "Pix loader error ![JPG]"},
        {"DATA/pic.jpeg", "Filetype unsupported by ImageLoader !"},
        {"DATA/a.b", "Internal error !"},
    };
    for (const Case& c : cases) {
        std::string text = trapped_fatal_text([&] {
            Pix pix = {};
            pix_load(c.name, &pix);
        });
        EXPECT_EQ(text.rfind("\a\n PROGRAM: -- ERROR: at pixload ", 0), 0u) << c.name << ": " << text;
        std::string tail = std::string(" : ") + c.message + " ";
        EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            << c.name << ": " << text;
    }
}

// A 1.5 MB PNG that declares 20000 x 20000 with valid data would decode to
// 2.7 GB; the loader refuses it before allocating by its size.
TEST(PixLoad, ThePictureBombIsRefusedWithBoundedMemory)
{
    ArchiveDir dir;
    ASSERT_TRUE(make_flat_png(dir.path() + "/bomb.png", 20000, 20000));
    Bytes bomb = read_file(dir.path() + "/bomb.png");
    EXPECT_LT(bomb.size(), 2u << 20);
    unlink((dir.path() + "/bomb.png").c_str());
    write_file(dir.path() + "/data.rs", [&] {
        std::string archive = support::archive_stored("DATA/panels/bomb.png", bomb);
        return Bytes(archive.begin(), archive.end());
    }());
    std::string text = trapped_fatal_text([] {
        Pix pix = {};
        pix_load("DATA/panels/bomb.png", &pix);
    });
    EXPECT_NE(text.find("Pix loader error ![PNG]"), std::string::npos) << text;
    resource_close();
    support::MeasuredChild usage = support::measured_child([] {
        if (!freopen("/dev/null", "w", stdout))
            _exit(98);
        Pix pix = {};
        pix_load("DATA/panels/bomb.png", &pix);
    });
    EXPECT_EQ(usage.status, 1) << "the fatal stop";
    printf("picture bomb: peak RSS of the refusing child %ld kB\n", usage.peakKiB);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(usage.peakKiB, 300L * 1024);
#endif
}

TEST(PixLoad, StopEndsTheProcessWithTheText)
{
    ArchiveDir dir;
    dir.put("bad.png", Bytes{1, 2, 3});
    EXPECT_EXIT(
        {
            Pix pix = {};
            pix_load("DATA/bad.png", &pix);
        },
        ::testing::ExitedWithCode(1), "");
}

} // namespace
