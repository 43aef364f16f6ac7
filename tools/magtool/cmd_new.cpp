// magtool new: a complete small issue to start from, unpacked, that lints
// clean and runs at once.
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"
#include "tools/magtool/new_pictures.h"

#include "fsys/mx_fsys.h"
#include "tunes.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifndef ORVANE_DEJAVU_DIR
// Writes a complete starter issue into a new or empty folder. run_new reads the arguments, derives
// the titles, checks the fonts and the folder, and then passes one NewIssue through the writing
// steps: texts first, then what the makers produce, then the pictures and README.txt. A failed
// step does not stop the run; it clears the shared ok flag, which run_new tests once at the end.
// The key, setup and mask texts go to src/ and also from memory to the makers, so text and binary
// files come from the same strings. The panel layout must be set before the first step, which
// already uses it.
#define ORVANE_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu"
#endif

static int run_new(int argc, char** argv);

static const MagtoolCommand kNewCommand = {
    "new",
    "DIR [--fonts FONTDIR] [--utf8]",
    "write a complete small issue to start from",
    "Writes a new unpacked issue into DIR (created; it must not exist or be\n"
    "empty): the DATA/ tree with index.art, help.art and about.art, one panel\n"
    "with all fourteen buttons, its mask and progress bar, both covers, the\n"
    "search files, fonts.txt with DejaVu Sans, fixed.fnt, keydefs.cfg, a tune\n"
    "and beg.xm; a window-mode setup.cfg beside DATA/; the texts the makers\n"
    "read under src/ (keys.txt, setup.txt, mask.txt); and README.txt with the\n"
    "next steps. The issue is named after DIR's last component.\n"
    "--fonts FONTDIR  where DejaVuSans.ttf, DejaVuSans-Bold.ttf and\n"
    "                 DejaVuSansMono.ttf are (default " ORVANE_DEJAVU_DIR ").\n"
    "--utf8           a UTF-8 issue: DATA/configs/text.txt declares\n"
    "                 `encoding = utf-8` and every text is UTF-8 (without it\n"
    "                 the texts are 8-bit Latin-1, as in every older issue).",
    run_new,
};
static MagtoolRegistrar registrar(kNewCommand);

// The bindings of a new issue, in slot order.
static const char* const kDefaultKeys[SLOT_COUNT] = {
    "Escape", "Return", "none", "Up",  "Page_Down", "Down", "Page_Up",   "Tab",  "grave", "Home", "End", "t",
    "F2",     "F1",     "F3",   "BackSpace", "Left", "Right", "F5", "F6", "F7", "F4", "F8", "F9"};

// State shared by the steps of one run. run_new settles root, fonts and the titles before anything
// is written. ok starts true and is only ever cleared, so a later success cannot hide an earlier
// failure.
struct NewIssue {
    std::string root;
    std::string fonts;
    std::string title;          // UTF-8, for the pictures and README.txt
    std::string articleTitle;   // the same in the articles' encoding
    bool utf8 = false;          // a UTF-8 issue (text.txt declares it)
    NewPanelLayout layout;
    bool ok = true;

    std::string path(const std::string& name) const { return root + "/" + name; }

    // Writes a whole file under root and replaces one that is already there. A failure is reported
    // and recorded in ok instead of being returned, so callers simply go on to the next file.
    void write(const std::string& name, const std::string& bytes)
    {
        std::string file = path(name);
        // The error code keeps create_directories from throwing. If the folder could not be made,
        // the fopen below fails and the message comes from there.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
        FILE* f = fopen(file.c_str(), "wb");
        bool written = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        // fclose flushes what is still buffered, so a full disk may show up only here. It stands
        // first in the expression so that the file is closed even after a short write.
        if (f)
            written = fclose(f) == 0 && written;
        if (!written) {
            fprintf(stderr, "magtool new: %s: cannot write\n", file.c_str());
            ok = false;
        }
    }
    // Stores each value as four bytes, lowest first, whatever the byte order of the machine: 640
    // is 0x280 and becomes 80 02 00 00. The shift works on an unsigned value, so a negative number
    // comes out as its two's complement bytes.
    void write_ints(const std::string& name, const int* values, int count)
    {
        std::string bytes;
        for (int i = 0; i < count; i++)
            for (int b = 0; b < 4; b++)
                bytes.push_back((char)((unsigned)values[i] >> (8 * b)));
        write(name, bytes);
    }
};

// ---- The texts ------------------------------------------------------------------

static std::string keys_text()
{
    std::string text = "# Key bindings: slot = key (X key names). Then run\n"
                       "#   magtool keys src/keys.txt DATA/configs/keydefs.cfg\n";
    // Follows the order of the names table and takes the key by s.slot, so the two tables need not
    // be in the same order. kDefaultKeys must hold a string for each slot: one left out would be a
    // null pointer, from which no std::string can be built.
    for (const KeySlotName& s : kKeySlotNames) {
        std::string line = std::string(s.name) + " = " + kDefaultKeys[s.slot];
        // Pads to 26 characters so that the comments line up, but keeps at least one space: a line
        // of 12 characters grows to 26, one of 30 to 31.
        line.resize(std::max<size_t>(line.size() + 1, 26), ' ');
        text += line + "# " + s.command + "\n";
    }
    return text;
}

static std::string mask_text(const NewPanelLayout& layout)
{
    std::string text = "# The button mask of DATA/panels/main.txt: x y w h value. Then run\n"
                       "#   magtool mask src/mask.txt DATA/panels/main/mask.gif\n";
    // A button's rectangle is painted with its action number, the number panel_file also writes
    // for it, so mask and panel agree. The names table is indexed by action - 1, so actions count
    // from 1 in the table's order.
    for (const NewButton& b : layout.buttons) {
        char line[160];
        snprintf(line, sizeof line, "%d %d %d %d %d   # %s\n", b.x, b.y, b.w, b.h, b.action,
                 kButtonActionNames[b.action - 1].meaning);
        text += line;
    }
    return text;
}

// Used twice by write_made: as the bytes of src/setup.txt and as the input that setup_from_text
// turns into setup.cfg. An edit here changes both.
static const char kSetupText[] =
    "# The reader's settings beside DATA/: field = value. Then run\n"
    "#   magtool setup src/setup.txt setup.cfg\n"
    "fullScreen = 0\n";

// The panel file is positional: one value per line and no field names, so the order of these calls
// is the format. A line added, dropped or swapped would shift the meaning of those after it.
static std::string panel_file(const NewPanelLayout& l)
{
    std::string text;
    auto line = [&](const std::string& item) { text += item + "\n"; };
    auto number = [&](int n) { line(std::to_string(n)); };
    line("DATA/panels/main/skin.png");
    number(l.top);
    number(l.bottom);
    number(l.article_x);
    number(1);
    line("DATA/panels/main/bar.png");
    number(l.bar_x);
    number(l.bar_y);
    number(1);
    number(l.caption_x);
    number(l.caption_y);
    number(l.caption_w);
    number(l.caption_h);
    number(1);
    line("DATA/panels/main/mask.gif");
    // The count tells how many groups of five lines follow: picture, x, y and two numbers. Two
    // buttons give a 2 and then ten lines.
    number((int)l.buttons.size());
    for (const NewButton& b : l.buttons) {
        char name[64];
        // Action 3 gives b03.png and then 3 on two lines: picture name, action and mask value
        // share one number.
        snprintf(name, sizeof name, "DATA/panels/main/b%02d.png", b.action);
        line(name);
        number(b.x);
        number(b.y);
        number(b.action);
        number(b.action);
    }
    number(0);
    return text;
}

static const char kBody[] = "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:11:11#><#COLOR:E8E8F0#>";
// kHeading switches bold on and kBody does not switch it off, so text that goes from a heading to
// the body has to put <#NBOLD#> between them.
static const char kHeading[] = "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:16:16#><#BOLD#><#COLOR:F2C14E#>";

// Opens an article with its title, author and keywords, each closed by <#END#>. Bold ends right
// after the title, so what follows starts in plain weight. Both arguments are inserted without
// escaping and must not contain tag marks.
static std::string header(const std::string& title, const std::string& keywords)
{
    return "<#FACENAME:DATA/fonts/DejaVuSans.ttf#><#SIZE:11:11#><#BOLD#><#COLOR:F2C14E#><#TITLE#>" + title +
           "<#END#><#NBOLD#>\n<#AUTHOR#>Your name<#END#><#KEYWORDS#>" + keywords + "<#END#>\n";
}

// The fixed text is plain ASCII and title arrives in the issue's own encoding, so the same code
// serves Latin-1 and UTF-8. The link targets are files that write_texts and write_made create; a
// name changed there must change here too.
static std::string index_article(const std::string& title)
{
    // Titles without the folder's name: any name fits the caption box then.
    return header("The first page", "index contents start") + kHeading + "Welcome to " + title +
           "<#NBOLD#>\n" + kBody +
           "This is DATA/arts/index.art, the page the reader opens first.\n"
           "Every line of the file is one line of the page: nothing is wrapped.\n"
           "\n"
           "<#COLOR:F2C14E#>Contents<#COLOR:E8E8F0#>\n"
           "<#GOTO:20:+0#><#LINK:ART:DATA/arts/about.art:ALT:How this issue is made#>Making this issue<#ENDL#>\n"
           "<#GOTO:20:+0#><#LINK:ART:DATA/arts/help.art:ALT:Keys and buttons#>Help: keys and buttons<#ENDL#>\n"
           "<#GOTO:20:+0#><#LINK:MSX:DATA/msx/tune1.xm:ALT:Play the tune#>Music on<#ENDL#>"
           "<#GOTO:+30:0#><#LINK:MSX:+SILENCE:ALT:Stop the music#>Music off<#ENDL#>\n"
           "\n"
           "Follow a link with a click, or select one with Tab and press Return;\n"
           "Backspace (or the right mouse button) comes back. F3 searches.\n"
           "\n"
           "<#JLIMIT:600#><#HLINE#>\n"
           "<#FACENAME::FIXED#><#COLOR:80E0FF#>The bitmap font (:FIXED) is DATA/fonts/fixed.fnt.\n";
}

// utf8 changes a single word of the page. The rows of the table repeat the GOTO values 20 and 170,
// and a new row needs the same two to line up.
static std::string about_article(bool utf8)
{
    return header("Making this issue", "about making authors magtool") + kHeading + "Making this issue<#NBOLD#>\n" +
           kBody +
           "An issue is this folder: the DATA/ tree holds every file the reader\n"
           "reads, setup.cfg beside it the engine settings. README.txt lists the\n"
           "next steps; `magtool help tags` and `magtool help files` explain\n"
           "every tag and every file.\n"
           "\n"
           "<#COLOR:F2C14E#>What is where<#COLOR:E8E8F0#>\n"
           "<#GOTO:20:+0#>DATA/arts<#GOTO:170:+0#>the articles (" + (utf8 ? "UTF-8" : "Latin-1") + " text)\n"
           "<#GOTO:20:+0#>DATA/configs<#GOTO:170:+0#>fonts, panels, keys, music and search lists\n"
           "<#GOTO:20:+0#>DATA/panels<#GOTO:170:+0#>the panel, its buttons and mask, the covers\n"
           "<#GOTO:20:+0#>DATA/fonts<#GOTO:170:+0#>TrueType faces and the bitmap font\n"
           "<#GOTO:20:+0#>DATA/msx<#GOTO:170:+0#>the tunes; beg.xm plays with the cover\n"
           "<#GOTO:20:+0#>src<#GOTO:170:+0#>texts that magtool keys, setup and mask read\n"
           "\n"
           "<#PICLINK:DATA/pics/home.png:DATA/pics/home_hi.png:ART:DATA/arts/index.art:ALT:Back to the first page#>\n";
}

// How the help page names a default key for readers.
static std::string key_caption(const char* name)
{
    static const struct { const char* key; const char* caption; } kCaptions[] = {
        {"Page_Down", "Page Down"}, {"Page_Up", "Page Up"}, {"grave", "` (left of 1)"},
        {"BackSpace", "Backspace"}, {"t", "T"},
    };
    // A name without an entry comes back unchanged: BackSpace becomes Backspace, while Escape or
    // F1 stays as it is.
    for (const auto& c : kCaptions)
        if (!strcmp(c.key, name))
            return c.caption;
    return name;
}

static std::string help_article(const std::string& title)
{
    // The key list is built from kDefaultKeys, so the page shows the bindings as first written and
    // does not follow later edits of src/keys.txt.
    std::string text = header("Help - keys and buttons", "help keys buttons") + kHeading +
                       "Help: keys and buttons<#NBOLD#>\n" + kBody + "The keys of " + title +
                       ":\n";
    // A slot bound to none, such as slot 2 of the defaults, has no key to show and is left out.
    for (const KeySlotName& s : kKeySlotNames)
        if (strcmp(kDefaultKeys[s.slot], "none"))
            text += "<#COLOR:F2C14E#><#GOTO:20:+0#>" + key_caption(kDefaultKeys[s.slot]) +
                    "<#COLOR:E8E8F0#><#GOTO:140:+0#>" + s.command + "\n";
    text += "\nThe buttons of the panel, from the left:\n";
    for (const ButtonActionName& a : kButtonActionNames)
        text += "<#GOTO:20:+0#>" + std::to_string((int)a.action) + "<#GOTO:60:+0#>" + a.meaning + "\n";
    return text;
}

// Needs layout, articleTitle and utf8 to be final. Several of these texts name files that
// write_made creates later: the font in fonts.txt, the tune in msx.txt and the mask in main.txt.
// The names must be kept equal in both places.
static void write_texts(NewIssue& issue)
{
    issue.write("DATA/arts/index.art", index_article(issue.articleTitle));
    issue.write("DATA/arts/about.art", about_article(issue.utf8));
    issue.write("DATA/arts/help.art", help_article(issue.articleTitle));
    issue.write("DATA/configs/fonts.txt", "DATA/fonts/DejaVuSans.ttf\n");
    // text.txt is written for a UTF-8 issue alone. Without it the texts count as Latin-1, and that
    // is what articleTitle then holds.
    if (issue.utf8)
        issue.write("DATA/configs/text.txt", "# The texts of this issue are UTF-8.\nencoding = utf-8\n");
    issue.write("DATA/configs/panels.txt", "DATA/panels/main.txt\n");
    issue.write("DATA/panels/main.txt", panel_file(issue.layout));
    // The first line is the number of tunes, so it has to change together with the list below it.
    issue.write("DATA/configs/msx.txt", "1\nDATA/msx/tune1.xm\n");
    // The search picture is 400 x 90; its query box starts 14 pixels in and 40 down.
    issue.write("DATA/configs/search.txt", "120 195 140 254\n");
    // These are the three articles written above; a further page needs its line here to be
    // searchable.
    issue.write("DATA/configs/search.lst", "DATA/arts/index.art\nDATA/arts/about.art\nDATA/arts/help.art\n");
    issue.write("DATA/configs/html.txt", "# The web edition (magtool html); the reader ignores this file.\n"
                                         "# lang = TAG for every page, lang ARTICLE = TAG for one.\nlang = en\n");
}

// ---- What the makers produce ----------------------------------------------------

static void write_made(NewIssue& issue)
{
    // Both texts are kept in strings because they are used twice, as a file under src/ and as the
    // input of a maker. The makers also get the src/ name, but the text itself is not read back
    // from disk.
    std::string keys = keys_text(), mask = mask_text(issue.layout);
    issue.write("src/keys.txt", keys);
    issue.write("src/setup.txt", kSetupText);
    issue.write("src/mask.txt", mask);

    int codes[SLOT_COUNT], setup[SETUP_STORED_FIELDS];
    // The maker stands on the left of && so that it runs even when ok is already false; the other
    // way round it would be skipped and its own message lost.
    issue.ok = keys_from_text("src/keys.txt", keys, codes) && issue.ok;
    issue.write_ints("DATA/configs/keydefs.cfg", codes, SLOT_COUNT);
    issue.ok = setup_from_text("src/setup.txt", kSetupText, setup) && issue.ok;
    issue.write_ints("setup.cfg", setup, SETUP_STORED_FIELDS);

    Indexed maskPicture;
    // 640 x 480 is also the default of magtool mask, so the command given in src/mask.txt rebuilds
    // this picture from the same text.
    maskPicture.width = 640;
    maskPicture.height = 480;
    std::error_code error;
    // write_gif gets its path directly, without the folder creation that issue.write does, so the
    // folder has to be made first. The same holds for DATA/msx and xm_write below.
    std::filesystem::create_directories(issue.path("DATA/panels/main"), error);
    if (!mask_from_text("src/mask.txt", mask, &maskPicture)) {
        issue.ok = false;
    } else if (!write_gif(issue.path("DATA/panels/main/mask.gif"), maskPicture)) {
        fprintf(stderr, "magtool new: %s: cannot write\n", issue.path("DATA/panels/main/mask.gif").c_str());
        issue.ok = false;
    }

    unsigned char font[4096];
    std::string mono = issue.fonts + "/DejaVuSansMono.ttf";
    if (font_render(mono.c_str(), 13, font))
        issue.write("DATA/fonts/fixed.fnt", std::string((const char*)font, sizeof font));
    else
        issue.ok = false;
    ResourceData sans;
    if (resource_read_named((issue.fonts + "/DejaVuSans.ttf").c_str(), &sans)) {
        // The bytes belong to sans, so they are copied into a string for write and released after
        // that.
        issue.write("DATA/fonts/DejaVuSans.ttf", std::string((const char*)sans.bytes, (size_t)sans.size));
        resource_data_free(&sans);
    } else {
        fprintf(stderr, "magtool new: %s/DejaVuSans.ttf: cannot copy (%s)\n", issue.fonts.c_str(), resource_refusal());
        issue.ok = false;
    }
    // The demo's opening tune and its first tune.
    std::filesystem::create_directories(issue.path("DATA/msx"), error);
    const std::vector<Tune>& tunes = demo_tunes();
    // The || stops at the first tune that cannot be written, so a single message stands for both.
    if (!xm_write(issue.path("DATA/msx/beg.xm"), tune_compose(tunes[0])) ||
        !xm_write(issue.path("DATA/msx/tune1.xm"), tune_compose(tunes[1]))) {
        fprintf(stderr, "magtool new: %s: cannot write the tunes\n", issue.path("DATA/msx").c_str());
        issue.ok = false;
    }
}

// title is UTF-8 here, whatever encoding the articles use. texts is set into step 1 and ends that
// step, so both of its variants need a closing newline and a second line indented by three spaces.
static std::string readme(const std::string& title, bool utf8)
{
    std::string texts = utf8 ? "Texts are UTF-8, as\n"
                               "   DATA/configs/text.txt declares (`encoding = utf-8`).\n"
                             : "Texts are Latin-1: convert what an\n"
                               "   editor saved as UTF-8 with `magtool latin1 DATA/arts/*.art`.\n";
    return title + ": a new issue, made by magtool new.\n"
        "\n"
        "Try it\n"
        "  orvane                         run the reader here, on the unpacked DATA/ tree\n"
        "                                 (F1 help, Escape twice quits)\n"
        "  magtool lint                   check everything as the reader would load it\n"
        "  magtool shot DATA/arts/index.art index.png   draw a page into a picture\n"
        "\n"
        "Next steps\n"
        "1. Write the articles in DATA/arts: index.art is the first page, help.art the\n"
        "   F1 page. Link others with <#LINK:ART:DATA/arts/name.art#>text<#ENDL#> and\n"
        "   list them in DATA/configs/search.lst to make them searchable.\n"
        "   `magtool help tags` lists every tag. " + texts +
        "2. Paint your own pictures over the ones in DATA/panels, keeping their sizes\n"
        "   (`magtool help files` lists every name and size): the covers cov.png,\n"
        "   tamsel.png, cov2.png and text.png, the panel skin and its buttons in\n"
        "   DATA/panels/main. Where buttons move, edit DATA/panels/main.txt and\n"
        "   src/mask.txt, then: magtool mask src/mask.txt DATA/panels/main/mask.gif\n"
        "3. Keys: edit src/keys.txt, then\n"
        "   magtool keys src/keys.txt DATA/configs/keydefs.cfg\n"
        "4. Settings: edit src/setup.txt, then magtool setup src/setup.txt setup.cfg\n"
        "5. Fonts: add TrueType files to DATA/fonts and list them in\n"
        "   DATA/configs/fonts.txt; the bitmap font comes from any monospaced face:\n"
        "   magtool font /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf DATA/fonts/fixed.fnt\n"
        "6. Music: put modules (.xm, .mod, .s3m, .it) into DATA/msx and list them in\n"
        "   DATA/configs/msx.txt (the count first); beg.xm plays with the cover.\n"
        "7. Hand it out: magtool pack . OUT/data.rs packs the DATA/ tree into the\n"
        "   folder OUT (src/, this file and setup.cfg stay out); copy setup.cfg\n"
        "   beside it: data.rs and setup.cfg are the issue.\n";
}

// The folder's name as the issue's title: at most kTitleLength characters, so
// that it fits the pages and covers, and in Latin-1 for the articles (a name
// that is not UTF-8 is taken byte for byte).
static void issue_titles(NewIssue* issue)
{
    const size_t kTitleLength = 24;
    std::vector<uint32_t> points;
    if (!latin1_decode_utf8(issue->title, &points))
        points = latin1_decode_cp1252(issue->title);
    // The cut is made on code points before they are encoded, so a character of several bytes is
    // not split.
    if (points.size() > kTitleLength)
        points.resize(kTitleLength);
    issue->title.clear();
    issue->articleTitle.clear();
    for (uint32_t cp : points) {
        // One byte per character: U+00E9 stays a single byte E9, while the euro sign U+20AC lies
        // above 0xFF and becomes a question mark. With --utf8 run_new replaces this title by the
        // UTF-8 one.
        issue->articleTitle.push_back(cp <= 0xFF ? (char)cp : '?');
        // Encodes the code point as UTF-8 in one to four bytes: U+00E9 gives C3 A9, U+20AC gives
        // E2 82 AC and U+1F600 gives F0 9F 98 80. In the lead bytes the shift binds tighter than
        // the |.
        if (cp < 0x80) {
            issue->title.push_back((char)cp);
        } else if (cp < 0x800) {
            issue->title.push_back((char)(0xC0 | cp >> 6));
            issue->title.push_back((char)(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            issue->title.push_back((char)(0xE0 | cp >> 12));
            issue->title.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            issue->title.push_back((char)(0x80 | (cp & 0x3F)));
        } else {
            issue->title.push_back((char)(0xF0 | cp >> 18));
            issue->title.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
            issue->title.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
            issue->title.push_back((char)(0x80 | (cp & 0x3F)));
        }
    }
}

// The faces are the author's, from anywhere, and read several times: each
// must be a regular file (a FIFO or a device there would hold the run up),
// said before anything is written.
static bool faces_readable(const std::string& fontDir)
{
    // The loop goes on after a failure, so one run can name several missing faces. This is a trial
    // read: the bytes are released at once and the makers load the fonts again later.
    bool readable = true;
    for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"}) {
        std::string path = fontDir + "/" + face;
        ResourceData bytes;
        if (resource_read_named(path.c_str(), &bytes)) {
            resource_data_free(&bytes);
            continue;
        }
        fprintf(stderr, "magtool new: %s: %s (--fonts FONTDIR names the faces' folder)\n", path.c_str(),
                resource_refusal());
        readable = false;
    }
    return readable;
}

// Accepts a path where nothing exists, which it creates as a folder, or an empty folder. created
// tells run_new whether the folder is its own to delete when the run fails.
static bool usable_folder(const std::string& dir, bool* created)
{
    std::error_code error;
    *created = false;
    if (!std::filesystem::exists(dir, error)) {
        *created = std::filesystem::create_directories(dir, error);
        if (!*created)
            fprintf(stderr, "magtool new: %s: cannot create\n", dir.c_str());
        return *created;
    }
    // is_empty is also true for a file of zero bytes, so is_directory has to be asked as well.
    if (!std::filesystem::is_directory(dir, error) || !std::filesystem::is_empty(dir, error)) {
        fprintf(stderr, "magtool new: %s: exists and is not an empty folder\n", dir.c_str());
        return false;
    }
    return true;
}

static int run_new(int argc, char** argv)
{
    NewIssue issue;
    issue.fonts = ORVANE_DEJAVU_DIR;
    for (int i = 1; i < argc; i++) {
        // --fonts as the last argument fails this test for want of a value and falls through to
        // the dash check below, which gives the usage error.
        if (!strcmp(argv[i], "--fonts") && i + 1 < argc)
            issue.fonts = argv[++i];
        else if (!strcmp(argv[i], "--utf8"))
            issue.utf8 = true;
        else if (argv[i][0] == '-' || !issue.root.empty())
            return magtool_usage_error(kNewCommand);
        else
            issue.root = argv[i];
    }
    if (issue.root.empty())
        return magtool_usage_error(kNewCommand);
    // A closing slash would make filename() empty: issues/spring/ is cut to issues/spring and
    // gives the title spring. The path / keeps its one slash and gets the fallback title.
    while (issue.root.size() > 1 && issue.root.back() == '/')
        issue.root.pop_back();
    issue.title = std::filesystem::path(issue.root).filename().string();
    if (issue.title.empty() || issue.title == "." || issue.title == "..")
        issue.title = "My issue";
    issue_titles(&issue);
    // Has to follow issue_titles, which has just set articleTitle to one byte per character.
    if (issue.utf8)
        issue.articleTitle = issue.title;
    bool created;
    // The faces are checked first because usable_folder may create the folder: a missing font then
    // leaves no new folder behind.
    if (!faces_readable(issue.fonts) || !usable_folder(issue.root, &created))
        return 1;
    issue.layout = new_panel_layout();
    write_texts(issue);
    write_made(issue);
    issue.ok = new_paint_pictures(issue.root, issue.fonts, issue.title, issue.layout) && issue.ok;
    issue.write("README.txt", readme(issue.title, issue.utf8));
    if (!issue.ok) {
        // Half an issue would only mislead: take back what this run wrote.
        std::error_code error;
        // A folder that stood there before the run is not removed.
        if (created)
            std::filesystem::remove_all(issue.root, error);
        return 1;
    }
    printf("%s: a new issue; see %s/README.txt\n", issue.root.c_str(), issue.root.c_str());
    return 0;
}
