/*
 * Joins the list of tag names and match keys with hand-written documentation into one constant
 * table, and looks tags up in it by key. ART_TAG_LIST supplies the tag and key of a row, kTagDocs
 * its form, meaning and example, and the tag's enum value serves as the index that brings them
 * together. That join holds only while both are in the same order, so static assertions check
 * count and order at compile time. The lookup walks the finished table from the front and returns
 * a pointer into it, so a result stays valid for the life of the program.
 */
#include "articles/art_tags.h"

#include <cstring>

// Each tag's documentation, a row per tag in the list's order (checked below).
struct TagDoc {
    // Not copied to kArtTags; it is here so that docs_follow_the_list can compare it with the
    // row's position.
    ArtTag tag;
    const char* form;
    const char* meaning;
    const char* example;
};

// constexpr, so that the assertions below can read it at compile time. A new tag needs its row at
// the same position as in ART_TAG_LIST, or the build stops.
static constexpr TagDoc kTagDocs[] = {
    {TAG_TITLE, "<#TITLE#>text<#END#>",
     "The article's title, shown in the panel's caption box while no link is under the pointer, in the colour, "
     "face and size in effect at the tag. The text runs to the first <#END#> on the same line.",
     "<#TITLE#>Issue five: the editorial<#END#>"},
    {TAG_AUTHOR, "<#AUTHOR#>text<#END#>", "The author, read by the search (a: queries); not shown.",
     "<#AUTHOR#>Jane Doe<#END#>"},
    {TAG_KEYWORDS, "<#KEYWORDS#>text<#END#>", "Keywords for the search (k: queries); not shown.",
     "<#KEYWORDS#>music tracker xm<#END#>"},
    {TAG_FACENAME, "<#FACENAME:name#>",
     "Selects the face: :FIXED is the 8x16 bitmap font (the default), any other name a line of "
     "DATA/configs/fonts.txt (letter case ignored), optionally followed by :MSK:hex (the grey-level mapping).",
     "<#FACENAME:DATA/fonts/DejaVuSans.ttf#>TrueType text"},
    {TAG_SIZE, "<#SIZE:w:h#>",
     "Character width and height in points at 96 dpi for TrueType faces, each at least 2. The height is also the "
     "clickable height of TrueType link text.",
     "<#SIZE:14:14#>larger text"},
    {TAG_BOLD, "<#BOLD#>", "Bold on (TrueType faces).", "<#BOLD#>bold<#NBOLD#> plain"},
    {TAG_NBOLD, "<#NBOLD#>", "Bold off.", "<#BOLD#>bold<#NBOLD#> plain"},
    {TAG_ITALIC, "<#ITALIC#>", "Italic on (TrueType faces).", "<#ITALIC#>italic<#NITALIC#> plain"},
    {TAG_NITALIC, "<#NITALIC#>", "Italic off.", "<#ITALIC#>italic<#NITALIC#> plain"},
    {TAG_UNDERLINE, "<#UNDERLINE#>", "Underline on (TrueType faces).", "<#UNDERLINE#>underlined<#NUNDERLINE#>"},
    {TAG_NUNDERLINE, "<#NUNDERLINE#>", "Underline off.", "<#UNDERLINE#>underlined<#NUNDERLINE#>"},
    {TAG_COLOR, "<#COLOR:rrggbb#>",
     "Colour of the text, rules and title that follow, hexadecimal 0xRRGGBB; leading zeros may be left out "
     "(FF00 is green). Default FFFFFF.",
     "<#COLOR:FFC040#>amber text"},
    {TAG_AA_ON, "<#AA_ON#>", "Antialiased TrueType text (the default).", "<#AA_OFF#>sharp<#AA_ON#> smooth"},
    {TAG_AA_OFF, "<#AA_OFF#>", "TrueType text without antialiasing.", "<#AA_OFF#>sharp<#AA_ON#> smooth"},
    {TAG_HLINE, "<#HLINE#>",
     "A horizontal rule in the current colour from x 0 to the justification limit, 4 pixels below the line; the "
     "rest of the source line starts a new line below it.",
     "Chapter one<#HLINE#>"},
    {TAG_GOTO, "<#GOTO:x:y#>",
     "Moves the pen. A value starting with + or - is relative (x to the pen, y to the top of the line), "
     "otherwise absolute. A relative x with y 0 moves only sideways within the line.",
     "Name<#GOTO:+40:0#>Value"},
    {TAG_FLINE, "<#FLINE:x1:x2:y1:y2#>",
     "A 1-pixel line in the current colour from (x1, y1) to (x2, y2); + or - values are relative to the pen's x "
     "and the top of the line. The pen does not move.",
     "<#FLINE:0:+200:+8:+8#>"},
    {TAG_PICTURE, "<#PICTURE:name#>",
     "Places a picture (a DATA/... name: .png, .jpg, .bmp or .gif) with its top-left corner at the pen. It takes "
     "no line height and the pen does not move.",
     "<#PICTURE:DATA/pics/logo.png#>"},
    {TAG_PICLINK, "<#PICLINK:name:target#> or <#PICLINK:name:hover:target#>",
     "A picture that is a link, placed like PICTURE; the hover picture (same size) shows while the pointer is "
     "on it. A target with a prefix (ART:, PAN:, ...) needs the three-field form.",
     "<#PICLINK:DATA/pics/logo.png:DATA/pics/logo_hi.png:ART:DATA/arts/help.art#>"},
    {TAG_LINK, "<#LINK:target#>",
     "The text up to ENDL (it may span lines) links to the target: ART:article, PAN:panel number, MSX:tune (or "
     "+SILENCE, +PLIST) or EXE:file, optionally followed by :ALT:caption, which the caption box shows while the "
     "pointer is on the link. Links with the same target light up together.",
     "<#LINK:ART:DATA/arts/help.art:ALT:Open the help#>Help<#ENDL#>"},
    {TAG_ENDL, "<#ENDL#>", "Ends the link.", "<#LINK:MSX:+SILENCE#>Music off<#ENDL#>"},
    {TAG_JUSTIFY1, "<#JUSTIFY1#>", "Justified lines, stretched by widening their spaces up to the limit.",
     "<#JUSTIFY1#>A justified line of words"},
    {TAG_JUSTIFY2, "<#JUSTIFY2#>", "Justified lines, stretched by widening the gaps between characters.",
     "<#JUSTIFY2#>Spread out"},
    {TAG_ENDJ, "<#ENDJ#>", "No justification (the default).", "<#ENDJ#>ragged right"},
    {TAG_JLIMIT, "<#JLIMIT:n#>",
     "The x at which justified lines end and the length of HLINE rules, at least 2. Default 320.",
     "<#JLIMIT:560#>"},
    {TAG_COLUMNS, "<#COLUMNS#>", "The whole article is shown in two columns.", "<#COLUMNS#>"},
    {TAG_SCROLL, "<#SCROLL:a:b:c:d#>",
     "The article's scroll switches, each 0 or 1: a line scrolling, b page scrolling of one-column articles, c "
     "two-column page keys move one column, d they move two columns. Default 1:1:1:1.",
     "<#SCROLL:1:1:0:1#>"},
};

// Enum values count up from 0 in list order, so a match at every index means that kTagDocs[tag] is
// that tag's row. With the BOLD and NBOLD rows swapped, index 5 would hold TAG_NBOLD where
// TAG_BOLD is expected, and the result is false.
static constexpr bool docs_follow_the_list()
{
    for (int i = 0; i < TAG_COUNT; i++)
        if (kTagDocs[i].tag != (ArtTag)i)
            return false;
    return true;
}
// The array takes its size from its rows, so the count is checked apart from the order: the loop
// above would not notice a surplus row at the end.
static_assert(sizeof kTagDocs / sizeof kTagDocs[0] == TAG_COUNT, "a documentation row for each tag");
static_assert(docs_follow_the_list(), "documentation rows in the order of ART_TAG_LIST");

// Expands the list once more: the entry for TAG_SIZE becomes its tag, "SIZE:" and the three texts
// of kTagDocs[4].
const ArtTagInfo kArtTags[] = {
#define ART_TAG_ROW(tag, key) {tag, key, kTagDocs[tag].form, kTagDocs[tag].meaning, kTagDocs[tag].example},
    ART_TAG_LIST(ART_TAG_ROW)
#undef ART_TAG_ROW
};

// Other units see kArtTags as an array of unknown size, so they need its length exported.
const int kArtTagCount = TAG_COUNT;

// Compares only as many characters as the key has, so arguments and the rest of the line may
// follow. "SIZE:14:14#>" matches on its first five characters. Letter case counts, and a key
// ending in "#>" wants the closing mark at once: "BOLD #>" gives null.
const ArtTagInfo* art_tag_find(const char* text)
{
    for (const ArtTagInfo& t : kArtTags)
        if (!strncmp(text, t.key, strlen(t.key)))
            return &t;
    return nullptr;
}
