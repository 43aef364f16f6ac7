// magtool pix: decodes a picture with the reader's own front end and writes
// what the reader would see as a PPM (and a GIF's indexes as a PGM).
#include "tools/magtool/magtool.h"

#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/loadreason.h"
#include "gfx/pixload.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Decodes one picture through the front end shared with the reader and writes its pixels out as
// netpbm files. run_pix checks the arguments, loads the picture into a Pix, then hands it to
// write_ppm; for a GIF it can afterwards decode the file again in write_indexes to get the palette
// indexes. The front end stops through a trap, which stop_trap turns into a FrontEndStop
// exception, so the trap must be set only while run_pix stands ready to catch it.
static int run_pix(int argc, char** argv);

static const MagtoolCommand kPixCommand = {
    "pix",
    "FILE OUT.ppm [--index OUT.pgm]",
    "decode a picture as the reader does, write it as PPM",
    "Loads FILE (.png, .jpg, .bmp or .gif; a plain path, not an archive name)\n"
    "with the reader's picture front end and writes its pixels as a binary PPM\n"
    "(P6, 8 bits per channel). JPEG pixels carry the reader's set bit 0 of blue.\n"
    "--index OUT.pgm  for a GIF, also write the palette indexes as a binary PGM.\n"
    "A picture the front end refuses prints its message and, on a second line,\n"
    "the file and the reason, and exits 1. A damaged picture that the reader\n"
    "shows in part (the file ends before its last row) is written as the reader\n"
    "shows it, with a warning line naming what is missing.",
    run_pix,
};
static MagtoolRegistrar registrar(kPixCommand);

// The front end's stops become a message naming the file, and the stop's
// second line: the file and the decoder's reason.
struct FrontEndStop {
    std::string message;
    // May be empty, and print_stop then leaves out the second line.
    std::string subject;
};

static void stop_trap(const char* text)
{
    // Throwing, not returning, carries control out of the loader to the catch in run_pix.
    throw FrontEndStop{fatal_message(text), fatal_subject()};
}

static void print_stop(const char* file, const FrontEndStop& stop)
{
    fprintf(stderr, "magtool pix: %s: %s\n", file, stop.message.c_str());
    if (!stop.subject.empty())
        fprintf(stderr, "%s\n", stop.subject.c_str());
}

static bool write_netpbm(const char* path, const char* magic, int width, int height,
                         const std::vector<unsigned char>& bytes)
{
    // Binary mode keeps bytes equal to a newline from being translated on platforms that do so.
    FILE* out = fopen(path, "wb");
    if (!out)
        return false;
    fprintf(out, "%s\n%d %d\n255\n", magic, width, height);
    bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose comes first in the expression so the file is closed even after a short write, and
    // because buffered data may fail only at the close.
    return fclose(out) == 0 && ok;
}

static bool write_ppm(const char* path, const Pix& pix)
{
    std::vector<unsigned char> rgb;
    rgb.reserve((size_t)pix.width * pix.height * 3);
    // The cast makes the product a size_t before the multiplication, so it can't overflow an int.
    for (size_t i = 0; i < (size_t)pix.width * pix.height; i++) {
        uint32_t p = pix.pixels[i];
        // Red, green and blue sit from bit 16 down, and the top byte is dropped: 0x00FF8001 gives
        // FF 80 01.
        rgb.push_back((unsigned char)(p >> 16));
        rgb.push_back((unsigned char)(p >> 8));
        rgb.push_back((unsigned char)p);
    }
    return write_netpbm(path, "P6", pix.width, pix.height, rgb);
}

static bool is_gif(const char* path)
{
    size_t length = strlen(path);
    // The length test keeps the pointer from going before the start of a short name.
    return length >= 4 && !compare_nocase(path + length - 4, ".gif");
}

static int write_indexes(const char* file, const char* out)
{
    Pix8 pix8 = {};
    if (!gif_load(file, &pix8, nullptr)) {
        // gif_load reports failure by its return value, so the stop is built by hand to print in
        // the same two-line form.
        print_stop(file, FrontEndStop{"Pix loader error ![GIF]", std::string(file) + ": " + load_reason()});
        return 1;
    }
    // The indexes are copied, which lets the Pix8 be freed before the write result is looked at.
    std::vector<unsigned char> bytes(pix8.pixels, pix8.pixels + (size_t)pix8.width * pix8.height);
    bool ok = write_netpbm(out, "P5", pix8.width, pix8.height, bytes);
    pix8_free(&pix8);
    if (!ok) {
        fprintf(stderr, "magtool pix: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}

static int run_pix(int argc, char** argv)
{
    const char* file = nullptr;
    const char* out = nullptr;
    const char* index = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--index")) {
            // A second --index, or one with no value after it, is a usage error.
            if (index || i + 1 >= argc)
                return magtool_usage_error(kPixCommand);
            index = argv[++i];
        } else if (argv[i][0] == '-' && argv[i][1]) {
            return magtool_usage_error(kPixCommand);
        } else if (!file) {
            file = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return magtool_usage_error(kPixCommand);
        }
    }
    if (!file || !out)
        return magtool_usage_error(kPixCommand);
    // Checked before anything is loaded or written, so a wrong file type leaves no output behind.
    if (index && !is_gif(file)) {
        fprintf(stderr, "magtool pix: %s: --index needs a GIF picture\n", file);
        return 1;
    }
    FILE* probe = fopen(file, "rb");
    if (!probe) {
        fprintf(stderr, "magtool pix: %s: cannot open\n", file);
        return 1;
    }
    fclose(probe);

    Pix pix = {};
    fatal_set_trap(stop_trap);
    try {
        pix_load_file(file, &pix);
    } catch (const FrontEndStop& stop) {
        // Cleared on this path as well as after a good load, since a later throw would find no
        // catch.
        fatal_set_trap(nullptr);
        print_stop(file, stop);
        return 1;
    }
    fatal_set_trap(nullptr);
    // A damaged picture is written as the reader shows it, and named.
    if (*load_warning())
        fprintf(stderr, "magtool pix: %s: warning: %s\n", file, load_warning());
    bool ok = write_ppm(out, pix);
    pix_free(&pix);
    if (!ok) {
        fprintf(stderr, "magtool pix: %s: cannot write\n", out);
        return 1;
    }
    // The PPM is already on disk here, so a failed index step returns 1 but leaves it in place.
    return index ? write_indexes(file, index) : 0;
}
