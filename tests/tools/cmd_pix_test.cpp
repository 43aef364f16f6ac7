// magtool pix against real decoders: ImageMagick's own decode and, for
// JPEG, libjpeg's djpeg with bit 0 of blue set as the reader does.
#include "support/picture_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixtures;

namespace {

const char kConvert[] = "/usr/bin/convert";

// Files are named by full path; the working directory stays.
struct TempDir : support::TempDir {
    TempDir() : support::TempDir("cmd_pix", Cwd::Stay) {}
};

// status is the exit code, or -1 when the command did not end by exiting, for instance after a
// signal. A crash thus cannot be mistaken for a refusal with status 1.
struct CommandResult {
    int status;
    std::string err;
};

// Stderr goes through a file in the test's folder that each run overwrites, so the text has to be
// taken before the next command. Paths stand in single quotes and must contain none themselves.
CommandResult run(const std::string& command, const TempDir& dir)
{
    std::string errPath = dir.file("stderr.txt");
    // system() returns a wait status, not the exit code, and the macros below take it apart.
    int raw = system((command + " 2>'" + errPath + "'").c_str());
    Bytes err = read_file(errPath);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
}

std::string magtool()
{
    return std::string(ORVANE_BINARY_DIR) + "/magtool";
}

// The pixel bytes of a binary PPM/PGM (after the three header fields).
Bytes netpbm_pixels(const Bytes& file, int* width, int* height)
{
    // The width and height of the caller are left alone when the header does not parse, so callers
    // set them to 0 beforehand.
    int w = 0, h = 0, maxval = 0, consumed = 0;
    std::string head(file.begin(), file.begin() + std::min<size_t>(file.size(), 64));
    // %*d reads the 5 or 6 of the type without storing or counting it, and %n is not counted
    // either, so 3 is a full header. For "P6\n1 1\n255\n" consumed is 10 and the pixels start at
    // byte 11, after the one closing white space.
    if (sscanf(head.c_str(), "P%*d %d %d %d%n", &w, &h, &maxval, &consumed) != 3)
        return Bytes();
    *width = w;
    *height = h;
    return Bytes(file.begin() + consumed + 1, file.end());
}

// Tests that need only one of the tools ask for both as well, so without djpeg the GIF comparison
// is skipped too.
bool have_tools()
{
    return access(kConvert, X_OK) == 0 && access("/usr/bin/djpeg", X_OK) == 0;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the remaining pictures
// are still compared.
void expect_same_as_imagemagick(const TempDir& dir, const std::string& picture, const std::string& label)
{
    std::string ppm = dir.file("out.ppm"), reference = dir.file("ref.rgb");
    CommandResult ours = run(magtool() + " pix '" + picture + "' '" + ppm + "'", dir);
    ASSERT_EQ(ours.status, 0) << label << ": " << ours.err;
    // ImageMagick's rgb: format is bare samples without header or alpha, three bytes a pixel at
    // depth 8, and so lines up with the pixels of the PPM.
    CommandResult theirs = run(std::string(kConvert) + " '" + picture + "' -depth 8 rgb:'" + reference + "'", dir);
    ASSERT_EQ(theirs.status, 0) << label << ": " << theirs.err;
    int width = 0, height = 0;
    Bytes pixels = netpbm_pixels(read_file(ppm), &width, &height);
    Bytes expected = read_file(reference);
    // Equal sizes are required before the loop below, which reads expected at every position that
    // pixels has.
    ASSERT_EQ(pixels.size(), (size_t)width * height * 3) << label;
    ASSERT_EQ(pixels.size(), expected.size()) << label;
    // The first difference is searched for so that the message can lead to the pixel. In a picture
    // 61 wide, byte 185 is 61 * 3 + 2: the blue of the first pixel in row 1.
    size_t first = 0;
    while (first < pixels.size() && pixels[first] == expected[first])
        first++;
    EXPECT_EQ(first, pixels.size()) << label << ": first difference at byte " << first;
}

// libjpeg's own decoder, with bit 0 of blue set as the reader sets it.
void expect_same_as_djpeg(const TempDir& dir, const std::string& picture, const std::string& label)
{
    // Two decoders write the same picture, and the reference is then changed the way the reader
    // changes its own. What remains to differ is the decoding.
    std::string ppm = dir.file("out.ppm"), ref = dir.file("ref.pnm");
    CommandResult ours = run(magtool() + " pix '" + picture + "' '" + ppm + "'", dir);
    ASSERT_EQ(ours.status, 0) << label << ": " << ours.err;
    ASSERT_EQ(run("/usr/bin/djpeg -pnm -outfile '" + ref + "' '" + picture + "'", dir).status, 0) << label;
    int w = 0, h = 0, rw = 0, rh = 0;
    Bytes pixels = netpbm_pixels(read_file(ppm), &w, &h);
    Bytes refFile = read_file(ref);
    // djpeg -pnm writes P5, one byte a pixel, for a grey JPEG and P6 for colour. The second byte
    // of the file tells them apart and decides how the reference is indexed.
    bool grey = refFile.size() > 1 && refFile[1] == '5';
    Bytes reference = netpbm_pixels(refFile, &rw, &rh);
    // The loop below uses w and h to index djpeg's pixels, so both sizes must agree before it.
    ASSERT_EQ(w, rw) << label;
    ASSERT_EQ(h, rh) << label;
    Bytes expected;
    for (size_t i = 0; i < (size_t)w * h; i++) {
        uint8_t r = grey ? reference[i] : reference[3 * i];
        uint8_t g = grey ? reference[i] : reference[3 * i + 1];
        uint8_t b = grey ? reference[i] : reference[3 * i + 2];
        // A grey sample goes into all three channels and only blue gets the bit: 100 becomes 100,
        // 100, 101, while 101 stays as it is.
        expected.insert(expected.end(), {r, g, (uint8_t)(b | 1)});
    }
    EXPECT_TRUE(pixels == expected) << label;
}

TEST(MagtoolPix, MatchesImageMagickOnItsOwnPictures)
{
    if (!have_tools())
        GTEST_SKIP() << "ImageMagick or djpeg missing";
    TempDir dir;
    // Each text ends in a format prefix that the quoted path follows directly, as in
    // PNG24:'/path/rgb.png'. The prefix, not the file name, picks the variant. The fixed seeds
    // repeat the same plasma in every run.
    struct Case {
        const char* name;
        const char* making; // convert arguments before the output file
    } cases[] = {
        {"rgb.png", "-size 61x37 -seed 4 plasma:red-blue -depth 8 PNG24:"},
        {"rgba.png", "-size 40x30 -seed 5 plasma: -alpha set -channel A -evaluate set 40% +channel PNG32:"},
        {"palette.png", "-size 50x20 -seed 6 plasma: -colors 40 PNG8:"},
        {"palette-trns.png", "-size 30x30 xc:none -fill red -draw 'circle 15,15 6,6' PNG8:"},
        {"grey.png", "-size 33x17 gradient:white-black -colorspace Gray -depth 8 PNG8:"},
        {"grey1.png", "-size 35x9 pattern:checkerboard -colorspace Gray -depth 1 PNG:"},
        {"deep.png", "-size 20x20 -seed 7 plasma: -depth 8 PNG48:"},
        {"interlaced.png", "-size 45x31 -seed 8 plasma: -interlace PNG -depth 8 PNG24:"},
        {"rgb24.bmp", "-size 37x21 -seed 9 plasma: -type TrueColor BMP3:"},
        {"pal8.bmp", "-size 39x22 -seed 10 plasma: -colors 150 -type Palette -compress None BMP3:"},
        {"core24.bmp", "-size 37x21 -seed 9 plasma: -type TrueColor BMP2:"},
        {"core8.bmp", "-size 39x22 -seed 10 plasma: -colors 150 -type Palette BMP2:"},
        {"plain.gif", "-size 70x50 -seed 11 plasma: -colors 200 GIF:"},
        {"small.gif", "-size 15x15 pattern:checkerboard -colors 2 GIF87:"},
        {"interlaced.gif", "-size 60x41 -seed 12 plasma: -colors 32 -interlace GIF GIF:"},
    };
    for (const Case& c : cases) {
        std::string picture = dir.file(c.name);
        CommandResult made = run(std::string(kConvert) + " " + c.making + "'" + picture + "'", dir);
        // A picture that could not be made ends the whole test, as there is nothing to compare.
        ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;
        expect_same_as_imagemagick(dir, picture, c.name);
    }
}

// Our own LZW stream variants must decode as a real GIF decoder does.
TEST(MagtoolPix, GeneratedGifStreamsMatchImageMagick)
{
    if (!have_tools())
        GTEST_SKIP() << "ImageMagick missing";
    TempDir dir;
    // m is the number of bits in an index, so the pixels below stay under 2 to the power m: 3
    // gives 0 to 7.
    struct Case {
        const char* label;
        int width, height, m;
        LzwOptions lzw;
        bool interlaced, extensions;
    } cases[] = {
        {"table filled without clear", 320, 240, 8, {false}, false, false},
        {"table filled, code size 3", 200, 200, 3, {false}, false, false},
        {"table filled, cleared", 320, 240, 8, {true}, false, false},
        {"two clears", 40, 30, 5, {true, true, true}, false, false},
        {"no leading clear", 37, 23, 4, {true, false, false, false, true}, false, false},
        {"interlaced with extensions", 33, 29, 7, {}, true, true},
    };
    for (const Case& c : cases) {
        GifSpec spec;
        spec.width = c.width;
        spec.height = c.height;
        spec.m = c.m;
        // All 256 greys are given whatever m is, so each index has a colour of its own.
        spec.palette = grey_palette(256);
        spec.indexes.resize((size_t)c.width * c.height);
        // The generator starts anew for each case, which makes a failing picture repeatable.
        uint32_t state = 99;
        for (size_t i = 0; i < spec.indexes.size(); i++) {
            // The state moves on at two places in five and rests at the others, giving one single
            // pixel and then four alike: a b b b b. The stream thus holds repeats to compress and
            // enough change to keep adding table entries. The multiplication is meant to wrap at
            // 32 bits.
            if (i % 5 < 2)
                state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after few steps, so the index is taken
            // from bit 20 upwards. That leaves 12 bits, more than the 8 of the largest m.
            spec.indexes[i] = (uint8_t)((state >> 20) % (1u << c.m));
        }
        spec.lzw = c.lzw;
        spec.interlaced = c.interlaced;
        spec.extensions = c.extensions;
        std::string picture = dir.file("gen.gif");
        write_file(picture, make_gif(spec));
        expect_same_as_imagemagick(dir, picture, c.label);

        // The indexes are compared with those that went into the encoder, which needs no second
        // decoder. For the interlaced case it also shows that the rows come back in display order.
        std::string pgm = dir.file("idx.pgm");
        CommandResult ours = run(magtool() + " pix '" + picture + "' '" + dir.file("o.ppm") + "' --index '" + pgm + "'", dir);
        ASSERT_EQ(ours.status, 0) << ours.err;
        int width = 0, height = 0;
        Bytes indexes = netpbm_pixels(read_file(pgm), &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(indexes == spec.indexes) << c.label;
    }
}

TEST(MagtoolPix, JpegMatchesDjpegWithBitZeroOfBlueSet)
{
    if (!have_tools())
        GTEST_SKIP() << "ImageMagick or djpeg missing";
    TempDir dir;
    struct Case {
        const char* name;
        const char* making;
    } cases[] = {
        {"colour.jpg", "-size 67x45 -seed 13 plasma: -quality 85 JPEG:"},
        {"grey.jpg", "-size 40x40 -seed 14 plasma: -colorspace Gray -quality 70 JPEG:"},
        {"progressive.jpg", "-size 50x33 -seed 15 plasma: -interlace JPEG -quality 90 JPEG:"},
    };
    for (const Case& c : cases) {
        std::string picture = dir.file(c.name);
        // Making the JPEG must succeed first; its loss is the same for both decoders, as they read
        // the same file.
        ASSERT_EQ(run(std::string(kConvert) + " " + c.making + "'" + picture + "'", dir).status, 0);
        expect_same_as_djpeg(dir, picture, c.name);
    }
}

// Every picture of the demo issue decodes as the peers decode it, so the
// decoders' changes leave the pixels they gave before.
TEST(MagtoolPix, TheDemoPicturesMatchThePeers)
{
    if (!have_tools())
        GTEST_SKIP() << "ImageMagick or djpeg missing";
    std::string stage = std::string(ORVANE_BINARY_DIR) + "/issue/stage";
    if (access(stage.c_str(), R_OK) != 0)
        GTEST_SKIP() << "the demo issue is not built";
    TempDir dir;
    // The extensions are matched in either case, and sorting keeps the order of failures the same
    // from run to run.
    FILE* list = popen(("find '" + stage + "' -type f \\( -iname '*.png' -o -iname '*.gif' -o -iname '*.bmp' "
                        "-o -iname '*.jpg' \\) | sort").c_str(), "r");
    ASSERT_NE(list, nullptr);
    char line[4096];
    int pictures = 0;
    while (fgets(line, sizeof line, list)) {
        std::string picture(line);
        // fgets leaves the newline at the end of the line, and inside the quotes of the later
        // commands it would become part of the file name.
        picture.erase(picture.find_last_not_of("\n") + 1);
        // The 1 skips the slash after the stage folder, so the label is the path within the issue.
        std::string label = picture.substr(stage.size() + 1);
        // The comparison ignores case as find did above, so a picture named .JPG is also checked
        // against djpeg. ImageMagick's plain decode would lack the changed bit of blue.
        if (label.size() > 4 && !strcasecmp(label.c_str() + label.size() - 4, ".jpg"))
            expect_same_as_djpeg(dir, picture, label);
        else
            expect_same_as_imagemagick(dir, picture, label);
        pictures++;
    }
    pclose(list);
    // An empty list would pass without comparing anything, so at least one picture is required.
    EXPECT_GT(pictures, 0);
}

TEST(MagtoolPix, RefusedPicturesAndBadArguments)
{
    TempDir dir;
    // These files break off or go wrong at their start: bad.gif has a version, 88a, that does not
    // exist, and the JPEGs hold a start marker and nothing that describes a picture.
    write_file(dir.file("bad.png"), Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    write_file(dir.file("bad.gif"), Bytes{'G', 'I', 'F', '8', '8', 'a'});
    write_file(dir.file("bad.bmp"), Bytes{'B', 'M', 0});
    write_file(dir.file("bad.jpg"), Bytes{0xFF, 0xD8, 0xFF});
    write_file(dir.file("pic.jpeg"), Bytes{0xFF, 0xD8, 0xFF});
    write_file(dir.file("ok.bmp"), make_bmp(1, 1, 24, {0x123456}));
    // Four components for 8 by 8 pixels take the 256 bytes. The file must exist, or its case would
    // fail for another reason than CMYK.
    ASSERT_TRUE(make_jpg(dir.file("cmyk.jpg"), 8, 8, 4, Bytes(256, 9)));
    GifSpec cut;
    cut.width = 64;
    cut.height = 4;
    cut.m = 7;
    for (int i = 0; i < 64 * 4; i++)
        cut.indexes.push_back((uint8_t)(i % 128));   // one code a pixel: 8 bits each
    Bytes cutGif = make_gif(cut);
    // The first four terms are the header with screen descriptor, 256 colours of three bytes, the
    // image descriptor and the code size byte; then come one block length and 80 bytes of data. Of
    // the 79 pixels, 64 fill row 0 and 15 begin row 1, so the warning counts the missing rows from
    // 1. The codes are still 8 bits wide there, as the table has not yet grown to 256 entries.
    cutGif.resize(13 + 768 + 10 + 1 + 1 + 80);   // a clear code and 79 pixels
    write_file(dir.file("cut.gif"), cutGif);
    std::string out = " '" + dir.file("o.ppm") + "'";
    // Status 1 is for a picture or output that fails, 2 for wrong arguments. The cut GIF has 0:
    // what was decoded is written and the loss is only a warning.
    struct Case {
        std::string args;
        int status;
        std::string message; // expected within stderr
    } cases[] = {
        // The stop, then the file and the reason on a line of their own.
        {"'" + dir.file("bad.png") + "'" + out, 1,
         "bad.png: Pix loader error ![PNG]\n" + dir.file("bad.png") + ": no PNG signature: not a PNG file\n"},
        {"'" + dir.file("bad.gif") + "'" + out, 1,
         "bad.gif: Pix loader error ![GIF]\n" + dir.file("bad.gif") + ": no GIF87a or GIF89a header: not a GIF file\n"},
        {"'" + dir.file("bad.bmp") + "'" + out, 1,
         "bad.bmp: Pix loader error ![BMP]\n" + dir.file("bad.bmp") + ": no BMP header"},
        {"'" + dir.file("bad.jpg") + "'" + out, 1,
         "bad.jpg: Pix loader error ![JPG]\n" + dir.file("bad.jpg") + ": JPEG datastream contains no image\n"},
        {"'" + dir.file("cmyk.jpg") + "'" + out, 1,
         "cmyk.jpg: Pix loader error ![JPG]\n" + dir.file("cmyk.jpg") + ": CMYK JPEG: convert to RGB\n"},
        {"'" + dir.file("cut.gif") + "'" + out, 0, "cut.gif: warning: rows 1.. are missing (the file ends early)\n"},
        {"'" + dir.file("pic.jpeg") + "'" + out, 1, "pic.jpeg: Filetype unsupported by ImageLoader !"},
        {"'" + dir.file("none.png") + "'" + out, 1, "none.png"},
        {"'" + dir.file("ok.bmp") + "'" + out + " --index x.pgm", 1, "ok.bmp: --index needs a GIF"},
        {"'" + dir.file("ok.bmp") + "' '" + dir.path() + "/no/such/dir.ppm'", 1, "dir.ppm"},
        {"'" + dir.file("ok.bmp") + "'", 2, "usage: magtool pix FILE OUT.ppm [--index OUT.pgm]"},
        {"'" + dir.file("ok.bmp") + "'" + out + " --index", 2, "usage: magtool pix"},
        {"'" + dir.file("ok.bmp") + "'" + out + " extra", 2, "usage: magtool pix"},
        {"'" + dir.file("ok.bmp") + "'" + out + " --bogus", 2, "usage: magtool pix"},
    };
    // The cases share one output file, so what it holds after this loop says nothing about a
    // single case.
    for (const Case& c : cases) {
        CommandResult r = run(magtool() + " pix " + c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
    }
    // This run overwrites whatever the cases above left in o.ppm, so the bytes checked next are
    // its own.
    CommandResult ok = run(magtool() + " pix '" + dir.file("ok.bmp") + "'" + out, dir);
    EXPECT_EQ(ok.status, 0);
    Bytes ppm = read_file(dir.file("o.ppm"));
    // The length 14 is eleven bytes of header and one pixel. 0x123456 comes out as red 12, green
    // 34, blue 56; blue stays even, so the bit that is set for a JPEG is not set for a BMP.
    EXPECT_EQ(std::string(ppm.begin(), ppm.end()), std::string("P6\n1 1\n255\n\x12\x34\x56", 14));
}

} // namespace
