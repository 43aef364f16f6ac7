// magtool lint: units of work in child processes, the problem list, and
// reading the files through the archive.
#include "tools/magtool/lint.h"
#include "tools/magtool/magtool.h"

#include "base/misc.h"
#include "fsys/config.h"
#include "gfx/loadreason.h"
#include "fsys/mx_fsys.h"
#include "text/textenc.h"
#include "text/ttfengine.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

static const char kUnit[] = "lint";

// A child that takes longer than this is reported as hanging.
static const int kChildSeconds = 60;
// The exit status after a trapped stop. lint_run takes the reason from the 'S' record and falls
// back on the status only when that record did not arrive.
static const int kStoppedStatus = 70;

// The write end of the pipe, set in the child only. It stays -1 in the parent, where a record sent
// by mistake is dropped because the write fails.
static int resultFd = -1;
static int currentLine = 0;

// A record is a kind letter, the length in 8 hex digits and the text: 'R' with "created" becomes
// "R00000007created". The length lets a text hold newlines or zero bytes, as whole files are sent
// this way.
static void send_record(char kind, const std::string& text)
{
    char head[16];
    snprintf(head, sizeof head, "%c%08zx", kind, text.size());
    std::string record = head + text;
    const char* p = record.data();
    size_t left = record.size();
    // A write to a pipe may take only part of the data, so the rest is sent in further turns.
    while (left > 0) {
        ssize_t n = write(resultFd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= (size_t)n;
    }
}

void lint_at(int line)
{
    currentLine = line;
}

void lint_send(const std::string& text)
{
    send_record('R', text);
}

// A check's child ends here: its temporary extractions are removed, and
// _exit skips the leak report of blocks a stopped load still held (the child
// is gone with them).
[[noreturn]] static void end_child(int status)
{
    // Damage is sent on both ways out, after finished work and after a stop, and before
    // resource_close.
    for (int i = 0; i < load_damage_count(); i++)
        send_record('D', std::string(load_damage(i)->name) + '\t' + load_damage(i)->warning);
    resource_close();
    fflush(nullptr);
    _exit(status);
}

static void child_trap(const char* text)
{
    // The subject must go before the stop, because parse_records adds it to the message when it
    // reads the 'S' record.
    if (fatal_subject()[0])
        send_record('F', fatal_subject());
    send_record('S', std::to_string(currentLine) + " " + text);
    end_child(kStoppedStatus);
}

// Gives a text even when fatal_message has none, so that a trapped stop is not reported with an
// empty message.
static std::string stop_message(const std::string& text)
{
    std::string message = fatal_message(text.c_str());
    return message.empty() ? "stopped" : message;
}

static void parse_records(const std::string& data, LintOutcome* outcome)
{
    size_t start = 0;
    // 9 is the kind letter and the 8 length digits. A record cut short, as by a crash in
    // mid-write, ends the loop and is dropped, while those before it are kept.
    while (start + 9 <= data.size()) {
        size_t length = strtoul(data.substr(start + 1, 8).c_str(), nullptr, 16);
        if (start + 9 + length > data.size())
            break;
        std::string record = data[start] + data.substr(start + 9, length);
        start += 9 + length;
        if (record[0] == 'R') {
            outcome->results.push_back(record.substr(1));
        } else if (record[0] == 'D') {
            size_t tab = record.find('\t');
            if (tab != std::string::npos)
                outcome->damaged.push_back({record.substr(1, tab - 1), record.substr(tab + 1)});
        } else if (record[0] == 'F') {
            outcome->subject = record.substr(1);
        } else if (record[0] == 'S') {
            size_t space = record.find(' ');
            outcome->line = atoi(record.substr(1, space).c_str());
            outcome->stopText = space == std::string::npos ? "" : record.substr(space + 1);
            outcome->stop = stop_message(outcome->stopText);
            if (!outcome->subject.empty())
                outcome->stop += " (" + outcome->subject + ")";
        }
    }
}

// Does not return: end_child leaves the process, and without it the child would go on into the
// parent's half of lint_run.
static void run_child(const std::function<void()>& work, int fd)
{
    resultFd = fd;
    currentLine = 0;
    // What the work prints is thrown away, so that only the parent writes to the problem list.
    // Results go through the pipe instead.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        fflush(stdout);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    // SIGALRM ends a child that is still running then, and lint_run knows the hang by that signal.
    alarm(kChildSeconds);
    fatal_set_trap(child_trap);
    work();
    end_child(0);
}

// Runs the work in a forked child and gathers what it sent. The work sees the caller's variables
// as they were at the fork, but changes it makes to them are lost; lint_send is the way to hand
// back a result.
LintOutcome lint_run(const std::function<void()>& work)
{
    LintOutcome outcome{0, "", "", "", 0, {}, {}};
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.stop = "cannot start a check (pipe)";
        return outcome;
    }
    // Text still buffered at the fork would be copied into the child and could be written twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        outcome.stop = "cannot start a check (fork)";
        return outcome;
    }
    if (pid == 0) {
        close(fds[0]);
        run_child(work, fds[1]);
    }
    // The parent must give up its own write end, or read would not see the end of the data when
    // the child exits.
    close(fds[1]);
    std::string data;
    char buffer[4096];
    ssize_t n;
    // The pipe is emptied before waitpid. A child sending more than the pipe holds blocks until
    // someone reads, so waiting first could leave both stuck.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0)
            data.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    parse_records(data, &outcome);
    // Success needs both a zero status and no stop record. The cases below apply when the child
    // ended without giving a reason.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && outcome.stopText.empty()) {
        outcome.ok = 1;
    } else if (outcome.stopText.empty()) {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            outcome.stop = "did not finish within " + std::to_string(kChildSeconds) + " s (hangs)";
        else if (WIFSIGNALED(status))
            outcome.stop = std::string("crashed (") + strsignal(WTERMSIG(status)) + ")";
        else
            outcome.stop = "ended with status " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

// ---- Problems ----------------------------------------------------------------

static int problemCount = 0;
static int warningCount = 0;
static std::set<std::string> problemFiles;

static std::string place(const std::string& file, int line)
{
    return line > 0 ? file + ":" + std::to_string(line) : file;
}

// Flushed at once, so the line appears before any later child starts. The file goes into a set, so
// several problems in one file count it once.
void lint_problem(const std::string& file, int line, const std::string& message)
{
    printf("%s: %s\n", place(printable_name(file), line).c_str(), printable_name(message).c_str());
    fflush(stdout);
    problemCount++;
    problemFiles.insert(file);
}

void lint_warning(const std::string& file, int line, const std::string& message)
{
    printf("%s: warning: %s\n", place(printable_name(file), line).c_str(), printable_name(message).c_str());
    fflush(stdout);
    warningCount++;
    // The set is shared with lint_problem, so lint_file_count includes files that have warnings
    // only.
    problemFiles.insert(file);
}

void lint_warn_damaged(const LintOutcome& outcome, const std::string& file, const std::string& text)
{
    for (const auto& damage : outcome.damaged)
        lint_warning(file, text.empty() ? 0 : lint_line_of(text, damage.first), damage.first + ": " + damage.second);
}

int lint_warning_count()
{
    return warningCount;
}

void lint_check_text_file(const std::string& name)
{
    std::string bytes;
    // A file that cannot be read adds no problem of its own here; reporting it is left to the
    // caller.
    if (!lint_read_resource(name, &bytes))
        return;
    for (const std::vector<LintNote>& notes : {lint_byte_order_mark(bytes), lint_line_ends(bytes)}) {
        for (const LintNote& note : notes)
            lint_warning(name, note.line, note.message);
    }
    // The byte check depends on the encoding set by lint_check_text_encoding, which has to run
    // first. Bad UTF-8 is a problem, not a warning.
    if (textenc_is_utf8())
        for (const LintNote& note : lint_utf8_notes(bytes))
            lint_problem(name, note.line, note.message);
}

void lint_check_text_encoding()
{
    // Set before the file is looked for, so an issue without one is read as Latin-1.
    textenc_set(TEXTENC_LATIN1);
    std::string bytes;
    if (!lint_read_resource(TEXTENC_FILE, &bytes))
        return;
    TextencDeclaration declaration = textenc_parse(bytes);
    if (!declaration.ok)
        lint_problem(TEXTENC_FILE, declaration.line, declaration.message + "; the reader reads the texts as Latin-1");
    textenc_set(declaration.encoding);
}

int lint_problem_count()
{
    return problemCount;
}

int lint_file_count()
{
    return (int)problemFiles.size();
}

// ---- Files ---------------------------------------------------------------------

int lint_resource_exists(const std::string& name)
{
    if (name.empty())
        return 0;
    if (resource_readable(name.c_str()))
        return 1;
    // A file the reader refuses (a link out of the issue, a FIFO) is named
    // once with the reason; the caller reports it as missing, as the reader
    // finds it.
    static std::set<std::string> refused;
    std::string why = resource_refusal();
    // insert tells whether the name is new, which keeps a file used in many places from being
    // listed again. A plainly missing file is left to the caller.
    if (why != "missing" && refused.insert(name).second)
        lint_problem(resource_plain_name(name.c_str()), 0, why);
    return 0;
}

int lint_read_resource(const std::string& name, std::string* bytes)
{
    bytes->clear();
    if (!lint_resource_exists(name))
        return 0;
    // Extraction stops on a damaged entry: read in a child, like every load.
    LintOutcome read = lint_run([&] {
        std::string all;
        if (!magtool_read_resource(name.c_str(), &all))
            FATAL("Cannot open the file !");
        lint_send(all);
    });
    // An empty file still sends one record of length 0, so it returns 1 with no bytes, while a
    // file that could not be opened returns 0.
    if (!read.ok || read.results.empty())
        return 0;
    *bytes = read.results[0];
    return 1;
}

std::vector<std::string> lint_name_lines(const std::string& name)
{
    std::vector<std::string> lines;
    std::string bytes;
    // An empty file leaves early, as fmemopen may refuse a size of 0.
    if (!lint_read_resource(name, &bytes) || bytes.empty())
        return lines;
    // The bytes are read through a FILE because config_read_name takes one. They must outlive it,
    // since the stream reads them in place.
    FILE* file = fmemopen((void*)bytes.data(), bytes.size(), "rb");
    if (!file)
        return lines;
    char line[1024];
    while (config_read_name(file, line, sizeof line))
        lines.push_back(line);
    fclose(file);
    return lines;
}

// Called in lint_font_list's child, once per name, so the names must go through the pipe to reach
// the parent.
static void send_font_name(const char* name, void*)
{
    lint_send(name);
}

int lint_font_list(const std::string& name, std::vector<std::string>* faces)
{
    faces->clear();
    if (!lint_resource_exists(name))
        return 0;
    // Extraction stops on a damaged entry: read in a child, like every load.
    LintOutcome read = lint_run([&] {
        if (!ttf_font_list_read(name.c_str(), send_font_name, nullptr))
            FATAL("Cannot open the file !");
    });
    if (!read.ok)
        return 0;
    *faces = read.results;
    return 1;
}

int lint_line_of(const std::string& text, const std::string& needle)
{
    size_t at = text.find(needle);
    if (needle.empty() || at == std::string::npos)
        return 0;
    int line = 1;
    for (size_t i = 0; i < at; i++)
        line += text[i] == '\n';
    return line;
}

int lint_is_file(const std::string& path)
{
    struct stat st;
    // stat follows links, so a link to a regular file counts, while a folder does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
