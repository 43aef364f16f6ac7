// magtool setup: setup.cfg (13 little-endian integers) to "field = value"
// text and back, checked as the reader checks it at start.
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"

#include "app/main.h"
#include "app/setup_fields.h"

#include <cstdio>
#include <string>

// Converts the engine settings between their binary form and text. maker_parse_files works out the
// paths and the direction, and run_setup follows it. Towards text, read_setup_file lays the file's
// bytes over the defaults, then setup_to_text prints and checks the resulting integers. Towards
// binary, maker_text_to_ints does the work, with setup_from_text passed in as the parser.
static int run_setup(int argc, char** argv);

static const MagtoolCommand kSetupCommand = {
    "setup",
    "SETUP.cfg [OUT.txt] | TEXT OUT.cfg",
    "engine settings: setup.cfg to text and back",
    "The file whose name ends in .cfg is the binary setup.cfg (52 bytes); the\n"
    "other is text. Given a .cfg file first, writes its text (to OUT.txt, or to\n"
    "standard output); given text first, writes OUT.cfg.\n"
    "\n"
    "The text holds \"field = value\" lines, '#' starts a comment:\n"
    "  fullScreen = 0\n"
    "  scrollFadeTime = 700\n"
    "A field the text does not name keeps the reader's default. Values are\n"
    "numbers as C reads them (decimal, 0x hexadecimal), within the limits the\n"
    "reader checks (`magtool help files` lists fields, defaults and limits).\n"
    "A value the reader would refuse with \"SetupFile fucked !\" is reported as\n"
    "FILE:LINE and nothing is written (exit 1). Reading a .cfg prints all 13\n"
    "fields in file order (a short file: the reader's defaults for the rest)\n"
    "and reports every refused value (exit 1).",
    run_setup,
};
static MagtoolRegistrar registrar(kSetupCommand);

// Reads the file over the defaults byte by byte, as the reader does.
static bool read_setup_file(const char* path, int values[SETUP_STORED_FIELDS])
{
    // The defaults fill the array before any byte is read, so fields a short file does not reach
    // keep them.
    EngineSetup defaults;
    setup_defaults(&defaults);
    setup_stored_values(defaults, values);
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    // The buffer has room for the stored fields and no more: longer files are cut off here, which
    // also keeps i / 4 below within values.
    unsigned char bytes[SETUP_STORED_FIELDS * 4];
    size_t got = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    for (size_t i = 0; i < got; i++) {
        // Replaces one byte of the field and keeps its other three, lowest byte first. If a file
        // ends after one byte 0x10 of a field whose default is 700 (0x2BC), the field becomes
        // 0x210, which is 528.
        uint32_t v = (uint32_t)values[i / 4];
        int shift = 8 * (int)(i % 4);
        v = (v & ~(0xFFu << shift)) | (uint32_t)bytes[i] << shift;
        values[i / 4] = (int)v;
    }
    return true;
}

static int setup_to_text(const MakerFiles& files)
{
    int values[SETUP_STORED_FIELDS];
    if (!read_setup_file(files.in, values)) {
        fprintf(stderr, "magtool setup: %s: cannot open\n", files.in);
        return 1;
    }
    std::string text;
    int refused = 0;
    for (int i = 0; i < SETUP_STORED_FIELDS; i++) {
        const SetupField& f = kSetupFields[i];
        text += std::string(f.name) + " = " + std::to_string(values[i]) + "\n";
        // A refused value does not stop the loop: the remaining fields are still printed and
        // checked, the text is written, and only the exit status tells of it.
        if (!setup_field_valid(f, values[i])) {
            fprintf(stderr, "magtool setup: %s: %s = %d: the reader accepts %s\n", files.in, f.name, values[i],
                    f.limits);
            refused = 1;
        }
    }
    if (!maker_write_text(files.out, text)) {
        fprintf(stderr, "magtool setup: %s: cannot write\n", files.out ? files.out : "standard output");
        return 1;
    }
    return refused;
}

static int run_setup(int argc, char** argv)
{
    MakerFiles files;
    if (int status = maker_parse_files(kSetupCommand, argc, argv, &files))
        return status;
    if (files.direction == MAKER_TO_TEXT)
        return setup_to_text(files);
    return maker_text_to_ints(kSetupCommand, files, setup_from_text, SETUP_STORED_FIELDS);
}
