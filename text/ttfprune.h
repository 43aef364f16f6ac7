// A TrueType face cut down to the outlines that can be drawn from it: the
// same face (glyph ids, metrics, kerning, hinting programs, every table but
// 'glyf', 'loca' and 'post' byte for byte) whose 'glyf' holds only the
// outlines of the glyphs asked for, of glyph 0 and of the components of
// composite ones; every other glyph has an empty outline. The OpenType
// layout tables (GPOS, GSUB, GDEF, JSTF, BASE, MATH), which FreeType does
// not read to draw a glyph, are left out, and 'post' keeps its header
// without the glyph names (version 3). A Latin-1 issue can only draw the
// glyphs of its 256 codes and of its .TTT table, so the rest of a large face
// need not stay in memory for as long as the face is open.
#pragma once

#include <cstddef>

struct TtfPruned {
    unsigned char* bytes;   // malloc'd, exactly size bytes; the caller frees it
    size_t size;
    unsigned kept_glyphs;   // outlines kept, components and glyph 0 included
    unsigned num_glyphs;
};

// Fills out and returns 1 when the bytes are a well-formed TrueType face
// with 'glyf' outlines (one face, not a collection; no CFF outlines, no
// variations; tables inside the file and apart; 'loca' in order and inside
// 'glyf'; every kept composite readable) that FreeType hints with the face's
// own programs. Anything else returns 0 with nothing allocated: such a face
// is kept whole. Glyph ids not in the face are ignored.
int ttfprune_face(const unsigned char* face, size_t size, const unsigned* glyphs, size_t count,
                  TtfPruned* out);
