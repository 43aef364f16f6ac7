// magtool lint: an issue checked as the reader loads it. Every load runs in
// a child process, so the engine's fatal stops become reported problems.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// ---- Children ----------------------------------------------------------------

// How one unit of work ended.
struct LintOutcome {
    int ok;                            // 1: finished without a stop
    std::string stop;                  // the stop's message, e.g. "Pix loader error ![PNG]", and
                                       // " (FILE: REASON)" when it concerned a file
    std::string stopText;              // the whole text the stop would have printed
    std::string subject;               // "FILE: REASON" of a stop that concerned a file
    int line;                          // the last lint_at line when it stopped
    std::vector<std::string> results;  // what the work sent with lint_send
    // Pictures the work decoded with damage (the file ends before the last
    // row, damaged data): name, what is wrong.
    std::vector<std::pair<std::string, std::string>> damaged;
};

// Runs work in a child process (stdout discarded, a time limit) and reports
// how it ended; a crash or a hang becomes a stop message too.
LintOutcome lint_run(const std::function<void()>& work);
// Inside work: the line of the file being checked (carried into the outcome).
void lint_at(int line);
// Inside work: one result line for the parent.
void lint_send(const std::string& text);

// ---- Problems ----------------------------------------------------------------

// Prints "FILE:LINE: message" ("FILE: message" for line 0, a problem of the
// whole file) and counts it.
void lint_problem(const std::string& file, int line, const std::string& message);
// Prints "FILE:LINE: warning: message" and counts it: a fault the reader
// lives with, which fails the run only with --strict.
void lint_warning(const std::string& file, int line, const std::string& message);
// Warns "FILE:LINE: warning: PICTURE: what is wrong" for every damaged
// picture of the outcome, at the first line of text that names it (0 when
// none does).
void lint_warn_damaged(const LintOutcome& outcome, const std::string& file, const std::string& text);
int lint_problem_count();
int lint_warning_count();
int lint_file_count();   // files with at least one problem or warning

// Frames of a GIF file (image descriptors up to the trailer); 0 when the
// bytes are no GIF.
int lint_gif_frames(const std::string& bytes);

// One fault found in a file's bytes, at its 1-based line.
struct LintNote {
    int line;
    std::string message;
};

// An article's markup as the parser will skip or misread it: unknown tags,
// a tag without its #> that swallows the next one, a LINK left open, UTF-8
// and Windows-1252 text (not while a face with a .TTT table is selected:
// faceHasTable gets each FACENAME argument), a byte-order mark, CR-only line ends.
std::vector<LintNote> lint_markup_notes(const std::string& source,
                                        const std::function<bool(const std::string&)>& faceHasTable);
// In a UTF-8 issue: the first bad UTF-8 sequence of every line, by column.
std::vector<LintNote> lint_utf8_notes(const std::string& bytes);
// In a UTF-8 issue, the characters of an article's text (outside its tags)
// that the reader cannot show: warnings for those no face has (hasChar says),
// once each at its first line; problems for right-to-left text.
struct Utf8TextNotes {
    std::vector<LintNote> missing;
    std::vector<LintNote> rightToLeft;
};
Utf8TextNotes lint_utf8_text_notes(const std::string& source, const std::function<bool(unsigned)>& hasChar);
// The byte-order mark and CR-only line ends alone (configuration files).
std::vector<LintNote> lint_byte_order_mark(const std::string& bytes);
std::vector<LintNote> lint_line_ends(const std::string& bytes);
// Warns for every note of a text configuration file: its byte-order mark and
// CR-only line ends; in a UTF-8 issue its bad UTF-8 is a problem.
void lint_check_text_file(const std::string& name);

// ---- The issue's files ---------------------------------------------------------

// 1 when the resource name resolves to something the reader can open
// (an archive entry, or the plain file of its last component).
int lint_resource_exists(const std::string& name);
// 1 when the path names a regular file (a plain file beside the archive).
int lint_is_file(const std::string& path);
// The whole file of a resource name; 0 when it cannot be read.
int lint_read_resource(const std::string& name, std::string* bytes);
// The file's lines as config_read_name cuts them (name lines).
std::vector<std::string> lint_name_lines(const std::string& name);
// A font list's lines as the engine reads them (ttf_font_list_read); 0, with
// none, when the list is missing or cannot be read.
int lint_font_list(const std::string& name, std::vector<std::string>* faces);
// Line number (1-based) of the first line of text containing needle, else 0.
int lint_line_of(const std::string& text, const std::string& needle);

// ---- Checks ----------------------------------------------------------------------

struct LintIssue {
    int panelCount;                      // panels the reader would hold
    int viewWidth;                       // the narrowest article band's width right of the article's x, 0 unknown
    int captionWidth;                    // the narrowest caption box, 0 when no panel has one
    std::vector<std::string> articles;   // to check, in order found
    std::vector<std::string> referredBy; // "FILE:LINE" that named each article
    int fontsReady;                      // the parent holds the font pool
};

// The source line (1-based) at which the article's load stops with stopText:
// the shortest head of the source that stops the same way; 0 when none does.
int lint_stop_line(const std::string& source, const std::string& stopText);
// Queues an article once; where names the FILE:LINE that refers to it.
void lint_queue_article(LintIssue* issue, const std::string& name, const std::string& file, int line);

void lint_check_panels(LintIssue* issue);
void lint_check_fonts(LintIssue* issue);
// Reads DATA/configs/text.txt (a fault is a problem) and makes its encoding
// the one the checks that follow assume.
void lint_check_text_encoding();
void lint_check_articles(LintIssue* issue);
// A tune name as msx_play gets it (a module, "+SILENCE" or "+PLIST"), reported at file:line.
void lint_check_tune(const std::string& name, const std::string& file, int line);
