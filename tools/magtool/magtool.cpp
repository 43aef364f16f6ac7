/*
 * Picks the command named by the first argument and runs it, or prints help. Commands add
 * themselves to a shared list through MagtoolRegistrar objects, which have to be constructed
 * before main searches the list. Help topics come from a separate table and are searched before
 * the commands. Help that was asked for goes to standard output with status 0; a wrong call gets
 * the overview on standard error with status 2.
 */
#include "tools/magtool/magtool.h"
#include "tools/magtool/reference.h"

#include "fsys/mx_fsys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

static std::vector<const MagtoolCommand*>& commands()
{
    // Created on first use. Registrars in other files may run before this file's own globals are
    // set up, as C++ leaves that order open.
    static std::vector<const MagtoolCommand*> all;
    return all;
}

MagtoolRegistrar::MagtoolRegistrar(const MagtoolCommand& command)
{
    // Only the address is kept, so the command record must live as long as the program.
    commands().push_back(&command);
}

int magtool_usage_error(const MagtoolCommand& command)
{
    fprintf(stderr, "usage: magtool %s %s\n", command.name, command.usage);
    return 2;
}

std::string magtool_read_all(FILE* file)
{
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    return bytes;
}

int magtool_read_resource(const char* name, std::string* bytes)
{
    ResourceLock* lock = resource_lock(name);
    FILE* file = resource_fopen(lock);
    bytes->clear();
    if (file) {
        *bytes = magtool_read_all(file);
        fclose(file);
    }
    // The lock is given back whether or not the file could be opened.
    resource_unlock(lock->path);
    return file != nullptr;
}

static void print_overview(FILE* out)
{
    fprintf(out, "usage: magtool COMMAND [ARGUMENTS]\n\nCommands:\n");
    // Sorts a copy, leaving the list itself in the order of registration.
    std::vector<const MagtoolCommand*> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const MagtoolCommand* a, const MagtoolCommand* b) { return strcmp(a->name, b->name) < 0; });
    for (const MagtoolCommand* c : sorted)
        fprintf(out, "  %-8s %s\n", c->name, c->summary);
    fprintf(out, "\nReference (`magtool help TOPIC`):\n");
    for (int i = 0; i < kMagtoolTopicCount; i++)
        fprintf(out, "  %-8s %s\n", kMagtoolTopics[i].name, kMagtoolTopics[i].summary);
    fprintf(out, "\n`magtool COMMAND --help` (or `magtool help COMMAND`) explains one command.\n");
    fprintf(out, "lint, art, shot, play and html take --issue DIR (default: the current folder):\n"
                 "they read its DATA folder when it has one, else data.rs; --packed: data.rs only.\n");
}

static const MagtoolCommand* find_command(const char* name)
{
    for (const MagtoolCommand* c : commands())
        if (!strcmp(c->name, name))
            return c;
    return nullptr;
}

static void print_command_help(const MagtoolCommand& c)
{
    printf("usage: magtool %s %s\n\n%s\n", c.name, c.usage, c.help);
}

// `magtool help TOPIC`: a reference text, or a command's help.
static int run_help(const char* topic)
{
    // Help on help is the overview.
    if (!strcmp(topic, "--help") || !strcmp(topic, "-h") || !strcmp(topic, "help")) {
        print_overview(stdout);
        return 0;
    }
    // Topics come first, so a topic with the same name as a command hides that command's help
    // here; `magtool COMMAND --help` still shows it.
    for (int i = 0; i < kMagtoolTopicCount; i++) {
        if (!strcmp(kMagtoolTopics[i].name, topic)) {
            std::string text = kMagtoolTopics[i].text();
            fwrite(text.data(), 1, text.size(), stdout);
            return 0;
        }
    }
    if (const MagtoolCommand* c = find_command(topic)) {
        print_command_help(*c);
        return 0;
    }
    fprintf(stderr, "magtool: no help on \"%s\"\n", topic);
    print_overview(stderr);
    return 2;
}

int main(int argc, char** argv)
{
    if (argc < 2) {
        print_overview(stderr);
        return 2;
    }
    // Only exactly one topic is taken. "help" alone or with more words falls through to the
    // overview below.
    if (!strcmp(argv[1], "help") && argc == 3)
        return run_help(argv[2]);
    if (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h") || !strcmp(argv[1], "help")) {
        print_overview(stdout);
        return 0;
    }
    if (const MagtoolCommand* c = find_command(argv[1])) {
        // A help flag anywhere after the command name wins, and the command is not run.
        for (int i = 2; i < argc; i++) {
            if (!strcmp(argv[i], "--help") || !strcmp(argv[i], "-h")) {
                print_command_help(*c);
                return 0;
            }
        }
        // Shifted by one so the command sees its own name first: "magtool pack A B" passes 3
        // arguments, "pack", "A" and "B".
        return c->run(argc - 1, argv + 1);
    }
    fprintf(stderr, "magtool: unknown command \"%s\"\n", argv[1]);
    print_overview(stderr);
    return 2;
}
