// The issue an author command works on: --issue DIR (default: the current
// folder), read from its DATA tree when it has one (what the author edits),
// else from data.rs; --packed reads data.rs only.
#pragma once

#include <string>
#include <vector>

struct IssueOptions {
    const char* dir = ".";
    int packedOnly = 0;
};

// Takes --issue DIR or --packed at argv[*i] (moving *i past a value): 1 when
// taken, 0 when argv[*i] is another argument, -1 when --issue lacks its DIR.
int magtool_issue_option(int argc, char** argv, int* i, IssueOptions* options);

// A path given on the command line, made absolute before the issue folder is entered.
std::string magtool_absolute(const char* path);

// ISSUE_PLAIN: neither data.rs nor DATA; names resolve to plain files beside.
enum IssueForm { ISSUE_TREE, ISSUE_PACKED, ISSUE_PLAIN };

struct OpenIssue {
    IssueForm form;
    int bothForms;          // the folder holds data.rs and a DATA tree
};

// Enters the issue folder and chooses which form is read. 0 with the reason
// in why ("FILE: message") when it cannot.
int magtool_open_issue(const IssueOptions& options, OpenIssue* opened, std::string* why);
// Opens the chosen form's resources (fatal stops as resource_open_issue's).
void magtool_issue_resources(const OpenIssue& opened);
// Closes the resources.
void magtool_close_issue(OpenIssue* opened);
// Every file of the DATA tree as its DATA/... name, sorted.
void magtool_tree_files(std::vector<std::string>* names);
