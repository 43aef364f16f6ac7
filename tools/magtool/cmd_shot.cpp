// magtool shot: one page of an article drawn as the reader's article view
// draws it, written as a PNG.
#include "tools/magtool/magtool.h"

#include "articles/art.h"
#include "shell/magazine.h"
#include "tools/magtool/art_env.h"
#include "ui/panel.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

// Draws one page of an article, or the first panel with that article, into a PNG. run_shot reads
// the options, opens the article through an ArtEnv, moves to the page asked for and renders it
// into the environment's view. With --panel a second picture is drawn from the rendered article.
// write_png then saves one of the two, which is why the environment is closed last.
static int run_shot(int argc, char** argv);

static const MagtoolCommand kShotCommand = {
    "shot",
    "ARTICLE OUT.png [--issue DIR] [--packed] [--height H] [--page N] [--hover X,Y] [--panel]",
    "draw one page of an article as the reader does, write a PNG",
    "Reads the issue in DIR (default: the current folder): its DATA folder when\n"
    "it has one, else data.rs; --packed reads data.rs only.\n"
    "Loads ARTICLE as `magtool art` does and draws page N (0, the default, is the\n"
    "first; each further page is one page-down move) into a 640 x H image\n"
    "(default 300) on black, exactly as the reader's article view draws it.\n"
    "--hover X,Y  puts the pointer at X,Y (view coordinates): the link under it\n"
    "             is drawn highlighted.\n"
    "--panel      draws the first panel instead (640 x 480: its skin, buttons and\n"
    "             caption box, the article's caption in it) as the reader does.\n"
    "A markup error prints the parser's message and exits 1.",
    run_shot,
};
static MagtoolRegistrar registrar(kShotCommand);

// Writes the picture as 8-bit RGB, row by row. Pixels must lie without padding between rows, as
// row y is taken to start y * width pixels in.
static bool write_png(const char* path, const Pix& pix)
{
    FILE* out = fopen(path, "wb");
    if (!out)
        return false;
    // With no error handlers given, libpng reports a failure by jumping back to the setjmp below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        fclose(out);
        return false;
    }
    // The row buffer is built before setjmp, so a jump back from a libpng error finds it
    // constructed and the return frees it as usual.
    std::vector<png_byte> row((size_t)pix.width * 3);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, (png_uint_32)pix.width, (png_uint_32)pix.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pix.height; y++) {
        const uint32_t* p = pix.pixels + (size_t)y * pix.width;
        for (int x = 0; x < pix.width; x++) {
            // Red is in bits 16 to 23, green in 8 to 15, blue in the lowest eight; the top byte is
            // dropped. 0x00FF8040 becomes the bytes FF 80 40.
            row[3 * x] = (png_byte)(p[x] >> 16);
            row[3 * x + 1] = (png_byte)(p[x] >> 8);
            row[3 * x + 2] = (png_byte)p[x];
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at fclose, so its result decides whether the picture
    // counts as written.
    return fclose(out) == 0;
}

static bool parse_point(const char* text, int* x, int* y)
{
    // The extra %c catches trailing text: "10,20" converts two items and passes, "10,20x" converts
    // three and "10" one, and both are refused.
    char tail;
    return sscanf(text, "%d,%d%c", x, y, &tail) == 2;
}

static int run_shot(int argc, char** argv)
{
    const char* article = nullptr;
    const char* output = nullptr;
    int height = 300, page = 0, hover = 0, hoverX = 0, hoverY = 0, panel = 0;
    IssueOptions issue;
    for (int i = 1; i < argc; i++) {
        // Null when the option is the last argument. Branches that use the value step i past it,
        // so it is not taken for a file name or an option.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // The issue options get the first look and may move i themselves: a negative result is a
        // usage error, a positive one means the argument is used up.
        int taken = magtool_issue_option(argc, argv, &i, &issue);
        if (taken < 0)
            return magtool_usage_error(kShotCommand);
        if (taken)
            continue;
        if (!strcmp(argv[i], "--height")) {
            if (!art_env_parse_int(value, 1, &height))
                return magtool_usage_error(kShotCommand);
            i++;
        } else if (!strcmp(argv[i], "--page")) {
            if (!art_env_parse_int(value, 0, &page))
                return magtool_usage_error(kShotCommand);
            i++;
        } else if (!strcmp(argv[i], "--hover")) {
            if (!value || !parse_point(value, &hoverX, &hoverY))
                return magtool_usage_error(kShotCommand);
            hover = 1;
            i++;
        } else if (!strcmp(argv[i], "--panel")) {
            panel = 1;
        } else if (argv[i][0] == '-' && argv[i][1]) {
            // An unknown option is an error, but a lone "-" passes this test and counts as a file
            // name.
            return magtool_usage_error(kShotCommand);
        } else if (!article) {
            article = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            return magtool_usage_error(kShotCommand);
        }
    }
    if (!article || !output)
        return magtool_usage_error(kShotCommand);

    // The path is made absolute before the issue is opened. output points into outputPath from
    // here on, so that string must stay unchanged until the last message is printed.
    std::string outputPath = magtool_absolute(output);
    output = outputPath.c_str();
    ArtEnv env;
    art_env_open(&env, issue, article, height);
    if (!env.font) {
        fprintf(stderr, "magtool shot: cannot open DATA/fonts/fixed.fnt (the bitmap font)\n");
        art_env_close(&env);
        return 1;
    }
    Art* art = env.art;
    art_home(art);
    // Page N is reached by N moves from the top: --page 2 goes down twice, --page 0 stays at the
    // first page.
    for (int i = 0; i < page; i++)
        art_page_down(art);
    // Keep the page: the first render would otherwise go home.
    int view[2];
    art_get_scroll(art, view);
    art_set_scroll(art, view);
    if (hover)
        art_set_pointer(art, hoverX, hoverY);
    // Only with --hover is the link under the pointer looked for; otherwise the hover state is
    // left as it is.
    art_render(art, 0, hover ? ART_HOVER_DETECT : ART_HOVER_KEEP, ART_LEFT_DRAW, ART_RIGHT_DRAW);
    // Starts out zeroed because pix_free below runs on it even when no panel was drawn.
    Pix screen{};
    if (panel) {
        magazine_panels_load();
        pix_alloc(&screen, 640, 480);
        // Clears the 640 x 480 picture to black, 1,228,800 bytes at four a pixel, before the panel
        // is drawn over it.
        memset(screen.pixels, 0, (size_t)screen.width * screen.height * 4);
        panel_draw_decor(magazine_panel(0), art, &screen, 0, 0, 0, 0);
    }
    bool ok = write_png(output, panel ? screen : env.view);
    pix_free(&screen);
    if (!ok)
        fprintf(stderr, "magtool shot: cannot write %s\n", output);
    art_env_close(&env);
    return ok ? 0 : 1;
}
