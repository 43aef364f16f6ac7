// Line-break opportunities: libunibreak, with ICU's dictionary for Thai.
#include "text/linebreak.h"

#include "platform/textlibs.h"

#include "text/utf8.h"

#include <linebreak.h>
#include <unicode/ubrk.h>
#include <unicode/utypes.h>

#include <string>

static bool is_thai(unsigned code)
{
    return code >= 0x0E00 && code <= 0x0E7F;
}

// The word boundaries inside runs of Thai letters.
static void thai_words(const char* text, size_t n, std::vector<char>* allowed)
{
    // ICU answers in UTF-16 indexes but the result is in byte offsets, so each unit records where
    // its character starts.
    std::vector<UChar> units;
    std::vector<size_t> byteOf;   // UTF-16 index -> byte offset
    bool any = false;
    const unsigned char* s = (const unsigned char*)text;
    for (size_t p = 0; p < n;) {
        unsigned code;
        int length = utf8_decode(s + p, n - p, &code);
        any = any || is_thai(code);
        if (code >= 0x10000) {
            // U+1F600 becomes the surrogates D83D DE00, and both units map to the same byte
            // offset.
            units.push_back((UChar)(0xD800 + ((code - 0x10000) >> 10)));
            byteOf.push_back(p);
            units.push_back((UChar)(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            units.push_back((UChar)code);
        }
        byteOf.push_back(p);
        p += (size_t)length;
    }
    byteOf.push_back(n);
    if (!any)
        return;
    UErrorCode error = U_ZERO_ERROR;
    UBreakIterator* words = textlibs().ubrk_open(UBRK_WORD, "th", units.data(), (int32_t)units.size(), &error);
    if (U_FAILURE(error))
        return;
    for (int32_t at = textlibs().ubrk_first(words); at != UBRK_DONE; at = textlibs().ubrk_next(words)) {
        if (at <= 0 || at >= (int32_t)units.size())
            continue;
        size_t offset = byteOf[(size_t)at];
        unsigned before = 0, after = 0;
        // Walks back over continuation bytes to the lead byte of the character before: from a
        // boundary at 3, a three-byte Thai letter is found at 0.
        size_t back = offset - 1;
        while (back > 0 && (s[back] & 0xC0) == 0x80)
            back--;
        utf8_decode(s + back, offset - back, &before);
        utf8_decode(s + offset, n - offset, &after);
        // Boundaries beside a space or a Latin letter stay as libunibreak decided. Entries are
        // only set here, not cleared, so an ICU failure leaves those breaks intact.
        if (is_thai(before) && is_thai(after))
            (*allowed)[offset] = 1;
    }
    textlibs().ubrk_close(words);
}

std::vector<size_t> linebreak_opportunities(const char* text, size_t n)
{
    static bool ready = false;
    if (!ready) {
        textlibs().init_linebreak();
        ready = true;
    }
    std::vector<size_t> offsets;
    if (n == 0)
        return offsets;
    std::string clean = utf8_clean(text, n);   // the library reads only whole sequences
    // A text whose length changes in cleaning gets no opportunities at all.
    if (clean.size() != n)
        return offsets;
    std::vector<char> breaks(n);
    textlibs().set_linebreaks_utf8((const utf8_t*)text, n, nullptr, breaks.data());
    std::vector<char> allowed(n + 1, 0);
    // libunibreak marks the byte after which a break falls, while the result names the byte that
    // starts the new line: in "a b" the mark on the space at 1 allows offset 2. The last byte is
    // left out because no line starts at n.
    for (size_t i = 0; i + 1 < n; i++)
        allowed[i + 1] = breaks[i] == LINEBREAK_ALLOWBREAK || breaks[i] == LINEBREAK_MUSTBREAK;
    thai_words(text, n, &allowed);
    for (size_t i = 1; i < n; i++)
        if (allowed[i])
            offsets.push_back(i);
    return offsets;
}
