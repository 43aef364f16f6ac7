// The article markup's tags as authors write them: key, arguments, meaning
// and an example each. `magtool help tags` and docs/tags.md are printed
// from this table.
#pragma once

// The tags in the order of the table below.
enum ArtTag {
    TAG_TITLE, TAG_AUTHOR, TAG_KEYWORDS, TAG_FACENAME, TAG_SIZE, TAG_BOLD, TAG_NBOLD, TAG_ITALIC,
    TAG_NITALIC, TAG_UNDERLINE, TAG_NUNDERLINE, TAG_COLOR, TAG_AA_ON, TAG_AA_OFF, TAG_HLINE, TAG_GOTO,
    TAG_FLINE, TAG_PICTURE, TAG_PICLINK, TAG_LINK, TAG_ENDL, TAG_JUSTIFY1, TAG_JUSTIFY2, TAG_ENDJ,
    TAG_JLIMIT, TAG_COLUMNS, TAG_SCROLL, TAG_COUNT
};

struct ArtTagInfo {
    ArtTag tag;
    const char* key;       // the text right after "<#", as the parser matches it
    const char* form;      // the whole tag with its arguments
    const char* meaning;
    const char* example;   // a line of valid markup using the tag
};

extern const ArtTagInfo kArtTags[];
extern const int kArtTagCount;

// The row whose key starts text (what follows "<#"), or null for an unknown tag.
const ArtTagInfo* art_tag_find(const char* text);
