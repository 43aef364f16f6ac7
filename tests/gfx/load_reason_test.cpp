// Pictures the decoders refuse: each refusal keeps the loader's result and
// stop text, leaves a reason an author can act on, and the stop names the
// picture with that reason on a second line on standard error.
#include "support/case_name.h"
#include "support/picture_fixtures.h"
#include "support/child.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include "base/misc.h"
#include "gfx/bmpload.h"
#include "gfx/gfx.h"
#include "gfx/loadreason.h"
#include "gfx/pixload.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <unistd.h>

using fixtures::Bytes;

namespace {

// One refused picture: how to write it, and the two texts it must lead to. The file name also
// gives the test its name, and googletest wants those distinct, so a name may not appear twice in
// the table.
struct Refused {
    const char* file;
    // Returns nothing because some writers use ASSERT_TRUE, which leaves a function with a plain
    // return. Such a failure ends only the writer, not the test that called it.
    std::function<void(const std::string& path)> write;
    const char* stop;     // the loader's unchanged stop message
    const char* reason;
};

// googletest finds this overload through the namespace of Refused, so it has to stay beside the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const Refused& c, std::ostream* os)
{
    support::print_case(c.file, os);
}

void write_bytes(const std::string& path, const Bytes& bytes)
{
    fixtures::write_file(path, bytes);
}

Bytes small_bmp()
{
    return fixtures::make_bmp(4, 3, 24, std::vector<uint32_t>(12, 0x123456));
}

// A 24-bit BMP with one 32-bit header field (at offset) replaced.
Bytes bmp_with(size_t offset, uint32_t value)
{
    Bytes b = small_bmp();
    // BMP fields are little-endian, so the low byte goes first: -4 is written as FC FF FF FF. The
    // offsets used below are 10 for the start of the pixel data, 14 for the info header size, 18
    // for the width and 22 for the height.
    for (int i = 0; i < 4; i++)
        b[offset + i] = (uint8_t)(value >> (8 * i));
    return b;
}

// A 4 x 3 GIF of 2-bit indexes, cut to its first `keep` bytes (all when 0).
Bytes small_gif(int width = 4, int height = 3, size_t keep = 0)
{
    fixtures::GifSpec spec;
    spec.width = width;
    spec.height = height;
    // Two-bit indexes allow four colours, and a table size field of 1 stands for 2^(1+1) = 4
    // entries, which matches the grey palette and makes the table 12 bytes long.
    spec.m = 2;
    spec.tableBits = 1;
    spec.palette = fixtures::grey_palette(4);
    spec.indexes = Bytes((size_t)width * height, 1);
    Bytes b = fixtures::make_gif(spec);
    if (keep)
        b.resize(keep);
    return b;
}

// Header layout of small_gif: 13 bytes, a 12-byte table, the 10-byte image
// descriptor, then the code size byte.
const size_t kGifDescriptorEnd = 13 + 12 + 10;

// Each entry aims at one refusal, so the rest of the picture must stay valid enough to reach that
// check. Sizes that cannot be allocated end in the general internal error, while format faults
// carry the decoder's own tag; the reason text tells apart cases that share a stop message.
const Refused kRefused[] = {
    {"rle.bmp", [](const std::string& p) {
         write_bytes(p, fixtures::make_bmp(4, 4, 8, std::vector<uint32_t>(16, 0), std::vector<uint32_t>(256, 1),
                                           false, 0, 1));
     }, "Pix loader error ![BMP]", "biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP"},
    {"deep.bmp", [](const std::string& p) {
         write_bytes(p, fixtures::make_bmp(2, 2, 32, std::vector<uint32_t>(4, 0)));
     }, "Pix loader error ![BMP]", "biBitCount = 32: save as uncompressed 8- or 24-bit BMP"},
    {"short.bmp", [](const std::string& p) {
         Bytes b = fixtures::make_bmp(8, 8, 24, std::vector<uint32_t>(64, 0x123456));
         // The rows take 8 x 3 = 24 bytes with no padding, 192 in all, so removing 10 cuts into
         // the last row stored.
         b.resize(b.size() - 10);
         write_bytes(p, b);
     }, "Pix loader error ![BMP]", "the pixel data is shorter than the header's size says"},
    {"vast.bmp", [](const std::string& p) {
         Bytes b = fixtures::make_bmp(1, 1, 24, std::vector<uint32_t>(1, 0));
         for (int field : {18, 22}) {   // biWidth and biHeight: 5000 x 5000
             // 0x1388 is 5000, and 5000 x 5000 = 25,000,000 pixels passes the limit. The file
             // itself holds a single pixel, so the refusal has to come from the header's numbers.
             b[field] = 0x88;
             b[field + 1] = 0x13;
         }
         write_bytes(p, b);
     }, "Pix loader error ![BMP]", "more than 16,777,216 pixels"},
    {"cmyk.jpg", [](const std::string& p) {
         ASSERT_TRUE(fixtures::make_jpg(p, 4, 4, 4, Bytes(64, 0x80)));
     }, "Pix loader error ![JPG]", "CMYK JPEG: convert to RGB"},
    {"text.jpg", [](const std::string& p) { write_bytes(p, Bytes{'n', 'o', 't', ' ', 'j', 'p', 'g'}); },
     "Pix loader error ![JPG]", "Not a JPEG file: starts with 0x6e 0x6f"},
    {"text.png", [](const std::string& p) { write_bytes(p, Bytes(16, 'x')); },
     "Pix loader error ![PNG]", "no PNG signature: not a PNG file"},
    {"text.gif", [](const std::string& p) { write_bytes(p, Bytes{'G', 'I', 'F', '8', '8', 'a'}); },
     "Pix loader error ![GIF]", "no GIF87a or GIF89a header: not a GIF file"},
    {"width0.bmp", [](const std::string& p) { write_bytes(p, bmp_with(18, 0)); }, "Internal error !", "width 0"},
    {"negative.bmp", [](const std::string& p) { write_bytes(p, bmp_with(18, (uint32_t)-4)); }, "Internal error !",
     "width -4"},
    {"height0.bmp", [](const std::string& p) { write_bytes(p, bmp_with(22, 0)); }, "Internal error !", "height 0"},
    {"zero.gif", [](const std::string& p) { write_bytes(p, small_gif(0, 0)); }, "Internal error !",
     "width 0, height 0"},
    {"header20.bmp", [](const std::string& p) { write_bytes(p, bmp_with(14, 20)); }, "Pix loader error ![BMP]",
     "an info header of 20 bytes: the reader reads 12, 40, 52, 56, 64, 108 and 124"},
    {"says12.bmp", [](const std::string& p) { write_bytes(p, bmp_with(14, 12)); }, "Pix loader error ![BMP]",
     "the 12-byte header says 3 planes, not 1: its size field is wrong"},
    {"inside.bmp", [](const std::string& p) { write_bytes(p, bmp_with(10, 30)); }, "Pix loader error ![BMP]",
     "the pixel data offset 30 points inside the header (it ends at 54)"},
    {"cut12.gif", [](const std::string& p) { write_bytes(p, small_gif(4, 3, 12)); }, "Pix loader error ![GIF]",
     "the file ends inside the screen descriptor"},
    {"cutdescriptor.gif", [](const std::string& p) { write_bytes(p, small_gif(4, 3, kGifDescriptorEnd - 3)); },
     "Pix loader error ![GIF]", "the file ends inside the image descriptor"},
    {"cutdata.gif", [](const std::string& p) { write_bytes(p, small_gif(4, 3, kGifDescriptorEnd)); },
     "Pix loader error ![GIF]", "the file ends before the image data"},
    {"cut.png", [](const std::string& p) {
         ASSERT_TRUE(fixtures::make_flat_png(p, 64, 64));
         // The PNG helper writes straight to a path, so the whole file is read back, halved and
         // written again.
         Bytes b = fixtures::read_file(p);
         b.resize(b.size() / 2);
         write_bytes(p, b);
     }, "Pix loader error ![PNG]", "the file ends early"},
    {"picture.tga", [](const std::string& p) { write_bytes(p, Bytes(16, 0)); },
     "Filetype unsupported by ImageLoader !", "the reader reads .png, .jpg, .bmp and .gif pictures"},
};

class LoadReason : public ::testing::TestWithParam<Refused> {
protected:
    support::TempDir temp{"load-reason"};
};

TEST_P(LoadReason, TheStopNamesThePictureAndWhy)
{
    const Refused& c = GetParam();
    c.write(c.file);
    std::string err = "stderr.txt";
    // A refusal ends the process, so the load runs in a child. Its standard error goes to a file
    // of its own, which lets the test tell the stop text in child.out from the reason on the other
    // stream.
    support::ChildResult child = support::run_child([&] {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        Pix pix = Pix();
        // The first name is the file that was written above; the second is the name the report
        // must show.
        pix_load_file_named(c.file, ("DATA/pics/" + std::string(c.file)).c_str(), &pix);
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_NE(child.out.find(std::string(" : ") + c.stop + " "), std::string::npos) << child.out;
    EXPECT_EQ(child.out.find(c.reason), std::string::npos) << "the stop's own text stays as it was";
    // Searching backwards from position 0 can match only at the start, so the report must begin
    // with a line break, the shown name and the reason; more text may follow.
    EXPECT_EQ(support::read_text(err).rfind(std::string("\nDATA/pics/") + c.file + ": " + c.reason, 0), 0u)
        << support::read_text(err);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LoadReason, ::testing::ValuesIn(kRefused), 
                         [](const auto& info) { return support::test_name(info.param.file); });

// Pictures whose file ends before the last row: the reader shows the rows
// there are, says nothing on standard error, and the warning names the
// first missing row.
struct Damaged {
    const char* file;
    // A function rather than ready bytes, because the JPEG is produced by way of a file and so
    // must be made while the test runs, not when the table is set up.
    std::function<Bytes()> whole;
    size_t cut;   // bytes kept
};

void PrintTo(const Damaged& c, std::ostream* os)
{
    support::print_case(c.file, os);
}

Bytes gif_pattern(bool interlaced)
{
    fixtures::GifSpec spec;
    spec.width = 24;
    spec.height = 20;
    spec.m = 4;
    spec.tableBits = 3;
    spec.palette = fixtures::grey_palette(16);
    spec.interlaced = interlaced;
    for (int i = 0; i < 24 * 20; i++)
        spec.indexes.push_back((uint8_t)((i * 7 + i / 24) % 16));
    return fixtures::make_gif(spec);
}

Bytes jpg_pattern()
{
    Bytes samples;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 48; x++)
            for (int c = 0; c < 3; c++)
                samples.push_back((uint8_t)(x * 5 + y * 3 + c * 80));
    // EXPECT_TRUE is used because the ASSERT forms cannot appear in a function that returns a
    // value.
    EXPECT_TRUE(fixtures::make_jpg("whole.jpg", 48, 64, 3, samples));
    return fixtures::read_file("whole.jpg");
}

const Damaged kDamaged[] = {
    {"cut.gif", [] { return gif_pattern(false); }, 13 + 48 + 10 + 1 + 60},
    {"interlaced.gif", [] { return gif_pattern(true); }, 13 + 48 + 10 + 1 + 60},
    {"cut.jpg", jpg_pattern, 0},   // 0: half the file
};

class DamagedPicture : public ::testing::TestWithParam<Damaged> {
protected:
    support::TempDir temp{"load-damaged"};
};

// The rows of a decode, read in a child: "width height warning" and the pixels.
support::ChildResult decode_in_child(const std::string& file, const std::string& err)
{
    return support::run_child([&] {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        Pix pix = Pix();
        pix_load_file_named(file.c_str(), ("DATA/pics/" + file).c_str(), &pix);
        printf("%d %d %s\n", pix.width, pix.height, load_warning());
        fwrite(pix.pixels, 4, (size_t)pix.width * pix.height, stdout);
        // _exit does not flush stdio buffers, so without this call the size line and the pixels
        // could be lost. Leaving through _exit also keeps the child from running the exit handlers
        // it shares with the test program.
        fflush(stdout);
        _exit(0);
    });
}

TEST_P(DamagedPicture, ShowsTheRowsThereAreAndNamesTheFirstMissing)
{
    const Damaged& c = GetParam();
    Bytes whole = c.whole();
    write_bytes(c.file, whole);
    // The whole file is decoded first and its output kept, since the cut version is then written
    // under the same name.
    support::ChildResult full = decode_in_child(c.file, "full.txt");
    ASSERT_EQ(full.status, 0);
    Bytes cut(whole.begin(), whole.begin() + (c.cut ? c.cut : whole.size() / 2));
    write_bytes(c.file, cut);
    support::ChildResult part = decode_in_child(c.file, "part.txt");
    ASSERT_EQ(part.status, 0) << part.out;
    EXPECT_EQ(support::read_text("part.txt"), "") << "nothing raw on standard error";
    int width = 0, height = 0, first = -1, used = 0;
    // %n stores how many characters were read and is not counted in the 3 results. It is reached
    // only when the closing words match, so used stays 0 if the end of the warning differs.
    ASSERT_EQ(sscanf(part.out.c_str(), "%d %d rows %d.. are missing (the file ends early)\n%n", &width, &height,
                     &first, &used), 3) << part.out.substr(0, 80);
    ASSERT_GT(used, 0) << part.out.substr(0, 80);
    EXPECT_GT(first, 0);
    EXPECT_LT(first, height);
    size_t header = full.out.find('\n') + 1;
    // A damaged picture keeps its full size: the missing rows are still there as pixels, so both
    // outputs hold the same number of bytes after their first lines.
    ASSERT_EQ(full.out.size() - header, part.out.size() - (size_t)used);
    // Every row above the first missing one is the whole picture's.
    EXPECT_EQ(full.out.compare(header, (size_t)first * width * 4, part.out, (size_t)used, (size_t)first * width * 4), 0);
    // The pixels as a whole must differ, or the cut would have removed nothing that matters and
    // the comparison above would prove little.
    EXPECT_NE(full.out.substr(header), part.out.substr((size_t)used));
}

INSTANTIATE_TEST_SUITE_P(Pictures, DamagedPicture, ::testing::ValuesIn(kDamaged),
                         [](const auto& info) { return support::test_name(info.param.file); });

TEST(LoadReasonState, ASuccessfulLoadClearsTheLastReason)
{
    support::TempDir temp{"load-reason"};
    write_bytes("bad.bmp", fixtures::make_bmp(2, 2, 32, std::vector<uint32_t>(4, 0)));
    write_bytes("good.bmp", fixtures::make_bmp(2, 2, 24, std::vector<uint32_t>(4, 0x102030)));
    Pix pix = Pix();
    // The decoder is called directly here. It reports a refusal by returning 0 and does not stop
    // the process, so one test can run a failed load and then a good one. The order matters: the
    // good load has to find an old reason to clear.
    EXPECT_EQ(bmp_load("bad.bmp", &pix), 0);
    EXPECT_STRNE(load_reason(), "");
    EXPECT_EQ(bmp_load("good.bmp", &pix), 1);
    EXPECT_STREQ(load_reason(), "");
    pix_free(&pix);
}

}  // namespace
