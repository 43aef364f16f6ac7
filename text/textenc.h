// The text encoding an issue declares once, in "DATA/configs/text.txt"
// (`encoding = utf-8`). Without the file an issue is 8-bit Latin-1 text as it
// always was; with utf-8 every text file of the issue is UTF-8.
#pragma once

#include <string>

enum TextEncoding { TEXTENC_LATIN1, TEXTENC_UTF8 };

#define TEXTENC_FILE "DATA/configs/text.txt"

// What a declaration says. ok is 0 for a line that is not `key = value`, an
// unknown key or an unknown encoding (line and message say which).
struct TextencDeclaration {
    TextEncoding encoding;
    int ok;
    int line;               // 1-based line of the fault, 0 when ok
    std::string message;
};

// Reads the declaration's bytes: blank lines and lines starting with '#' are
// skipped, keys and values compare without regard to case ("utf-8", "utf8",
// "latin-1", "latin1", "iso-8859-1"). A fault leaves the encoding Latin-1.
TextencDeclaration textenc_parse(const std::string& bytes);
// Reads the declaration (through the archive) and makes it the
// encoding every text unit follows; a missing file is Latin-1, a faulty one
// is Latin-1 as well, with a log line. Called once when the issue opens.
TextEncoding textenc_load();
TextEncoding textenc_current();
void textenc_set(TextEncoding encoding);   // tests and tools
inline bool textenc_is_utf8() { return textenc_current() == TEXTENC_UTF8; }
