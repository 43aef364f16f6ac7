// A TrueType face with only the outlines that can be drawn from it.
#include "text/ttfprune.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const size_t kHeader = 12;
const size_t kRecord = 16;
const size_t kHeadLength = 54;          // 'head' up to glyphDataFormat
const size_t kHeadAdjustment = 8;       // checkSumAdjustment
const size_t kHeadLocFormat = 50;       // indexToLocFormat
const size_t kMaxpInstructions = 26;    // maxSizeOfInstructions (version 1.0)
const size_t kMaxpLength10 = 32;
const size_t kGlyphHeader = 10;         // numberOfContours and the box
const uint32_t kSumMagic = 0xB1B0AFBAu;
const size_t kPostHeader = 32;          // 'post' up to maxMemType1
const uint32_t kPostVersion3 = 0x00030000u;

// Tables FreeType never reads when it draws a glyph of a TrueType face:
// OpenType layout (the text layer shapes only UTF-8 issues, whose faces stay
// whole). 'post' keeps its header (italic angle, underline, fixed pitch) and
// loses the glyph names (version 3).
const char* const kLeftOut[] = {"GPOS", "GSUB", "GDEF", "JSTF", "BASE", "MATH"};

// Composite component flags, read as FreeType reads them.
const unsigned kArgsAreWords = 0x0001;
const unsigned kHaveScale = 0x0008;
const unsigned kMoreComponents = 0x0020;
const unsigned kHaveXyScale = 0x0040;
const unsigned kHaveTwoByTwo = 0x0080;

uint32_t tag_of(const char* name)
{
    return (uint32_t)(unsigned char)name[0] << 24 | (uint32_t)(unsigned char)name[1] << 16 |
           (uint32_t)(unsigned char)name[2] << 8 | (uint32_t)(unsigned char)name[3];
}

unsigned u16(const unsigned char* p)
{
    return (unsigned)p[0] << 8 | p[1];
}

uint32_t u32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void put16(unsigned char* p, unsigned v)
{
    p[0] = (unsigned char)(v >> 8);
    p[1] = (unsigned char)v;
}

void put32(unsigned char* p, uint32_t v)
{
    put16(p, v >> 16);
    put16(p + 2, v & 0xFFFF);
}

size_t align4(size_t n)
{
    return (n + 3) & ~(size_t)3;
}

// The sum of a table's big-endian words, the last one padded with zeros.
uint32_t table_sum(const unsigned char* p, size_t length)
{
    uint32_t lane[4] = {0, 0, 0, 0};   // four sums side by side
    size_t whole = length & ~(size_t)3;
    size_t i = 0;
    for (; i + 16 <= whole; i += 16)
        for (int k = 0; k < 4; k++) {
            uint32_t word;
            memcpy(&word, p + i + 4 * k, 4);
            lane[k] += __builtin_bswap32(word);
        }
    uint32_t sum = lane[0] + lane[1] + lane[2] + lane[3];
    for (; i < whole; i += 4)
        sum += u32(p + i);
    if (whole < length) {
        unsigned char last[4] = {0, 0, 0, 0};
        memcpy(last, p + whole, length - whole);
        sum += u32(last);
    }
    return sum;
}

struct Table {
    uint32_t tag;
    size_t offset;
    size_t length;
    size_t record;        // its place in the directory
    size_t new_offset;
    size_t new_length;
};

struct Face {
    const unsigned char* bytes;
    size_t size;
    std::vector<Table> tables;
    Table* find(const char* name)
    {
        uint32_t tag = tag_of(name);
        for (Table& t : tables)
            if (t.tag == tag)
                return &t;
        return nullptr;
    }
    const Table* find(const char* name) const { return const_cast<Face*>(this)->find(name); }
};

// The directory: one sfnt with TrueType outlines, every table inside the
// file, none twice, none over another or over the directory.
bool read_directory(Face* face)
{
    if (face->size < kHeader)
        return false;
    uint32_t version = u32(face->bytes);
    if (version != 0x00010000u && version != tag_of("true"))
        return false;
    size_t count = u16(face->bytes + 4);
    size_t directoryEnd = kHeader + kRecord * count;
    if (count == 0 || directoryEnd > face->size)
        return false;
    for (size_t i = 0; i < count; i++) {
        const unsigned char* r = face->bytes + kHeader + kRecord * i;
        Table t = {u32(r), u32(r + 8), u32(r + 12), i, 0, 0};
        if (t.offset > face->size || t.length > face->size - t.offset)
            return false;
        if (t.length > 0 && t.offset < directoryEnd)
            return false;
        for (const Table& other : face->tables)
            if (other.tag == t.tag)
                return false;
        face->tables.push_back(t);
    }
    std::vector<const Table*> byOffset;
    for (const Table& t : face->tables)
        if (t.length > 0)
            byOffset.push_back(&t);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Table* a, const Table* b) { return a->offset < b->offset; });
    for (size_t i = 1; i < byOffset.size(); i++)
        if (byOffset[i - 1]->offset + byOffset[i - 1]->length > byOffset[i]->offset)
            return false;
    return true;
}

struct Outlines {
    size_t glyphs;                 // maxp's count
    int long_offsets;              // 'loca' of 32-bit offsets (else 16-bit halves)
    std::vector<size_t> start;     // glyphs + 1 offsets into 'glyf'
};

size_t table_length(const Table* t)
{
    return t ? t->length : 0;
}

// The tables the outlines need, and FreeType would hint the face with its
// own programs (a face with none it hints automatically, measuring glyphs
// of its own choosing, which must then stay).
bool read_outlines(const Face& face, Outlines* outlines)
{
    const Table* head = face.find("head");
    const Table* maxp = face.find("maxp");
    const Table* loca = face.find("loca");
    const Table* glyf = face.find("glyf");
    if (!head || !maxp || !loca || !glyf || head->length < kHeadLength || maxp->length < 6)
        return false;
    for (const char* other : {"CFF ", "CFF2", "fvar", "gvar"})
        if (face.find(other))
            return false;
    const unsigned char* m = face.bytes + maxp->offset;
    unsigned instructions = 0;
    if (u32(m) >= 0x00010000u) {
        if (maxp->length < kMaxpLength10)
            return false;
        instructions = u16(m + kMaxpInstructions);
    }
    if (instructions == 0 && table_length(face.find("fpgm")) == 0 && table_length(face.find("prep")) == 0)
        return false;

    unsigned format = u16(face.bytes + head->offset + kHeadLocFormat);
    if (format > 1)
        return false;
    outlines->long_offsets = format == 1;
    outlines->glyphs = u16(m + 4);
    if (outlines->glyphs == 0)
        return false;
    size_t entry = outlines->long_offsets ? 4 : 2;
    if (loca->length / entry < outlines->glyphs + 1)
        return false;
    const unsigned char* p = face.bytes + loca->offset;
    outlines->start.resize(outlines->glyphs + 1);
    for (size_t g = 0; g <= outlines->glyphs; g++) {
        size_t at = outlines->long_offsets ? u32(p + 4 * g) : (size_t)u16(p + 2 * g) * 2;
        if ((g > 0 && at < outlines->start[g - 1]) || at > glyf->length)
            return false;
        outlines->start[g] = at;
    }
    return true;
}

// Marks the glyphs asked for, glyph 0 and, through every composite, its
// components. A composite that cannot be read to its last component gives
// false. Each glyph is read once, so loops and deep nesting end.
bool mark_kept(const Face& face, const Outlines& outlines, const unsigned* glyphs, size_t count,
               std::vector<char>* kept)
{
    const unsigned char* glyf = face.bytes + face.find("glyf")->offset;
    kept->assign(outlines.glyphs, 0);
    std::vector<size_t> work;
    auto keep = [&](size_t g) {
        if (g < outlines.glyphs && !(*kept)[g]) {
            (*kept)[g] = 1;
            work.push_back(g);
        }
    };
    keep(0);
    for (size_t i = 0; i < count; i++)
        keep(glyphs[i]);
    while (!work.empty()) {
        size_t g = work.back();
        work.pop_back();
        size_t begin = outlines.start[g];
        size_t end = outlines.start[g + 1];
        if (end - begin < 2 || (int16_t)u16(glyf + begin) >= 0)
            continue;   // empty or simple
        size_t at = begin + kGlyphHeader;
        unsigned flags;
        do {
            if (at > end || end - at < 4)
                return false;
            flags = u16(glyf + at);
            keep(u16(glyf + at + 2));
            size_t arguments = flags & kArgsAreWords ? 4 : 2;
            if (flags & kHaveScale)
                arguments += 2;
            else if (flags & kHaveXyScale)
                arguments += 4;
            else if (flags & kHaveTwoByTwo)
                arguments += 8;
            at += 4;
            if (end - at < arguments)
                return false;
            at += arguments;
        } while (flags & kMoreComponents);
    }
    return true;
}

}  // namespace

int ttfprune_face(const unsigned char* bytes, size_t size, const unsigned* glyphs, size_t count,
                  TtfPruned* out)
{
    *out = TtfPruned{nullptr, 0, 0, 0};
    Face face{bytes, size, {}};
    Outlines outlines;
    std::vector<char> kept;
    if (!bytes || !read_directory(&face) || !read_outlines(face, &outlines) ||
        !mark_kept(face, outlines, glyphs, count, &kept))
        return 0;

    Table* glyf = face.find("glyf");
    Table* loca = face.find("loca");
    Table* head = face.find("head");
    size_t keptBytes = 0;
    unsigned keptGlyphs = 0;
    for (size_t g = 0; g < outlines.glyphs; g++)
        if (kept[g]) {
            keptBytes += outlines.start[g + 1] - outlines.start[g];
            keptGlyphs++;
        }

    // Tables in the file's order, each on a four-byte boundary; an empty one
    // before a table at its offset, so that a copy cut again is the same.
    std::vector<Table*> order;
    for (Table& t : face.tables)
        order.push_back(&t);
    std::stable_sort(order.begin(), order.end(), [](const Table* a, const Table* b) {
        return a->offset != b->offset ? a->offset < b->offset : a->length == 0 && b->length > 0;
    });
    Table* post = face.find("post");
    auto left_out = [](const Table* t) {
        for (const char* name : kLeftOut)
            if (t->tag == tag_of(name))
                return true;
        return false;
    };
    std::vector<Table*> kept_tables;   // in directory order
    for (Table& t : face.tables)
        if (!left_out(&t))
            kept_tables.push_back(&t);
    size_t total = kHeader + kRecord * kept_tables.size();
    for (Table* t : order) {
        if (left_out(t))
            continue;
        t->new_offset = total;
        t->new_length = t == glyf ? keptBytes : t == post && t->length > kPostHeader ? kPostHeader : t->length;
        total += align4(t->new_length);
    }
    if (total > 0xFFFFFFFFu)
        return 0;

    unsigned char* copy = (unsigned char*)calloc(total, 1);
    if (!copy)
        return 0;
    memcpy(copy, bytes, kHeader);
    size_t tableCount = kept_tables.size();
    unsigned selector = 0;
    while ((2u << selector) <= tableCount)
        selector++;
    put16(copy + 4, (unsigned)tableCount);
    put16(copy + 6, (16u << selector));
    put16(copy + 8, selector);
    put16(copy + 10, (unsigned)(16 * tableCount - (16u << selector)));
    for (const Table* t : kept_tables)
        if (t != glyf)
            memcpy(copy + t->new_offset, bytes + t->offset, t->new_length);
    if (post && post->new_length == kPostHeader && post->length > kPostHeader)
        put32(copy + post->new_offset, kPostVersion3);

    // The kept outlines, in glyph order, and 'loca' pointing at them; the
    // rest of a longer 'loca' points at the end.
    const unsigned char* from = bytes + glyf->offset;
    unsigned char* to = copy + glyf->new_offset;
    unsigned char* entries = copy + loca->new_offset;
    size_t at = 0;
    size_t entry = outlines.long_offsets ? 4 : 2;
    auto put_entry = [&](size_t g, size_t offset) {
        if (outlines.long_offsets)
            put32(entries + 4 * g, (uint32_t)offset);
        else
            put16(entries + 2 * g, (unsigned)(offset / 2));
    };
    for (size_t g = 0; g < outlines.glyphs; g++) {
        put_entry(g, at);
        if (kept[g]) {
            size_t length = outlines.start[g + 1] - outlines.start[g];
            memcpy(to + at, from + outlines.start[g], length);
            at += length;
        }
    }
    for (size_t g = outlines.glyphs; g < loca->length / entry; g++)
        put_entry(g, at);

    // Checksums: every table's own, 'head' with its adjustment zero; then
    // the adjustment makes the whole file sum to the magic number.
    // The file's sum is the directory's and the tables' (padded with zeros).
    put32(copy + head->new_offset + kHeadAdjustment, 0);
    uint32_t fileSum = 0;
    for (size_t i = 0; i < tableCount; i++) {
        const Table& t = *kept_tables[i];
        unsigned char* r = copy + kHeader + kRecord * i;
        uint32_t sum = table_sum(copy + t.new_offset, t.new_length);
        memcpy(r, bytes + kHeader + kRecord * t.record, 4);
        put32(r + 4, sum);
        put32(r + 8, (uint32_t)t.new_offset);
        put32(r + 12, (uint32_t)t.new_length);
        fileSum += sum;
    }
    fileSum += table_sum(copy, kHeader + kRecord * tableCount);
    put32(copy + head->new_offset + kHeadAdjustment, kSumMagic - fileSum);

    out->bytes = copy;
    out->size = total;
    out->kept_glyphs = keptGlyphs;
    out->num_glyphs = (unsigned)outlines.glyphs;
    return 1;
}
