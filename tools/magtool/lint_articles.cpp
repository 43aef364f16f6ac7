// magtool lint: the font pool, the tunes, and every reachable article loaded
// by the article unit, with its links followed.
#include "tools/magtool/lint.h"

#include "app/main.h"
#include "base/misc.h"
#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "music/bassplay.h"
#include "music/msx.h"
#include "platform/mixer.h"
#include "shell/magazine.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/ttfshape.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

static const char kUnit[] = "lint";
static const char kFontList[] = "DATA/configs/fonts.txt";

static TtfEngine* textEngine;
static BitFont* bitmapFont;

// ---- Fonts -------------------------------------------------------------------------

// The .TTT table of a face: the file of its name with a last letter "t".
static std::string table_name(const std::string& face)
{
    std::string file = face.substr(0, face.find(":MSK:"));
    if (!file.empty())
        file.back() = 't';
    return file;
}

static bool face_has_table(const std::string& face)
{
    std::string file = table_name(face);
    return !file.empty() && lint_resource_exists(file);
}

// A UTF-8 issue's texts name their characters: the reader reads no table.
static void warn_unread_tables(const std::vector<std::string>& faces)
{
    if (!textenc_is_utf8())
        return;
    for (const std::string& face : faces)
        if (face_has_table(face))
            lint_warning(table_name(face), 0,
                         "not used: a UTF-8 issue draws every character from the face's own character map, "
                         "so the reader reads no .TTT table; leave the file out");
}

void lint_check_fonts(LintIssue* issue)
{
    std::vector<std::string> good;
    std::vector<std::string> faces;
    if (!lint_font_list(kFontList, &faces)) {
        lint_problem(kFontList, 0, "missing (Cannot open configs/fonts.txt file !)");
    } else {
        for (size_t i = 0; i < faces.size(); i++) {
            int line = (int)i + 1;
            if (faces[i].empty()) {
                lint_problem(kFontList, line, "empty line (FreeType: Cannot read TTF !)");
                continue;
            }
            if (!lint_resource_exists(faces[i])) {
                lint_problem(kFontList, line, faces[i] + ": missing");
                continue;
            }
            LintOutcome add = lint_run([&] {
                TtfEngine* engine = new TtfEngine();
                ttf_engine_init(engine);
                ttf_font_pool_add(engine, faces[i].c_str());
            });
            if (add.ok)
                good.push_back(faces[i]);
            else
                lint_problem(kFontList, line, faces[i] + ": " + add.stop);
        }
    }
    warn_unread_tables(good);
    // Articles are measured with the faces that open, in the parent once,
    // so every article child starts with the pool ready.
    textEngine = new TtfEngine();
    ttf_engine_init(textEngine);
    for (const std::string& face : good)
        ttf_font_pool_add(textEngine, face.c_str());
    LintOutcome fixed = lint_run([] { BitFont* f = new BitFont("DATA/fonts/fixed.fnt"); (void)f; });
    if (fixed.ok) {
        bitmapFont = new BitFont("DATA/fonts/fixed.fnt");
    } else {
        bitmapFont = (BitFont*)xalloc((int)sizeof(BitFont), __LINE__, kUnit);
    }
    art_use_fonts(textEngine, bitmapFont);
    issue->fontsReady = 1;
}

// ---- Tunes -----------------------------------------------------------------------------

void lint_check_tune(const std::string& name, const std::string& file, int line)
{
    static std::map<std::string, std::string> checked;   // name -> stop, "" when it plays
    if (name == "+SILENCE" || name == "+PLIST")
        return;
    auto known = checked.find(name);
    if (known == checked.end()) {
        std::string stop;
        if (!lint_resource_exists(name)) {
            stop = "missing tune";
        } else {
            // The reader's BASS back end, mixing into nothing.
            LintOutcome play = lint_run([&] {
                setup_defaults(&engineSetup);
                mixer_set_pull(1);
                bassplay_init(engineSetup.msxQuality);
                if (!mixer_is_open())
                    FATAL("cannot open the mixer to load the tune");
                bassplay_play(name.c_str());
            });
            stop = play.ok ? "" : play.stop;
        }
        known = checked.emplace(name, stop).first;
    }
    if (!known->second.empty())
        lint_problem(file, line, name + ": " + known->second);
}

// ---- Articles -------------------------------------------------------------------------------

void lint_queue_article(LintIssue* issue, const std::string& name, const std::string& file, int line)
{
    for (const std::string& known : issue->articles) {
        if (compare_nocase(known.c_str(), name.c_str()) == 0)
            return;
    }
    issue->articles.push_back(name);
    issue->referredBy.push_back(file + ":" + std::to_string(line));
}

// The child sends what the parent checks: "T target" per link target (newest
// first), "L end text" per text line (oldest first: the right end of its
// last run and its first run's text), "P width height name" per picture,
// "H width height hoverWidth hoverHeight name" per picture link whose hover
// picture has another size, "W width title" for the title in its face, and "C"
// for a two-column article.
static LintOutcome load_article(const std::string& name)
{
    return lint_run([&] {
        Art* art = new Art();
        art_load(art, name.c_str());
        for (const LinkTarget* t = art->linkTargets; t; t = t->next)
            lint_send(std::string("T") + t->text);
        std::vector<const ArtLine*> lines;
        for (const ArtLine* l = art->lines; l; l = l->next)
            lines.insert(lines.begin(), l);
        for (const ArtLine* l : lines) {
            if (!l->runs)
                continue;
            int end = 0;
            for (const TextRun* r = l->runs; r; r = r->next)
                end = std::max(end, r->x + r->width);
            lint_send("L" + std::to_string(end) + " " + l->runs->text);
        }
        for (const PictureCacheEntry* p = art->pictureCache; p; p = p->next)
            lint_send("P" + std::to_string(p->pix.width) + " " + std::to_string(p->pix.height) + " " + p->name);
        auto picture_name = [art](const Pix* pix) {
            for (const PictureCacheEntry* p = art->pictureCache; p; p = p->next)
                if (&p->pix == pix)
                    return std::string(p->name);
            return std::string();
        };
        for (const ArtPicture* p = art->pictures; p; p = p->next) {
            if (p->isLink && p->alterPix &&
                (p->alterPix->width != p->basePix->width || p->alterPix->height != p->basePix->height))
                lint_send("H" + std::to_string(p->basePix->width) + " " + std::to_string(p->basePix->height) + " " +
                          std::to_string(p->alterPix->width) + " " + std::to_string(p->alterPix->height) + " " +
                          picture_name(p->basePix) + "\t" + picture_name(p->alterPix));
        }
        if (art->title)
            lint_send("W" + std::to_string(art_caption_text_width(art, art->title)) + " " + art->title);
        if (art->columns)
            lint_send("C");
    });
}

// The source line of a stop: the shortest head of the article that stops
// with the same text (the parser reads one line at a time and never looks back).
int lint_stop_line(const std::string& source, const std::string& stopText)
{
    std::vector<size_t> ends;   // end offset of each line
    for (size_t i = 0; i < source.size(); i++) {
        if (source[i] == '\n')
            ends.push_back(i + 1);
    }
    if (ends.empty() || ends.back() != source.size())
        ends.push_back(source.size());
    std::string probe = "lint-head-" + std::to_string(getpid()) + ".art";
    auto stops_within = [&](size_t lines) {
        FILE* out = fopen(probe.c_str(), "wb");
        if (!out)
            return false;
        fwrite(source.data(), 1, ends[lines - 1], out);
        fclose(out);
        LintOutcome head = load_article(probe);
        return !head.ok && head.stopText == stopText;
    };
    int found = 0;
    if (stops_within(ends.size())) {
        size_t lo = 1, hi = ends.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (stops_within(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        found = (int)lo;
    }
    unlink(probe.c_str());
    return found;
}

static std::string link_argument(const std::string& target)
{
    std::string action(ART_TEXT_SIZE, '\0');
    std::string cut = target.substr(0, ART_TEXT_SIZE - 1);
    art_link_action_text(cut.c_str(), &action[0]);
    action.resize(strlen(action.c_str()));
    return action;
}

// "EXE:" targets checked by the reader's own rule: a plain file beside
// data.rs, or a web or mail address.
static void check_document_link(const std::string& article, int line, const std::string& argument)
{
    const char* why = magazine_shell_refusal(argument.c_str(), ".");
    if (!why)
        return;
    struct stat st;
    bool plainName = !argument.empty() && argument.find_first_of(":/\\") == std::string::npos &&
                     argument.find("..") == std::string::npos;
    if (plainName && lstat(argument.c_str(), &st) != 0)
        lint_problem(article, line, "EXE: link to a document that is not beside data.rs: " + argument);
    else
        lint_problem(article, line, "EXE: link the reader refuses: " + argument + " (" + why + ")");
}

static void check_link(LintIssue* issue, const std::string& article, const std::string& source,
                       const std::string& target)
{
    int line = lint_line_of(source, target);
    std::string action = link_argument(target);
    std::string kind = action.substr(0, 4);
    std::string argument = action.size() > 4 ? action.substr(4) : "";
    if (kind == "ART:") {
        if (lint_resource_exists(argument))
            lint_queue_article(issue, argument, article, line);
        else
            lint_problem(article, line, "ART: link to a missing article: " + argument);
    } else if (kind == "PAN:") {
        int number = 0;
        char extra = 0;
        int read = sscanf(argument.c_str(), "%i%c", &number, &extra);
        if (read < 1)
            lint_problem(article, line, "PAN: link without a panel number (Invalid pVal value !)");
        else if (number < 0 || number >= issue->panelCount)
            lint_problem(article, line, "PAN: link to panel " + std::to_string(number) + ", but the issue has " +
                                            std::to_string(issue->panelCount) + " (0 to " +
                                            std::to_string(issue->panelCount - 1) + ")");
    } else if (kind == "MSX:") {
        lint_check_tune(argument, article, line);
    } else if (kind == "EXE:") {
        check_document_link(article, line, argument);
    } else {
        lint_problem(article, line, "link target without an action (ART:, PAN:, MSX: or EXE:): " + target);
    }
}

static std::vector<std::string> split_lines(const std::string& source)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string::npos)
            end = source.size();
        lines.push_back(source.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

static std::string join_lines(const std::vector<std::string>& lines)
{
    std::string source;
    for (const std::string& line : lines)
        source += line + "\n";
    return source;
}

static std::string expand_tabs(const std::string& line)
{
    std::string out;
    for (char c : line)
        out += c == '\t' ? std::string(8, ' ') : std::string(1, c);
    return out;
}

// The parser names its own stops' line: "LOADED:LINE: message" (or, while
// a face is prepared, "LOADED:LINE: the face NAME is prepared here"). Its
// line, or 0 for a stop about another file; message gets what lint says.
static int parser_stop_line(const LintOutcome& load, const std::string& loaded, std::string* message)
{
    const std::string& subject = load.subject;
    std::string stop = fatal_message(load.stopText.c_str());
    if (subject.compare(0, loaded.size() + 1, loaded + ":") != 0 || !isdigit((unsigned char)subject[loaded.size() + 1]))
        return 0;
    int line = atoi(subject.c_str() + loaded.size() + 1);
    size_t reason = subject.find(": ", loaded.size() + 1);
    std::string why = reason == std::string::npos ? "" : subject.substr(reason + 2);
    const std::string facePrefix = "the face ", faceSuffix = " is prepared here";
    if (why.compare(0, facePrefix.size(), facePrefix) == 0 && why.size() > facePrefix.size() + faceSuffix.size()) {
        std::string face = why.substr(facePrefix.size(), why.size() - facePrefix.size() - faceSuffix.size());
        *message = stop + (stop.compare(0, 14, "Specified font") == 0
                               ? " (FACENAME " + face + ": no such face in DATA/configs/fonts.txt)"
                               : " (FACENAME " + face + ")");
    } else {
        *message = stop;
    }
    return line;
}

// Where a tag of a line starts ("<#") and ends (past its "#>", else the line's end).
struct TagSpan {
    size_t start, end;
};

static std::vector<TagSpan> tags_of(const std::string& line)
{
    std::vector<TagSpan> tags;
    for (size_t at = line.find("<#"); at != std::string::npos; at = line.find("<#", at + 2)) {
        size_t close = line.find("#>", at + 2);
        tags.push_back({at, close == std::string::npos ? line.size() : close + 2});
    }
    return tags;
}

static bool write_probe(const std::string& probe, const std::string& source)
{
    FILE* out = fopen(probe.c_str(), "wb");
    if (!out)
        return false;
    fwrite(source.data(), 1, source.size(), out);
    fclose(out);
    return true;
}

// The tag of the line at which the load stops: the first whose head of the
// line, up to the tag's end, already stops the same way.
static bool failing_tag(const std::vector<std::string>& lines, int line, const std::string& stopText,
                        const std::string& probe, TagSpan* found)
{
    const std::string& text = lines[(size_t)line - 1];
    std::vector<std::string> head(lines.begin(), lines.begin() + line - 1);
    for (const TagSpan& tag : tags_of(text)) {
        head.push_back(text.substr(0, tag.end));
        bool written = write_probe(probe, join_lines(head));
        head.pop_back();
        if (!written)
            return false;
        LintOutcome load = load_article(probe);
        if (!load.ok && load.stopText == stopText) {
            *found = tag;
            return true;
        }
    }
    return false;
}

static const char* const kActions[] = {"ART", "PAN", "MSX", "EXE"};

// What an author should write instead, for the tag a stop was met at.
static std::string stop_hint(const std::string& tag, const std::string& stop, size_t column)
{
    static const struct {
        const char* key;
        const char* stop;
        const char* hint;
    } kHints[] = {
        {"COLOR:", "Error inside token !", "COLOR needs a hexadecimal colour, as in <#COLOR:FF8000#>"},
        {"SIZE:", "Error inside token !", "SIZE needs two numbers, width:height, as in <#SIZE:12:12#>"},
        {"SIZE:", "Fontsize -> Out of range !", "SIZE needs a width and a height of at least 2"},
        {"GOTO:", "Error inside token !", "GOTO needs x:y, each a number, +n or -n, as in <#GOTO:+40:0#>"},
        {"FLINE:", "Error inside token !", "FLINE needs four numbers, x1:x2:y1:y2, each a number, +n or -n"},
        {"JLIMIT:", "Error inside token !", "JLIMIT needs a number of pixels, at least 2"},
        {"SCROLL:", "Unexpected value !", "SCROLL needs four switches, each 0 or 1, as in <#SCROLL:1:1:0:0#>"},
    };
    std::string key = tag.substr(2);
    for (const auto& h : kHints)
        if (key.compare(0, strlen(h.key), h.key) == 0 && stop == h.stop)
            return h.hint;
    if (stop == "Unexpected end of tag !" || stop == "Unexpected end of token !" ||
        stop.compare(0, 9, "Error in ") == 0)
        return "the tag at column " + std::to_string(column + 1) + " reaches the end of its line: close it on the same line";
    return "";
}

// A two-field PICLINK whose target has a prefix reads the prefix as its
// hover picture: what to write instead, or "".
static std::string piclink_hint(const std::string& tag)
{
    if (tag.compare(0, 10, "<#PICLINK:") != 0)
        return "";
    std::string argument = tag.substr(10, tag.size() >= 12 && tag.compare(tag.size() - 2, 2, "#>") == 0
                                              ? tag.size() - 12 : std::string::npos);
    size_t first = argument.find(':');
    if (first == std::string::npos)
        return "";
    std::string picture = argument.substr(0, first), rest = argument.substr(first + 1);
    for (const char* action : kActions) {
        if (rest.compare(0, 4, std::string(action) + ":") == 0)
            return std::string("PICLINK with two fields takes no ") + action + ": target (it reads " + action +
                   " as the hover picture): write the three-field form <#PICLINK:" + picture + ":" + picture +
                   ":" + rest + "#> (the picture as its own hover picture)";
    }
    return "";
}

// Loads the article and, after a stop, again without the tag that stopped
// (or its line), so one run reports every such stop, several of a line too.
// Returns the last load (the one that finished, or the stop that cannot be
// got past) and leaves in lines the source as that load read it.
static LintOutcome load_reporting_stops(const std::string& name, std::vector<std::string>* lines)
{
    std::string probe = "lint-probe-" + std::to_string(getpid()) + ".art";
    std::string head = "lint-tag-" + std::to_string(getpid()) + ".art";
    LintOutcome load = load_article(name);
    std::string loaded = name;
    for (int round = 0; !load.ok && round < 100; round++) {
        std::string message;
        int line = parser_stop_line(load, loaded, &message);
        if (!line) {
            line = lint_stop_line(join_lines(*lines), load.stopText);
            message = load.stop;
        }
        // Past a markup error or a picture that fails, the next line reads as
        // it would have; a face missing from the pool would stop every later
        // text, and an article that cannot be opened has no next line.
        bool last = line < 1 || line > (int)lines->size() || load.stop.compare(0, 14, "Specified font") == 0 ||
                    load.stop.compare(0, 11, "Cannot open") == 0;
        TagSpan tag = {0, 0};
        bool tagFound = !last && failing_tag(*lines, line, load.stopText, head, &tag);
        if (tagFound) {
            std::string& text = (*lines)[(size_t)line - 1];
            std::string tagText = text.substr(tag.start, tag.end - tag.start);
            std::string piclink = piclink_hint(tagText);
            std::string hint = stop_hint(tagText, fatal_message(load.stopText.c_str()), tag.start);
            if (!piclink.empty())
                message = piclink;
            else if (!hint.empty())
                message += " (" + hint + ")";
            // An unknown tag in its place reads as nothing, and keeps the
            // columns of the tags after it.
            size_t length = std::max<size_t>(tag.end - tag.start, 4);
            text.replace(tag.start, tag.end - tag.start, "<#" + std::string(length - 4, '-') + "#>");
        } else if (!last) {
            (*lines)[(size_t)line - 1].clear();
        }
        lint_problem(name, line, message);
        if (last || !write_probe(probe, join_lines(*lines)))
            break;
        load = load_article(probe);
        loaded = probe;
    }
    unlink(probe.c_str());
    unlink(head.c_str());
    return load;
}

static bool ends_with_nocase(const std::string& s, const char* suffix)
{
    size_t n = strlen(suffix);
    return s.size() >= n && compare_nocase(s.c_str() + s.size() - n, suffix) == 0;
}

// The reader draws the first frame of a GIF: an animation stands still.
static void check_animated_gif(const std::string& article, const std::string& source, const std::string& picture)
{
    static std::map<std::string, int> frames;   // checked once for the whole issue
    if (!ends_with_nocase(picture, ".gif"))
        return;
    auto known = frames.find(picture);
    if (known == frames.end()) {
        std::string bytes;
        known = frames.emplace(picture, lint_read_resource(picture, &bytes) ? lint_gif_frames(bytes) : 0).first;
    }
    if (known->second > 1)
        lint_warning(article, lint_line_of(source, picture),
                     "animated GIF " + picture + " (" + std::to_string(known->second) +
                         " frames): the reader shows only its first frame");
}

// Text past the right edge of the view (or of its column), titles wider than
// the caption box, hover pictures of another size, animated GIFs, and
// pictures larger than the screen.
static void check_layout(const LintIssue* issue, const std::string& name, const std::vector<std::string>& lines,
                         const LintOutcome& load)
{
    int view = issue->viewWidth > 0 ? issue->viewWidth : 640;
    bool columns = std::find(load.results.begin(), load.results.end(), "C") != load.results.end();
    int limit = columns ? std::min(320, view - 320) : view;
    std::vector<std::string> expanded;
    for (const std::string& line : lines)
        expanded.push_back(expand_tabs(line));
    size_t source = 0;   // text lines come in source order
    std::string text = join_lines(lines);
    for (const std::string& record : load.results) {
        if (record[0] == 'W') {
            int width = atoi(record.c_str() + 1);
            std::string title = record.substr(std::min(record.size(), record.find(' ') + 1));
            if (issue->captionWidth > 0 && width > issue->captionWidth)
                lint_warning(name, lint_line_of(text, "<#TITLE#>" + title + "<#END#>"),
                             "the TITLE is " + std::to_string(width) + " pixels wide in its face, the caption box " +
                                 std::to_string(issue->captionWidth) + ": its end is cut off");
            continue;
        }
        if (record[0] == 'H') {
            int w = 0, h = 0, hw = 0, hh = 0, used = 0;
            if (sscanf(record.c_str() + 1, "%d %d %d %d %n", &w, &h, &hw, &hh, &used) < 4)
                continue;
            std::string names = record.substr(1 + (size_t)used);
            std::string picture = names.substr(0, names.find('\t'));
            std::string hover = names.substr(names.find('\t') + 1);
            lint_warning(name, lint_line_of(text, picture + ":" + hover),
                         "PICLINK hover picture " + hover + " is " + std::to_string(hw) + " x " + std::to_string(hh) +
                             ", its picture " + picture + " " + std::to_string(w) + " x " + std::to_string(h) +
                             ": on hover the one is drawn in place of the other (make them the same size)");
            continue;
        }
        if (record[0] == 'P') {
            int width = 0, height = 0, used = 0;
            if (sscanf(record.c_str() + 1, "%d %d %n", &width, &height, &used) < 2)
                continue;
            std::string picture = record.substr(1 + (size_t)used);
            check_animated_gif(name, text, picture);
            if (width > 640 || height > 480)
                lint_warning(name, lint_line_of(join_lines(lines), picture),
                             "picture " + picture + " is " + std::to_string(width) + " x " + std::to_string(height) +
                                 ", larger than the 640 x 480 screen");
            continue;
        }
        if (record[0] != 'L')
            continue;
        int end = atoi(record.c_str() + 1);
        std::string text = record.substr(record.find(' ') + 1);
        size_t found = source;
        while (found < expanded.size() && expanded[found].find(text) == std::string::npos)
            found++;
        if (found < expanded.size())
            source = found;
        if (end > limit)
            lint_warning(name, found < expanded.size() ? (int)found + 1 : 0,
                         "text runs to x = " + std::to_string(end) + ", past the right edge of " +
                             (columns ? "its column at " + std::to_string(limit)
                                      : "the view at " + std::to_string(limit) + " (the narrowest article band)") +
                             ": the rest is cut off");
    }
}

static void check_article(LintIssue* issue, size_t index)
{
    const std::string name = issue->articles[index];
    const std::string& from = issue->referredBy[index];
    if (!lint_resource_exists(name)) {
        size_t colon = from.rfind(':');
        lint_problem(from.substr(0, colon), atoi(from.c_str() + colon + 1), name + ": missing article");
        return;
    }
    std::string source;
    lint_read_resource(name, &source);
    std::vector<LintNote> notes = lint_markup_notes(source, face_has_table);
    std::stable_sort(notes.begin(), notes.end(), [](const LintNote& a, const LintNote& b) { return a.line < b.line; });
    for (const LintNote& note : notes)
        lint_warning(name, note.line, note.message);
    if (textenc_is_utf8()) {
        for (const LintNote& note : lint_utf8_notes(source))
            lint_problem(name, note.line, note.message);
        Utf8TextNotes text = lint_utf8_text_notes(source, [](unsigned code) {
            return code < 0x80 || (textEngine && ttf_pool_has_char(textEngine, code));
        });
        for (const LintNote& note : text.rightToLeft)
            lint_problem(name, note.line, note.message);
        for (const LintNote& note : text.missing)
            lint_warning(name, note.line, note.message);
    }
    std::vector<std::string> lines = split_lines(source);
    LintOutcome load = load_reporting_stops(name, &lines);
    if (!load.ok)
        return;
    check_layout(issue, name, lines, load);
    std::string loaded = join_lines(lines);
    lint_warn_damaged(load, name, loaded);
    // The article keeps its targets newest first.
    for (auto t = load.results.rbegin(); t != load.results.rend(); ++t) {
        if ((*t)[0] == 'T')
            check_link(issue, name, loaded, t->substr(1));
    }
}

void lint_check_articles(LintIssue* issue)
{
    for (size_t i = 0; i < issue->articles.size(); i++)
        check_article(issue, i);
}
