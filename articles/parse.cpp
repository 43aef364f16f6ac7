// The article parser: one pass over the source lines, placing every piece of
// text at the pen as it goes; justification runs last.
#include "articles/parse.h"

#include "base/misc.h"
#include "articles/art.h"
#include "articles/art_local.h"
#include "articles/art_tags.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "gfx/gfx.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/linebreak.h"
#include "text/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static const char kUnit[] = "parse";

// Coordinates are held well inside int so that no sum of a coordinate, a run
// width and a view offset can overflow; no real article comes near this.
static const long long kCoordLimit = 1 << 28;

enum { TAB_SPACES = 8, PIECE_MAX = ART_TEXT_SIZE - 1 };

struct ParseState {
    int penX, penY;
    char face[ART_FACE_NAME_SIZE];
    int sizeWidth, sizeHeight;
    int bold, italic, underline;
    uint32_t colour;
    int antialias;
    GlyphSet* faceHandle;       // null: the bitmap font
    int facePending;
    int justifyMode;
    int justifyLimit;
    int link;
    int hlinePending, gotoPending;
    int wrapPending;            // a justified line of a UTF-8 issue was broken at its limit
    int wrapX;                  // where the broken line started: its rest starts there too
    int gotoX, gotoY;
    char lineText[ART_TEXT_SIZE];
    char continuation[ART_TEXT_SIZE];
    char piece[ART_TEXT_SIZE];
};

// Where the parse is: the article's name and the source line being read, so
// that a stop names them on its second line ("NAME:LINE: message").
static char sourceName[ART_NAME_SIZE];
static int sourceLine;
static int sourceLineEnded;   // the last piece read ended its line

static void name_location(const char* reason)
{
    char where[ART_NAME_SIZE + 16];
    snprintf(where, sizeof where, "%s:%i", sourceName, sourceLine);
    fatal_about(where, reason);
}

// A stop of the parser itself: the message, and where it was met.
#define PARSE_STOP(message) (name_location(message), FATAL(message))

// Argument scratch shared by every parse (one article is parsed at a time).
static char argumentA[ART_TEXT_SIZE];
static char argumentB[ART_TEXT_SIZE];
static char argumentC[ART_TEXT_SIZE];

static int clamp_coord(long long v)
{
    if (v > kCoordLimit)
        return (int)kCoordLimit;
    if (v < -kCoordLimit)
        return (int)-kCoordLimit;
    return (int)v;
}

static int is_line_end(char c)
{
    return c == 0 || c == '\n' || c == '\r';
}

static int is_fixed_face(const ParseState& st)
{
    return !strcmp(st.face, ":FIXED");
}

static char* copy_text(const char* text)
{
    size_t n = strlen(text);
    char* copy = new char[n + 1];
    memcpy(copy, text, n + 1);
    return copy;
}

// ---- Numbers ------------------------------------------------------------------

static int read_hex(const char* p, uint32_t* value)
{
    char* end = nullptr;
    unsigned long long v = strtoull(p, &end, 16);
    if (end == p)
        return 0;
    *value = (uint32_t)v;
    return 1;
}

// A GOTO or FLINE coordinate: "+n" and "-n" are relative, anything else absolute.
struct Coordinate {
    int relative;
    long long value;
};

static Coordinate read_coordinate(const char* p)
{
    Coordinate c = {0, 0};
    int v = 0;
    if (*p == '+' || *p == '-') {
        c.relative = 1;
        if (!config_scan_numbers(p + 1, &v, 1))
            PARSE_STOP("Error inside token !");
        c.value = *p == '-' ? -(long long)v : (long long)v;
    } else {
        if (!config_scan_numbers(p, &v, 1))
            PARSE_STOP("Error inside token !");
        c.value = v;
    }
    return c;
}

static const char* find_colon(const char* p, int stopAtTagEnd)
{
    for (;; p++) {
        if (is_line_end(*p) || (stopAtTagEnd && p[0] == '#' && p[1] == '>'))
            PARSE_STOP("Unexpected end of token !");
        if (*p == ':')
            return p;
    }
}

// Copies the argument up to the first "#>" into out; returns the "#>".
static const char* copy_to_tag_end(const char* p, char* out)
{
    size_t n = 0;
    for (; !(p[0] == '#' && p[1] == '>'); p++) {
        if (is_line_end(*p))
            PARSE_STOP("Unexpected end of token !");
        out[n++] = *p;
    }
    out[n] = 0;
    return p;
}

// ---- Faces and measuring --------------------------------------------------------

static void resolve_face(Art* art, ParseState& st)
{
    if (!st.facePending)
        return;
    char reason[ART_FACE_NAME_SIZE + 32];
    snprintf(reason, sizeof reason, "the face %s is prepared here", st.face);
    name_location(reason);
    st.faceHandle = art_preload_font(art, st.face, st.sizeWidth, st.sizeHeight, st.bold,
                                     st.italic, st.underline);
    fatal_about(nullptr, nullptr);
    st.facePending = 0;
}

static void measure(const ParseState& st, const char* text, int* width, int* height)
{
    *width = 0;
    *height = 0;
    if (!st.faceHandle) {
        char latin1[ART_TEXT_SIZE];
        bitfont_measure(art_bitmap_font(), art_bitmap_text(text, latin1), width, height);
        return;
    }
    TtfEngine* engine = art_text_engine();
    engine->letter_spacing = 0;
    engine->space_extra = 0;
    TtfExtent extent = ttf_measure(engine, text, st.faceHandle);
    *width = clamp_coord(extent.width);
    *height = clamp_coord(extent.height);
}

static void raise_content(Art* art, int y)
{
    if (y > art->contentHeight)
        art->contentHeight = y;
}

// ---- Lines and runs -------------------------------------------------------------

static ArtLine* new_line(Art* art, const ParseState& st)
{
    ArtLine* line = new ArtLine();
    line->x = st.penX;
    line->y = st.penY;
    line->sourceLine = sourceLine;
    art_add_line(art, line);
    return line;
}

static TextRun* new_run(const ParseState& st, const char* piece, int x, int y, int width,
                        int height)
{
    TextRun* run = new TextRun();
    run->justifyMode = st.justifyMode;
    run->justifyLimit = st.justifyLimit;
    run->x = x;
    run->y = y;
    run->width = width;
    run->height = height;
    run->text = copy_text(piece);
    run->colour = st.colour;
    run->antialias = st.antialias;
    run->face = st.faceHandle;
    run->isLink = st.link != -1;
    run->linkId = st.link;
    return run;
}

static void append_run(ArtLine* line, TextRun* run)
{
    TextRun** tail = &line->runs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = run;
}

// Copies text into the piece up to a line end (or "<#" when stopAtTag),
// writing eight spaces for each tab; the piece is cut at 4095 characters.
// Returns where the copy stopped.
static const char* build_piece(const char* p, char* piece, int stopAtTag)
{
    size_t n = 0;
    for (; !is_line_end(*p); p++) {
        if (stopAtTag && p[0] == '<' && p[1] == '#')
            break;
        if (*p == '\t') {
            for (int i = 0; i < TAB_SPACES && n < PIECE_MAX; i++)
                piece[n++] = ' ';
        } else if (n < PIECE_MAX) {
            piece[n++] = *p;
        }
    }
    piece[n] = 0;
    return p;
}

static int is_blank(const char* text)
{
    for (; *text; text++)
        if (*text != '\t' && *text != '\n' && *text != '\r')
            return 0;
    return 1;
}

static void layout_blank(Art* art, ParseState& st)
{
    resolve_face(art, st);
    int width, height;
    measure(st, " ", &width, &height);
    st.penY = clamp_coord((long long)st.penY + height);
    raise_content(art, st.penY);
}

static void layout_plain(Art* art, ParseState& st)
{
    resolve_face(art, st);
    ArtLine* line = new_line(art, st);
    build_piece(st.lineText, st.piece, 0);
    int width, height;
    measure(st, st.piece, &width, &height);
    TextRun* run = new_run(st, st.piece, st.penX, clamp_coord((long long)st.penY + height), width,
                           height);
    line->justified = run->justifyMode != 0;
    line->width = width;
    line->height = height;
    line->runs = run;
    line->hasLink = run->isLink;
    st.penY = clamp_coord((long long)st.penY + height);
    raise_content(art, st.penY);
}

// ---- Tags -------------------------------------------------------------------------

// TITLE, AUTHOR, KEYWORDS: the text runs to "<#END#>" on the same line.
// Returns where the "#>" skip starts: inside "<#END#>", so it is consumed.
static const char* handle_header(Art* art, ParseState& st, const char* text, ArtTag which)
{
    const char* error = which == TAG_TITLE    ? "Error in <#TITLE#> token !"
                        : which == TAG_AUTHOR ? "Error in <#AUTHOR#> token !"
                                              : "Error in <#KEYWORDS#> token !";
    const char* end = text;
    for (; strncmp(end, "<#END#>", 7); end++)
        if (is_line_end(*end))
            PARSE_STOP(error);
    size_t n = (size_t)(end - text);
    if (n > 0) {
        memcpy(argumentA, text, n);
        argumentA[n] = 0;
        if (which == TAG_TITLE) {
            resolve_face(art, st);
            delete[] art->title;
            art->title = copy_text(argumentA);
            art->titleColour = st.colour;
            art->titleAntialias = st.antialias;
            art->titleFace = st.faceHandle;
            log_message("ART_TITLE: %s", argumentA);
        } else {
            log_message(which == TAG_AUTHOR ? "ART_AUTHOR: %s" : "ART_KEYWORDS: %s", argumentA);
        }
    }
    return end + 2;
}

static void handle_facename(ParseState& st, const char* arg)
{
    copy_to_tag_end(arg, argumentA);
    if (!strcmp(argumentA, ":FIXED")) {
        strcpy(st.face, ":FIXED");
        st.faceHandle = nullptr;
        st.facePending = 0;
    } else {
        copy_limited(st.face, argumentA, sizeof st.face);
        st.facePending = 1;
    }
}

static void set_style(ParseState& st, int* flag, int value)
{
    *flag = value;
    if (!is_fixed_face(st))
        st.facePending = 1;
}

static void handle_size(ParseState& st, const char* arg)
{
    int w = 0, h = 0;
    if (!config_scan_numbers(arg, &w, 1))
        PARSE_STOP("Error inside token !");
    const char* colon = find_colon(arg, 0);
    if (!config_scan_numbers(colon + 1, &h, 1))
        PARSE_STOP("Error inside token !");
    if (w < 2 || h < 2)
        PARSE_STOP("Fontsize -> Out of range !");
    if (w != st.sizeWidth || h != st.sizeHeight) {
        st.sizeWidth = w;
        st.sizeHeight = h;
        if (!is_fixed_face(st))
            st.facePending = 1;
    }
}

// Cuts the line text after the tag's "#>" (or at the given point) and keeps
// what follows as the continuation laid out on a new line.
static void cut_line(ParseState& st, char* at, int keepLineEnds)
{
    st.continuation[0] = 0;
    if (keepLineEnds || !is_line_end(*at))
        strcpy(st.continuation, at);
    *at = 0;
}

// afterTag: just past the tag's "#>".
static void handle_hline(ParseState& st, char* afterTag)
{
    cut_line(st, afterTag, 1);
    st.hlinePending = 1;
}

static void handle_goto(ParseState& st, char* arg)
{
    Coordinate x = read_coordinate(arg);
    const char* colon = find_colon(arg, 0);
    Coordinate y = read_coordinate(colon + 1);
    if (x.relative && y.value == 0) {
        st.penX = clamp_coord(st.penX + x.value);
        return;
    }
    st.gotoX = clamp_coord(x.relative ? st.penX + x.value : x.value);
    st.gotoY = clamp_coord(y.relative ? st.penY + y.value : y.value);
    char* end = arg;
    for (; !(end[0] == '#' && end[1] == '>'); end++)
        if (is_line_end(*end))
            PARSE_STOP("Unexpected end of token !");
    cut_line(st, end + 2, 0);
    st.gotoPending = 1;
}

static void handle_scroll(Art* art, const char* arg)
{
    int* switches[4] = {&art->scrollLines, &art->scrollPages, &art->columnStep, &art->pageStep};
    for (int i = 0; i < 4; i++) {
        char c = arg[2 * i];
        if (c == '1')
            *switches[i] = 1;
        else if (c == '0')
            *switches[i] = 0;
        else
            PARSE_STOP("Unexpected value !");
        if (i < 3 && arg[2 * i + 1] == 0)
            PARSE_STOP("Unexpected value !");
    }
}

static void handle_piclink(Art* art, const ParseState& st, const char* arg)
{
    const char* p = arg;
    size_t n = 0;
    for (; *p != ':'; p++) {
        if (is_line_end(*p) || (p[0] == '#' && p[1] == '>'))
            PARSE_STOP("Unexpected end of token !");
        argumentA[n++] = *p;
    }
    argumentA[n] = 0;
    p++;
    n = 0;
    for (; *p != ':' && !(p[0] == '#' && p[1] == '>'); p++) {
        if (is_line_end(*p))
            PARSE_STOP("Unexpected end of token !");
        argumentB[n++] = *p;
    }
    argumentB[n] = 0;
    const char* hover = nullptr;
    const char* target = argumentB;
    if (*p == ':') {
        copy_to_tag_end(p + 1, argumentC);
        hover = argumentB;
        target = argumentC;
    }
    int id = art_link_id(art, target);
    art_add_picture(art, st.penX, st.penY, argumentA, hover, 1, id);
}

static void handle_fline(Art* art, const ParseState& st, const char* arg)
{
    long long v[4];
    const char* p = arg;
    for (int i = 0; i < 4; i++) {
        Coordinate c = read_coordinate(p);
        long long origin = i < 2 ? st.penX : st.penY;
        v[i] = c.relative ? origin + c.value : c.value;
        if (i < 3)
            p = find_colon(p, 1) + 1;
    }
    art_add_rule(art, clamp_coord(v[0]), clamp_coord(v[1]), clamp_coord(v[2]), clamp_coord(v[3]),
                 st.colour);
}

static void handle_jlimit(ParseState& st, const char* arg)
{
    int n = 0;
    if (!config_scan_numbers(arg, &n, 1))
        PARSE_STOP("Error inside token !");
    if (n < 2)
        PARSE_STOP("JLIMIT -> invalid value !");
    st.justifyLimit = clamp_coord(n);
}

// Handles the tag whose key starts at key; returns where the skip to the
// tag's "#>" starts.
static const char* handle_tag(Art* art, ParseState& st, char* key)
{
    const ArtTagInfo* tag = art_tag_find(key);
    if (!tag)
        return key;
    char* arg = key + strlen(tag->key);
    switch (tag->tag) {
    case TAG_TITLE:
    case TAG_AUTHOR:
    case TAG_KEYWORDS:
        return handle_header(art, st, arg, tag->tag);
    case TAG_FACENAME: handle_facename(st, arg); break;
    case TAG_BOLD: set_style(st, &st.bold, 1); break;
    case TAG_ITALIC: set_style(st, &st.italic, 1); break;
    case TAG_UNDERLINE: set_style(st, &st.underline, 1); break;
    case TAG_NBOLD: set_style(st, &st.bold, 0); break;
    case TAG_NITALIC: set_style(st, &st.italic, 0); break;
    case TAG_NUNDERLINE: set_style(st, &st.underline, 0); break;
    case TAG_SIZE: handle_size(st, arg); break;
    case TAG_COLOR:
        if (!read_hex(arg, &st.colour))
            PARSE_STOP("Error inside token !");
        break;
    case TAG_AA_OFF: st.antialias = 0; break;
    case TAG_AA_ON: st.antialias = 1; break;
    case TAG_HLINE: handle_hline(st, arg); break;
    case TAG_GOTO: handle_goto(st, arg); break;
    case TAG_COLUMNS: art->columns = 1; break;
    case TAG_PICTURE:
        copy_to_tag_end(arg, argumentA);
        art_add_picture(art, st.penX, st.penY, argumentA, nullptr, 0, -1);
        break;
    case TAG_JUSTIFY1: st.justifyMode = 1; break;
    case TAG_JUSTIFY2: st.justifyMode = 2; break;
    case TAG_ENDJ: st.justifyMode = 0; break;
    case TAG_LINK:
        copy_to_tag_end(arg, argumentA);
        st.link = art_link_id(art, argumentA);
        break;
    case TAG_ENDL: st.link = -1; break;
    case TAG_SCROLL: handle_scroll(art, arg); break;
    case TAG_PICLINK: handle_piclink(art, st, arg); break;
    case TAG_FLINE: handle_fline(art, st, arg); break;
    case TAG_JLIMIT: handle_jlimit(st, arg); break;
    case TAG_COUNT: break;
    }
    return key;
}

static char* skip_to_tag_end(char* p)
{
    for (; !(p[0] == '#' && p[1] == '>'); p++)
        if (is_line_end(*p))
            PARSE_STOP("Unexpected end of tag !");
    return p + 2;
}

// In a UTF-8 issue a justified piece that runs past the justification limit
// is broken after its last line-break opportunity that fits, or after its
// first when none does; the spaces at the break go with it. Returns the bytes
// of the piece that stay on this line and sets *rest to where the next line
// starts; the whole piece (and *rest at its end) when it fits or cannot break.
static size_t wrap_point(const ParseState& st, const char* piece, int penX, size_t* rest)
{
    size_t n = strlen(piece);
    *rest = n;
    if (!textenc_is_utf8() || st.justifyMode == 0)
        return n;
    int width, height;
    measure(st, piece, &width, &height);
    if ((long long)penX + width <= st.justifyLimit)
        return n;
    std::vector<size_t> breaks = linebreak_opportunities(piece, n);
    if (breaks.empty())
        return n;
    auto kept_end = [&](size_t at) {
        size_t end = at;
        while (end > 0 && piece[end - 1] == ' ')
            end--;
        return end;
    };
    for (size_t i = breaks.size(); i-- > 0;) {
        size_t end = kept_end(breaks[i]);
        std::string head(piece, end);
        measure(st, head.c_str(), &width, &height);
        if ((long long)penX + width <= st.justifyLimit || i == 0) {
            *rest = breaks[i];
            return end;
        }
    }
    return n;
}

// The rest of the line text after a break: the piece's rest, then what
// follows the piece (its tags included), for the next pass.
static void wrap_line(ParseState& st, size_t rest, const char* after, int lineX)
{
    std::string next = std::string(st.piece + rest) + after;
    copy_limited(st.continuation, next.c_str(), sizeof st.continuation);
    st.wrapPending = 1;
    st.wrapX = lineX;
}

// A break after a soft hyphen shows a hyphen.
static void show_soft_hyphen(char* piece)
{
    size_t n = strlen(piece);
    if (n >= 2 && (unsigned char)piece[n - 2] == 0xC2 && (unsigned char)piece[n - 1] == 0xAD && n + 1 < ART_TEXT_SIZE)
        strcat(piece, "-");
}

static void layout_tagged(Art* art, ParseState& st)
{
    int lineX = st.penX;
    char* p = st.lineText;
    ArtLine* line = nullptr;
    long long widthSum = 0;
    int lineHeight = 0;
    for (;;) {
        p = (char*)build_piece(p, st.piece, 1);
        if (st.piece[0]) {
            resolve_face(art, st);
            if (!line)
                line = new_line(art, st);
            size_t rest;
            size_t keep = wrap_point(st, st.piece, st.penX, &rest);
            bool wrapped = rest < strlen(st.piece);
            if (wrapped) {
                wrap_line(st, rest, p, lineX);
                st.piece[keep] = 0;
                show_soft_hyphen(st.piece);
            }
            int width, height;
            measure(st, st.piece, &width, &height);
            append_run(line, new_run(st, st.piece, st.penX, st.penY, width, height));
            if (height > lineHeight)
                lineHeight = height;
            widthSum += width;
            st.penX = clamp_coord((long long)st.penX + width);
            if (wrapped)
                break;
        }
        if (is_line_end(*p))
            break;
        char* key = p + 2;
        p = skip_to_tag_end((char*)handle_tag(art, st, key));
    }
    st.penY = clamp_coord((long long)st.penY + lineHeight);
    raise_content(art, st.penY);
    if (!line)
        return;
    line->width = clamp_coord(widthSum);
    line->height = lineHeight;
    for (TextRun* run = line->runs; run; run = run->next) {
        run->y = clamp_coord((long long)run->y + lineHeight);
        if (run->justifyMode != 0)
            line->justified = 1;
        if (run->isLink)
            line->hasLink = 1;
    }
}

// ---- Main loop -------------------------------------------------------------------

// Closes the article on every way out, a trapped fatal stop included.
struct ArticleFile {
    ConfigFile source;   // the article's bytes in memory and a stream over them
    ~ArticleFile()
    {
        if (source.file)
            config_close(&source);
    }
};

static void start_state(ParseState& st)
{
    memset(&st, 0, sizeof st);
    strcpy(st.face, ":FIXED");
    st.sizeWidth = 8;
    st.sizeHeight = 16;
    st.colour = 0xFFFFFF;
    st.antialias = 1;
    st.justifyLimit = 320;
    st.link = -1;
}

// In a UTF-8 issue a piece never ends inside a character, and its bad
// sequences become U+FFFD; what no longer fits the piece is read again as the
// next one, as the rest of any over-long line is.
// read is the number of bytes the line reader took; a zero byte inside them
// ends the text early, and then nothing is read again.
static void clean_utf8_piece(FILE* file, char* text, long read)
{
    size_t n = strlen(text);
    bool whole = read == (long)n;
    size_t keep = n;
    if (whole && n == (size_t)PIECE_MAX && text[n - 1] != '\n')
        keep -= (size_t)utf8_cut_tail(text, n);
    if (utf8_first_invalid(text, keep) == keep) {
        // Already UTF-8 (the usual case): at most a cut character goes back.
        if (keep < n)
            fseek(file, -(long)(n - keep), SEEK_CUR);
        text[keep] = 0;
        return;
    }
    std::string clean;
    const unsigned char* s = (const unsigned char*)text;
    size_t p = 0;
    while (p < keep) {
        unsigned code;
        int length = utf8_decode(s + p, keep - p, &code);
        std::string bytes = utf8_clean(text + p, (size_t)length);
        if (clean.size() + bytes.size() > (size_t)PIECE_MAX)
            break;
        clean += bytes;
        p += (size_t)length;
    }
    if (p < n && whole)
        fseek(file, -(long)(n - p), SEEK_CUR);
    memcpy(text, clean.c_str(), clean.size() + 1);
}

// fgets with the count of bytes it took (a zero byte may hide some).
static long read_piece(FILE* file, char* text)
{
    long n = 0;
    int c;
    while (n < PIECE_MAX && (c = getc(file)) != EOF) {
        text[n++] = (char)c;
        if (c == '\n')
            break;
    }
    text[n] = 0;
    return n;
}

// Reads the next source line into the line text; 0 at the end of the file.
static int read_source_line(FILE* file, ParseState& st)
{
    if (textenc_is_utf8()) {
        long read = read_piece(file, st.lineText);
        if (read == 0)
            return 0;
        clean_utf8_piece(file, st.lineText, read);
    } else if (!fgets(st.lineText, sizeof st.lineText, file)) {
        return 0;
    }
    // A line longer than a piece goes on in the next one: the same source line.
    if (sourceLineEnded)
        sourceLine++;
    sourceLineEnded = strchr(st.lineText, '\n') != nullptr;
    if (st.lineText[0] == '\n' || st.lineText[0] == '\r')
        strcpy(st.lineText, " \n");
    return 1;
}

static void finish_article(Art* art)
{
    for (ArtPicture* pic = art->pictures; pic; pic = pic->next) {
        long long bottom = (long long)pic->y + pic->basePix->height;
        if (pic->isLink && pic->hasHover && pic->alterPix)
            bottom = std::max(bottom, (long long)pic->y + pic->alterPix->height);
        raise_content(art, clamp_coord(bottom));
    }
    art->contentHeight = clamp_coord((long long)art->contentHeight + 20);
    ArtLine* marker = new ArtLine();
    marker->x = 0;
    marker->y = art->contentHeight;
    marker->width = 1;
    marker->height = 1;
    art_add_line(art, marker);
    art_justify_lines(art);
}

void parse_article(Art* art, const char* name)
{
    ArticleFile article = {};
    if (!config_open(&article.source, name)) {
        // The message names the path a lock resolves the name to (a name
        // that cannot be read is no archive entry: nothing is extracted).
        // A refused file (a link out of the issue, a FIFO) says why on the
        // stop's second line.
        if (strcmp(resource_refusal(), "missing"))
            fatal_about(name, resource_refusal());
        char message[400];
        char path[sizeof(ResourceLock::path)];
        copy_limited(path, resource_lock(name)->path, sizeof path);
        resource_unlock(path);
        snprintf(message, sizeof message, "Cannot open %s file !", path);
        fatal_about(name, resource_refusal());
        FATAL(message);
    }
    ConfigFile& source = article.source;
    copy_limited(sourceName, name, sizeof sourceName);
    sourceLine = 0;
    sourceLineEnded = 1;
    ParseState* state = new ParseState();
    struct StateGuard {
        ParseState* st;
        ~StateGuard() { delete st; }
    } guard = {state};
    ParseState& st = *state;
    start_state(st);
    art->contentHeight = 0;

    for (;;) {
        if (st.hlinePending) {
            st.penY = clamp_coord((long long)st.penY + 4);
            art_add_rule(art, 0, st.justifyLimit, st.penY, st.penY, st.colour);
            st.penY = clamp_coord((long long)st.penY + 4);
            raise_content(art, st.penY);
            st.hlinePending = 0;
            strcpy(st.lineText, st.continuation);
            st.penX = 0;
        } else if (st.wrapPending) {
            st.wrapPending = 0;
            strcpy(st.lineText, st.continuation);
            st.penX = st.wrapX;
        } else if (st.gotoPending) {
            st.penX = st.gotoX;
            st.penY = st.gotoY;
            st.gotoPending = 0;
            if (st.continuation[0]) {
                strcpy(st.lineText, st.continuation);
            } else {
                st.penX = 0;
                if (!read_source_line(source.file, st))
                    break;
            }
        } else {
            st.penX = 0;
            if (!read_source_line(source.file, st))
                break;
        }
        if (is_blank(st.lineText))
            layout_blank(art, st);
        else if (!strstr(st.lineText, "<#") && !textenc_is_utf8())
            layout_plain(art, st);
        else
            layout_tagged(art, st);
    }
    config_close(&source);
    finish_article(art);
}
