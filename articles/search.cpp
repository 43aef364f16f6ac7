// Keyword search: the list of searchable articles with their header texts,
// the query typed on the search panel, and the result articles it writes.
#include "articles/search.h"

#include "base/misc.h"
#include "articles/art.h"
#include "articles/art_local.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "fsys/ownfile.h"
#include "gfx/bitfont.h"
#include "gfx/pixload.h"
#include "platform/sdl.h"
#include "text/textenc.h"
#include "text/ttfengine.h"
#include "text/utf8.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

static const char kUnit[] = "search";

SearchEngine searchEngine;

// SDL 1.2 key codes read from the key state array.
enum {
    KEY_BACKSPACE = 8,
    KEY_RETURN = 13,
    KEY_RSHIFT = 303,
    KEY_LSHIFT = 304,
    KEY_STATES_CLEARED = 321
};

static const uint32_t kQueryColour = 0xFF00;
enum { SEARCH_CELL_WIDTH = 8 };   // the bitmap font's advance
enum { SEARCH_FACE_POINTS = 12 };   // a UTF-8 query's face: about the bitmap font's 16-row cell

// ---- Start-up ------------------------------------------------------------------

static void read_config()
{
    ConfigFile config;
    if (!config_open(&config, "DATA/configs/search.txt"))
        FATAL("Cannot open search config file !");
    // The four numbers may stand on one line or on several.
    SearchEngine& s = searchEngine;
    if (fscanf(config.file, "%i %i %i %i", &s.panelX, &s.panelY, &s.textX, &s.textY) != 4)
        FATAL("Error while scaning search config file !");
    config_close(&config);
}

static char* copy_text(const char* text, size_t length)
{
    char* copy = new char[length + 1];
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// The tags start with "<": the scans jump from one "<" to the next.
static const char* next_angle(const char* p, const char* end)
{
    return (const char*)memchr(p, '<', (size_t)(end - p));
}

// Captures the text from p up to the next "<#END#>" before the line's end
// into *field (replacing an earlier capture); returns the position behind it.
static const char* capture_header(const char* p, const char* end, char** field)
{
    static const char kEnd[] = "<#END#>";
    const size_t kEndLength = sizeof kEnd - 1;
    const char* at = p;
    for (;;) {
        at = next_angle(at, end);
        if (!at)
            FATAL("Broken !");
        if ((size_t)(end - at) >= kEndLength && memcmp(at, kEnd, kEndLength) == 0)
            break;
        at++;
    }
    delete[] *field;
    *field = copy_text(p, (size_t)(at - p));
    return at + kEndLength;
}

struct HeaderTag {
    const char* tag;
    size_t length;
    char* SearchEntry::*field;
};

static const HeaderTag kHeaderTags[] = {
    {"<#AUTHOR#>", 10, &SearchEntry::author},
    {"<#TITLE#>", 9, &SearchEntry::title},
    {"<#KEYWORDS#>", 12, &SearchEntry::keywords},
};

// The header tags of the line [line, end).
static void scan_line(SearchEntry* entry, const char* line, const char* end)
{
    const char* p = line;
    while ((p = next_angle(p, end)) != nullptr) {
        const HeaderTag* found = nullptr;
        for (const HeaderTag& h : kHeaderTags)
            if ((size_t)(end - p) >= h.length && memcmp(p, h.tag, h.length) == 0)
                found = &h;
        if (found)
            p = capture_header(p + found->length, end, &(entry->*found->field));
        else
            p++;
    }
}

void search_scan_line(SearchEntry* entry, const char* line)
{
    // A line ends at its first line feed, carriage return or zero byte.
    scan_line(entry, line, line + strcspn(line, "\r\n"));
}

// The article is scanned in the lines a 4096-byte line buffer would read:
// a line feed ends one, and a longer line is taken in pieces of 4095 bytes.
// Only a line holding a "<" can hold a tag, so the scan goes from one "<"
// to the next and finds the line around it.
static void scan_article(SearchEntry* entry)
{
    ResourceData article;
    if (!entry->name[0] || !resource_read(entry->name, &article)) {
        fatal_about(entry->name, "missing (named in DATA/configs/search.lst)");
        FATAL("Cannot open artFile !");
    }
    const long kPiece = 4095;
    const char* p = (const char*)article.bytes;   // where a line starts
    const char* const stop = p + article.size;
    while (const char* angle = next_angle(p, stop)) {
        if (const void* feed = memrchr(p, '\n', (size_t)(angle - p)))
            p = (const char*)feed + 1;
        p += (angle - p) / kPiece * kPiece;
        long room = stop - p < kPiece ? stop - p : kPiece;
        const char* feed = (const char*)memchr(p, '\n', (size_t)room);
        const char* end = feed ? feed : p + room;
        for (char ends : {'\r', '\0'})
            if (const void* at = memchr(p, ends, (size_t)(end - p)))
                end = (const char*)at;
        try {
            scan_line(entry, p, end);
        } catch (...) {   // a trap that throws ("Broken !"): the article is freed
            resource_data_free(&article);
            throw;
        }
        p = feed ? feed + 1 : p + room;
    }
    resource_data_free(&article);
}

// ---- Reading the listed articles on several threads ----------------------------
// A packed article is read and scanned on a worker: the archive is read with
// pread through one descriptor and each thread decodes with its own state.
// Everything else (a name the archive lacks, a tree's file) is read on the
// main thread. The entries are then linked in list order, and the first
// stop in list order is the one raised, on the main thread, with its text
// and second line, as when the articles are read one after another.

struct ListedArticle {
    SearchEntry* entry;
    bool onWorker;
    bool stopped;
    FatalStopRecord stop;
};

struct ArticleWork {
    std::vector<ListedArticle>* articles;
    std::vector<size_t> workerItems;          // indices of the articles the workers read
    std::atomic<size_t> next{0};              // the next of workerItems to take
    std::atomic<size_t> firstStop{SIZE_MAX};  // the first article that stopped
};

struct ArticleStop {};

[[noreturn]] static void trap_article_stop(const char*)
{
    throw ArticleStop{};
}

static void read_on_worker(ArticleWork* work)
{
    FatalTrap replaced = fatal_set_trap(trap_article_stop);
    for (;;) {
        size_t item = work->next.fetch_add(1);
        if (item >= work->workerItems.size())
            break;
        size_t index = work->workerItems[item];
        if (index > work->firstStop.load())
            continue;   // a stop comes earlier in the list: this one is never used
        ListedArticle& a = (*work->articles)[index];
        try {
            scan_article(a.entry);
        } catch (const ArticleStop&) {
            a.stopped = true;
            a.stop = fatal_current_stop();
            size_t first = work->firstStop.load();
            while (index < first && !work->firstStop.compare_exchange_weak(first, index)) {
            }
        }
    }
    fatal_set_trap(replaced);
}

// Each worker takes at least this many packed articles (about 2 ms of
// decoding) or there are no workers: for the few articles of a small issue
// a thread's start costs more than it saves (search_bench).
static const size_t kArticlesPerWorker = 64;
static const size_t kMostWorkers = 8;

static void free_entry(SearchEntry* entry)
{
    search_entry_clear(entry);
    delete entry;
}

static void read_articles(std::vector<ListedArticle>& articles)
{
    ArticleWork work;
    work.articles = &articles;
    if (!resource_is_tree())
        for (size_t i = 0; i < articles.size(); i++)
            if (articles[i].entry->name[0] && resource_find(articles[i].entry->name))
                work.workerItems.push_back(i);
    size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    size_t workers = std::min({kMostWorkers, hardware, work.workerItems.size() / kArticlesPerWorker});
    if (workers < 2)
        workers = 0;
    if (workers > 0) {
        for (size_t index : work.workerItems)
            articles[index].onWorker = true;
        // The main thread is one of the workers; a thread that cannot be
        // made leaves its share to the others.
        std::vector<std::thread> threads;
        try {
            for (size_t w = 1; w < workers; w++)
                threads.emplace_back(read_on_worker, &work);
        } catch (const std::system_error&) {
        }
        read_on_worker(&work);
        for (std::thread& t : threads)
            t.join();
    }
    for (size_t i = 0; i < articles.size(); i++) {
        ListedArticle& a = articles[i];
        if (a.onWorker && a.stopped) {
            for (size_t rest = i; rest < articles.size(); rest++)
                free_entry(articles[rest].entry);
            fatal_raise(a.stop);
        }
        if (!a.onWorker) {
            try {
                scan_article(a.entry);
            } catch (...) {   // a trap that throws: the entries not linked are freed
                for (size_t rest = i; rest < articles.size(); rest++)
                    free_entry(articles[rest].entry);
                throw;
            }
        }
        a.entry->next = searchEngine.entries;
        searchEngine.entries = a.entry;
        a.entry = nullptr;
    }
}

static void read_list()
{
    ConfigFile list;
    if (!config_open(&list, "DATA/configs/search.lst"))
        FATAL("Cannot open search list !");
    std::vector<ListedArticle> articles;
    char name[SEARCH_NAME_SIZE];
    while (config_read_name(list.file, name, sizeof name)) {
        SearchEntry* entry = new SearchEntry();
        strcpy(entry->name, name);
        articles.push_back(ListedArticle{entry, false, false, {}});
    }
    config_close(&list);
    read_articles(articles);
}

void search_init()
{
    SearchEngine& s = searchEngine;
    memset(&s, 0, sizeof s);
    read_config();
    read_list();
}

void search_entry_clear(SearchEntry* entry)
{
    delete[] entry->title;
    delete[] entry->author;
    delete[] entry->keywords;
    entry->title = entry->author = entry->keywords = nullptr;
}

void search_done()
{
    SearchEngine& s = searchEngine;
    pix_free(&s.picture);
    ttf_glyph_set_free(s.face);
    while (s.entries) {
        SearchEntry* entry = s.entries;
        s.entries = entry->next;
        search_entry_clear(entry);
        delete entry;
    }
    memset(&s, 0, sizeof s);
}

// ---- Scoring -------------------------------------------------------------------

static char fold(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

int search_contains_nocase(const char* text, const char* term)
{
    if (!text || !term || !*term)
        return 0;
    // A UTF-8 issue matches by Unicode simple case folding: ŁÓDŹ is łódź.
    if (textenc_is_utf8())
        return utf8_fold_text(text).find(utf8_fold_text(term)) != std::string::npos;
    size_t termLength = strlen(term);
    size_t textLength = strlen(text);
    for (size_t at = 0; at + termLength <= textLength; at++) {
        size_t i = 0;
        while (i < termLength && fold(text[at + i]) == fold(term[i]))
            i++;
        if (i == termLength)
            return 1;
    }
    return 0;
}

int search_score(const SearchEntry* entry, const char* query)
{
    if (query[0] && query[1] == ':') {
        const char* term = query + 2;
        switch (query[0]) {
        case 'a': return search_contains_nocase(entry->author, term);
        case 't': return search_contains_nocase(entry->title, term);
        case 'k': return search_contains_nocase(entry->keywords, term);
        }
    }
    return search_contains_nocase(entry->author, query) + search_contains_nocase(entry->title, query) +
           search_contains_nocase(entry->keywords, query);
}

// ---- The result page -----------------------------------------------------------

// The query is shown as text: every "<#" that would open a tag in the
// result page is broken up.
static void write_shown_query(FILE* file, const char* query)
{
    for (const char* p = query; *p; p++) {
        fputc(*p, file);
        if (p[0] == '<' && p[1] == '#')
            fputc(' ', file);
    }
}

// The face the query is drawn with in a UTF-8 issue (the bitmap font has
// only 256 characters), when its name can stand in a tag; else null.
static const char* query_face_name()
{
    TtfEngine* engine = art_text_engine();
    if (!textenc_is_utf8() || !engine || engine->font_count == 0)
        return nullptr;
    const char* name = engine->fontPool[0]->name;
    return strpbrk(name, "#<>") ? nullptr : name;
}

static void write_result_page(FILE* file, const char* query)
{
    fprintf(file, "VUVUdadod engine generated file ! <#HLINE#> \n");
    fprintf(file, "You searched for: \n<#COLOR:FF00#>");
    // In a UTF-8 issue the query keeps the box's face; the rest of the page
    // is as always.
    const char* face = query_face_name();
    if (face)
        fprintf(file, "<#FACENAME:%s#><#SIZE:%i:%i#>", face, SEARCH_FACE_POINTS, SEARCH_FACE_POINTS);
    write_shown_query(file, query);
    if (face)
        fprintf(file, "<#FACENAME::FIXED#>");
    fprintf(file, "\n<#COLOR:FFFFFF#>Results of this search are below:\n\n");
    int found = 0;
    for (const SearchEntry* e = searchEngine.entries; e; e = e->next) {
        int score = search_score(e, query);
        if (score > 0) {
            fprintf(file, "\nFound: <#LINK:ART:%s#>%s<#ENDL#> with score %i ", e->name, e->name,
                    score);
            found++;
        }
    }
    fprintf(file, "\n\nFound total %i results!", found);
    fprintf(file, "\nThats all ...\n\n");
}

// Another reader of the same issue may be numbering its pages too: each
// page takes the next number whose name is free, by exclusive creation.
enum { SEARCH_NAMES_TRIED_MAX = 1 << 16 };

static void run_search(char* resultName, int* searchActive)
{
    SearchEngine& s = searchEngine;
    s.active = 0;
    *searchActive = 0;
    // The page is made in memory and written whole among the reader's own
    // files, so a link planted at its name is replaced, not followed.
    char* page = nullptr;
    size_t size = 0;
    FILE* file = open_memstream(&page, &size);
    if (!file)
        FATAL("Internal error !");
    write_result_page(file, s.query);
    fclose(file);
    int written = 0;
    for (int tried = 0; !written && tried < SEARCH_NAMES_TRIED_MAX; tried++) {
        snprintf(resultName, SEARCH_NAME_SIZE, "DATA/search/search_%i.art", s.resultCounter);
        s.resultCounter++;
        written = ownfile_create(resultName, page, size);
        if (!written && errno != EEXIST)
            break;
    }
    free(page);
    if (written)
        return;
    // No page: the magazine goes on, and the caption says why.
    resultName[0] = 0;
    if (!ownfile_writable())
        snprintf(s.note, sizeof s.note, "Not searched: nowhere to write the results");
    else
        snprintf(s.note, sizeof s.note, "Not searched: cannot write the results");
}

// ---- Typing --------------------------------------------------------------------

static int is_typed_key(int code)
{
    return (code >= 32 && code <= 36) || (code >= 38 && code <= 64) || (code >= 91 && code <= 122);
}

// The US layout's shifted characters; letters stay lower case.
static char shifted(char c)
{
    static const char kPlain[] = "`1234567890-=[];'\\,./";
    static const char kShifted[] = "~!@#$%^&*()_+{}:\"|<>?";
    const char* at = strchr(kPlain, c);
    return (c && at) ? kShifted[at - kPlain] : c;
}

// A press's character when it is what the press types: one from U+00A0 on,
// a letter of the keyboard's layout or of the input method (AltGr+L gives
// the L key with an ł). Below it the key code types, with the US layout's
// Shift, as the box always did. TYPED_NOTHING: a character the issue
// cannot hold (past U+00FF in a Latin-1 issue), which types nothing.
enum { TYPED_BY_KEY = 0, TYPED_NOTHING = 0xFFFFFFFFu };

static unsigned typed_character(unsigned character)
{
    if (character < 0xA0)
        return TYPED_BY_KEY;
    bool held = textenc_is_utf8() ? character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF) &&
                                        character != 0xFFFE && character != 0xFFFF
                                  : character <= 0xFF;
    return held ? character : TYPED_NOTHING;
}

// Typing as desktop text fields do: every press acts once, in the order
// the presses came (as the controller captured them), and the key pressed
// last repeats 25 times a second once it has been held for 0.4 s. A key
// whose state turns on without a captured press counts as a press.
enum { TYPING_REPEAT_DELAY_MS = 400, TYPING_REPEAT_INTERVAL_MS = 40, TYPING_KEYS = 123 };

static unsigned char keyWasDown[TYPING_KEYS];
static int repeatKey = -1;          // the key pressed last, while held
static unsigned repeatCharacter;    // what it types (TYPED_BY_KEY: its code)
static Uint32 repeatNext = 0;       // when it acts again

static bool is_editing_key(int code)
{
    return is_typed_key(code) || code == KEY_BACKSPACE || code == KEY_RETURN;
}

static void start_repeat(int code, unsigned character, Uint32 now)
{
    repeatKey = code;
    repeatCharacter = character;
    repeatNext = now + TYPING_REPEAT_DELAY_MS;
}

// The held last key, when its next repeat is due.
static bool repeat_due(const Uint8* keys, Uint32 now)
{
    if (repeatKey < 0 || !keys[repeatKey]) {
        repeatKey = -1;
        return false;
    }
    if ((int32_t)(now - repeatNext) < 0)
        return false;
    repeatNext += TYPING_REPEAT_INTERVAL_MS;
    // A slow frame does not turn into a burst of characters.
    if ((int32_t)(now - repeatNext) >= 0)
        repeatNext = now + TYPING_REPEAT_INTERVAL_MS;
    return true;
}

static void start_query(Uint8* keys)
{
    SearchEngine& s = searchEngine;
    memset(keys, 0, KEY_STATES_CLEARED);
    memset(keyWasDown, 0, sizeof keyWasDown);
    repeatKey = -1;
    s.active = 1;
    memset(s.query, 0, sizeof s.query);
    s.queryLength = 0;
}

// The quit key closes the box; the magazine goes on.
static void close_query(int* searchActive)
{
    searchEngine.active = 0;
    *searchActive = 0;
}

// The query's characters: its bytes, or in a UTF-8 issue its code points.
static int query_characters()
{
    const SearchEngine& s = searchEngine;
    return textenc_is_utf8() ? utf8_length(s.query) : s.queryLength;
}

static void append_bytes(const char* bytes, int count)
{
    SearchEngine& s = searchEngine;
    if (query_characters() >= SEARCH_QUERY_MAX || s.queryLength + count >= SEARCH_QUERY_SIZE)
        return;
    memcpy(s.query + s.queryLength, bytes, (size_t)count);
    s.queryLength += count;
    s.query[s.queryLength] = 0;
}

// Backspace takes the last character: in a UTF-8 issue all of its bytes.
static void remove_last_character()
{
    SearchEngine& s = searchEngine;
    if (s.queryLength == 0)
        return;
    s.queryLength--;
    if (textenc_is_utf8())
        while (s.queryLength > 0 && ((unsigned char)s.query[s.queryLength] & 0xC0) == 0x80)
            s.queryLength--;
    s.query[s.queryLength] = 0;
}

// One key's edit of the query: a character, Backspace or Return.
static void edit_query(int code, unsigned character, int shift, char* resultName, int* searchActive)
{
    if (character == TYPED_NOTHING)
        return;
    if (character != TYPED_BY_KEY) {
        char bytes[UTF8_MAX_BYTES] = {(char)character};
        int count = textenc_is_utf8() ? utf8_encode(character, bytes) : 1;
        append_bytes(bytes, count);
    } else if (code == KEY_RETURN) {
        run_search(resultName, searchActive);
    } else if (code == KEY_BACKSPACE) {
        remove_last_character();
    } else {
        char typed = shift ? shifted((char)code) : (char)code;
        append_bytes(&typed, 1);
    }
}

// The presses since the last frame, then the held key's repeat.
static void type_keys(const SearchInput& input, const Uint8* keys, char* resultName,
                      int* searchActive)
{
    Uint32 now = sdl().SDL_GetTicks();
    int levelShift = keys[KEY_RSHIFT] || keys[KEY_LSHIFT];
    for (int i = 0; searchEngine.active && i < input.count; i++) {
        int code = input.presses[i].code;
        unsigned character = typed_character(input.presses[i].character);
        if (code < 0 || code >= SDLK_LAST || (character == TYPED_BY_KEY && (code >= TYPING_KEYS || !is_editing_key(code))))
            continue;
        // The key state of a key that typed a character is this press, not another.
        if (code < TYPING_KEYS)
            keyWasDown[code] = 1;
        if (character == TYPED_NOTHING) {
            repeatKey = -1;
            continue;
        }
        start_repeat(code, character, now);
        edit_query(code, character, input.presses[i].shifted != 0, resultName, searchActive);
    }
    for (int code = 0; code < TYPING_KEYS && searchEngine.active; code++) {
        if (!keys[code]) {
            keyWasDown[code] = 0;
        } else if (!keyWasDown[code] && is_editing_key(code)) {
            keyWasDown[code] = 1;
            start_repeat(code, TYPED_BY_KEY, now);
            edit_query(code, TYPED_BY_KEY, levelShift, resultName, searchActive);
        }
    }
    if (searchEngine.active && repeat_due(keys, now) && (repeatKey != KEY_RETURN || repeatCharacter != TYPED_BY_KEY))
        edit_query(repeatKey, repeatCharacter, levelShift, resultName, searchActive);
}

// ---- Drawing -------------------------------------------------------------------

// A UTF-8 issue draws the query with the first face of fonts.txt; a
// character it lacks comes from the next face that has it. Null in a
// Latin-1 issue and without faces: the bitmap font draws it.
static GlyphSet* query_face()
{
    SearchEngine& s = searchEngine;
    TtfEngine* engine = art_text_engine();
    if (!s.faceTried && textenc_is_utf8() && engine && engine->font_count > 0) {
        s.faceTried = 1;
        s.face = ttf_glyphs_preload(engine, engine->fontPool[0]->name, SEARCH_FACE_POINTS,
                                    SEARCH_FACE_POINTS, 0, 0, 0);
    }
    return s.face;
}

// Room for the query between its start and the picture's right edge.
static int query_room()
{
    const SearchEngine& s = searchEngine;
    return std::max(0, s.panelX + s.picture.width - s.textX);
}

// As much of the query as fits in the room: its end, where the typing
// happens. A face's text starts at a character.
static const char* visible_query(const char* text, GlyphSet* face)
{
    size_t length = strlen(text);
    if (!face) {
        size_t cells = (size_t)(query_room() / SEARCH_CELL_WIDTH);
        return length > cells ? text + (length - cells) : text;
    }
    const char* from = text;
    while (*from && ttf_measure(art_text_engine(), from, face).width > query_room()) {
        unsigned code;
        from += utf8_decode((const unsigned char*)from, strlen(from), &code);
    }
    return from;
}

static void draw_query(Pix* frame)
{
    const SearchEngine& s = searchEngine;
    GlyphSet* face = query_face();
    if (face) {
        TtfEngine* engine = art_text_engine();
        engine->letter_spacing = 0;
        engine->space_extra = 0;
        ttf_draw_text(engine, visible_query(s.query, face), s.textX, s.textY, kQueryColour, face, frame, 0, 1);
    } else if (art_bitmap_font()) {
        char latin1[ART_TEXT_SIZE];
        bitfont_draw_text(art_bitmap_font(), visible_query(art_bitmap_text(s.query, latin1), nullptr), s.textX,
                          s.textY, kQueryColour, frame, 0);
    }
}

void search_frame(const SearchInput& input, char* resultName, int* searchActive, Pix* frame)
{
    SearchEngine& s = searchEngine;
    // The box's picture is read when the box first opens: a reader who never
    // searches never holds it.
    if (!s.picture.pixels)
        pix_load("DATA/panels/search.jpg", &s.picture);
    Uint8* keys = sdl().SDL_GetKeyState(nullptr);
    if (!s.active)
        start_query(keys);
    if (input.cancel) {
        close_query(searchActive);
        return;
    }
    type_keys(input, keys, resultName, searchActive);
    blit(&s.picture, s.panelX, s.panelY, frame, BLIT_COPY, 0.0f);
    draw_query(frame);
}
