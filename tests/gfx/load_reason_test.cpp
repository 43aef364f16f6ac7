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

struct Refused {
    const char* file;
    std::function<void(const std::string& path)> write;
    const char* stop;     // the loader's unchanged stop message
    const char* reason;
};

void write_bytes(const std::string& path, const Bytes& bytes)
{
    fixtures::write_file(path, bytes);
}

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
         b.resize(b.size() - 10);
         write_bytes(p, b);
     }, "Pix loader error ![BMP]", "the pixel data is shorter than the header's size says"},
    {"vast.bmp", [](const std::string& p) {
         Bytes b = fixtures::make_bmp(1, 1, 24, std::vector<uint32_t>(1, 0));
         for (int field : {18, 22}) {   // biWidth and biHeight: 5000 x 5000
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
    support::ChildResult child = support::run_child([&] {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        Pix pix = Pix();
        pix_load_file_named(c.file, ("DATA/pics/" + std::string(c.file)).c_str(), &pix);
    });
    EXPECT_EQ(child.status, 1);
    EXPECT_NE(child.out.find(std::string(" : ") + c.stop + " "), std::string::npos) << child.out;
    EXPECT_EQ(child.out.find(c.reason), std::string::npos) << "the stop's own text stays as it was";
    EXPECT_EQ(support::read_text(err).rfind(std::string("\nDATA/pics/") + c.file + ": " + c.reason, 0), 0u)
        << support::read_text(err);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LoadReason, ::testing::ValuesIn(kRefused), 
                         [](const auto& info) { return support::test_name(info.param.file); });

TEST(LoadReasonState, ASuccessfulLoadClearsTheLastReason)
{
    support::TempDir temp{"load-reason"};
    write_bytes("bad.bmp", fixtures::make_bmp(2, 2, 32, std::vector<uint32_t>(4, 0)));
    write_bytes("good.bmp", fixtures::make_bmp(2, 2, 24, std::vector<uint32_t>(4, 0x102030)));
    Pix pix = Pix();
    EXPECT_EQ(bmp_load("bad.bmp", &pix), 0);
    EXPECT_STRNE(load_reason(), "");
    EXPECT_EQ(bmp_load("good.bmp", &pix), 1);
    EXPECT_STREQ(load_reason(), "");
    pix_free(&pix);
}

}  // namespace
