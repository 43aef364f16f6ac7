// magtool lint's reading of an article's bytes on arbitrary input: every
// note stands on a line of the input, and the scan always ends; the same for
// its count of a GIF's frames. The scanner
// lives in magtool, outside the engine, so its one file is compiled here.
#include "tools/magtool/lint_markup.cpp"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string source((const char*)data, size);
    size_t lines = 1;
    for (char c : source)
        lines += c == '\n';
    // A face has a table when its name is of odd length: both paths are taken.
    std::vector<LintNote> notes =
        lint_markup_notes(source, [](const std::string& face) { return face.size() % 2 == 1; });
    for (const LintNote& note : notes) {
        if (note.line < 1 || (size_t)note.line > lines || note.message.empty())
            abort();
    }
    // Lint's frame count of a GIF walks file data too: it must end, and a
    // frame is at least an image descriptor's ten bytes. The input is tried
    // as a whole file and as the blocks after a header.
    std::string gif = "GIF89a" + source;
    for (const std::string* bytes : {&source, &gif}) {
        int frames = lint_gif_frames(*bytes);
        if (frames < 0 || (size_t)frames * 10 > bytes->size())
            abort();
    }
    return 0;
}
