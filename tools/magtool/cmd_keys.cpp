// magtool keys: keydefs.cfg (24 scan codes) to "slot = key" text and back.
#include "tools/magtool/keynames.h"
#include "tools/magtool/magtool.h"
#include "tools/magtool/makers.h"

#include "shell/magazine_names.h"

#include <cstdio>
#include <string>

// Turns stored key bindings into "slot = key" text and back. run_keys lets maker_parse_files
// settle the direction from the arguments; scan codes then go through keys_to_text, while text
// goes to maker_text_to_ints with keys_from_text as its parser. The command record and run_keys
// refer to each other, so the function is declared before the record and defined after it.
static int run_keys(int argc, char** argv);

static const MagtoolCommand kKeysCommand = {
    "keys",
    "KEYDEFS.cfg [OUT.txt] | TEXT OUT.cfg",
    "key bindings: keydefs.cfg to text and back",
    "The file whose name ends in .cfg is the binary keydefs.cfg (24 scan codes);\n"
    "the other is text. Given a .cfg file first, writes its text (to OUT.txt, or\n"
    "to standard output); given text first, writes OUT.cfg.\n"
    "\n"
    "The text holds one \"slot = key\" line per slot, '#' starts a comment:\n"
    "  quit = Escape\n"
    "  line_down = Down\n"
    "  search = F3\n"
    "Slots are named as `magtool help files` lists them, in file order. Keys are\n"
    "X key names of the US layout, as xev and xdotool print them (Escape, Return,\n"
    "space, a, F1, Page_Down, KP_Enter, grave, ...); a shifted name means its key\n"
    "(exclam is 1). \"none\" leaves a slot unbound, and so does a slot the text\n"
    "does not name; \"scancode:N\" stores the number N as it is (the reader\n"
    "matches PC set-1 scan codes 1-255). Several\n"
    "slots may share one key. Keys that report the same scan code (Up and KP_8,\n"
    "Return and KP_Enter) read back as the main key. A bad line is reported as\n"
    "FILE:LINE and nothing is written (exit 1).\n"
    "\n"
    "In the reader, a line key (line_up, line_down) or a line button moves one\n"
    "line when pressed; held, it repeats after 0.4 s at 20 lines a second. Any\n"
    "key or click during the begin cover goes straight to the magazine (the\n"
    "first Escape there skips the cover, it does not start the end cover).\n"
    "A start that continues reading (at the place resume.cfg keeps) has the\n"
    "front page one step back: the back slot, or the right button, goes there.\n"
    "The reader's own keys, wherever keydefs.cfg leaves the key unbound:\n"
    "  Ctrl+Q                 quit at once, without the end cover\n"
    "  Ctrl+F, /              open the search box\n"
    "  Ctrl+C                 copy the article's text (as F4 exports it) to the\n"
    "                         clipboard and the primary selection; after a drag\n"
    "                         over the text, only the whole lines it selected\n"
    "  F11                    full screen, or back to the window\n"
    "  Ctrl+plus, Ctrl+minus  the window one scale larger or smaller\n"
    "  Ctrl+0                 the window at the scale it opened with",
    run_keys,
};
// Constructed during static initialization, so nothing here has to call it; it must stay below the
// record it takes.
static MagtoolRegistrar registrar(kKeysCommand);

static std::string key_text(int code)
{
    // Zero is settled before the name lookup, so an unbound slot reads "none" and never
    // "scancode:0".
    if (code == 0)
        return "none";
    const char* name = keyname_of_scancode(code);
    // A code without a name keeps its number: an unnamed 300 becomes "scancode:300", so no stored
    // value is lost in the text.
    return name ? name : "scancode:" + std::to_string(code);
}

static int keys_to_text(const MakerFiles& files)
{
    // Starts zeroed, so a slot the read leaves alone prints as "none".
    int codes[SLOT_COUNT] = {};
    if (maker_read_ints(files.in, codes, SLOT_COUNT) < 0) {
        fprintf(stderr, "magtool keys: %s: cannot open\n", files.in);
        return 1;
    }
    std::string text;
    // The table's order sets the order of the lines, while s.slot picks the code; each s.slot must
    // stay below SLOT_COUNT.
    for (const KeySlotName& s : kKeySlotNames)
        text += std::string(s.name) + " = " + key_text(codes[s.slot]) + "\n";
    if (!maker_write_text(files.out, text)) {
        // A null files.out stands for standard output, so the message needs a name for it.
        fprintf(stderr, "magtool keys: %s: cannot write\n", files.out ? files.out : "standard output");
        return 1;
    }
    return 0;
}

static int run_keys(int argc, char** argv)
{
    MakerFiles files;
    // Any status but 0 ends the command here and becomes its exit status.
    if (int status = maker_parse_files(kKeysCommand, argc, argv, &files))
        return status;
    if (files.direction == MAKER_TO_TEXT)
        return keys_to_text(files);
    return maker_text_to_ints(kKeysCommand, files, keys_from_text, SLOT_COUNT);
}
