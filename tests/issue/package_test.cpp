// Desktop packaging as a user meets it: `cpack -G DEB` in the build folder,
// the package's file list and dependencies, its desktop entry checked by
// desktop-file-validate, and its icons (transparent corners, square sizes).
#include "support/temp_dir.h"
#include "support/tool.h"
#include "support/window.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>
#include <sstream>
#include <string>

namespace {

using support::run_tool;

// Packs once for the whole suite, since every test only reads the result. SetUpTestSuite builds
// and unpacks, SetUp checks before each test that it worked, and the tests look at either the
// package file deb_ or the unpacked tree under root().
class DebPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the folder lives from the suite's start to TearDownTestSuite and
        // does not wait for static destruction.
        dir_ = new support::TempDir("orvane_deb");
        // -B sends the package to the temporary folder. The outcome is only stored here; SetUp
        // reports it.
        build_ = run_tool("cpack -G DEB --config " ORVANE_BINARY_DIR "/CPackConfig.cmake -B " + dir_->path() +
                          "/out");
        // The file name is found and not spelled out, so a new version number needs no change.
        // With no package the command prints nothing and deb_ stays empty.
        deb_ = support::run_piped("ls " + dir_->path() + "/out/*.deb 2>/dev/null | head -n1").out;
        while (!deb_.empty() && deb_.back() == '\n')
            deb_.pop_back();
        // Unpacks the files without installing them, so no root rights are needed.
        if (!deb_.empty())
            run_tool("dpkg-deb -x " + deb_ + " " + dir_->path() + "/root");
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests may take deb_ as a
    // real package.
    void SetUp() override
    {
        ASSERT_EQ(build_.status, 0) << build_.out << build_.err;
        ASSERT_FALSE(deb_.empty()) << "no .deb written";
    }
    static std::string root() { return dir_->path() + "/root"; }

    static support::TempDir* dir_;
    static support::ToolRun build_;
    static std::string deb_;
};

support::TempDir* DebPackage::dir_;
support::ToolRun DebPackage::build_;
std::string DebPackage::deb_;

TEST_F(DebPackage, HoldsTheReaderMagtoolTheDemoIssueTheEntryAndTheIcons)
{
    // The listing looks like that of tar, with the path in the sixth column, beginning with "./".
    // A path with a space would be cut at the space.
    std::string list = run_tool("dpkg-deb -c " + deb_ + " | awk '{print $6}'").out;
    std::set<std::string> files;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);)
        files.insert(line);
    std::vector<std::string> wanted = {
        "./usr/bin/orvane", "./usr/bin/magtool", "./usr/share/orvane/issue/data.rs",
        "./usr/share/orvane/issue/setup.cfg", "./usr/share/orvane/issue/readme.txt",
        "./usr/share/applications/orvane.desktop",
    };
    // Each size has to match an icon folder, for example
    // ./usr/share/icons/hicolor/48x48/apps/orvane.png.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        wanted.push_back("./usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                         "/apps/orvane.png");
    for (const std::string& f : wanted)
        EXPECT_EQ(files.count(f), 1u) << f << " is not in the package";
    // Nothing of the build or the tests comes along.
    for (const std::string& f : files)
        EXPECT_EQ(f.find("test"), std::string::npos) << f;
}

TEST_F(DebPackage, ListsItsRunTimePackagesByHand)
{
    // Names are searched for inside the field, so a version condition after a package name does
    // not matter. A newly linked library has to be added to the packaging and to this list.
    std::string depends = run_tool("dpkg-deb -f " + deb_ + " Depends").out;
    for (const char* p : {"libsdl1.2debian", "libfreetype6", "libopenmpt0", "libpng16-16", "libjpeg62-turbo",
                          "zlib1g", "libstdc++6"})
        EXPECT_NE(depends.find(p), std::string::npos) << p << " missing from: " << depends;
}

TEST_F(DebPackage, TheDesktopEntryValidatesAndOpensTheInstalledIssue)
{
    if (access("/usr/bin/desktop-file-validate", X_OK) != 0)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) missing";
    std::string entry = root() + "/usr/share/applications/orvane.desktop";
    support::ToolRun check = run_tool("desktop-file-validate " + entry);
    EXPECT_EQ(check.status, 0);
    // The validator can print warnings or hints and still exit with 0, so the output must be empty
    // too.
    EXPECT_EQ(check.out + check.err, "") << "no errors, warnings or hints";
    std::string text = support::read_text(entry, "");
    // The line breaks on both sides make this match a whole line: an additional argument or a
    // missing quote fails.
    EXPECT_NE(text.find("\nExec=\"/usr/bin/orvane\" \"/usr/share/orvane/issue\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=orvane\n"), std::string::npos) << text;
}

TEST_F(DebPackage, IconsAreSquareWithATransparentBackground)
{
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        std::string s = std::to_string(size);
        std::string icon = root() + "/usr/share/icons/hicolor/" + s + "x" + s + "/apps/orvane.png";
        // Size, alpha channel, the corner's opacity and the centre's.
        std::string seen = run_tool("/usr/bin/identify -format '%wx%h %[channels] %[fx:p{0,0}.a] "
                                    "%[fx:p{w/2,h/2}.a]' " + icon).out;
        EXPECT_EQ(seen, s + "x" + s + " srgba 0 1") << icon;
    }
}

// The entry's own command, run from another folder as a desktop runs it,
// opens the installed issue in a window.
TEST(InstalledEntry, ItsCommandOpensTheInstalledIssue)
{
    // access gives 0 when the program is there, so either one missing skips the test.
    if (access("/usr/bin/Xvfb", X_OK) || access("/usr/bin/xdotool", X_OK))
        GTEST_SKIP() << "Xvfb or xdotool missing";
    support::TempDir dir("orvane_entry");
    std::string prefix = dir.file("prefix");
    // Installs under a prefix of the test's own, which also shows that the entry's paths follow
    // the prefix and are not fixed to /usr.
    support::ToolRun install = run_tool("cmake --install " ORVANE_BINARY_DIR " --prefix " + prefix);
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    std::string entry = support::read_text(prefix + "/share/applications/orvane.desktop", "");
    size_t at = entry.find("\nExec=");
    ASSERT_NE(at, std::string::npos) << entry;
    // "\nExec=" is 6 characters long, so the command starts at at + 6 and runs to the next line
    // break. The search for that break starts at at + 1 to step over the one that was matched.
    std::string exec = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    EXPECT_EQ(exec, "\"" + prefix + "/bin/orvane\" \"" + prefix + "/share/orvane/issue\"");
    // Made relative to the working directory, which has to be dir's folder for the state and
    // runtime paths below to name the same places.
    mkdir("elsewhere", 0755);
    mkdir("state", 0700);
    mkdir("runtime", 0700);
    support::XReader reader;
    std::string state = dir.file("state"), runtime = dir.file("runtime");
    // Started from elsewhere, the command works only if its paths are absolute. display.txt is
    // written before the cd and the outputs go one level up, so all three land in the same folder;
    // exec puts the reader in the shell's place.
    reader.launch("echo \"$DISPLAY\" > display.txt; cd elsewhere && exec " + exec + " > ../stdout.txt 2> ../stderr.txt",
                  [&] {
                      // State and temporary files are pointed into the test's folder, and the
                      // session's own XDG_RUNTIME_DIR is not passed on.
                      setenv("XDG_STATE_HOME", state.c_str(), 1);
                      setenv("TMPDIR", runtime.c_str(), 1);
                      unsetenv("XDG_RUNTIME_DIR");
                  });
    std::string window = reader.wait_for_window();
    // Not fatal, so that the reader is still stopped below when no window came up.
    EXPECT_FALSE(window.empty()) << "no reader window; it said: " << support::read_text("stdout.txt")
                                 << support::read_text("stderr.txt");
    reader.stop();
}

}  // namespace
