// The article markup's tags as authors write them: key, arguments, meaning
// and an example each. `magtool help tags` and docs/tags.md are printed
// from this table.
#pragma once

struct ArtTagInfo {
    const char* key;       // the text right after "<#", as the parser matches it
    const char* form;      // the whole tag with its arguments
    const char* meaning;
    const char* example;   // a line of valid markup using the tag
};

extern const ArtTagInfo kArtTags[];
extern const int kArtTagCount;
