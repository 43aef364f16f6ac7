// Ctrl+C: the article shown, as F4 exports it, onto the X selections.
#include "shell/magazine.h"
#include "shell/magazine_local.h"

#include "articles/art.h"
#include "platform/xwindow.h"
#include "text/textenc.h"

#include <cstdio>
#include <string>

static std::string utf8_of_latin1(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += (char)c;
        } else {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

int magazine_copy_article()
{
    const Art* art = magazine_current_article();
    std::string text;
    if (!art || !art_export_string(art, &text))
        return 0;
    if (!textenc_is_utf8())
        text = utf8_of_latin1(text);
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n')
        lines++;
    char said[64];
    if (!xwindow_offer_selection(text)) {
        magazine_say("Nothing copied: no X clipboard here");
        return 0;
    }
    snprintf(said, sizeof said, lines == 1 ? "Copied %i line" : "Copied %i lines", lines);
    magazine_say(said);
    return 1;
}
