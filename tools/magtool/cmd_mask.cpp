// magtool mask: a button mask from rectangles, as an 8-bit GIF whose pixels
// hold exactly the given values (an image editor would remap them).
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"

#include "imgwrite.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Turns a text list of rectangles into a GIF mask. run_mask reads its arguments, loads the text in
// one piece, sets the picture's size and hands both to mask_from_text, which fills the picture;
// write_gif comes last. Since writing waits until the whole text was accepted, a bad line leaves
// an existing output file as it was.
static int run_mask(int argc, char** argv);

static const MagtoolCommand kMaskCommand = {
    "mask",
    "RECTS.txt OUT.gif [--size WxH]",
    "a button mask GIF from rectangles",
    "Reads one rectangle per line, \"x y w h value\" (numbers as C reads them;\n"
    "'#' starts a comment), and writes OUT.gif: an 8-bit GIF of the panel's size\n"
    "(--size, default 640x480) in which every pixel of a rectangle holds the\n"
    "value 0-255 and every other pixel 0. Later lines paint over earlier ones.\n"
    "The value is the mask value a panel file gives its button. The palette\n"
    "shows the regions apart when the mask is viewed; the reader uses only the\n"
    "indexes. A rectangle outside the picture or a bad line is reported as\n"
    "FILE:LINE and nothing is written (exit 1).",
    run_mask,
};
static MagtoolRegistrar registrar(kMaskCommand);

static bool parse_size(const char* text, int* width, int* height)
{
    // The extra %c catches text after the height: 640x480 converts two items and passes, 640x480px
    // converts three and fails. 65535 is the largest width or height that the 16-bit fields of a
    // GIF can record.
    char tail = 0;
    return sscanf(text, "%dx%d%c", width, height, &tail) == 2 && *width > 0 && *height > 0 && *width <= 65535 &&
           *height <= 65535;
}

static int run_mask(int argc, char** argv)
{
    const char* rects = nullptr;
    const char* out = nullptr;
    int width = 640, height = 480;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--size")) {
            if (i + 1 >= argc || !parse_size(argv[++i], &width, &height))
                return magtool_usage_error(kMaskCommand);
        } else if (argv[i][0] == '-' && argv[i][1]) {
            // A lone - has no second character, so it does not come here and counts as a file
            // name.
            return magtool_usage_error(kMaskCommand);
        } else if (!rects) {
            rects = argv[i];
        } else if (!out) {
            out = argv[i];
        } else {
            return magtool_usage_error(kMaskCommand);
        }
    }
    if (!rects || !out)
        return magtool_usage_error(kMaskCommand);
    FILE* file = fopen(rects, "rb");
    if (!file) {
        fprintf(stderr, "magtool mask: %s: cannot open\n", rects);
        return 1;
    }
    std::string text = magtool_read_all(file);
    fclose(file);
    Indexed mask;
    // The size must be set before mask_from_text, which is given no other bounds to hold the
    // rectangles against.
    mask.width = width;
    mask.height = height;
    if (!mask_from_text(rects, text, &mask))
        return 1;
    if (!write_gif(out, mask)) {
        fprintf(stderr, "magtool mask: %s: cannot write\n", out);
        return 1;
    }
    return 0;
}
