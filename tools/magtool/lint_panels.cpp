// magtool lint: panels.txt and the panel files, each item loaded with the
// panel unit's own operations; .ani lists and AniChain files frame by frame.
#include "tools/magtool/lint.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "gfx/gfx.h"
#include "gfx/pixload.h"
#include "shell/magazine.h"
#include "ui/panel.h"
#include "ui/panel_file.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

static const char kUnit[] = "magazine";
static const char kPanelList[] = "DATA/configs/panels.txt";

// One pass over a panel file, in a child: items loaded in the order the
// reader loads them, every load done by the panel unit. Loads on the lines
// of `skip` are left out, so a later pass gets past a problem already reported.
struct PanelPass {
    // The set belongs to check_panel_file, and the pass only reads it. It grows in the parent
    // between rounds, so a forked child sees the lines reported before its own round.
    const std::set<int>* skip;
    PanelFile desc;
    // Null until pass_panel creates it. It is not deleted, as the child's exit gives the memory
    // back.
    Panel* panel;
};

// A reading fault stops where the reader would meet it: after the parts before it.
static void stop_at_fault(const PanelPass* pass, int part)
{
    const PanelFile& d = pass->desc;
    // A fault of another part is left alone here; the call made for that part stops on it.
    if (d.fault == PANEL_FILE_WHOLE || d.fault_part != part)
        return;
    // The line must be set before FATAL, because the trap sends the current line along with the
    // message.
    lint_at(d.fault_line);
    if (d.fault == PANEL_FILE_NAME_MISSING)
        FATAL("Parse error ! (a name line is missing)");
    if (d.fault == PANEL_FILE_NUMBER_MISSING)
        FATAL("Parse error ! (a number line is missing)");
    FATAL("Parse error ! (a number is expected)");
}

static int skipped(const PanelPass* pass, int line)
{
    return pass->skip->count(line) != 0;
}

static int mask_holds(const Panel* panel, int value)
{
    return panel_mask_holds(panel->mask, value);
}

static void pass_buttons(PanelPass* pass)
{
    for (const PanelFileButton& b : pass->desc.buttons) {
        int pictureLine = b.line;
        int maskLine = b.line + 3;
        int actionLine = b.line + 4;
        lint_at(actionLine);
        if (!skipped(pass, actionLine) && (b.action < 1 || b.action > 14)) {
            lint_at(actionLine);
            FATAL("button action is not one of the codes 1-14: the button does nothing");
        }
        if (!skipped(pass, maskLine) && !mask_holds(pass->panel, b.mask_value)) {
            lint_at(maskLine);
            FATAL("no pixel of the button mask has this value: the button can never be used");
        }
        if (skipped(pass, pictureLine))
            continue;
        lint_at(pictureLine);
        // Sent before the load, since a stop inside it ends the child. report_stop uses the record
        // to tell a failed picture from a bad number on another line.
        lint_send("button " + std::to_string(pictureLine));
        panel_add_button(pass->panel, b.picture.c_str(), b.x, b.y, b.mask_value, b.action);
    }
    stop_at_fault(pass, PANEL_PART_BUTTONS);
}

static void pass_chains(PanelPass* pass)
{
    for (const PanelFileChain& chain : pass->desc.chains) {
        lint_at(chain.line);
        if (skipped(pass, chain.line))
            continue;
        // Marks the line as an AniChain file, so that report_stop looks for the failing frame in
        // it with a header line expected.
        lint_send("chain " + std::to_string(chain.line));
        panel_add_anichain(pass->panel, chain.name.c_str());
    }
    stop_at_fault(pass, PANEL_PART_CHAINS);
}

static void check_bar_origin(const Panel* panel)
{
    const Pix& bar = panel->bar_image;
    // The sums must stay below 640 and 480: a bar 40 wide passes at x 599 (639) and stops at x 600
    // (640).
    if (panel->bar_x < 0 || panel->bar_y < 0 || panel->bar_x + bar.width >= 640 ||
        panel->bar_y + bar.height >= 480)
        FATAL("ProgressBar origin has bad values ! (the bar must lie inside the screen)");
}

static void pass_panel(PanelPass* pass, const std::vector<std::string>& lines)
{
    // A fault found by the parse is only recorded in desc, so the parts before it are still loaded
    // and checked.
    panel_file_parse(lines, &pass->desc);
    stop_at_fault(pass, PANEL_PART_ITEMS);
    const PanelFile& d = pass->desc;
    // The panel picture alone first, so its problems name its own line.
    lint_at(d.picture_line);
    Pix check = Pix();
    pix_load(d.picture.c_str(), &check);
    pix_free(&check);
    // A stop in panel_create is put on the mask line, or on the bottom line when there is no mask.
    // The "bottom" record lets report_stop move an internal error to the line of the band rows.
    lint_at(d.has_mask ? d.mask_line : d.bottom_line);
    lint_send("bottom " + std::to_string(d.bottom_line));
    pass->panel = new Panel();
    panel_create(pass->panel, d.picture.c_str(), d.top, d.bottom,
                 d.has_mask ? d.mask_picture.c_str() : nullptr);
    // The border between the two ways report_stop works: a stop before this record ends the
    // checking of the file, while one after it may be skipped in another round.
    lint_send("created");
    panel_set_article_x(pass->panel, d.article_x);
    // The room left for the article: a band 640 wide with the article at x 100 sends "view 540".
    // Sent before the optional items, so a stop in one of those does not lose it.
    lint_send("view " + std::to_string(pass->panel->article_band.width - d.article_x));
    if (d.has_bar && !skipped(pass, d.bar_line)) {
        lint_at(d.bar_line);
        panel_set_progress_bar(pass->panel, d.bar_picture.c_str(), d.bar_x, d.bar_y);
        lint_at(d.bar_line + 1);
        check_bar_origin(pass->panel);
    }
    if (d.has_caption) {
        panel_set_caption_box(pass->panel, d.caption[0], d.caption[1], d.caption[2], d.caption[3]);
        lint_send("caption " + std::to_string(d.caption[2]));
    }
    // Buttons are looked up by pixel value in the mask, so they are checked only when the file has
    // one.
    if (d.has_mask)
        pass_buttons(pass);
    pass_chains(pass);
}

// A stop inside an .ani list or AniChain file names the line of that file
// when one of its frames is what failed. 1 when reported there.
static int report_in_frame_list(const std::string& name, int firstFrameLine, const std::string& stop)
{
    if (!lint_resource_exists(name))
        return 0;
    std::vector<std::string> lines = lint_name_lines(name);
    if (firstFrameLine == 2) {
        int header[4] = {0, 0, 0, 0};
        // The test for an empty list comes first, as lines[0] does not exist then.
        if (lines.empty() || config_scan_numbers(lines[0].c_str(), header, 4) < 4 || header[0] < 1 ||
            header[1] == 0) {
            lint_problem(name, 1, stop + " (the first line must be: frames delay x y, frames at least 1,"
                                         " delay not 0)");
            return 1;
        }
        if ((int)lines.size() < header[0] + 1) {
            lint_problem(name, (int)lines.size() + 1,
                         stop + " (" + std::to_string(header[0]) + " frames, fewer frame lines)");
            return 1;
        }
        // Lines after the announced frames are cut off, so that they are not blamed for the stop.
        lines.resize((size_t)header[0] + 1);
    }
    for (size_t i = (size_t)firstFrameLine - 1; i < lines.size(); i++) {
        if (!lint_resource_exists(lines[i])) {
            lint_problem(name, (int)i + 1, (lines[i].empty() ? "empty line" : lines[i]) + ": missing picture");
            return 1;
        }
        // Each frame gets its own child, because a stop ends the process that meets it. The first
        // frame that fails alone is the one reported.
        LintOutcome frame = lint_run([&] {
            Pix pix = Pix();
            pix_load(lines[i].c_str(), &pix);
        });
        if (!frame.ok) {
            lint_problem(name, (int)i + 1, lines[i] + ": " + frame.stop);
            return 1;
        }
    }
    return 0;
}

static int ends_in_ani(const std::string& s)
{
    return s.size() > 4 && compare_nocase(s.c_str() + s.size() - 4, ".ani") == 0;
}

// Compares whole records, so "chain 1" is not found in "chain 12".
static int sent(const LintOutcome& pass, const std::string& record)
{
    for (const std::string& r : pass.results) {
        if (r == record)
            return 1;
    }
    return 0;
}

// Reports one stop of a pass; 1 when a further pass can get past it.
static int report_stop(const std::string& file, const std::vector<std::string>& lines,
                       const LintOutcome& pass)
{
    int line = pass.line;
    // The text of the line where the pass stopped. A crash or a hang sends no line, which leaves
    // line at 0 and item empty.
    std::string item = line >= 1 && line <= (int)lines.size() ? lines[(size_t)line - 1] : "";
    if (pass.stop.compare(0, 11, "Parse error") == 0) {
        lint_problem(file, line, pass.stop);
        // Each further round would parse the same lines and meet the same fault, so there is no
        // getting past it.
        return 0;
    }
    if (!sent(pass, "created")) {
        // The picture, the band rows or the mask: nothing after them can be checked.
        int bottomLine = 0;
        for (const std::string& r : pass.results) {
            if (r.compare(0, 7, "bottom ") == 0)
                bottomLine = atoi(r.c_str() + 7);
        }
        if (bottomLine && pass.stop == "Internal error !")
            lint_problem(file, bottomLine,
                         "Internal error ! (the article band needs 0 <= top < bottom <= picture height)");
        else if (!item.empty() && !lint_resource_exists(item))
            lint_problem(file, line, item + ": missing");
        else
            lint_problem(file, line, item + ": " + pass.stop);
        return 0;
    }
    int chain = sent(pass, "chain " + std::to_string(line));
    // A missing file is reported only for lines loaded as a chain or a button picture. Without
    // that test a bad mask value such as 300 would be called a missing file.
    if (!item.empty() && !lint_resource_exists(item) && (chain || sent(pass, "button " + std::to_string(line))))
        lint_problem(file, line, item + ": missing");
    else if (!(chain && report_in_frame_list(item, 2, pass.stop)) &&
             !(!chain && ends_in_ani(item) && report_in_frame_list(item, 1, pass.stop)))
        lint_problem(file, line, (item.find('/') != std::string::npos ? item + ": " : std::string()) + pass.stop);
    return 1;
}

// The article view and the caption box of every panel: the narrowest is
// what an article and its title must fit.
static void note_view_width(LintIssue* issue, const LintOutcome& pass)
{
    for (const std::string& r : pass.results) {
        if (r.compare(0, 8, "caption ") == 0) {
            int width = atoi(r.c_str() + 8);
            if (width > 0 && (issue->captionWidth == 0 || width < issue->captionWidth))
                issue->captionWidth = width;
            continue;
        }
        if (r.compare(0, 5, "view ") != 0)
            continue;
        int width = atoi(r.c_str() + 5);
        if (width > 0 && (issue->viewWidth == 0 || width < issue->viewWidth))
            issue->viewWidth = width;
    }
}

static void check_panel_file(LintIssue* issue, const std::string& name)
{
    lint_check_text_file(name);
    std::vector<std::string> lines = lint_name_lines(name);
    std::set<int> skip;
    for (int round = 0; round < 64; round++) {
        LintOutcome pass = lint_run([&] {
            PanelPass p{&skip, PanelFile(), nullptr};
            pass_panel(&p, lines);
        });
        // The first round is enough, as skipped lines do not change these widths. Records sent
        // before a stop still arrive.
        if (round == 0)
            note_view_width(issue, pass);
        if (pass.ok) {
            // The lines are joined again so that lint_line_of can find the one naming a damaged
            // file.
            std::string text;
            for (const std::string& line : lines)
                text += line + "\n";
            lint_warn_damaged(pass, name, text);
            return;
        }
        // Ends on a stop without a line, or on a line already skipped, since another round would
        // only repeat the report.
        if (!report_stop(name, lines, pass) || pass.line < 1 || skip.count(pass.line))
            return;
        skip.insert(pass.line);
    }
}

void lint_check_panels(LintIssue* issue)
{
    std::string bytes;
    if (!lint_read_resource(kPanelList, &bytes)) {
        lint_problem(kPanelList, 0, "missing (Cannot open configs/panels.txt file !)");
        return;
    }
    lint_check_text_file(kPanelList);
    std::vector<std::string> names = lint_name_lines(kPanelList);
    if (names.empty())
        lint_problem(kPanelList, 0, "Need at least one panel !");
    // Taken after the list itself is checked, so that the comparison below sees only problems
    // added by the panels.
    int faults = lint_problem_count();
    for (size_t i = 0; i < names.size(); i++) {
        int line = (int)i + 1;
        if (i == MAX_PANELS) {
            lint_problem(kPanelList, line, "MAX panels limit ! (at most 7 panels)");
            break;
        }
        if (names[i].empty() || !lint_resource_exists(names[i])) {
            lint_problem(kPanelList, line,
                         names[i].empty() ? "empty line (Cannot open panel file !)"
                                          : names[i] + ": missing (Cannot open panel file !)");
            continue;
        }
        // Counts the panels whose file exists, including those that then turn out to have
        // problems.
        issue->panelCount++;
        check_panel_file(issue, names[i]);
    }
    // The reader's own loader of the whole set, in case it sees more.
    if (lint_problem_count() == faults) {
        // Run only when the single checks found nothing, since otherwise the same problem would be
        // reported twice.
        LintOutcome all = lint_run([] { magazine_panels_load(); });
        if (!all.ok)
            lint_problem(kPanelList, 0, all.stop);
    }
}
