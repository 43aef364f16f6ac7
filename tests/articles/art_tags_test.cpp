/*
 * Checks the lookup that turns the text after a tag's opening mark into a row of the tag table:
 * first each row by its own key, then whole tag texts with arguments, near misses and an empty
 * text.
 */
#include "articles/art_tags.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ArtTagFind, EveryRowIsFoundByItsOwnKey)
{
    for (int i = 0; i < kArtTagCount; i++) {
        const ArtTagInfo* found = art_tag_find(kArtTags[i].key);
        ASSERT_NE(found, nullptr) << kArtTags[i].key;
        // The address must match, so a row hidden behind an equal key fails.
        EXPECT_EQ(found, &kArtTags[i]) << kArtTags[i].key;
    }
}

TEST(ArtTagFind, MatchesTheKeyAtTheStartOfTheTagText)
{
    struct Case {
        const char* text;
        int tag;  // -1: no tag
    } cases[] = {
        {"TITLE#>Hello<#END#>", TAG_TITLE},
        {"NBOLD#>", TAG_NBOLD},
        {"BOLD#>", TAG_BOLD},
        {"AA_OFF#>", TAG_AA_OFF},
        {"PICLINK:a:b#>", TAG_PICLINK},
        {"LINK:x#>", TAG_LINK},
        {"ENDL#>", TAG_ENDL},
        {"ENDJ#>", TAG_ENDJ},
        {"TITLE", -1},
        {"bold#>", -1},
        {"END#>", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        const ArtTagInfo* found = art_tag_find(c.text);
        EXPECT_EQ(found ? (int)found->tag : -1, c.tag) << c.text;
    }
}
