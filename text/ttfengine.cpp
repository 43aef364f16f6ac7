// The TrueType engine: FreeType library, font pool and glyph-set preloading.
#include "text/ttfengine.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "text/textenc.h"
#include "text/ttfshape.h"

#include <cstdio>
#include <cstring>

static const char kUnit[] = "ttfengine";

static const int kFaceBuffer = 2048;
static const char kMaskMarker[] = ":MSK:";
static const int kMaskMarkerLength = 5;

void ttf_engine_init(TtfEngine* engine)
{
    if (FT_Init_FreeType(&engine->engine) != 0)
        FATAL("FreeType: Cannot initialise engine !");
    FT_Int major = 0, minor = 0, patch = 0;
    FT_Library_Version(engine->engine, &major, &minor, &patch);
    log_message("LOG: -- FreeType: version %i %i initialised !", (int)major, (int)minor);

    // Grown to the largest glyph box when glyphs are rendered.
    engine->raster = TtfRaster{nullptr, 0};

    // ttf_font_pool_add and ttf_engine_done both read the count and the pool, so an engine has to
    // pass through here before either.
    engine->font_count = 0;
    engine->fontPool = nullptr;
    engine->letter_spacing = 0;
    engine->space_extra = 0;
}

void ttf_engine_done(TtfEngine* engine)
{
    if (engine->font_count > 0) {
        // Fonts close before FT_Done_FreeType, which destroys the faces still open in the library;
        // closing them afterwards would touch freed faces.
        for (int i = 0; i < engine->font_count; i++) {
            if (engine->fontPool[i]) {
                ttf_font_close(engine->fontPool[i]);
                delete engine->fontPool[i];
            }
        }
        xfree(engine->fontPool, __LINE__, kUnit);
    }
    engine->fontPool = nullptr;
    engine->font_count = 0;
    FT_Done_FreeType(engine->engine);
    engine->engine = nullptr;
    xfree(engine->raster.buffer, __LINE__, kUnit);
    engine->raster = TtfRaster{nullptr, 0};
    log_message("LOG: -- FreeType: UnInitialised !");
}

// Grows the pool by one slot, copying the pointers into a new array. The TtfFont objects
// themselves do not move, so a pointer to a font outlives the growth, but a pointer into the old
// array does not.
void ttf_font_pool_add(TtfEngine* engine, const char* name)
{
    log_message("LOG: -- FreeType: adding [%s] to fontPool !", name);
    int count = engine->font_count;
    TtfFont** pool = (TtfFont**)xalloc((count + 1) * (int)sizeof(TtfFont*), __LINE__, kUnit);
    if (count > 0)
        memcpy(pool, engine->fontPool, (size_t)count * sizeof(TtfFont*));
    if (engine->fontPool)
        xfree(engine->fontPool, __LINE__, kUnit);
    engine->fontPool = pool;

    TtfFont* font = new TtfFont;
    // In the pool before it opens, so that the engine still closes it.
    pool[count] = font;
    engine->font_count = count + 1;
    ttf_font_open(font, engine->engine, name);
    log_message("LOG: -- FreeType: added [%s] succesfully !", name);
}

// Returns 0 when the list cannot be opened and 1 otherwise, even if it held no names. The name
// passed to the callback sits in a buffer that the next read reuses, so a callback must copy what
// it wants to keep.
int ttf_font_list_read(const char* listName, void (*each)(const char* name, void* context), void* context)
{
    ConfigFile list;
    if (!config_open(&list, listName))
        return 0;
    char line[CONFIG_LINE_SIZE];
    while (config_read_name(list.file, line, sizeof line))
        each(line, context);
    config_close(&list);
    return 1;
}

struct ListedFonts {
    TtfEngine* engine;
    const char* listName;
    int line;
};

static void add_listed_font(const char* name, void* context)
{
    ListedFonts* list = (ListedFonts*)context;
    // Counts empty names as well, so that the position in the message stays in step with the list:
    // an empty third entry is reported as the list name followed by ":3".
    list->line++;
    if (!name[0]) {
        char where[CONFIG_LINE_SIZE + 16];
        snprintf(where, sizeof where, "%s:%i", list->listName, list->line);
        fatal_about(where, "an empty line names no font file");
        FATAL("FreeType: Cannot read TTF !");
    }
    ttf_font_pool_add(list->engine, name);
}

int ttf_engine_add_font_list(TtfEngine* engine, const char* listName)
{
    ListedFonts list = {engine, listName, 0};
    return ttf_font_list_read(listName, add_listed_font, &list);
}

// Bit j of byte 0 makes level j an edge (1), of byte 1 solid (3), of byte 2
// a bold-solid edge (2); the later byte wins.
static void mask_palette(unsigned mask, int palette[5])
{
    // A level with no bit set becomes 0. The hex mask 1006 has bits 1 and 2 in byte 0 and bit 4 in
    // byte 1, which gives the palette 0 1 1 0 3.
    for (int j = 0; j < 5; j++) {
        palette[j] = 0;
        if (mask & (1u << j))
            palette[j] = 1;
        if (mask & (1u << (8 + j)))
            palette[j] = 3;
        if (mask & (1u << (16 + j)))
            palette[j] = 2;
    }
}

// Cuts the ":MSK:" option off the name; returns 1 and the number when present.
static int split_mask(char* name, unsigned* mask)
{
    int length = (int)strlen(name);
    // The limit leaves room for the marker and at least one character after it. A name that ends
    // right after ":MSK:" is therefore kept whole and counts as having no mask.
    for (int i = 0; i <= length - (kMaskMarkerLength + 1); i++) {
        if (memcmp(name + i, kMaskMarker, kMaskMarkerLength) != 0)
            continue;
        // This shortens the caller's buffer in place, which is why both callers pass a local copy
        // of the face name.
        name[i] = 0;
        if (sscanf(name + i + kMaskMarkerLength, "%X", mask) != 1)
            FATAL("Bad vals !");
        return 1;
    }
    return 0;
}

int ttf_face_palette(const char* face, int palette[5])
{
    // Without a mask each level stands for itself, and the caller still gets a filled palette
    // along with the 0.
    for (int j = 0; j < 5; j++)
        palette[j] = j;
    char name[kFaceBuffer] = {};
    copy_limited(name, face, sizeof name);
    unsigned mask = 0;
    if (!split_mask(name, &mask))
        return 0;
    mask_palette(mask, palette);
    return 1;
}

static int find_face(TtfEngine* engine, const char* name)
{
    // Case is ignored and the first match wins, so a font added twice is served from its earlier
    // slot.
    for (int i = 0; i < engine->font_count; i++)
        if (engine->fontPool[i] && compare_nocase(engine->fontPool[i]->name, name) == 0)
            return i;
    return -1;
}

// Returns null for an empty pool, a null face or a face that is not in the pool. Otherwise the
// caller owns the set and releases it with ttf_glyph_set_free.
GlyphSet* ttf_glyphs_preload(TtfEngine* engine, const char* face, int width, int height, int bold,
                         int italic, int underline)
{
    if (engine->font_count == 0 || !face)
        return nullptr;
    // Longer face names are cut, never copied past the buffer.
    char name[kFaceBuffer] = {};
    copy_limited(name, face, sizeof name);
    unsigned mask = 0;
    // The option has to come off before the lookup, which compares whole names: "a.ttf:MSK:6" is
    // searched for as "a.ttf".
    int masked = split_mask(name, &mask);
    int faceIndex = find_face(engine, name);
    if (faceIndex < 0)
        return nullptr;
    TtfFont* font = engine->fontPool[faceIndex];

    GlyphSet* set = (GlyphSet*)xalloc((int)sizeof(GlyphSet), __LINE__, kUnit);
    // A fatal stop that unwinds (a trap) must not lose the half-built set.
    struct SetOwner {
        GlyphSet* set;
        ~SetOwner() { ttf_glyph_set_free(set); }
    } owner{set};
    set->char_width = width;
    set->char_height = height;
    set->bold = bold;
    set->italic = italic;
    set->underline = underline;

    int palette[5] = {0, 1, 2, 3, 4};
    if (masked)
        mask_palette(mask, palette);
    ttf_render_glyphs(font, set, &engine->raster, palette);
    // The encoding is consulted at this moment, so it must be settled before sets are preloaded;
    // under Latin-1 no shaping is created here.
    if (textenc_is_utf8())
    {
        set->shaping = ttf_shaping_create(engine, faceIndex, width, height, bold, italic, palette);
        ttf_shaping_set_descent(set->shaping, ttf_descent(set));
    }
    // Ownership passes to the caller; the destructor then frees null, which does nothing.
    owner.set = nullptr;
    return set;
}

void ttf_glyph_set_free(GlyphSet* set)
{
    if (!set)
        return;
    // The parts go before the set, because their pointers are read out of it.
    ttf_shaping_free(set->shaping);
    if (set->solid)
        xfree(set->solid, __LINE__, kUnit);
    if (set->half)
        xfree(set->half, __LINE__, kUnit);
    xfree(set, __LINE__, kUnit);
}
