// magtool art: the article model as the reader lays it out, as JSON.
#include "tools/magtool/magtool.h"

#include "articles/art.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "tools/magtool/art_env.h"
#include "tools/magtool/art_model.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Declared ahead because the command table points to it, while its body needs the table for usage
// errors.
static int run_art(int argc, char** argv);

static const MagtoolCommand kArtCommand = {
    "art",
    "ARTICLE [--issue DIR] [--packed] [--view-height H]",
    "print an article's laid-out model as JSON",
    "Reads the issue in DIR (default: the current folder): its DATA folder when\n"
    "it has one, else data.rs; --packed reads data.rs only.\n"
    "Starts the text engine with the faces of DATA/configs/fonts.txt (none when\n"
    "missing), loads ARTICLE as the reader does, attaches a 640 x H view\n"
    "(default 300) and prints one JSON object: name, title, columns, scroll,\n"
    "content_height, lines (oldest first, the end marker last, with their runs),\n"
    "pictures, rules, links, links_table and page_stops. Texts are Latin-1\n"
    "(UTF-8 in a UTF-8 issue).\n"
    "A markup error prints the parser's message and exits 1.",
    run_art,
};
static MagtoolRegistrar registrar(kArtCommand);

// Each byte is the Latin-1 character of the same code, written as UTF-8; in
// a UTF-8 issue the texts are UTF-8 already.
static void put_string(std::string& out, const char* text)
{
    // A missing text becomes the bare word null, so a reader of the JSON can tell it from an empty
    // string.
    if (!text) {
        out += "null";
        return;
    }
    out += '"';
    bool utf8 = textenc_is_utf8();
    // Read as unsigned, so bytes from 0x80 up neither pass the test for control characters nor
    // carry a sign into the shifts below.
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        unsigned c = *p;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else if (c < 0x80 || utf8) {
            out += (char)c;
        } else {
            // A Latin-1 byte needs two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 =
            // 0xA9.
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

// The comma follows the value by default; the last member of an object passes false, as JSON
// allows no trailing comma. The key is written unescaped, so it must be a plain literal.
static void put_int(std::string& out, const char* key, long long v, bool comma = true)
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "\"%s\":%lld%s", key, v, comma ? "," : "");
    out += buffer;
}

static void put_float(std::string& out, const char* key, float v, bool comma = true)
{
    char buffer[64];
    // Nine significant digits are enough to read the same float back exactly.
    snprintf(buffer, sizeof buffer, "\"%s\":%.9g%s", key, (double)v, comma ? "," : "");
    out += buffer;
}

// Separates the two cases that art_model_face_name answers with null: a null face is the bitmap
// font and gives ":FIXED", a face the cache does not hold gives an empty string.
static const char* face_name(const Art* art, const GlyphSet* face)
{
    const char* name = art_model_face_name(art, face);
    return !face ? ":FIXED" : name ? name : "";
}

// Matches by address, not by content: the pointer must be that of the Pix inside a cache entry.
// Anything else, null included, gives null, which put_string prints as null.
static const char* picture_name(const Art* art, const Pix* pix)
{
    for (const PictureCacheEntry* e = art->pictureCache; e; e = e->next)
        if (&e->pix == pix)
            return e->name;
    return nullptr;
}

static void put_runs(std::string& out, const Art* art, const ArtLine* line)
{
    out += "\"runs\":[";
    for (const TextRun* run = line->runs; run; run = run->next) {
        out += '{';
        put_int(out, "x", run->x);
        put_int(out, "y", run->y);
        put_int(out, "width", run->width);
        put_int(out, "height", run->height);
        out += "\"text\":";
        put_string(out, run->text);
        out += ",\"face\":";
        put_string(out, face_name(art, run->face));
        out += ',';
        put_int(out, "colour", run->colour);
        put_int(out, "antialias", run->antialias);
        // Link ids start at 0, so -1 marks a run that is no link, whatever its linkId holds.
        put_int(out, "link", run->isLink ? run->linkId : -1);
        put_int(out, "mode", run->justifyMode);
        put_int(out, "limit", run->justifyLimit);
        put_float(out, "letter_extra", run->letterExtra);
        put_float(out, "space_extra", run->spaceExtra, false);
        // The runs form a forward list, so a next run tells whether a comma is due.
        out += run->next ? "}," : "}";
    }
    out += ']';
}

static void put_lines(std::string& out, const Art* art)
{
    out += "\"lines\":[";
    // The list is collected into a vector first, because it runs newest first and the output must
    // run the other way.
    std::vector<const ArtLine*> lines = art_oldest_first(art->lines);
    for (size_t i = 0; i < lines.size(); i++) {
        const ArtLine* line = lines[i];
        out += '{';
        put_int(out, "x", line->x);
        put_int(out, "y", line->y);
        put_int(out, "width", line->width);
        put_int(out, "height", line->height);
        put_int(out, "justified", line->justified);
        put_int(out, "has_link", line->hasLink);
        // Stands last in the object, since put_runs leaves no comma behind.
        put_runs(out, art, line);
        out += i + 1 < lines.size() ? "}," : "}";
    }
    // Ends with a comma because run_art appends another member after it, as it does after the
    // pictures, rules and links.
    out += "],";
}

static void put_pictures(std::string& out, const Art* art)
{
    out += "\"pictures\":[";
    std::vector<const ArtPicture*> pictures = art_oldest_first(art->pictures);
    for (size_t i = 0; i < pictures.size(); i++) {
        const ArtPicture* pic = pictures[i];
        out += '{';
        put_int(out, "x", pic->x);
        put_int(out, "y", pic->y);
        out += "\"name\":";
        put_string(out, picture_name(art, pic->basePix));
        out += ",\"hover\":";
        // alterPix is looked at only when hasHover is set; without it the name is null.
        put_string(out, pic->hasHover ? picture_name(art, pic->alterPix) : nullptr);
        out += ',';
        put_int(out, "link", pic->isLink ? pic->linkId : -1, false);
        out += i + 1 < pictures.size() ? "}," : "}";
    }
    out += "],";
}

static void put_rules(std::string& out, const Art* art)
{
    out += "\"rules\":[";
    std::vector<const ArtRule*> rules = art_oldest_first(art->rules);
    for (size_t i = 0; i < rules.size(); i++) {
        out += '{';
        put_int(out, "x1", rules[i]->x1);
        put_int(out, "x2", rules[i]->x2);
        put_int(out, "y1", rules[i]->y1);
        put_int(out, "y2", rules[i]->y2);
        put_int(out, "colour", rules[i]->colour, false);
        out += i + 1 < rules.size() ? "}," : "}";
    }
    out += "],";
}

static void put_links(std::string& out, const Art* art)
{
    // Ids are 0, 1, 2 ... in order of first use, the newest target first.
    std::vector<const LinkTarget*> targets = art_oldest_first(art->linkTargets);
    out += "\"links\":[";
    for (size_t i = 0; i < targets.size(); i++) {
        out += '{';
        put_int(out, "id", targets[i]->linkId);
        out += "\"target\":";
        put_string(out, targets[i]->text);
        out += i + 1 < targets.size() ? "}," : "}";
    }
    // One array ends and the next begins: the first holds the link targets, the second the
    // rectangles that refer to them by id.
    out += "],\"links_table\":[";
    const LinksTable& table = art->linksTable;
    for (int i = 0; i < table.count; i++) {
        const LinkRegion& r = table.entries[i];
        out += '{';
        put_int(out, "id", r.linkId);
        put_int(out, "x", r.x);
        put_int(out, "y", r.y);
        put_int(out, "width", r.width);
        put_int(out, "height", r.height, false);
        out += i + 1 < table.count ? "}," : "}";
    }
    out += "],";
}

// Builds the whole object in memory and prints it once at the end, so a fatal stop while the
// article loads leaves no half-written JSON on the standard output.
static int run_art(int argc, char** argv)
{
    const char* article = nullptr;
    int viewHeight = 300;
    IssueOptions issue;
    for (int i = 1; i < argc; i++) {
        // The shared issue options are tried first. A negative result is a malformed option, a
        // positive one was consumed, with i passed by address so that it can move past a value,
        // and 0 leaves the argument to the tests below.
        int taken = magtool_issue_option(argc, argv, &i, &issue);
        if (taken < 0)
            return magtool_usage_error(kArtCommand);
        if (taken)
            continue;
        if (!strcmp(argv[i], "--view-height")) {
            // The check for a following argument comes first, so ++i stays within argv when the
            // option stands last.
            if (i + 1 >= argc || !art_env_parse_int(argv[++i], 1, &viewHeight))
                return magtool_usage_error(kArtCommand);
        } else if (argv[i][0] == '-' || article) {
            // Reached by an unknown option, a lone "-" and a second article name alike.
            return magtool_usage_error(kArtCommand);
        } else {
            article = argv[i];
        }
    }
    if (!article)
        return magtool_usage_error(kArtCommand);

    ArtEnv env;
    art_env_open(&env, issue, article, viewHeight);
    const Art* art = env.art;
    std::string out = "{\"name\":";
    put_string(out, art->name);
    out += ",\"title\":";
    put_string(out, art->title);
    out += ',';
    put_int(out, "columns", art->columns);
    // Four ints of at most 11 characters each, with the key and punctuation, stay well below 96
    // bytes.
    char buffer[96];
    snprintf(buffer, sizeof buffer, "\"scroll\":[%d,%d,%d,%d],", art->scrollLines,
             art->scrollPages, art->columnStep, art->pageStep);
    out += buffer;
    put_int(out, "content_height", art->contentHeight);
    put_lines(out, art);
    put_pictures(out, art);
    put_rules(out, art);
    put_links(out, art);
    out += "\"page_stops\":[";
    for (int i = 0; i < art->pageStopCount; i++)
        out += (i ? "," : "") + std::to_string(art->pageStops[i]);
    out += "]}\n";
    fwrite(out.data(), 1, out.size(), stdout);
    // The text is already out; art points into env and must not be used after this.
    art_env_close(&env);
    return 0;
}
