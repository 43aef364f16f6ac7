// The declared text encoding.
#include "text/textenc.h"

#include "base/misc.h"
#include "fsys/config.h"

#include <cctype>
#include <cstring>

// Shared by the whole process; Latin-1 holds until textenc_load or textenc_set changes it.
static TextEncoding current = TEXTENC_LATIN1;

static std::string trimmed(const std::string& text)
{
    // The carriage return counts as blank, so files with CRLF line ends parse like those with LF.
    size_t from = text.find_first_not_of(" \t\r");
    if (from == std::string::npos)
        return "";
    size_t to = text.find_last_not_of(" \t\r");
    return text.substr(from, to - from + 1);
}

static std::string lowered(std::string text)
{
    // tolower is undefined for negative values other than EOF, so bytes above 0x7F pass through
    // unsigned char first.
    for (char& c : text)
        c = (char)tolower((unsigned char)c);
    return text;
}

struct EncodingName {
    const char* name;
    TextEncoding encoding;
};

static const EncodingName kNames[] = {
    {"utf-8", TEXTENC_UTF8},     {"utf8", TEXTENC_UTF8},         {"latin-1", TEXTENC_LATIN1},
    {"latin1", TEXTENC_LATIN1},  {"iso-8859-1", TEXTENC_LATIN1},
};

TextencDeclaration textenc_parse(const std::string& bytes)
{
    TextencDeclaration result = {TEXTENC_LATIN1, 1, 0, ""};
    // A fault replaces the whole result, so an encoding accepted on an earlier line is dropped
    // too.
    auto fault = [&](int line, const std::string& message) {
        result = {TEXTENC_LATIN1, 0, line, message};
        return result;
    };
    int line = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string text = trimmed(bytes.substr(start, end - start));
        start = end + 1;
        line++;
        // A UTF-8 byte order mark left in place would become part of the key, or hide a leading
        // '#'. The second trim removes blanks that followed the mark.
        if (line == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0)
            text = trimmed(text.substr(3));
        if (text.empty() || text[0] == '#')
            continue;
        size_t equals = text.find('=');
        if (equals == std::string::npos)
            return fault(line, "\"" + text + "\" is not a \"key = value\" line");
        std::string key = lowered(trimmed(text.substr(0, equals)));
        std::string value = lowered(trimmed(text.substr(equals + 1)));
        if (key != "encoding")
            return fault(line, "unknown key \"" + key + "\" (the file knows \"encoding\")");
        bool known = false;
        for (const EncodingName& name : kNames) {
            // Parsing goes on after a match, so the last declaration wins: utf-8 followed by
            // latin1 gives Latin-1.
            if (value == name.name) {
                result.encoding = name.encoding;
                known = true;
            }
        }
        if (!known)
            return fault(line, "unknown encoding \"" + value + "\" (utf-8 or latin-1)");
    }
    return result;
}

TextEncoding textenc_load()
{
    // Reset first, so that a load without a file does not keep the encoding of an earlier one.
    current = TEXTENC_LATIN1;
    ConfigFile file;
    if (!config_open(&file, TEXTENC_FILE))
        return current;
    std::string bytes;
    char piece[CONFIG_LINE_SIZE];
    size_t got;
    // The pieces are joined before parsing, so a line longer than CONFIG_LINE_SIZE still reaches
    // the parser whole.
    while ((got = fread(piece, 1, sizeof piece, file.file)) > 0)
        bytes.append(piece, got);
    config_close(&file);
    TextencDeclaration declaration = textenc_parse(bytes);
    if (!declaration.ok)
        log_message("WARNING: %s:%i: %s; the texts are read as Latin-1", TEXTENC_FILE, declaration.line,
                    declaration.message.c_str());
    // After a fault this is already Latin-1, so the warning needs no branch of its own.
    current = declaration.encoding;
    if (current == TEXTENC_UTF8)
        log_message("LOG: -- texts are UTF-8");
    return current;
}

TextEncoding textenc_current()
{
    return current;
}

void textenc_set(TextEncoding encoding)
{
    current = encoding;
}
