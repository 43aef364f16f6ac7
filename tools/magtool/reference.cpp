/*
 * Builds two Markdown manuals as strings and lists them in a topic table. Text flows upward: wrap
 * breaks prose into lines, paragraph and row give it Markdown form, the files_ functions make one
 * chapter apiece, and reference_tags and reference_files join the pieces. The prose is typed in
 * here, while the tags, button actions, key slots, key names and setup defaults are read from
 * tables and functions of other units. No state is kept between calls, and the chapters end with a
 * blank line, so they can be joined in any order.
 */
#include "tools/magtool/reference.h"

#include "app/main.h"
#include "app/setup_fields.h"
#include "articles/art_tags.h"
#include "shell/magazine_names.h"
#include "tools/magtool/keynames.h"

#include <cstdio>
#include <string>

// The entries hold function pointers, so a manual is built when text() is called, not at start-up.
// The header has to be included above this array: a const object at namespace scope is private to
// its unit unless an earlier extern declaration makes it visible elsewhere.
const MagtoolTopic kMagtoolTopics[] = {
    {"tags", "every markup tag with its arguments and an example", reference_tags, "docs/tags.md"},
    {"files", "the layout of every file of an issue", reference_files, "docs/files.md"},
};
// Other units see the array as extern without a bound and cannot apply sizeof to it, so the count
// is taken here, where the initialiser fixes the size. A new topic is counted by itself.
const int kMagtoolTopicCount = (int)(sizeof kMagtoolTopics / sizeof kMagtoolTopics[0]);

// The words of text in lines of at most 78 characters, each starting with
// indent (the first with first instead).
static std::string wrap(const std::string& text, const std::string& first, const std::string& indent)
{
    // out collects the finished lines, line is the one being filled. The first word follows first
    // or indent directly, so a caller who wants a gap there includes it in those strings.
    std::string out, line = first;
    // True while the line holds no word beyond its first or indent. line.empty() could not tell
    // this, because an indent alone makes the string non-empty.
    bool empty = true;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        // The last word ends at the end of the text. Then at becomes text.size() + 1 below, which
        // also ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        // Two blanks in a row give an empty word. Skipping it folds runs of blanks into one and
        // drops those at either end of the text.
        if (word.empty())
            continue;
        // The 1 is the joining blank: a line of 70 takes a word of 7 (70 + 1 + 7 = 78) but not one
        // of 8. Because of the test of empty, a word longer than the limit gets a line of its own,
        // unbroken, and does not first push out a line without words. Sizes are bytes.
        if (!empty && line.size() + 1 + word.size() > 78) {
            out += line + "\n";
            line = indent;
            empty = true;
        }
        line += (empty ? "" : " ") + word;
        empty = false;
    }
    // The loop writes out a line when the next word does not fit, so the last one is still pending
    // here. Empty text therefore gives first and a line end, not an empty string.
    return out + line + "\n";
}

static std::string paragraph(const std::string& text)
{
    // wrap ends the last line; the second line end makes the blank line that closes a Markdown
    // paragraph. Without it two paragraphs in a row would run together.
    return wrap(text, "", "") + "\n";
}

static std::string row(const std::string& cells)
{
    // Rows bypass wrap because a Markdown table row has to stay on one line, however long. The
    // caller joins the cells with bars itself, so a bar inside a cell's text would open another
    // column.
    return "| " + cells + " |\n";
}

// ---- Tags ---------------------------------------------------------------------

std::string reference_tags()
{
    std::string out = "# Article markup\n\n";
    // The compiler joins neighbouring literals with nothing between them, so a piece that is
    // continued ends in a blank; leaving one out would fuse two words. Where the source breaks the
    // text does not matter, since wrap sets the lines.
    out += paragraph(
        "An article is a .art file of 8-bit Latin-1 text (`magtool latin1` converts UTF-8). Every source line "
        "becomes one line of the page at the pen: text is never wrapped, and pictures go exactly where the pen "
        "is. A line ends at a line feed; a carriage return ends its visible text, so CR LF files read alike. A "
        "tab stands for eight spaces. A source line holding only tags takes no height.");
    // The percent sign stands single because the text is concatenated and does not pass through a
    // printf format. wrap may break a code span in back quotes at a blank, which does no harm:
    // Markdown reads a line end inside one as a blank.
    out += paragraph(
        "A tag is \"<#\", a key, its arguments separated by \":\", and \"#>\", all on one line. Keys are "
        "case-sensitive; a tag whose key is unknown is skipped without a message. Numbers read like C's %i "
        "(decimal, 0x hexadecimal, a leading 0 octal), colours as hexadecimal. A known tag with a bad argument "
        "or without its \"#>\" stops the reader with the parser's message (`magtool lint` and `magtool art` "
        "show it with its line).");
    out += paragraph(
        "The text state starts at every article as: face :FIXED (the 8x16 bitmap font), size 8:16, bold, "
        "italic and underline off, colour FFFFFF, antialiasing on, no justification, limit 320, no link. Each "
        "tag changes it from there on, across lines.");
    out += "## Tags\n\n";
    // One section per entry of kArtTags, in table order, so a tag added to the table appears in
    // the manual without an edit here.
    for (int i = 0; i < kArtTagCount; i++) {
        const ArtTagInfo& t = kArtTags[i];
        out += "### `" + std::string(t.form) + "`\n\n";
        out += paragraph(t.meaning);
        // Four leading blanks make the example a Markdown code block, which shows the tag's
        // characters as they stand. It goes around wrap, which would fold its blanks and could
        // break it in two.
        out += "    " + std::string(t.example) + "\n\n";
    }
    out += "## Link targets\n\n";
    // The row of dashes right under the heading row is what makes Markdown see a table, and it
    // needs as many cells as the heading, three here. The line end after the last row closes the
    // table; without it the next paragraph would be taken for another row.
    out += row("Action | Argument | Does") + row("--- | --- | ---") +
           row("ART: | a DATA/... article name | opens the article; the back key returns") +
           row("PAN: | a panel number, 0 first | switches to that panel of panels.txt (modulo their count)") +
           row("MSX: | a module name, +SILENCE or +PLIST | plays it (music commands)") +
           row("EXE: | a plain file name beside data.rs, or an http://, https:// or mailto: address | "
               "opens it with the desktop's opener (xdg-open); anything else is not opened and the caption "
               "box says why") + "\n";
    out += paragraph(
        "Any target may end in \":ALT:caption\": the caption box then shows the caption instead of the target "
        "while the pointer is on the link.");
    return out;
}

// ---- Files --------------------------------------------------------------------

static std::string files_issue()
{
    std::string out = "## The issue folder\n\n";
    out += paragraph(
        "An issue is a folder with the DATA/ tree (unpacked) or data.rs (the tree packed by `magtool pack`). "
        "With both, the reader reads data.rs. The reader's own files are written in the folder itself, never "
        "inside DATA/: setup.cfg (the settings), resume.cfg (the place the reader left off), search_N.art "
        "(search results) and fil_N.txt (exported texts); "
        "when the folder is not writable, under $XDG_STATE_HOME/orvane/ instead. Names below are DATA names; "
        "letter case and the slash direction do not matter in look-ups.");
    return out;
}

static std::string files_configs()
{
    // Headings are added directly, with their own blank line, and not through paragraph: a heading
    // has to stay on one line, and wrap would break a long one.
    std::string out = "## DATA/configs/fonts.txt\n\n";
    out += paragraph(
        "One TrueType file per line (a DATA name such as DATA/fonts/DejaVuSans.ttf); the line is also the face's "
        "name for FACENAME. No empty lines. A .ttt file beside a font (its name with the last letter replaced "
        "by t) sends 18 character codes to fixed glyphs of the face, one \"character glyph-index\" per line; "
        "only in Latin-1 issues: a UTF-8 issue's texts name their characters, so it reads no .ttt table (lint "
        "warns about one).");
    out += "## DATA/configs/text.txt\n\n";
    out += paragraph(
        "The issue's text encoding, declared once: the line `encoding = utf-8` makes every text of the issue "
        "UTF-8 (articles, search.lst, captions, exported fil_N.txt and search results), drawn with any character "
        "a face holds; a character no face of fonts.txt holds shows as U+FFFD, and so does a byte sequence that "
        "is not UTF-8 (lint reports its line and column). Without the file (or with `encoding = latin-1`) the "
        "texts are 8-bit Latin-1 and the .ttt tables apply, exactly as in older issues. Lines starting with # "
        "are comments. `magtool new --utf8` writes it.");
    out += "## DATA/fonts/fixed.fnt\n\n";
    // 4096 is 256 characters of 16 one-byte rows. The rows of character 65, for example, start at
    // byte 65 * 16 = 1040.
    out += paragraph(
        "The 8x16 bitmap font of :FIXED text and the search query: 4096 bytes, 16 per character in code order, "
        "one byte per row from the top, the most significant bit leftmost. Made by `magtool font TTF OUT.fnt`.");
    out += "## DATA/configs/msx.txt\n\n";
    out += paragraph(
        "Line 1: the number of tunes, 1 to 1024. Then exactly that many lines, one module name each (for "
        "example DATA/msx/tune1.xm); +SILENCE and +PLIST may stand for a name. Tune numbers (starting tune, "
        "buttons 9-12) count from 0. The begin cover plays DATA/msx/beg.xm by its name.");
    out += "## DATA/configs/search.txt, search.lst\n\n";
    out += paragraph(
        "search.txt holds four numbers: x and y of the search picture DATA/panels/search.jpg on the screen, then "
        "x and the baseline y of the query text (drawn in the bitmap font; in a UTF-8 issue in the first face "
        "of fonts.txt at 12 points, a character it lacks from the next face that has it). The box takes what "
        "the keyboard's layout or input method types: any character in a UTF-8 issue, up to U+00FF in a "
        "Latin-1 issue. search.lst lists the searchable "
        "articles, one DATA name per line, no empty lines; each must be readable and its TITLE, AUTHOR and "
        "KEYWORDS tags closed by <#END#> on their line.");
    return out;
}

static std::string files_panels()
{
    std::string out = "## DATA/configs/panels.txt\n\n";
    out += paragraph(
        "One panel file per line (for example DATA/panels/main.txt), at most 7, no empty lines. The first is "
        "the panel shown at start; PAN:n links and the next-panel key count from 0 in this order.");
    out += "## Panel files\n\n";
    out += paragraph(
        "One item per line, from the top. Name lines are cut at a tab or line end; number lines read like C's "
        "%i (leading blanks skipped, anything after the number ignored). Items in brackets are present only when "
        "the flag before them is not 0.");
    // The item numbers follow the order of the lines in the file. Several rows restate what
    // ui/panel.cpp does: cut_bands with top and bottom, load_mask with the mask's size,
    // draw_progress_bar with the double width and the bar's place. They are typed here, so a
    // change to one of those functions has to be carried over by hand.
    out += row("# | Item | Meaning") + row("--- | --- | ---") +
           row("1 | picture | the panel picture, 640 pixels wide (480 high for a whole screen)") +
           row("2 | top | first row of the article band; below 1: no top band") +
           row("3 | bottom | first row of the bottom band; top and bottom below 1: the whole picture is the band") +
           row("4 | article x | where the article is drawn across the band") +
           row("5 | bar flag | non-zero: the three lines 5a-5c follow") +
           row("5a | [bar picture] | the progress bar, twice as wide as shown: left half full, right half empty") +
           row("5b, 5c | [bar x, bar y] | where the bar is drawn; it must end left of and above the screen's edges") +
           row("6 | caption flag | non-zero: the four lines 6a-6d follow") +
           row("6a-6d | [caption x, y, width, height] | the caption box (titles and link captions)") +
           row("7 | mask flag | non-zero: line 7a and the button list follow") +
           row("7a | [mask picture] | 8-bit GIF of exactly the panel picture's size (`magtool mask`)") +
           row("8 | [button count] | then five lines per button, 8a-8e") +
           row("8a | [button picture] | shown while hovered; a name ending in .ani lists frame pictures, one per line") +
           row("8b, 8c | [x, y] | where the button picture is drawn (pixels of value 0 are transparent)") +
           row("8d | [mask value] | the mask value that selects the button (its low byte)") +
           row("8e | [action] | the action code below") +
           row("9 | chain flag | non-zero: line 9a and the chain files follow") +
           row("9a | [chain count] | then one AniChain file name per line") + "\n";
    // The conditions on frames and delay are the ones panel_add_anichain tests, and the 120 ms is
    // kButtonFrameMs of ui/panel.cpp written out. Neither follows a change there by itself.
    out += paragraph(
        "A panel with all flags 0 is seven lines. An AniChain file (a looping decoration) starts with the line "
        "\"frames delay x y\" (frames at least 1, delay in milliseconds per frame, not 0) followed by one picture "
        "name per frame. An .ani button plays its frames at 120 ms each while hovered and back when left.");
    out += "## Button action codes\n\n";
    out += row("Code | Action") + row("--- | ---");
    // The cast makes the row show the number that a panel file holds as item 8e. Code and meaning
    // come from the same entry, so they cannot drift apart here.
    for (const ButtonActionName& a : kButtonActionNames)
        out += row(std::to_string((int)a.action) + " | " + a.meaning);
    // The rows end without a blank line, so one goes in front of the closing sentence; otherwise
    // Markdown would take the sentence for a row of the table.
    out += "\n" + paragraph("Any other code does nothing. Buttons act on a left click.");
    return out;
}

static std::string files_keys()
{
    std::string out = "## DATA/configs/keydefs.cfg\n\n";
    // The 24 and the 96 (24 slots of 4 bytes) are typed, whereas the rows below come from
    // kKeySlotNames. One more slot would add its row by itself but needs 25 and 100 written here.
    out += paragraph(
        "24 little-endian 32-bit PC scan codes, 96 bytes, one per slot in the order below (slot 0 first). A "
        "slot of 0, or beyond a short file's end, has no key; several slots may share a key. `magtool keys` "
        "writes the file from \"slot = key\" lines with X key names (quit = Escape) and reads it back. Held "
        "slots repeat every frame while the key is down; one-shot slots act once per press.");
    out += row("Slot | Name | Query | Command") + row("--- | --- | --- | ---");
    // The slot number shown is also the position in the file: slot 5 is the four bytes from offset
    // 20.
    for (const KeySlotName& s : kKeySlotNames)
        out += row(std::to_string((int)s.slot) + " | " + s.name + " | " + s.query + " | " + s.command);
    std::string names;
    // keyname_walk takes a plain function and a void pointer. The lambda captures nothing, so that
    // it converts to a function pointer, and reaches names through data. The number that comes
    // with a name is not used.
    keyname_walk([](const char* name, int, void* data) { *(std::string*)data += std::string(name) + " "; },
                 &names);
    // Removes the blank after the last name, so the full stop follows it directly. This relies on
    // the walk having given at least one name, because pop_back on an empty string is undefined.
    names.pop_back();
    out += "\n" + paragraph("The key names `magtool keys` knows (the shifted names, such as exclam for 1, name "
                            "the same keys): " + names + ".");
    return out;
}

static std::string files_pictures()
{
    std::string out = "## Pictures with fixed names\n\n";
    out += paragraph(
        "Pictures are .png, .jpg, .bmp (uncompressed, 8 or 24 bits, with the old 12-byte core header or the "
        "40-byte info header and its later versions) or .gif (the file's first image: interlaced pictures, local "
        "palettes and the first frame of an animation decode exactly). Pixels of value 0 (pure black) are "
        "transparent where pictures are drawn over others; JPEG pixels never are. A PNG's alpha channel and a "
        "GIF's transparent colour are not applied (black is the key colour), nor are gamma and colour profiles. "
        "A picture whose file ends before its last row shows the rows there are; `magtool lint` warns "
        "\"rows N.. are missing (the file ends early)\" at the line that names it.");
    // The 8 s and 13 s repeat kBlendStart and kCoverEnd of ui/begcover.cpp, and the exact size of
    // text.png is the one load_end_cover in ui/endcover.cpp insists on. A change there has to be
    // repeated here.
    out += row("Name | Size | Use") + row("--- | --- | ---") +
           row("DATA/panels/cov.png | 640x480 | begin cover, shown first") +
           row("DATA/panels/tamsel.png | 640x480 | begin cover, faded in after 8 s; the magazine starts at 13 s") +
           row("DATA/panels/cov2.png | 640x480 | end cover background") +
           row("DATA/panels/text.png | exactly 640x480 | end cover globe texture (black is transparent)") +
           row("DATA/panels/plasma.gif | exactly 640x480, 8-bit | plasma transition thresholds (indexes 0-255)") +
           row("DATA/panels/search.jpg | up to 640x480 | the search panel, at the place search.txt gives") +
           row("DATA/panels/cursor.png | small | mouse cursor; its top-left pixel is the hot spot") +
           row("DATA/panels/icon.bmp | 32x32 usual | window icon, any BMP that SDL loads (optional)") +
           row("DATA/panels/launcher.bmp | 300x280 | picture of the launcher window") +
           row("panel pictures | 640 wide | named by the panel files, with their masks, bars and buttons") + "\n";
    return out;
}

static std::string files_setup()
{
    std::string out = "## setup.cfg\n\n";
    out += paragraph(
        "The engine settings, 13 little-endian 32-bit fields, 52 bytes, in this order. A missing file gives the "
        "defaults; a value outside its limits stops the reader with \"SetupFile fucked !\". `magtool setup` "
        "writes it from \"field = value\" lines and reads it back; the launcher's Setup dialog saves it.");
    // The defaults are read from a structure that setup_defaults fills, so the table shows what
    // that function gives and needs no edit when a default changes.
    EngineSetup defaults;
    setup_defaults(&defaults);
    out += row("Offset | Field | Default | Values") + row("--- | --- | --- | ---");
    // f.member is a pointer to member, so one expression reads the field that belongs to the row.
    // A stored field takes 4 bytes: the fourth row (i = 3) shows offset 12. The 13 and 52 in the
    // paragraph above are typed and have to agree with SETUP_STORED_FIELDS.
    for (int i = 0; i < SETUP_STORED_FIELDS; i++) {
        const SetupField& f = kSetupFields[i];
        out += row(std::to_string(i * 4) + " | " + f.name + " | " + std::to_string(defaults.*f.member) + " | " +
                   f.limits);
    }
    return out + "\n";
}

static std::string files_generated()
{
    // Nothing in this chapter comes from a table. File names, line formats, the folder's mode and
    // the quoted messages are typed, so a change in the code that writes these files has to be
    // repeated here by hand.
    std::string out = "## Files the reader writes\n\n";
    out += paragraph(
        "DATA/search/search_N.art: a search's result page, an article with one ART: link per match. "
        "DATA/saved/fil_N.txt: an exported article text, tags removed. Both are written as search_N.art and "
        "fil_N.txt in the issue folder (or its state folder when the issue folder is read-only): they belong to "
        "the reader, not to the issue. Each takes the next number whose name is free, by exclusive creation, so "
        "a page or text of an earlier run, or of another reader of the same issue running at the same time, is "
        "never overwritten; a link standing at a name is replaced, never followed.");
    out += paragraph(
        "resume.cfg: where the reader left off, written beside them whenever the article changes and when "
        "the reader ends (a new file renamed into place), and opened at the next start after the begin cover "
        "(`orvane --from-start` opens the front page instead). Four text lines: \"article DATA/arts/x.art\", "
        "\"scroll Y RIGHT\" (the scroll position and a two-column article's right column), \"link N\" (the "
        "selected link, -1 none) and \"panel N\" (from 0). A file that is not exactly that, or a place the "
        "issue no longer has, starts at the front page. `magtool pack` leaves it out.");
    out += paragraph(
        "The state folder ($XDG_STATE_HOME/orvane/FOLDER-HASH, by default under ~/.local/state) is made with "
        "mode 0700; a link planted at it (or at orvane/ above it) is replaced by a folder, and anything else "
        "standing there, or a folder of another user, is not used. With nowhere to write, a search or an export "
        "says so in the caption box (\"Not searched: nowhere to write the results\", \"Not exported: nowhere to "
        "write\") and the magazine goes on.");
    return out;
}

static std::string files_refused()
{
    std::string out = "## What magtool refuses, and why\n\n";
    // This chapter, too, is prose throughout: the size limit, the option names and the quoted
    // messages have to be kept in step with the code by hand.
    out += paragraph(
        "An issue often comes from someone else, and what the kit reads from it ends up in archives and on "
        "terminals.");
    out += paragraph(
        "`magtool pack` follows a symbolic link only while its target lies inside the folder being packed. A "
        "link that leads outside it (fonts/x.ttf pointing at /etc/shadow) is refused, naming the link and its "
        "target, and nothing is written: packing it would hand that file to every reader of the issue. Authors "
        "who keep shared faces elsewhere pack with --follow-links; each link followed out of the folder is then "
        "listed on standard error.");
    out += paragraph(
        "`magtool pack` refuses a file larger than 256 MiB, naming it: the reader stops on an entry over that "
        "size (\"HUFF broken !\", with a second line naming the entry), so such an archive could never be read.");
    // The doubled backslash puts a single one into the text. One alone before the x would start a
    // hexadecimal escape, for which HH has no digits, and the literal would not compile.
    out += paragraph(
        "Names taken from an archive or a tree (`magtool list`, `unpack`, `pack`, `lint`) are printed with "
        "their control characters escaped as \\xHH: a name holding a terminal's escape sequence cannot retitle "
        "or redraw the terminal that shows it. `magtool unpack` refuses an archive holding an absolute name or "
        "one with a .. component, and never writes through a link planted in its folder.");
    out += paragraph(
        "Every read of an issue file (the reader's, the preview's at each reload, `magtool lint`, `art`, "
        "`shot` and `html`, and setup.cfg beside data.rs) opens it without waiting and reads only a regular "
        "file. A symbolic link beside the DATA/ tree is followed only to a file inside the issue folder (one in "
        "the tree is not followed at all); one that leads out of the issue (leak.art pointing at /etc/passwd) is refused as \"is a link outside the issue\", so no file of the "
        "machine the issue is read on is shown, published or packed as part of it. A FIFO, a device or a socket "
        "is refused (\"is a FIFO, not a regular file\", \"is a device, ...\", \"is a socket, ...\"): opening "
        "one would wait for ever. An article so refused is one the reader cannot open (the caption box says "
        "why, the magazine goes on); a picture or a face stops it with its message and the reason on the "
        "second line; a refused setup.cfg is passed over as an unreadable one is.");
    out += paragraph(
        "Faces named on the command line (`magtool new --fonts FONTDIR`, `magtool font TTF`) may lie anywhere "
        "and be links, but a FIFO or a device there is refused the same way, and `magtool new` then writes "
        "nothing.");
    return out;
}

std::string reference_files()
{
    // The chapters appear in the order written here. The language does not fix the order in which
    // the calls run, which makes no difference, since the chapter functions share no state.
    return "# Issue files\n\n" + files_issue() + files_configs() + files_panels() + files_keys() +
           files_pictures() + files_setup() + files_generated() + files_refused();
}
