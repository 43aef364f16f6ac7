// The authors' reference: the text of `magtool help tags` and `magtool help
// files`, built from the tables the reader itself uses. docs/tags.md and
// docs/files.md are this text as it stands.
#pragma once

#include <string>

std::string reference_tags();
std::string reference_files();

struct MagtoolTopic {
    const char* name;      // "tags"
    const char* summary;   // one line for `magtool --help`
    std::string (*text)();
    const char* doc;       // the copy under docs/
};

extern const MagtoolTopic kMagtoolTopics[];
extern const int kMagtoolTopicCount;
