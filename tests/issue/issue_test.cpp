// The built demo issue, file by file, as the reader will read it: the
// configuration texts, every picture they and the articles name (through the
// reader's loaders), the masks, the plasma, the covers and the binary settings.
#include "app/main.h"
#include "support/fatal.h"
#include "base/misc.h"
#include "gfx/gfx.h"
#include "gfx/gifload.h"
#include "gfx/pixload.h"
#include "paneldesc.h"

#include <dirent.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Both paths are absolute from the build folder, so the checks don't depend on the working
// directory. The stage holds the files as they were before packing; setup.cfg and data.rs lie one
// level up, in kIssue.
const std::string kIssue = std::string(ORVANE_BINARY_DIR) + "/issue";
const std::string kStage = kIssue + "/stage";

// Names in the configuration texts and articles are relative, such as DATA/arts/x.art, and go
// through here before the disk is touched.
std::string staged(const std::string& name)
{
    return kStage + "/" + name;
}

// A file that cannot be opened gives an empty vector, not a failure, so callers check the size or
// compare the content.
std::vector<uint8_t> read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A folder, a missing file and a file of zero bytes all count as no content.
bool has_content(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

std::string read_text(const std::string& path)
{
    std::vector<uint8_t> b = read_bytes(path);
    return std::string(b.begin(), b.end());
}

// Reads little-endian 32-bit values whatever the host's byte order: 1C 00 00 00 gives 28. One to
// three bytes left at the end are dropped.
std::vector<int32_t> read_ints(const std::string& path)
{
    std::vector<uint8_t> b = read_bytes(path);
    std::vector<int32_t> out;
    // The bytes are widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // overflow a signed int.
    for (size_t i = 0; i + 4 <= b.size(); i += 4)
        out.push_back(int32_t(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                              uint32_t(b[i + 3]) << 24));
    return out;
}

using Stop = support::FatalStop;

// Stays 0 x 0 when the picture could not be loaded, so later size checks fail as well.
struct Size {
    int w = 0, h = 0;
};

// Loads a staged picture with the reader's front end; a refusal fails the test.
Size load_picture(const std::string& name)
{
    // With the trap set, a fatal stop in the loader becomes an exception caught below, and the
    // test program goes on to the next picture. The trap is taken off again on both paths, after
    // the try block.
    fatal_set_trap(support::throwing_trap);
    Size s;
    Pix pix = {};
    try {
        pix_load_file(staged(name).c_str(), &pix);
        s = {pix.width, pix.height};
        pix_free(&pix);
    } catch (const Stop& stop) {
        // ADD_FAILURE rather than an ASSERT, as gtest's fatal assertions return without a value
        // and so cannot stand in a function returning Size.
        ADD_FAILURE() << name << ": " << stop.what();
    }
    fatal_set_trap(nullptr);
    return s;
}

// Reads the descriptions in the order of panels.txt. One that fails to parse is reported with its
// error text but still added, so the number of panels and their positions match the list.
std::vector<PanelFile> panels()
{
    std::vector<PanelFile> out;
    for (const std::string& name : read_name_lines(staged("DATA/configs/panels.txt"))) {
        PanelFile d;
        std::string error;
        EXPECT_EQ(panel_desc_read(staged(name), d, error), 1) << error;
        out.push_back(d);
    }
    return out;
}

// Returns the names relative to the stage, the form search.lst uses. They are sorted because
// readdir gives no fixed order; a missing folder gives an empty list, which the callers' own
// counts catch.
std::vector<std::string> articles()
{
    std::vector<std::string> out;
    DIR* dir = opendir(staged("DATA/arts").c_str());
    if (!dir)
        return out;
    while (dirent* e = readdir(dir)) {
        std::string n = e->d_name;
        // The length test comes first: on a shorter name size() - 4 would wrap round and compare
        // would throw. It also leaves out a file called just ".art".
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".art") == 0)
            out.push_back("DATA/arts/" + n);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

// The arguments of every occurrence of a tag key in an article ("PICTURE:" ...).
std::vector<std::string> tag_arguments(const std::string& text, const std::string& key)
{
    std::vector<std::string> out;
    // The argument is whatever lies between the key and the next "#>": "<#PICTURE:DATA/a.png#>"
    // gives "DATA/a.png". The key must follow "<#" directly, so "LINK:" does not pick up PICLINK
    // tags. With a key that ends in "#>", such as "TITLE#>", the argument is only the text that
    // follows, and the number of results is what counts.
    for (size_t p = text.find("<#" + key); p != std::string::npos; p = text.find("<#" + key, p + 1)) {
        size_t start = p + 2 + key.size(), end = text.find("#>", start);
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

// Link targets of an article: LINK arguments and the last field of PICLINK.
std::vector<std::string> link_targets(const std::string& text)
{
    std::vector<std::string> out = tag_arguments(text, "LINK:");
    // A PICLINK argument is picture, picture, target. The cut is at the second colon and not the
    // last, because the target has colons of its own: "a.png:b.png:ART:x.art" gives "ART:x.art".
    for (const std::string& a : tag_arguments(text, "PICLINK:")) {
        size_t first = a.find(':'), second = a.find(':', first + 1);
        out.push_back(a.substr(second + 1));
    }
    return out;
}

// Cuts the alternative text off a target: "ART:DATA/arts/a.art:ALT:Next" becomes
// "ART:DATA/arts/a.art". If nothing follows ":ALT:", the target is returned whole, marker
// included.
std::string action_of(const std::string& target)
{
    size_t alt = target.find(":ALT:");
    return alt != std::string::npos && alt + 5 < target.size() ? target.substr(0, alt) : target;
}

}  // namespace

// Each panel must offer all fourteen actions and have at least one button of each kind. The still
// and animated sets gather over the three panels, so an action may be still on one panel and
// animated on another.
TEST(Issue, PanelsHaveEveryActionAsStillAndAnimatedButton)
{
    std::vector<PanelFile> ps = panels();
    ASSERT_EQ(ps.size(), 3u);
    std::set<int> still, animated;
    for (const PanelFile& d : ps) {
        SCOPED_TRACE(d.picture);
        EXPECT_TRUE(d.has_bar);
        EXPECT_TRUE(d.has_caption);
        EXPECT_TRUE(d.has_mask);
        EXPECT_FALSE(d.chains.empty());
        // A set, so two buttons with the same action on one panel are allowed, while a missing
        // action or a number outside 1 to 14 fails the comparison below.
        std::set<int> actions;
        int panel_still = 0, panel_animated = 0;
        for (const PanelFileButton& b : d.buttons) {
            actions.insert(b.action);
            // The kind is told from the file name alone: a button whose picture ends in ".ani" is
            // animated.
            bool ani = b.picture.size() > 4 && b.picture.compare(b.picture.size() - 4, 4, ".ani") == 0;
            (ani ? animated : still).insert(b.action);
            (ani ? panel_animated : panel_still)++;
        }
        EXPECT_EQ(actions, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        EXPECT_GT(panel_still, 0);
        EXPECT_GT(panel_animated, 0);
    }
    // Both sets hold only numbers already compared with 1 to 14, so a size of 14 means every
    // action is there.
    EXPECT_EQ(still.size(), 14u);
    EXPECT_EQ(animated.size(), 14u);
}

// Checks the geometry the descriptions promise: the mask covers the skin, each button's area in
// the mask carries its value, and the bar, caption and chain frames stay on the 640 x 480 picture.
TEST(Issue, PanelPicturesMasksBarsAndChainsFit)
{
    for (const PanelFile& d : panels()) {
        SCOPED_TRACE(d.picture);
        Size skin = load_picture(d.picture);
        ASSERT_EQ(skin.w, 640);
        ASSERT_EQ(skin.h, 480);
        EXPECT_TRUE(0 <= d.top && d.top < d.bottom && d.bottom < skin.h);
        Pix8 mask = {};
        ASSERT_EQ(gif_load(staged(d.mask_picture).c_str(), &mask, nullptr), 1);
        // Fatal checks, since the loops below index mask.pixels directly by the button's position.
        ASSERT_EQ(mask.width, skin.w);
        ASSERT_EQ(mask.height, skin.h);
        for (const PanelFileButton& b : d.buttons) {
            SCOPED_TRACE(b.picture);
            std::vector<std::string> frames = {b.picture};
            // An animated button names a text file that lists its frames, one picture a line; a
            // still button is treated as a list of one.
            if (b.picture.compare(b.picture.size() - 4, 4, ".ani") == 0)
                frames = read_name_lines(staged(b.picture));
            // Must stop here when the list is empty, because frames[0] is read next.
            ASSERT_FALSE(frames.empty());
            // The first frame sets the size for the whole button. Every other frame must match it,
            // as the mask area below is measured from this one.
            Size first = load_picture(frames[0]);
            for (const std::string& f : frames) {
                Size s = load_picture(f);
                EXPECT_EQ(s.w, first.w);
                EXPECT_EQ(s.h, first.h);
            }
            // The mask selects this button over the whole picture.
            for (int y = b.y; y < b.y + first.h; y++)
                for (int x = b.x; x < b.x + first.w; x++)
                    ASSERT_EQ(mask.pixels[y * mask.width + x], b.mask_value & 255) << x << "," << y;
        }
        Size bar = load_picture(d.bar_picture);
        // The bar must end short of the right and bottom edges: one 100 pixels wide may start at
        // column 539 at most. The caption, held as x, y, width and height, may touch the edge, so
        // 540 is still fine for it.
        EXPECT_TRUE(d.bar_x >= 0 && d.bar_y >= 0 && d.bar_x + bar.w < 640 && d.bar_y + bar.h < 480);
        EXPECT_TRUE(d.caption[0] >= 0 && d.caption[0] + d.caption[2] <= 640 && d.caption[1] + d.caption[3] <= 480);
        for (const PanelFileChain& listed : d.chains) {
        const std::string& chain = listed.name;
            ChainDesc c;
            std::string error;
            // All the frames of a chain are drawn from one corner, c.x and c.y, so each frame's
            // own size is added to it and may reach the edge exactly.
            ASSERT_EQ(chain_desc_read(staged(chain), c, error), 1) << error;
            for (const std::string& f : c.frames) {
                Size s = load_picture(f);
                EXPECT_LE(c.x + s.w, 640) << f;
                EXPECT_LE(c.y + s.h, 480) << f;
            }
        }
        pix8_free(&mask);
    }
}

TEST(Issue, FixedPicturesHaveTheirSizes)
{
    const struct { const char* name; int w, h; } cases[] = {
        {"DATA/panels/text.png", 640, 480},   {"DATA/panels/cov.png", 640, 480},
        {"DATA/panels/tamsel.png", 640, 480}, {"DATA/panels/cov2.png", 640, 480},
        {"DATA/panels/plasma.gif", 640, 480}, {"DATA/panels/launcher.bmp", 300, 280},
        {"DATA/panels/icon.bmp", 32, 32},     {"DATA/panels/search.jpg", 400, 90},
    };
    for (const auto& c : cases) {
        Size s = load_picture(c.name);
        EXPECT_EQ(s.w, c.w) << c.name;
        EXPECT_EQ(s.h, c.h) << c.name;
    }
    // The file is read raw because load_picture gives back only a size and says nothing of the
    // depth on disk.
    std::vector<uint8_t> launcher = read_bytes(staged("DATA/panels/launcher.bmp"));
    // Guards the index below: the bit count is a 16-bit little-endian field at offset 28 of a BMP,
    // and its low byte is enough for a value of 8.
    ASSERT_GT(launcher.size(), 30u);
    EXPECT_EQ(launcher[28], 8);   // biBitCount: the launcher wants an 8-bit picture
    // The cursor has no fixed size; it only has to load and not be empty.
    Size cursor = load_picture("DATA/panels/cursor.png");
    EXPECT_GT(cursor.w, 0);
}

// 640 x 480 is 307200 pixels, and shared among 256 values that makes 1200 each. The counts must
// match exactly, so redrawing the plasma by hand or resizing it breaks this test.
TEST(Issue, PlasmaSpreadsEveryThresholdEvenly)
{
    Pix8 plasma = {};
    ASSERT_EQ(gif_load(staged("DATA/panels/plasma.gif").c_str(), &plasma, nullptr), 1);
    // The counting loop below walks 640 * 480 pixels without looking at the picture's size again.
    ASSERT_EQ(plasma.width, 640);
    ASSERT_EQ(plasma.height, 480);
    std::vector<int> count(256, 0);
    for (int i = 0; i < 640 * 480; i++)
        count[plasma.pixels[i]]++;
    for (int v = 0; v < 256; v++)
        EXPECT_EQ(count[v], 640 * 480 / 256) << v;
    pix8_free(&plasma);
}

TEST(Issue, BinarySettingsFiles)
{
    // keydefs.cfg: PC set-1 scan codes, slot by slot.
    const int32_t keys[24] = {1, 28, 57, 72, 81, 80, 73, 15, 41, 71, 79, 20,
                              60, 59, 61, 14, 75, 77, 63, 64, 65, 62, 66, 67};
    // The whole vectors are compared, so a missing or additional slot fails as well as a wrong
    // code.
    EXPECT_EQ(read_ints(staged("DATA/configs/keydefs.cfg")), std::vector<int32_t>(keys, keys + 24));
    // The expected values come from the reader's own defaults, not from numbers written here, so
    // changing a default means the issue's setup.cfg has to be made again.
    EngineSetup defaults = {};
    setup_defaults(&defaults);
    // The order is the order of the values in the file, and the third slot is expected to be 0.
    // Moving an entry here without changing the file's layout breaks the match.
    const int32_t setup[13] = {defaults.useSimd,        defaults.useMmx,       0,
                               defaults.mouseSleepDelay, defaults.scrollFadeTime, defaults.doubleBuffered,
                               defaults.softCursor,     defaults.msxQuality,   defaults.useMsx,
                               defaults.startingTune,   defaults.surfacesInVram, defaults.directXBlit,
                               defaults.bitsPerPixel};
    EXPECT_EQ(read_ints(kIssue + "/setup.cfg"), std::vector<int32_t>(setup, setup + 13));
    EXPECT_EQ(read_bytes(staged("DATA/fonts/fixed.fnt")).size(), 4096u);
}

TEST(Issue, ConfigurationTextsNameFilesThatExist)
{
    for (const std::string& font : read_name_lines(staged("DATA/configs/fonts.txt")))
        EXPECT_TRUE(has_content(staged(font))) << font;
    std::vector<std::string> msx = read_name_lines(staged("DATA/configs/msx.txt"));
    ASSERT_FALSE(msx.empty());
    // The first line of msx.txt is the number of tunes and the names follow: a first line of "4"
    // needs four more lines.
    int count = std::atoi(msx[0].c_str());
    // Fatal, since the loop below indexes msx up to count.
    ASSERT_EQ(int(msx.size()) - 1, count);
    for (int i = 1; i <= count; i++)
        EXPECT_TRUE(has_content(staged(msx[i]))) << msx[i];
    EXPECT_TRUE(has_content(staged("DATA/msx/beg.xm")));
    int numbers[4];
    // Only the four conversions are checked, not the values. %i also takes hexadecimal and octal,
    // so a leading 0 changes how a number is read.
    EXPECT_EQ(std::sscanf(read_text(staged("DATA/configs/search.txt")).c_str(), "%i %i %i %i", &numbers[0],
                          &numbers[1], &numbers[2], &numbers[3]), 4);
    // The list may be in any order, so both sides are sorted. They are compared as vectors: an
    // article listed twice fails just like one left out or one without a file.
    std::vector<std::string> listed = read_name_lines(staged("DATA/configs/search.lst"));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, articles());
}

// Follows every reference in every article to its end: pictures must load, faces and link targets
// must exist. SCOPED_TRACE puts the article's name on each failure.
TEST(Issue, ArticlesNameWhatExists)
{
    const int panel_count = int(panels().size());
    std::vector<std::string> arts = articles();
    ASSERT_GE(arts.size(), 10u);
    for (const std::string& name : arts) {
        SCOPED_TRACE(name);
        std::string text = read_text(staged(name));
        EXPECT_EQ(tag_arguments(text, "TITLE#>").size(), 1u);
        for (const std::string& pic : tag_arguments(text, "PICTURE:"))
            load_picture(pic);
        for (const std::string& a : tag_arguments(text, "PICLINK:")) {
            // The two pictures before the target. In "a.png:b.png:ART:x.art" the colons are at 5
            // and 11, so the second picture is the 5 characters from position 6.
            size_t first = a.find(':'), second = a.find(':', first + 1);
            load_picture(a.substr(0, first));
            load_picture(a.substr(first + 1, second - first - 1));
        }
        for (const std::string& face : tag_arguments(text, "FACENAME:")) {
            // A face may carry a mask after ":MSK:"; only the name before it is looked up. Without
            // the marker find gives npos and the whole argument is kept.
            std::string file = face.substr(0, face.find(":MSK:"));
            // "<#FACENAME::FIXED#>" leaves the argument ":FIXED", which names no file.
            if (file != ":FIXED") {
                EXPECT_TRUE(has_content(staged(file))) << face;
            }
        }
        for (const std::string& target : link_targets(text)) {
            // The first four characters choose the kind and the rest is its argument. A target
            // with another prefix leaves ok false and fails.
            std::string action = action_of(target), arg = action.substr(4);
            std::string prefix = action.substr(0, 4);
            // PAN: counts from 0, so with three panels PAN:2 passes and PAN:3 fails. EXE: is
            // looked up in the issue folder itself, ART: and MSX: in the stage, and MSX: also
            // takes two words that are not files.
            bool ok = false;
            if (prefix == "ART:")
                ok = has_content(staged(arg));
            else if (prefix == "PAN:")
                ok = std::atoi(arg.c_str()) >= 0 && std::atoi(arg.c_str()) < panel_count;
            else if (prefix == "MSX:")
                ok = arg == "+SILENCE" || arg == "+PLIST" || has_content(staged(arg));
            else if (prefix == "EXE:")
                ok = has_content(kIssue + "/" + arg);
            EXPECT_TRUE(ok) << target;
        }
    }
}

TEST(Issue, ArticlesAreLatin1AndTheShowcaseUsesEveryTag)
{
    int accented = 0;
    for (const std::string& name : articles()) {
        std::string text = read_text(staged(name));
        // A valid UTF-8 sequence would mean the file was saved in the wrong code page.
        for (size_t i = 0; i + 1 < text.size(); i++) {
            // Unsigned, because the ranges below start above 0x7F. An é is the single byte E9 in
            // Latin-1 but C3 A9 in UTF-8, and that pair is what the check catches.
            unsigned char a = text[i], b = text[i + 1];
            EXPECT_FALSE(a >= 0xC2 && a <= 0xF4 && b >= 0x80 && b <= 0xBF) << name << " at " << i;
            if (a >= 0xC0)
                accented++;
        }
        EXPECT_EQ(text.find('\r'), std::string::npos) << name;
    }
    // Without enough accented letters the check above would pass on plain ASCII and prove nothing.
    EXPECT_GT(accented, 100);
    std::string showcase = read_text(staged("DATA/arts/showcase.art"));
    for (const char* key : {"TITLE#>", "AUTHOR#>", "KEYWORDS#>", "FACENAME:", "BOLD#>", "NBOLD#>", "ITALIC#>",
                            "NITALIC#>", "UNDERLINE#>", "NUNDERLINE#>", "SIZE:", "COLOR:", "AA_OFF", "AA_ON",
                            "HLINE#>", "GOTO:", "COLUMNS#>", "PICTURE:", "JUSTIFY1#>", "JUSTIFY2#>", "ENDJ#>",
                            "LINK:", "ENDL#>", "SCROLL:", "PICLINK:", "FLINE:", "JLIMIT:", "FACENAME::FIXED"})
        EXPECT_NE(showcase.find(std::string("<#") + key), std::string::npos) << key;
    // These two markers stand inside a tag's argument and not after "<#", so they are searched for
    // by themselves.
    EXPECT_NE(showcase.find(":MSK:"), std::string::npos);
    EXPECT_NE(showcase.find(":ALT:"), std::string::npos);
}

#include "fsys/mx_fsys.h"
#include "support/child.h"

#include <sys/wait.h>
#include <unistd.h>

// Every staged file comes back out of data.rs unchanged, as the reader sees it
// from the issue folder (in a child: the archive is read from the working directory).
TEST(Issue, ArchiveHoldsTheWholeStage)
{
    // An absent and an empty archive look the same here; both skip the test.
    std::vector<uint8_t> archive = read_bytes(kIssue + "/data.rs");
    if (archive.empty())
        GTEST_SKIP() << "data.rs is not packed in this build";
    std::vector<std::string> names;
    // The folders are listed at run time, so a file added to one of them is compared without a
    // change here. Subfolders are not walked.
    for (const char* dir : {"DATA/arts", "DATA/configs", "DATA/fonts", "DATA/msx"}) {
        DIR* d = opendir(staged(dir).c_str());
        ASSERT_NE(d, nullptr) << dir;
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(std::string(dir) + "/" + e->d_name);
        closedir(d);
    }
    // Of the panels folder only these two pictures are compared.
    names.push_back("DATA/panels/main/skin.gif");
    names.push_back("DATA/panels/plasma.gif");
    // The child can change its directory without moving the other tests. Its exit code tells what
    // went wrong: 1 a file differs, 2 the issue folder could not be entered, 3 the settings did
    // not come as a plain file.
    int status = support::child_wait_status([&] {
        if (chdir(kIssue.c_str()) != 0)
            _exit(2);
        for (const std::string& name : names) {
            ResourceLock* lock = resource_lock(name.c_str());
            // temporary == 1 shows that the file was extracted and not found on disk. The content
            // is compared while the lock is still held, and only the result is kept past the
            // unlock.
            bool same = lock->temporary == 1 && read_bytes(lock->path) == read_bytes(staged(name));
            resource_unlock(lock->path);
            if (!same) {
                std::fprintf(stderr, "%s differs\n", name.c_str());
                _exit(1);
            }
        }
        // The settings stay a plain file beside the archive.
        ResourceLock* lock = resource_lock("DATA/configs/setup.cfg");
        // Taken before the unlock, after which the lock is not read again.
        int plain = lock->temporary == 0;
        resource_unlock(lock->path);
        // Called by hand, as _exit runs no exit handlers or destructors.
        resource_close();
        _exit(plain ? 0 : 3);
    });
    // Comes before the macros below, which would take -1 apart as if it were a real wait status.
    ASSERT_NE(status, -1) << "fork failed";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
