// magtool lint: the font pool, the tunes, and every reachable article loaded
// by the article unit, with its links followed.
#include "tools/magtool/lint.h"

#include "app/main.h"
#include "app/misc.h"
#include "articles/art.h"
#include "fsys/mx_fsys.h"
#include "gfx/bitfont.h"
#include "music/bassplay.h"
#include "music/msx.h"
#include "platform/mixer.h"
#include "text/ttfengine.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

static const char kUnit[] = "lint";
static const char kFontList[] = "DATA/configs/fonts.txt";

static TtfEngine* textEngine;
static BitFont* bitmapFont;

// ---- Fonts -------------------------------------------------------------------------

void lint_check_fonts(LintIssue* issue)
{
    std::vector<std::string> good;
    std::string bytes;
    if (!lint_read_resource(kFontList, &bytes)) {
        lint_problem(kFontList, 0, "missing (Cannot open configs/fonts.txt file !)");
    } else {
        std::vector<std::string> faces = lint_name_lines(kFontList);
        for (size_t i = 0; i < faces.size(); i++) {
            int line = (int)i + 1;
            if (faces[i].empty()) {
                lint_problem(kFontList, line, "empty line (FreeType: Cannot read TTF !)");
                continue;
            }
            if (!lint_resource_exists(faces[i])) {
                lint_problem(kFontList, line, faces[i] + ": missing");
                continue;
            }
            LintOutcome add = lint_run([&] {
                TtfEngine* engine = new TtfEngine();
                ttf_engine_init(engine);
                font_pool_add(engine, faces[i].c_str());
            });
            if (add.ok)
                good.push_back(faces[i]);
            else
                lint_problem(kFontList, line, faces[i] + ": " + add.stop);
        }
    }
    // Articles are measured with the faces that open, in the parent once,
    // so every article child starts with the pool ready.
    textEngine = new TtfEngine();
    ttf_engine_init(textEngine);
    for (const std::string& face : good)
        font_pool_add(textEngine, face.c_str());
    LintOutcome fixed = lint_run([] { BitFont* f = new BitFont("DATA/fonts/fixed.fnt"); (void)f; });
    if (fixed.ok) {
        bitmapFont = new BitFont("DATA/fonts/fixed.fnt");
    } else {
        bitmapFont = (BitFont*)xalloc((int)sizeof(BitFont), __LINE__, kUnit);
    }
    art_use_fonts(textEngine, bitmapFont);
    issue->fontsReady = 1;
}

// ---- Tunes -----------------------------------------------------------------------------

void lint_check_tune(const std::string& name, const std::string& file, int line)
{
    static std::map<std::string, std::string> checked;   // name -> stop, "" when it plays
    if (name == "+SILENCE" || name == "+PLIST")
        return;
    auto known = checked.find(name);
    if (known == checked.end()) {
        std::string stop;
        if (!lint_resource_exists(name)) {
            stop = "missing tune";
        } else {
            // The reader's BASS back end, mixing into nothing.
            LintOutcome play = lint_run([&] {
                setup_defaults(&engineSetup);
                mixer_set_pull(1);
                bassplay_init(engineSetup.msxQuality);
                if (!mixer_is_open())
                    FATAL("cannot open the mixer to load the tune");
                bassplay_play(name.c_str());
            });
            stop = play.ok ? "" : play.stop;
        }
        known = checked.emplace(name, stop).first;
    }
    if (!known->second.empty())
        lint_problem(file, line, name + ": " + known->second);
}

// ---- Articles -------------------------------------------------------------------------------

void lint_queue_article(LintIssue* issue, const std::string& name, const std::string& file, int line)
{
    for (const std::string& known : issue->articles) {
        if (compare_nocase(known.c_str(), name.c_str()) == 0)
            return;
    }
    issue->articles.push_back(name);
    issue->referredBy.push_back(file + ":" + std::to_string(line));
}

static LintOutcome load_article(const std::string& name)
{
    return lint_run([&] {
        Art* art = new Art();
        art_load(art, name.c_str());
        for (const LinkTarget* t = art->linkTargets; t; t = t->next)
            lint_send(t->text);
    });
}

// The source line of a stop: the shortest head of the article that stops
// with the same text (the parser reads one line at a time and never looks back).
int lint_stop_line(const std::string& source, const std::string& stopText)
{
    std::vector<size_t> ends;   // end offset of each line
    for (size_t i = 0; i < source.size(); i++) {
        if (source[i] == '\n')
            ends.push_back(i + 1);
    }
    if (ends.empty() || ends.back() != source.size())
        ends.push_back(source.size());
    std::string probe = "lint-head-" + std::to_string(getpid()) + ".art";
    auto stops_within = [&](size_t lines) {
        FILE* out = fopen(probe.c_str(), "wb");
        if (!out)
            return false;
        fwrite(source.data(), 1, ends[lines - 1], out);
        fclose(out);
        LintOutcome head = load_article(probe);
        return !head.ok && head.stopText == stopText;
    };
    int found = 0;
    if (stops_within(ends.size())) {
        size_t lo = 1, hi = ends.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (stops_within(mid))
                hi = mid;
            else
                lo = mid + 1;
        }
        found = (int)lo;
    }
    unlink(probe.c_str());
    return found;
}

static std::string link_argument(const std::string& target)
{
    std::string action(ART_TEXT_SIZE, '\0');
    std::string cut = target.substr(0, ART_TEXT_SIZE - 1);
    link_action_text(cut.c_str(), &action[0]);
    action.resize(strlen(action.c_str()));
    return action;
}

static void check_link(LintIssue* issue, const std::string& article, const std::string& source,
                       const std::string& target)
{
    int line = lint_line_of(source, target);
    std::string action = link_argument(target);
    std::string kind = action.substr(0, 4);
    std::string argument = action.size() > 4 ? action.substr(4) : "";
    if (kind == "ART:") {
        if (lint_resource_exists(argument))
            lint_queue_article(issue, argument, article, line);
        else
            lint_problem(article, line, "ART: link to a missing article: " + argument);
    } else if (kind == "PAN:") {
        int number = 0;
        char extra = 0;
        int read = sscanf(argument.c_str(), "%i%c", &number, &extra);
        if (read < 1)
            lint_problem(article, line, "PAN: link without a panel number (Invalid pVal value !)");
        else if (number < 0 || number >= issue->panelCount)
            lint_problem(article, line, "PAN: link to panel " + std::to_string(number) + ", but the issue has " +
                                            std::to_string(issue->panelCount) + " (0 to " +
                                            std::to_string(issue->panelCount - 1) + ")");
    } else if (kind == "MSX:") {
        lint_check_tune(argument, article, line);
    } else if (kind == "EXE:") {
        if (!lint_is_file(argument))
            lint_problem(article, line, "EXE: link to a document that is not beside data.rs: " + argument);
    } else {
        lint_problem(article, line, "link target without an action (ART:, PAN:, MSX: or EXE:): " + target);
    }
}

static void check_article(LintIssue* issue, size_t index)
{
    const std::string name = issue->articles[index];
    const std::string& from = issue->referredBy[index];
    if (!lint_resource_exists(name)) {
        size_t colon = from.rfind(':');
        lint_problem(from.substr(0, colon), atoi(from.c_str() + colon + 1), name + ": missing article");
        return;
    }
    std::string source;
    lint_read_resource(name, &source);
    LintOutcome load = load_article(name);
    if (!load.ok) {
        lint_problem(name, lint_stop_line(source, load.stopText), load.stop);
        return;
    }
    // The article keeps its targets newest first.
    for (auto t = load.results.rbegin(); t != load.results.rend(); ++t)
        check_link(issue, name, source, *t);
}

void lint_check_articles(LintIssue* issue)
{
    for (size_t i = 0; i < issue->articles.size(); i++)
        check_article(issue, i);
}
