// Faces cut down to the outlines a Latin-1 issue can draw: the glyph sets
// made from them equal the whole faces' byte for byte, the copy is the same
// face but for the outlines, and anything not a well-formed TrueType face
// stays whole and does what it did.
#include "support/face_dir.h"
#include "text/textenc.h"
#include "text/ttfprune.h"

#include <map>
#include <set>

using namespace support;
using namespace text_test;

namespace {

const char kSans[] = "DejaVuSans.ttf";

unsigned be16(const std::string& f, size_t at)
{
    return (unsigned)(unsigned char)f[at] << 8 | (unsigned char)f[at + 1];
}

uint32_t be32(const std::string& f, size_t at)
{
    return (uint32_t)be16(f, at) << 16 | be16(f, at + 2);
}

void set16(std::string* f, size_t at, unsigned v)
{
    (*f)[at] = (char)(v >> 8);
    (*f)[at + 1] = (char)v;
}

struct TableSpan {
    size_t record;
    size_t offset;
    size_t length;
};

// The table directory of a face file: tag -> its record, offset and length.
std::map<std::string, TableSpan> tables_of(const std::string& f)
{
    std::map<std::string, TableSpan> tables;
    unsigned count = be16(f, 4);
    for (unsigned t = 0; t < count; t++) {
        size_t record = 12 + 16 * t;
        tables[f.substr(record, 4)] = {record, be32(f, record + 8), be32(f, record + 12)};
    }
    return tables;
}

// Offset of glyph g's outline within 'glyf' (g = the glyph count: its end).
size_t loca_entry(const std::string& f, unsigned g)
{
    auto tables = tables_of(f);
    bool longOffsets = be16(f, tables["head"].offset + 50) == 1;
    size_t loca = tables["loca"].offset;
    return longOffsets ? be32(f, loca + 4 * g) : (size_t)be16(f, loca + 2 * g) * 2;
}

std::string outline_bytes(const std::string& f, unsigned g)
{
    size_t begin = loca_entry(f, g), end = loca_entry(f, g + 1);
    return f.substr(tables_of(f)["glyf"].offset + begin, end - begin);
}

uint32_t sum_of(const std::string& f, size_t offset, size_t length)
{
    std::string padded = f.substr(offset, length) + std::string((4 - length % 4) % 4, '\0');
    uint32_t sum = 0;
    for (size_t i = 0; i < padded.size(); i += 4)
        sum += be32(padded, i);
    return sum;
}

std::string pruned_copy(const std::string& face, const std::vector<unsigned>& glyphs, TtfPruned* info = nullptr)
{
    TtfPruned pruned;
    if (!ttfprune_face((const unsigned char*)face.data(), face.size(), glyphs.data(), glyphs.size(), &pruned))
        return "";
    std::string copy((const char*)pruned.bytes, pruned.size);
    free(pruned.bytes);
    if (info)
        *info = pruned;
    return copy;
}

// One FreeType face over bytes in memory, for looking at glyphs directly.
class MemoryFace {
public:
    explicit MemoryFace(const std::string& bytes) : bytes_(bytes)
    {
        FT_Init_FreeType(&library_);
        opened_ = FT_New_Memory_Face(library_, (const FT_Byte*)bytes_.data(), (FT_Long)bytes_.size(), 0, &face_) == 0;
    }
    ~MemoryFace()
    {
        if (opened_)
            FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }
    bool opened() const { return opened_; }
    FT_Face face() const { return face_; }
    // The hinted outline of glyph g at the size, as text: points, tags, contours.
    std::string outline(unsigned g, int points)
    {
        FT_Set_Char_Size(face_, 0, points * 64, 96, 96);
        if (FT_Load_Glyph(face_, g, FT_LOAD_NO_BITMAP) != 0)
            return "no glyph";
        const FT_Outline& o = face_->glyph->outline;
        std::string text = std::to_string(face_->glyph->advance.x) + ":";
        for (int i = 0; i < o.n_points; i++)
            text += std::to_string(o.points[i].x) + "," + std::to_string(o.points[i].y) + "," +
                    std::to_string(o.tags[i]) + " ";
        for (int i = 0; i < o.n_contours; i++)
            text += std::to_string(o.contours[i]) + ";";
        return text;
    }
    // The components of a composite glyph, empty for a simple one.
    std::vector<unsigned> components(unsigned g)
    {
        std::vector<unsigned> parts;
        if (FT_Load_Glyph(face_, g, FT_LOAD_NO_RECURSE | FT_LOAD_NO_SCALE) != 0 ||
            face_->glyph->format != FT_GLYPH_FORMAT_COMPOSITE)
            return parts;
        for (FT_UInt i = 0; i < face_->glyph->num_subglyphs; i++) {
            FT_Int index, arg1, arg2;
            FT_UInt flags;
            FT_Matrix matrix;
            FT_Get_SubGlyph_Info(face_->glyph, i, &index, &flags, &arg1, &arg2, &matrix);
            parts.push_back((unsigned)index);
        }
        return parts;
    }

private:
    std::string bytes_;
    FT_Library library_;
    FT_Face face_ = nullptr;
    bool opened_ = false;
};

// The eighteen Polish letters, as a .TTT table sends codes to them.
const unsigned kPolish[18] = {0x104, 0x106, 0x118, 0x141, 0x143, 0xD3, 0x15A, 0x179, 0x17B,
                              0x105, 0x107, 0x119, 0x142, 0x144, 0xF3, 0x15B, 0x17A, 0x17C};

std::string polish_table(const std::string& faceFile)
{
    std::string table;
    for (int i = 0; i < 18; i++)
        table += std::string(1, (char)(0xA1 + i)) + " " +
                 std::to_string(face_glyph_index(std::string(kDejaVu) + faceFile, kPolish[i])) + "\n";
    return table;
}

class PrunedFaceTest : public FaceDir {
protected:
    void TearDown() override
    {
        ttf_font_keep_whole(0);
        textenc_set(TEXTENC_LATIN1);
        FaceDir::TearDown();
    }
    // The face opened in the fixture's engine (cut) and in a second engine
    // that keeps it whole.
    void open_both(const char* name)
    {
        ttf_font_pool_add(&engine, name);
        ttf_font_keep_whole(1);
        ttf_font_pool_add(&whole, name);
        ttf_font_keep_whole(0);
    }
    TtfFont* cut_face(int i) { return engine.fontPool[i]; }
    TtfFont* whole_face(int i) { return whole.fontPool[i]; }

    struct WholeEngine : TtfEngine {
        WholeEngine() : TtfEngine() { ttf_engine_init(this); }
        ~WholeEngine() { ttf_engine_done(this); }
    } whole;
};

struct SetOwner {
    GlyphSet* set;
    ~SetOwner() { ttf_glyph_set_free(set); }
};

void expect_same_set(const GlyphSet* a, const GlyphSet* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->atlas_width, b->atlas_width);
    ASSERT_EQ(a->atlas_height, b->atlas_height);
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(a->advance[c], b->advance[c]) << c;
        ASSERT_EQ(a->offset[c], b->offset[c]) << c;
        ASSERT_EQ(a->glyph_width[c], b->glyph_width[c]) << c;
        ASSERT_EQ(a->top[c], b->top[c]) << c;
    }
    size_t bytes = (size_t)a->atlas_width * a->atlas_height;
    ASSERT_EQ(memcmp(a->solid, b->solid, bytes), 0);
    ASSERT_EQ(memcmp(a->half, b->half, bytes), 0);
}

// Every plane of every code, the .TTT glyphs among them, at small and large
// sizes, in every style and with masks that move the five grey levels.
TEST_F(PrunedFaceTest, GlyphSetsEqualTheWholeFacesByteForByte)
{
    put_file("remap.ttf", read_text(std::string(kDejaVu) + kSans));
    put_file("remap.ttt", polish_table(kSans));
    put_file("symbol.ttf", sans_with_cmaps(3, 0, false));   // map 0, no Unicode map
    struct Face {
        const char* name;
        const char* file;   // the file it is cut from
    } faces[] = {{"DATA/fonts/sans.ttf", kSans},
                 {"DATA/fonts/mono.ttf", "DejaVuSansMono.ttf"},
                 {"DATA/fonts/serif.ttf", "DejaVuSerif.ttf"},
                 {"DATA/fonts/remap.ttf", kSans},
                 {"DATA/fonts/symbol.ttf", kSans}};
    const int sizes[][2] = {{6, 6}, {12, 12}, {16, 16}, {20, 13}, {72, 72}, {110, 110}};
    const char* masks[] = {"", ":MSK:1806", ":MSK:1C0006"};
    for (int i = 0; i < (int)(sizeof faces / sizeof faces[0]); i++) {
        open_both(faces[i].name);
        long wholeSize = (long)read_text(std::string(kDejaVu) + faces[i].file).size();
        ASSERT_EQ(whole_face(i)->file.size, wholeSize);
        // Cut indeed: less than half of the file.
        EXPECT_LT(cut_face(i)->file.size * 2, wholeSize) << faces[i].name;
        for (const auto& size : sizes)
            for (int style = 0; style < 4; style++)
                for (const char* mask : masks) {
                    std::string spec = std::string(faces[i].name) + mask;
                    SCOPED_TRACE(spec + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                                 (style & 1 ? " bold" : "") + (style & 2 ? " italic" : ""));
                    SetOwner a{ttf_glyphs_preload(&engine, spec.c_str(), size[0], size[1], style & 1, style >> 1, 0)};
                    SetOwner b{ttf_glyphs_preload(&whole, spec.c_str(), size[0], size[1], style & 1, style >> 1, 0)};
                    expect_same_set(a.set, b.set);
                    if (HasFatalFailure())
                        return;
                }
    }
    // The table's codes are drawn with the Polish letters, not with the
    // Latin-1 characters of those codes.
    SetOwner remapped{ttf_glyphs_preload(&engine, "DATA/fonts/remap.ttf", 16, 16, 0, 0, 0)};
    SetOwner plain{ttf_glyphs_preload(&engine, "DATA/fonts/sans.ttf", 16, 16, 0, 0, 0)};
    int differing = 0;
    for (int c = 0xA1; c < 0xA1 + 18; c++)
        differing += remapped.set->glyph_width[c] != plain.set->glyph_width[c] ||
                     remapped.set->top[c] != plain.set->top[c];
    EXPECT_GT(differing, 9);
}

// A UTF-8 issue shapes any glyph of its faces: they stay whole.
TEST_F(PrunedFaceTest, AUtf8IssueKeepsItsFacesWhole)
{
    textenc_set(TEXTENC_UTF8);
    ttf_font_pool_add(&engine, "DATA/fonts/sans.ttf");
    EXPECT_EQ(cut_face(0)->file.size, (long)read_text(std::string(kDejaVu) + kSans).size());
}

// The copy made for 'A', 'é' (a composite) and a glyph id past the face.
TEST(PrunedCopy, IsTheSameFaceButForTheOutlinesNotAskedFor)
{
    std::string face = read_text(std::string(kDejaVu) + kSans);
    MemoryFace original(face);
    ASSERT_TRUE(original.opened());
    unsigned a = FT_Get_Char_Index(original.face(), 'A');
    unsigned eAcute = FT_Get_Char_Index(original.face(), 0xE9);
    unsigned zhe = FT_Get_Char_Index(original.face(), 0x416);
    std::vector<unsigned> parts = original.components(eAcute);
    ASSERT_GE(parts.size(), 2u);
    for (unsigned part : parts)
        ASSERT_TRUE(original.components(part).empty());

    TtfPruned info;
    std::string copy = pruned_copy(face, {a, eAcute, 70000}, &info);
    ASSERT_FALSE(copy.empty());
    std::set<unsigned> kept = {0, a, eAcute};
    kept.insert(parts.begin(), parts.end());
    EXPECT_EQ(info.kept_glyphs, kept.size());
    EXPECT_EQ(info.num_glyphs, (unsigned)original.face()->num_glyphs);

    // Every table as it was but the outlines, the file's checksum and the
    // glyph names ('post' version 3: its header as it was); no OpenType
    // layout tables; the directory in the same order and every checksum right.
    auto before = tables_of(face);
    auto after = tables_of(copy);
    const std::set<std::string> leftOut = {"GPOS", "GSUB", "GDEF", "JSTF", "BASE", "MATH"};
    std::vector<std::string> expectedOrder, order;
    for (unsigned t = 0; t < be16(face, 4); t++)
        if (!leftOut.count(face.substr(12 + 16 * t, 4)))
            expectedOrder.push_back(face.substr(12 + 16 * t, 4));
    for (unsigned t = 0; t < be16(copy, 4); t++)
        order.push_back(copy.substr(12 + 16 * t, 4));
    EXPECT_EQ(order, expectedOrder);
    EXPECT_EQ(before.count("GPOS") + before.count("GSUB"), 2u) << "the face has layout tables to leave out";
    unsigned n = be16(copy, 4), power = 1;
    while (power * 2 <= n)
        power *= 2;
    EXPECT_EQ(be16(copy, 6), 16 * power);
    EXPECT_EQ(be16(copy, 10), 16 * n - 16 * power);
    for (const auto& [tag, span] : after) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(span.offset % 4, 0u);
        std::string was = face.substr(before[tag].offset, before[tag].length);
        std::string is = copy.substr(span.offset, span.length);
        if (tag == "head") {
            was.replace(8, 4, 4, '\0');
            is.replace(8, 4, 4, '\0');
        }
        if (tag == "post") {
            ASSERT_EQ(is.size(), 32u);
            EXPECT_EQ(be32(is, 0), 0x00030000u);
            EXPECT_EQ(is.substr(4), was.substr(4, 28));
        } else if (tag != "glyf" && tag != "loca") {
            EXPECT_EQ(is, was);
        }
        std::string summed = copy;
        if (tag == "head")
            summed.replace(span.offset + 8, 4, 4, '\0');
        EXPECT_EQ(be32(copy, span.record + 4), sum_of(summed, span.offset, span.length));
    }
    EXPECT_EQ(after["loca"].length, before["loca"].length);
    EXPECT_EQ(sum_of(copy, 0, copy.size()), 0xB1B0AFBAu);

    unsigned glyphs = info.num_glyphs;
    for (unsigned g = 0; g < glyphs; g++) {
        if (kept.count(g))
            ASSERT_EQ(outline_bytes(copy, g), outline_bytes(face, g)) << g;
        else
            ASSERT_EQ(outline_bytes(copy, g), "") << g;
    }
    EXPECT_EQ(tables_of(copy)["glyf"].length, loca_entry(copy, glyphs));

    // FreeType reads the same hinted outlines (the composite put together
    // from its kept parts) and nothing for the rest.
    MemoryFace cut(copy);
    ASSERT_TRUE(cut.opened());
    EXPECT_EQ(cut.face()->num_glyphs, original.face()->num_glyphs);
    for (int points : {9, 16, 50})
        for (unsigned g : {a, eAcute, 0u}) {
            EXPECT_EQ(cut.outline(g, points), original.outline(g, points)) << g;
            EXPECT_NE(cut.outline(g, points).find(' '), std::string::npos) << g;
        }
    EXPECT_EQ(cut.outline(zhe, 16).find(' '), std::string::npos);
    EXPECT_NE(original.outline(zhe, 16).find(' '), std::string::npos);
}

struct Damage {
    const char* name;
    void (*apply)(std::string* face);
};

void rename_table(std::string* f, const char* from, const char* to)
{
    auto tables = tables_of(*f);
    f->replace(tables[from].record, 4, to);
}

const Damage kDamages[] = {
    {"cut short", [](std::string* f) { f->resize(1000); }},
    {"a collection", [](std::string* f) { f->replace(0, 4, "ttcf"); }},
    {"CFF outlines", [](std::string* f) { f->replace(0, 4, "OTTO"); }},
    {"a CFF table beside", [](std::string* f) { rename_table(f, "FFTM", "CFF "); }},
    {"variations", [](std::string* f) { rename_table(f, "FFTM", "gvar"); }},
    {"no directory", [](std::string* f) { set16(f, 4, 0); }},
    {"a table past the end",
     [](std::string* f) { set16(f, tables_of(*f)["post"].record + 8, 0x7FFF); }},
    {"tables over each other",
     [](std::string* f) {
         auto t = tables_of(*f);
         f->replace(t["post"].record + 8, 4, f->substr(t["glyf"].record + 8, 4));
     }},
    {"two tables of one name", [](std::string* f) { rename_table(f, "FFTM", "name"); }},
    {"no 'loca'", [](std::string* f) { rename_table(f, "loca", "LOCA"); }},
    {"'loca' out of order",
     [](std::string* f) {
         auto t = tables_of(*f);
         set16(f, t["loca"].offset + 2 * 40, be16(*f, t["loca"].offset + 2 * 41) + 1);
     }},
    {"'loca' past 'glyf'",
     [](std::string* f) {
         auto t = tables_of(*f);
         unsigned glyphs = be16(*f, t["maxp"].offset + 4);
         set16(f, t["loca"].offset + 2 * glyphs, 0xFFFF);
     }},
    {"'loca' shorter than the glyphs",
     [](std::string* f) { set16(f, tables_of(*f)["loca"].record + 14, 100); }},
    {"an unknown 'loca' format", [](std::string* f) { set16(f, tables_of(*f)["head"].offset + 50, 2); }},
    {"a composite past its end",
     [](std::string* f) {
         MemoryFace probe(*f);
         unsigned g = FT_Get_Char_Index(probe.face(), 0xE9);
         auto t = tables_of(*f);
         size_t begin = t["glyf"].offset + loca_entry(*f, g), end = t["glyf"].offset + loca_entry(*f, g + 1);
         for (size_t at = begin + 10; at + 2 <= end; at += 2)
             set16(f, at, 0x0020);   // every component says another follows
     }},
    {"hinted by FreeType's own measures (no programs)",
     [](std::string* f) {
         rename_table(f, "fpgm", "xpgm");
         rename_table(f, "prep", "xrep");
         set16(f, tables_of(*f)["maxp"].offset + 26, 0);
     }},
};

// Nothing is made of a damaged or foreign face: the reader keeps it whole,
// and it opens, draws or stops as it did.
TEST_F(PrunedFaceTest, AnythingButAWellFormedTrueTypeFaceStaysWhole)
{
    std::string sans = read_text(std::string(kDejaVu) + kSans);
    ASSERT_FALSE(pruned_copy(sans, {36}).empty());
    int opened = 0;
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::string face = sans;
        damage.apply(&face);
        std::vector<unsigned> glyphs;
        for (unsigned g = 0; g < 300; g++)
            glyphs.push_back(g);
        TtfPruned pruned = {(unsigned char*)1, 1, 1, 1};
        EXPECT_EQ(ttfprune_face((const unsigned char*)face.data(), face.size(), glyphs.data(), glyphs.size(), &pruned),
                  0);
        EXPECT_EQ(pruned.bytes, nullptr);

        put_file("damaged.ttf", face);
        TtfFont cut = {}, kept = {};
        std::string cutStop =
            trapped_fatal_message([&] { ttf_font_open(&cut, engine.engine, "DATA/fonts/damaged.ttf"); });
        ttf_font_keep_whole(1);
        std::string keptStop =
            trapped_fatal_message([&] { ttf_font_open(&kept, engine.engine, "DATA/fonts/damaged.ttf"); });
        ttf_font_keep_whole(0);
        EXPECT_EQ(cutStop, keptStop);
        if (cutStop.empty()) {
            opened++;
            EXPECT_EQ(cut.file.size, (long)face.size());
        }
        ttf_font_close(&cut);
        ttf_font_close(&kept);
    }
    EXPECT_GT(opened, 5);
}

}  // namespace
