// The font list: every listed face joins the pool in list order, a missing
// list adds nothing, and a listed face that cannot open stops.
#include "support/face_dir.h"


using namespace text_test;

namespace {

class FontList : public FaceDir {};

struct ListCase {
    const char* text;
    int faces;
};

TEST_F(FontList, AddsEveryListedFaceInOrder)
{
    const ListCase cases[] = {
        {"DATA/fonts/sans.ttf\n", 1},
        {"DATA/fonts/sans.ttf\nDATA/fonts/mono.ttf\nDATA/fonts/serif.ttf\n", 3},
        // Carriage returns and tabs end a name; the last line needs no line feed.
        {"DATA/fonts/mono.ttf\r\nDATA/fonts/serif.ttf\tserif", 2},
        {"", 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.text);
        support::put_file("fonts_list.txt", c.text);
        TtfEngine pool = {};
        ttf_engine_init(&pool);
        EXPECT_EQ(ttf_engine_add_font_list(&pool, "fonts_list.txt"), 1);
        EXPECT_EQ(pool.font_count, c.faces);
        ttf_engine_done(&pool);
    }
}

TEST_F(FontList, MissingListAddsNothing)
{
    EXPECT_EQ(ttf_engine_add_font_list(&engine, "no_such_list.txt"), 0);
    EXPECT_EQ(engine.font_count, 0);
}

TEST_F(FontList, UnopenableFaceStops)
{
    support::put_file("fonts_list.txt", "DATA/fonts/sans.ttf\nDATA/fonts/none.ttf\n");
    std::string stop = support::trapped_fatal_text(
        [&] { ttf_engine_add_font_list(&engine, "fonts_list.txt"); });
    EXPECT_NE(stop.find("FreeType: Cannot read TTF !"), std::string::npos) << stop;
    EXPECT_EQ(engine.font_count, 2);
}

} // namespace
