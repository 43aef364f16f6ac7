// The article markup's tags as authors write them: key, arguments, meaning
// and an example each. `magtool help tags` and docs/tags.md are printed
// from this table.
#pragma once

// Every tag: its name and the key the parser matches (the text right after
// "<#"). The enum and the table follow this order; no key may begin with an
// earlier one, as art_tag_find takes the first key that matches.
#define ART_TAG_LIST(X) \
    X(TAG_TITLE, "TITLE#>") \
    X(TAG_AUTHOR, "AUTHOR#>") \
    X(TAG_KEYWORDS, "KEYWORDS#>") \
    X(TAG_FACENAME, "FACENAME:") \
    X(TAG_SIZE, "SIZE:") \
    X(TAG_BOLD, "BOLD#>") \
    X(TAG_NBOLD, "NBOLD#>") \
    X(TAG_ITALIC, "ITALIC#>") \
    X(TAG_NITALIC, "NITALIC#>") \
    X(TAG_UNDERLINE, "UNDERLINE#>") \
    X(TAG_NUNDERLINE, "NUNDERLINE#>") \
    X(TAG_COLOR, "COLOR:") \
    X(TAG_AA_ON, "AA_ON") \
    X(TAG_AA_OFF, "AA_OFF") \
    X(TAG_HLINE, "HLINE#>") \
    X(TAG_GOTO, "GOTO:") \
    X(TAG_FLINE, "FLINE:") \
    X(TAG_PICTURE, "PICTURE:") \
    X(TAG_PICLINK, "PICLINK:") \
    X(TAG_LINK, "LINK:") \
    X(TAG_ENDL, "ENDL#>") \
    X(TAG_JUSTIFY1, "JUSTIFY1#>") \
    X(TAG_JUSTIFY2, "JUSTIFY2#>") \
    X(TAG_ENDJ, "ENDJ#>") \
    X(TAG_JLIMIT, "JLIMIT:") \
    X(TAG_COLUMNS, "COLUMNS#>") \
    X(TAG_SCROLL, "SCROLL:")

enum ArtTag {
#define ART_TAG_ENUM(tag, key) tag,
    ART_TAG_LIST(ART_TAG_ENUM)
#undef ART_TAG_ENUM
    TAG_COUNT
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
