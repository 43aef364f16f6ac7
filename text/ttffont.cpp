// One TrueType face on FreeType 2 and its rendering into glyph sets.
#include "text/ttffont.h"

#include "platform/textlibs.h"

#include "base/misc.h"
#include "base/screen.h"
#include "fsys/config.h"
#include "fsys/mx_fsys.h"
#include "text/textenc.h"
#include "text/ttfprune.h"

#include FT_OUTLINE_H
#include FT_BBOX_H
#include FT_SIZES_H
#include FT_SFNT_NAMES_H

#include <hb.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char kUnit[] = "ttffont";

static const int kDpi = 96;
static const int kTargetWidth = SCREEN_WIDTH;
static const int kTargetHeight = SCREEN_HEIGHT;
static const int kOriginX = 320;        // every glyph's origin sits here in the target
static const int kOriginY = 240;        // and its baseline on this row
static const int kMaxBoxWidth = 320;
static const int kMaxBoxHeight = 240;
static const int kRemapPairs = 18;
static const int kLineLimit = 1024;
static const int kCodes = 256;

// ---------------------------------------------------------------------------
// Opening

static void open_face(TtfFont* font)
{
    // The face reads the file's bytes in memory for as long as it is open.
    bool read = resource_read(font->name, &font->file);
    if (!read || FT_New_Memory_Face(font->engine, font->file.bytes, (FT_Long)font->file.size, 0, &font->face) != 0) {
        font->face = nullptr;
        resource_data_free(&font->file);
        // A file refused (a FIFO, a link out of the issue) says why.
        bool refused = !read && strcmp(resource_refusal(), "missing");
        fatal_about(font->name, refused ? resource_refusal() : "FreeType cannot open it as a TrueType face");
        FATAL("FreeType: Cannot read TTF !");
    }
}

static void read_properties(TtfFont* font)
{
    font->properties.num_glyphs = (int)font->face->num_glyphs;
    font->properties.num_charmaps = font->face->num_charmaps;
    font->properties.num_names = (int)FT_Get_Sfnt_Name_Count(font->face);
    font->properties.num_faces = (int)font->face->num_faces;
}

static void create_glyph_and_instance(TtfFont* font)
{
    // FreeType 2 gives every face its own glyph slot.
    font->glyph = font->face->glyph;
    if (!font->glyph)
        FATAL("FreeType: Could not create glyph container !");
    if (FT_New_Size(font->face, &font->instance) != 0) {
        font->instance = nullptr;
        FATAL("FreeType: Could not create instance !");
    }
    // The resolution travels with the character size in FreeType 2; a first
    // size at 96 dpi proves the face accepts it.
    if (FT_Activate_Size(font->instance) != 0 ||
        FT_Set_Char_Size(font->face, 0, 12 * 64, kDpi, kDpi) != 0)
        FATAL("FreeType: Could not set device resolutions !");
}

static void log_face(const TtfFont* font)
{
    log_message("LOG: -- FreeType: FACE [%s] ", font->name);
    log_message("LOG: -- FreeType: Num Glyphs   %i ", font->properties.num_glyphs);
    log_message("LOG: -- FreeType: Num Charmaps %i ", font->properties.num_charmaps);
    log_message("LOG: -- FreeType: Num Names    %i ", font->properties.num_names);
    log_message("LOG: -- FreeType: Num Faces    %i ", font->properties.num_faces);
}

// 8-bit codes are read as Latin-1, which is the first page of Unicode; faces
// without a Unicode map get their map number 0 as it stands.
static void select_charmap(TtfFont* font)
{
    FT_Face face = font->face;
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        font->charmap = face->charmap;
        return;
    }
    if (face->num_charmaps < 1 || FT_Set_Charmap(face, face->charmaps[0]) != 0)
        FATAL("FreeType: Could not create charmap !");
    font->charmap = face->charmap;
    log_message("WARNING: Using '0' charmap ! (platform charmap failed!)");
}

static void set_default_palette(TtfFont* font)
{
    for (int level = 0; level < 5; level++)
        font->grey_palette[level] = level;
}

[[noreturn]] static void remap_table_broken(ConfigFile* table, int line)
{
    config_close(table);
    fatal_error(line, kUnit, "Error parsing *.TTT file !");
}

// The .TTT file beside the font sends 18 character codes to fixed glyphs.
// A UTF-8 issue's texts name their characters, so no code is remapped there.
static void read_remap_table(TtfFont* font)
{
    if (textenc_is_utf8())
        return;
    char tttName[sizeof font->name];
    memcpy(tttName, font->name, sizeof tttName);
    size_t length = strlen(tttName);
    if (length == 0)
        return;
    tttName[length - 1] = 't';

    ConfigFile table;
    if (!config_open(&table, tttName))
        return;
    log_message("FreeType: Hack for PL chars: [%s] ", tttName);
    for (int i = 0; i < kRemapPairs; i++) {
        char line[kLineLimit];
        char code;
        int index;
        if (!fgets(line, sizeof line, table.file))
            remap_table_broken(&table, __LINE__);
        if (sscanf(line, "%c %i", &code, &index) != 2)
            remap_table_broken(&table, __LINE__);
        font->pl_table[i][0] = (unsigned char)code;
        font->pl_table[i][1] = index;
    }
    config_close(&table);
}

static int keep_faces_whole = 0;

void ttf_font_keep_whole(int whole)
{
    keep_faces_whole = whole;
}

// A Latin-1 issue draws only the glyphs of its 256 codes (the .TTT table
// first), so the face is opened again from a copy holding only their
// outlines, and the whole file is let go. The copy has every other table as
// it was (its character maps too, so the codes find the same glyphs), and
// the face measures, kerns and hints exactly as before. A face the copy
// cannot be made of, or that would not open the same, stays whole.
static void keep_drawn_outlines(TtfFont* font)
{
    if (keep_faces_whole || textenc_is_utf8())
        return;
    unsigned glyphs[kCodes];
    for (int c = 0; c < kCodes; c++)
        glyphs[c] = ttf_char_to_glyph(font, c);
    TtfPruned pruned;
    if (!ttfprune_face(font->file.bytes, (size_t)font->file.size, glyphs, kCodes, &pruned))
        return;
    struct CopyOwner {
        TtfPruned* pruned;
        ~CopyOwner() { free(pruned->bytes); }
    } copyOwner{&pruned};
    // Not worth a second face when nearly every outline is kept.
    if (pruned.size > (size_t)font->file.size - (size_t)font->file.size / 8)
        return;

    FT_Face face = nullptr;
    FT_Size instance = nullptr;
    int map = FT_Get_Charmap_Index(font->charmap);
    bool same = FT_New_Memory_Face(font->engine, pruned.bytes, (FT_Long)pruned.size, 0, &face) == 0 &&
                face->num_glyphs == font->face->num_glyphs && face->num_charmaps == font->face->num_charmaps &&
                map >= 0 && map < face->num_charmaps && FT_Set_Charmap(face, face->charmaps[map]) == 0 &&
                face->glyph && FT_New_Size(face, &instance) == 0 && FT_Activate_Size(instance) == 0 &&
                FT_Set_Char_Size(face, 0, 12 * 64, kDpi, kDpi) == 0;
    if (!same) {
        if (face)
            FT_Done_Face(face);   // its sizes with it
        return;
    }
    FT_Done_Size(font->instance);
    FT_Done_Face(font->face);
    resource_data_free(&font->file);
    font->face = face;
    font->instance = instance;
    font->glyph = face->glyph;
    font->charmap = face->charmap;
    font->file.bytes = pruned.bytes;
    font->file.size = (long)pruned.size;
    pruned.bytes = nullptr;
    log_message("LOG: -- FreeType: Kept %u of %u outlines, %ld bytes ", pruned.kept_glyphs, pruned.num_glyphs,
                font->file.size);
}

void ttf_font_open(TtfFont* font, FT_Library engine, const char* name)
{
    font->engine = engine;
    font->active_width = 0;
    font->active_height = 0;
    font->shaping_face = nullptr;
    memset(font->pl_table, 0, sizeof font->pl_table);   // no table: no code is remapped
    copy_limited(font->name, name, sizeof font->name);
    open_face(font);
    read_properties(font);
    create_glyph_and_instance(font);
    read_properties(font);
    log_face(font);
    select_charmap(font);
    set_default_palette(font);
    read_remap_table(font);
    keep_drawn_outlines(font);
}

void ttf_font_close(TtfFont* font)
{
    if (font->shaping_face)
        textlibs().hb_face_destroy(font->shaping_face);
    font->shaping_face = nullptr;
    if (font->instance)
        FT_Done_Size(font->instance);
    font->instance = nullptr;
    if (font->face)
        FT_Done_Face(font->face);   // releases the glyph slot as well
    font->face = nullptr;
    font->glyph = nullptr;
    font->charmap = nullptr;
    resource_data_free(&font->file);
}

unsigned ttf_char_to_glyph(TtfFont* font, int code)
{
    for (int i = 0; i < kRemapPairs; i++)
        if (font->pl_table[i][0] == code)
            return (uint16_t)font->pl_table[i][1];
    return FT_Get_Char_Index(font->face, (FT_ULong)code);
}

// ---------------------------------------------------------------------------
// Rendering

struct GlyphBox {
    int xMin, yMin, xMax, yMax;
};

// The 256 private outline copies live from pass 1 to pass 2; a fatal stop
// that unwinds (a trap) releases them too.
struct OutlineCopies {
    FT_Library library;
    FT_Outline outline[kCodes];
    int made[kCodes];
    ~OutlineCopies()
    {
        for (int c = 0; c < kCodes; c++)
            if (made[c])
                FT_Outline_Done(library, &outline[c]);
    }
    void release(int c)
    {
        if (made[c])
            FT_Outline_Done(library, &outline[c]);
        made[c] = 0;
    }
};

// The render target and the grey classes of one palette: what moving a
// rendered glyph into 1-bit planes needs, for a whole set or a single glyph.
// Glyphs are placed in a 640x480 target, origin at 320,240, and clipped to
// it; only the window of the target under the glyph's box is held, in the
// raster: its row 0 is target row yMin, its column 0 target column xMin.
struct RasterContext {
    TtfFont* font;
    TtfRaster* raster;
    GlyphBox window;
    size_t stride;                   // raster bytes per row
    unsigned char grey_class[256];   // rasteriser coverage -> class value
    unsigned char solid_of[256];     // coverage -> 1 when the class is solid (v >= 3)
    unsigned char bold_of[256];      // coverage -> 1 when the class is bold-solid (v >= 2)
    unsigned char half_of[256];      // coverage -> 1 when the class is an edge (v = 1 or 2)
};

struct RenderPass : RasterContext {
    GlyphSet* set;
    GlyphBox box[kCodes];
    OutlineCopies copies;
};

// FreeType's grey rasteriser gives 256 coverage levels; the planes know five.
// 0 stays 0 and only 255 (full) becomes 4; the partial range 1..254 splits
// into thirds: 1..84 -> 1, 85..169 -> 2, 170..254 -> 3.
static int coverage_level(int coverage)
{
    if (coverage <= 0)
        return 0;
    if (coverage >= 255)
        return 4;
    return 1 + coverage * 3 / 255;
}

static void build_grey_classes(RasterContext* pass, const int palette[5])
{
    for (int level = 0; level < 5; level++)
        pass->font->grey_palette[level] = palette[level];
    for (int coverage = 0; coverage < 256; coverage++) {
        int v = palette[coverage_level(coverage)];
        pass->grey_class[coverage] = (unsigned char)v;
        pass->solid_of[coverage] = v >= 3;
        pass->bold_of[coverage] = v >= 2;
        pass->half_of[coverage] = v == 1 || v == 2;
    }
}

// Sizes below one point render at one point (FreeType's own floor), so the
// slant below never divides by zero.
static int effective_points(int points)
{
    return points < 1 ? 1 : points;
}

static void set_font_size(TtfFont* font, int charWidth, int charHeight)
{
    FT_F26Dot6 width = (FT_F26Dot6)effective_points(charWidth) * 64;
    FT_F26Dot6 height = (FT_F26Dot6)effective_points(charHeight) * 64;
    if (FT_Activate_Size(font->instance) != 0 ||
        FT_Set_Char_Size(font->face, width, height, kDpi, kDpi) != 0)
        FATAL("FreeType: Could not set device resolutions !");
    font->active_width = charWidth;
    font->active_height = charHeight;
    font->metrics = font->face->size->metrics;
}

// A point char_height pixels above the lowest point moves 8 pixels right.
static void slant(FT_Outline* outline, int charHeight)
{
    if (outline->n_points <= 0)
        return;
    FT_Pos ymin = outline->points[0].y;
    for (int i = 1; i < outline->n_points; i++)
        if (outline->points[i].y < ymin)
            ymin = outline->points[i].y;
    for (int i = 0; i < outline->n_points; i++) {
        double shift = (double)(outline->points[i].y - ymin) / 64.0 / charHeight * 8.0 * 64.0;
        outline->points[i].x += (FT_Pos)shift;
    }
}

// The box gets a one-pixel margin on every side; an all-zero box (no points)
// stays all zero.
static void set_char_size(RenderPass* pass)
{
    set_font_size(pass->font, pass->set->char_width, pass->set->char_height);
}

static int box_pixel(FT_Pos value, double margin)
{
    if (value == 0)
        return 0;
    return (int)(value / 64.0 + margin);
}

static GlyphBox outline_box(const FT_Outline* outline)
{
    FT_BBox bbox;
    if (FT_Outline_Get_BBox(const_cast<FT_Outline*>(outline), &bbox) != 0)
        FATAL("FreeType: TT_Get_Outline_BBox failed !");
    GlyphBox box;
    box.xMin = box_pixel(bbox.xMin, -1);
    box.yMin = box_pixel(bbox.yMin, -1);
    box.xMax = box_pixel(bbox.xMax, 1);
    box.yMax = box_pixel(bbox.yMax, 1);
    return box;
}

static void check_box_size(const GlyphBox& box)
{
    if (box.xMax - box.xMin >= kMaxBoxWidth)
        FATAL("Glyph is too large (X)!");
    if (box.yMax - box.yMin >= kMaxBoxHeight)
        FATAL("Glyph is too large (Y)!");
}

static void copy_outline(RenderPass* pass, int c)
{
    TtfFont* font = pass->font;
    if (FT_Load_Glyph(font->face, ttf_char_to_glyph(font, c), FT_LOAD_NO_BITMAP) != 0)
        FATAL("FreeType: TT_Load_Glyph failed !");
    if (font->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        FATAL("FreeType: TT_Get_Glyph_Outline failed !");
    const FT_Outline* source = &font->glyph->outline;
    FT_Outline* copy = &pass->copies.outline[c];
    if (FT_Outline_New(font->engine, (FT_UInt)source->n_points, source->n_contours, copy) != 0)
        FATAL("FreeType: TT_New_Outline failed !");
    pass->copies.made[c] = 1;
    if (FT_Outline_Copy(source, copy) != 0)
        FATAL("FreeType: TT_Copy_Outline !");
}

// Bytes a row of a box that wide takes in the planes: one bit a pixel.
static int row_bytes(int width)
{
    return width > 0 ? (width + 7) / 8 : 0;
}

// Pass 1 for one code: outline copy, placement, box, advance, atlas slot.
// runningWidth sums the box widths in pixels (the atlas's size checks are
// made on it); runningBytes sums the bytes the boxes' rows take, and is
// where the next character's slot starts.
static void measure_glyph(RenderPass* pass, int c, int* runningWidth, int* runningBytes,
                          GlyphBox* overall)
{
    GlyphSet* set = pass->set;
    copy_outline(pass, c);
    FT_Outline* copy = &pass->copies.outline[c];
    if (set->italic)
        slant(copy, effective_points(set->char_height));
    FT_Outline_Translate(copy, kOriginX * 64, kOriginY * 64);
    FT_Pos advance = pass->font->glyph->advance.x;
    // Careful rendering: the grey rasteriser reads only the precision flag;
    // smart drop-outs without stubs are drop-out mode 5.
    copy->flags |= FT_OUTLINE_HIGH_PRECISION | FT_OUTLINE_SMART_DROPOUTS;

    GlyphBox box = outline_box(copy);
    pass->box[c] = box;
    int width = box.xMax - box.xMin;
    // Checked here already so that an absurd size stops before its atlas is
    // allocated; the move into the planes checks again in the same order.
    if (width > 0)
        check_box_size(box);

    set->advance[c] = (int)((advance + 32) / 64);
    if (width + 1 > set->advance[c])
        set->advance[c] = width + 1;
    set->offset[c] = *runningBytes;
    set->glyph_width[c] = width;
    *runningWidth += width;
    *runningBytes += row_bytes(width);

    if (width > 0 && box.yMax - box.yMin > 0) {
        if (box.xMin < overall->xMin) overall->xMin = box.xMin;
        if (box.yMin < overall->yMin) overall->yMin = box.yMin;
        if (box.xMax > overall->xMax) overall->xMax = box.xMax;
        if (box.yMax > overall->yMax) overall->yMax = box.yMax;
    }
}

static const int kNoMin = 100000000;
static const int kNoMax = -100000000;

// The planes' rows hold the characters' slots side by side, each
// row_bytes(glyph_width) long. The size checks are the ones made when a slot
// took glyph_width bytes: they look at the widths in pixels, so the same sets
// stop as before.
static void allocate_planes(GlyphSet* set, int runningWidth, int runningBytes, const GlyphBox& overall)
{
    if (overall.xMin == kNoMin || overall.yMin == kNoMin || overall.xMax == kNoMax ||
        overall.yMax == kNoMax)
        FATAL("Internal error !");
    set->atlas_height = overall.yMax - overall.yMin + 1;
    if (runningWidth <= 0 || set->atlas_height <= 0)
        FATAL("Internal error !");
    if (runningWidth < 256 || set->atlas_height < 4)
        FATAL("Internal error !");
    set->atlas_width = runningBytes;
    int bytes = set->atlas_width * set->atlas_height;
    set->solid = (unsigned char*)xalloc(bytes, __LINE__, kUnit);
    set->half = (unsigned char*)xalloc(bytes, __LINE__, kUnit);
    log_message("WASTED: %i memory for antialiased glyphs.", 2 * bytes);
}

// Class value of a target pixel; outside the 640x480 target nothing is inked.
static inline int class_at(const RasterContext* pass, int row, int column)
{
    if (row < 0 || row >= kTargetHeight || column < 0 || column >= kTargetWidth)
        return 0;
    return pass->grey_class[pass->raster->buffer[(size_t)(row - pass->window.yMin) * pass->stride +
                                                 (size_t)(column - pass->window.xMin)]];
}

// One box row lying inside the target, with its right neighbour column and
// the rest of its last group of eight: eight pixels are looked at together
// and skipped together when they are all empty.
static void move_row_inside(const RasterContext* pass, const unsigned char* source, int width,
                            int bold, unsigned char* solid, unsigned char* half)
{
    const unsigned char* solidOf = bold ? pass->bold_of : pass->solid_of;
    int emptyIsNothing = pass->grey_class[0] == 0;
    for (int j = 0, k = 0; j < width; j += 8, k++) {
        int n = width - j < 8 ? width - j : 8;
        if (emptyIsNothing) {
            uint64_t eight;
            memcpy(&eight, source + j, sizeof eight);
            if (eight == 0 && (!bold || source[j + n] == 0))
                continue;
        }
        unsigned s = 0, h = 0;
        for (int b = 0; b < n; b++) {
            unsigned char coverage = source[j + b];
            unsigned inked = solidOf[coverage];
            if (bold)
                inked |= solidOf[source[j + b + 1]];
            s |= inked << b;
            h |= (unsigned)pass->half_of[coverage] << b;
        }
        solid[k] = (unsigned char)s;
        half[k] = (unsigned char)h;
    }
}

// A box row that reaches beyond the target: pixels outside count as empty.
static void move_row_clipped(const RasterContext* pass, int row, int xMin, int width, int bold,
                             unsigned char* solid, unsigned char* half)
{
    int right = class_at(pass, row, xMin);
    for (int j = 0; j < width; j++) {
        int v = right;
        right = class_at(pass, row, xMin + j + 1);
        int isSolid = bold ? (v >= 2 || right >= 2) : v >= 3;
        unsigned char bit = (unsigned char)(1u << (j & 7));
        if (isSolid)
            solid[j >> 3] |= bit;
        if (v == 1 || v == 2)
            half[j >> 3] |= bit;
    }
}

static void move_box(const RasterContext* pass, const GlyphBox& box, int width, int bold,
                     unsigned char* solidBase, unsigned char* halfBase, size_t stride);

// Copies the glyph's classes into the planes, still bottom-up: plane row r
// is target row yMin + r.
static void move_glyph(RenderPass* pass, int c)
{
    GlyphSet* set = pass->set;
    const GlyphBox& box = pass->box[c];
    int width = set->glyph_width[c];
    if (width <= 0)
        return;
    check_box_size(box);
    if (box.xMin < 0 || box.yMin < 0 || box.xMax < 0 || box.yMax < 0 || set->offset[c] < 0 ||
        set->offset[c] + row_bytes(width) > set->atlas_width)
        FATAL("Internal error !");
    move_box(pass, box, width, set->bold != 0, set->solid + set->offset[c], set->half + set->offset[c],
             (size_t)set->atlas_width);
}

// Plane row r (from stride-byte rows at solidBase and halfBase) gets target
// row yMin + r of the box.
static void move_box(const RasterContext* pass, const GlyphBox& box, int width, int bold,
                     unsigned char* solidBase, unsigned char* halfBase, size_t stride)
{
    // Whole groups of eight plus the bold neighbour stay inside the row.
    int columnsInside = box.xMin + (width + 7) / 8 * 8 + 1 <= kTargetWidth;
    for (int r = 0; r < box.yMax - box.yMin; r++) {
        int row = box.yMin + r;
        unsigned char* solid = solidBase + (size_t)r * stride;
        unsigned char* half = halfBase + (size_t)r * stride;
        if (columnsInside && row < kTargetHeight)
            move_row_inside(pass, pass->raster->buffer + (size_t)r * pass->stride, width, bold, solid,
                            half);
        else
            move_row_clipped(pass, row, box.xMin, width, bold, solid, half);
    }
}

// The raster becomes the box's window, all zero: its rows are the box's,
// each long enough for the groups of eight and the bold neighbour that the
// move into the planes reads past the box.
static void open_window(RasterContext* pass, const GlyphBox& box)
{
    int width = box.xMax - box.xMin > 0 ? box.xMax - box.xMin : 0;
    int rows = box.yMax - box.yMin > 0 ? box.yMax - box.yMin : 0;
    pass->window = box;
    pass->stride = (size_t)(width + 7) / 8 * 8 + 8;
    size_t bytes = pass->stride * (size_t)rows;
    TtfRaster* raster = pass->raster;
    if (bytes > raster->size) {
        xfree(raster->buffer, __LINE__, kUnit);
        raster->buffer = nullptr;
        raster->size = 0;
        raster->buffer = (unsigned char*)xalloc((int)bytes, __LINE__, kUnit);
        raster->size = bytes;
    } else if (bytes > 0) {
        memset(raster->buffer, 0, bytes);
    }
}

// The rasteriser is handed the part of the box inside the target. The
// outline moves by whole pixels, so the coverage is the same as rendered into
// the whole 640x480 map.
static void rasterise(const RasterContext* pass, FT_Outline* copy, const GlyphBox& box)
{
    int left = box.xMin > 0 ? box.xMin : 0;
    int bottom = box.yMin > 0 ? box.yMin : 0;
    int right = box.xMax < kTargetWidth ? box.xMax : kTargetWidth;
    int top = box.yMax < kTargetHeight ? box.yMax : kTargetHeight;
    if (copy->n_points <= 0 || right <= left || top <= bottom)
        return;   // nothing of it can land in the target
    FT_Bitmap window = {};
    // A negative pitch makes FreeType fill the rows bottom-up: buffer row r
    // holds the pixels between heights r and r + 1.
    window.pitch = -(int)pass->stride;
    window.buffer = pass->raster->buffer + (size_t)(bottom - box.yMin) * pass->stride + (size_t)(left - box.xMin);
    window.width = (unsigned)(right - left);
    window.rows = (unsigned)(top - bottom);
    window.num_grays = 256;
    window.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Translate(copy, -(FT_Pos)left * 64, -(FT_Pos)bottom * 64);
    if (FT_Outline_Get_Bitmap(pass->font->engine, copy, &window) != 0)
        FATAL("FreeType: TT_Get_Outline_Bitmap failed !");
}

static void render_glyph(RenderPass* pass, int c)
{
    const GlyphBox& box = pass->box[c];
    if (box.xMax > box.xMin && box.yMax > box.yMin) {
        open_window(pass, box);
        rasterise(pass, &pass->copies.outline[c], box);
    }
    pass->copies.release(c);
    pass->set->top[c] = pass->box[c].yMin - kOriginY;
    move_glyph(pass, c);
}

// Rows were filled bottom-up; drawing reads them top-down.
static void flip_planes(GlyphSet* set)
{
    int width = set->atlas_width;
    unsigned char* row = (unsigned char*)xalloc(width, __LINE__, kUnit);
    for (unsigned char* plane : {set->solid, set->half}) {
        for (int t = 0; t < set->atlas_height / 2; t++) {
            unsigned char* a = plane + (size_t)t * width;
            unsigned char* b = plane + (size_t)(set->atlas_height - 1 - t) * width;
            memcpy(row, a, (size_t)width);
            memcpy(a, b, (size_t)width);
            memcpy(b, row, (size_t)width);
        }
    }
    xfree(row, __LINE__, kUnit);
}

void ttf_render_glyphs(TtfFont* font, GlyphSet* set, TtfRaster* raster, const int palette[5])
{
    RenderPass* pass = new RenderPass();   // too big for the stack
    struct PassOwner {
        RenderPass* pass;
        ~PassOwner() { delete pass; }
    } owner{pass};
    pass->font = font;
    pass->set = set;
    pass->raster = raster;
    pass->copies.library = font->engine;

    set_char_size(pass);
    int runningWidth = 0, runningBytes = 0;
    GlyphBox overall = {kNoMin, kNoMin, kNoMax, kNoMax};
    for (int c = 0; c < kCodes; c++)
        measure_glyph(pass, c, &runningWidth, &runningBytes, &overall);

    allocate_planes(set, runningWidth, runningBytes, overall);
    build_grey_classes(pass, palette);

    for (int c = 0; c < kCodes; c++)
        render_glyph(pass, c);
    flip_planes(set);
}

// ---------------------------------------------------------------------------
// Single glyphs (UTF-8 issues: any glyph of a face, made when first drawn)

size_t ttf_render_glyph_index(TtfFont* font, unsigned glyph, int charWidth, int charHeight, int bold,
                              int italic, TtfRaster* raster, const int palette[5], TtfGlyphBits* out)
{
    *out = TtfGlyphBits{0, 0, 0, -kOriginY, 0, {}, {}};
    if (font->active_width != charWidth || font->active_height != charHeight)
        set_font_size(font, charWidth, charHeight);
    if (FT_Load_Glyph(font->face, glyph, FT_LOAD_NO_BITMAP) != 0 ||
        font->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return 0;
    const FT_Outline* source = &font->glyph->outline;
    FT_Outline copy;
    if (FT_Outline_New(font->engine, (FT_UInt)source->n_points, source->n_contours, &copy) != 0)
        return 0;
    struct CopyOwner {
        FT_Library library;
        FT_Outline* outline;
        ~CopyOwner() { FT_Outline_Done(library, outline); }
    } owner{font->engine, &copy};
    if (FT_Outline_Copy(source, &copy) != 0)
        return 0;
    if (italic)
        slant(&copy, effective_points(charHeight));
    FT_Outline_Translate(&copy, kOriginX * 64, kOriginY * 64);
    copy.flags |= FT_OUTLINE_HIGH_PRECISION | FT_OUTLINE_SMART_DROPOUTS;
    FT_BBox bbox;
    if (FT_Outline_Get_BBox(&copy, &bbox) != 0)
        return 0;
    GlyphBox box = {box_pixel(bbox.xMin, -1), box_pixel(bbox.yMin, -1), box_pixel(bbox.xMax, 1),
                    box_pixel(bbox.yMax, 1)};
    int width = box.xMax - box.xMin;
    int rows = box.yMax - box.yMin;
    out->top = box.yMin - kOriginY;
    out->left = box.xMin - kOriginX;
    if (width <= 0 || rows <= 0 || width >= kMaxBoxWidth || rows >= kMaxBoxHeight || box.xMin < 0 ||
        box.yMin < 0)
        return 0;

    RasterContext context;
    context.font = font;
    context.raster = raster;
    int fontPalette[5];
    memcpy(fontPalette, font->grey_palette, sizeof fontPalette);
    build_grey_classes(&context, palette);
    memcpy(font->grey_palette, fontPalette, sizeof fontPalette);
    open_window(&context, box);
    rasterise(&context, &copy, box);
    out->width = width;
    out->rows = rows;
    out->stride = (width + 7) / 8;
    out->solid.assign((size_t)out->stride * rows, 0);
    out->half.assign((size_t)out->stride * rows, 0);
    move_box(&context, box, width, bold != 0, out->solid.data(), out->half.data(), (size_t)out->stride);
    // Moved bottom-up; drawn top-down.
    for (int t = 0; t < rows / 2; t++) {
        for (std::vector<unsigned char>* plane : {&out->solid, &out->half}) {
            unsigned char* a = plane->data() + (size_t)t * out->stride;
            unsigned char* b = plane->data() + (size_t)(rows - 1 - t) * out->stride;
            for (int k = 0; k < out->stride; k++)
                std::swap(a[k], b[k]);
        }
    }
    return out->solid.size() + out->half.size();
}

hb_face_t* ttf_shaping_face(TtfFont* font)
{
    // The shaping face reads the bytes the face holds (released after it).
    if (!font->shaping_face && font->file.bytes) {
        hb_blob_t* blob = textlibs().hb_blob_create((const char*)font->file.bytes, (unsigned)font->file.size,
                                         HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        font->shaping_face = textlibs().hb_face_create(blob, 0);
        textlibs().hb_blob_destroy(blob);
    }
    return font->shaping_face;
}
