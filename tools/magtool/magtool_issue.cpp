/*
 * Finds which form of an issue a command reads, and opens it. magtool_issue_option fills the
 * options, magtool_open_issue enters the folder and picks tree, packed or plain, and
 * magtool_issue_resources then opens that choice by relative name. Entering the folder changes the
 * working directory, so command-line paths must go through magtool_absolute before it, and
 * magtool_tree_files must be called after it.
 */
#include "tools/magtool/magtool_issue.h"
#include "tools/magtool/magtool.h"

#include "fsys/mx_fsys.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

int magtool_issue_option(int argc, char** argv, int* i, IssueOptions* options)
{
    if (!strcmp(argv[*i], "--packed")) {
        options->packedOnly = 1;
        return 1;
    }
    if (strcmp(argv[*i], "--issue"))
        return 0;
    if (*i + 1 >= argc)
        return -1;
    options->dir = argv[++*i];
    return 1;
}

std::string magtool_absolute(const char* path)
{
    if (!path || path[0] == '/')
        return path ? path : "";
    char cwd[4096];
    // If the current folder cannot be determined, the path is returned still relative.
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return std::string(cwd) + "/" + path;
}

static int is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static int is_file(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

static void collect_files(const std::string& dir, const std::string& prefix, std::vector<std::string>* names)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return;
    std::vector<std::string> children;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
            children.push_back(e->d_name);
    }
    // Closed before the recursion, so one directory handle is open at a time however deep the tree
    // is.
    closedir(d);
    // Siblings are sorted level by level and a folder expands in place: folder a sorts before file
    // a.txt, so DATA/a/x is listed ahead of DATA/a.txt.
    std::sort(children.begin(), children.end());
    for (const std::string& child : children) {
        std::string path = dir + "/" + child;
        if (is_folder(path))
            collect_files(path, prefix + child + "/", names);
        else if (is_file(path))
            names->push_back(prefix + child);
    }
}

void magtool_tree_files(std::vector<std::string>* names)
{
    collect_files("DATA", "DATA/", names);
}

int magtool_open_issue(const IssueOptions& options, OpenIssue* opened, std::string* why)
{
    *opened = OpenIssue{ISSUE_PACKED, 0};
    if (chdir(options.dir) != 0) {
        *why = std::string(options.dir) + ": cannot enter the folder";
        return 0;
    }
    int archive = is_file("data.rs"), tree = is_folder("DATA");
    opened->bothForms = archive && tree;
    // With both forms present the tree wins unless packedOnly is set. With neither, the issue is
    // plain, except that packedOnly makes it a failure; the working directory stays changed after
    // that failure.
    if (options.packedOnly || !tree) {
        if (!archive && options.packedOnly) {
            *why = "data.rs: missing: --packed reads data.rs only";
            return 0;
        }
        if (!archive)
            opened->form = ISSUE_PLAIN;
        return 1;
    }
    opened->form = ISSUE_TREE;
    return 1;
}

void magtool_issue_resources(const OpenIssue& opened)
{
    if (opened.form == ISSUE_PLAIN)
        resource_open_file("/dev/null");   // an empty archive: plain files beside
    else
        resource_open_issue(".", opened.form == ISSUE_TREE ? RESOURCE_TREE_FIRST : RESOURCE_PACKED_ONLY);
}

void magtool_close_issue(OpenIssue*)
{
    resource_close();
}
