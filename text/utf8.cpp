// UTF-8 decoding, encoding and simple case folding.
#include "text/utf8.h"

#include "platform/textlibs.h"

#include <unicode/uchar.h>

#include <cstring>

// The second byte of a lead byte's sequence has a narrower range than
// 80..BF where the full range would allow an overlong form, a surrogate or a
// code past U+10FFFF.
static int sequence_length(unsigned char lead, unsigned char* low, unsigned char* high)
{
    *low = 0x80;
    *high = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of codes below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // E0 80..9F would spell a code below 0x800, which fits in two bytes.
        if (lead == 0xE0)
            *low = 0xA0;
        // ED A0..BF would spell the surrogates D800..DFFF.
        if (lead == 0xED)
            *high = 0x9F;
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // F0 80..8F would spell a code below 0x10000, which fits in three bytes.
        if (lead == 0xF0)
            *low = 0x90;
        // F4 90 would already be 0x110000.
        if (lead == 0xF4)
            *high = 0x8F;
        return 4;
    }
    // Not the lead of a longer sequence: ASCII, a continuation byte, C0, C1 or F5..FF.
    return 0;
}

int utf8_decode(const unsigned char* s, size_t n, unsigned* code)
{
    unsigned char lead = s[0];
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    unsigned char low, high;
    int length = sequence_length(lead, &low, &high);
    *code = UTF8_REPLACEMENT;
    if (length == 0)
        return 1;
    // Strips the length marker from the lead byte: for three bytes the mask is 0x0F. E2 82 AC then
    // builds up as 0x2, 0x82, 0x20AC.
    unsigned value = lead & (0x7F >> length);
    for (int i = 1; i < length; i++) {
        if ((size_t)i >= n)
            return i;
        unsigned char c = s[i];
        // The offending byte is not consumed, as it may begin the next character: E2 82 41 gives
        // one U+FFFD for two bytes, and the next call reads 'A'.
        if (i == 1 ? (c < low || c > high) : (c & 0xC0) != 0x80)
            return i;
        value = (value << 6) | (c & 0x3F);
    }
    *code = value;
    return length;
}

int utf8_encode(unsigned code, char out[UTF8_MAX_BYTES])
{
    // Replaced first, so the branches below see only codes that fit in four bytes.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = UTF8_REPLACEMENT;
    if (code < 0x80) {
        out[0] = (char)code;
        return 1;
    }
    // U+00E9 becomes C3 A9.
    if (code < 0x800) {
        out[0] = (char)(0xC0 | (code >> 6));
        out[1] = (char)(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = (char)(0xE0 | (code >> 12));
        out[1] = (char)(0x80 | ((code >> 6) & 0x3F));
        out[2] = (char)(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (code >> 18));
    out[1] = (char)(0x80 | ((code >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((code >> 6) & 0x3F));
    out[3] = (char)(0x80 | (code & 0x3F));
    return 4;
}

// A decoded U+FFFD is bad unless the bytes spell U+FFFD itself.
static bool is_bad(const unsigned char* s, unsigned code, int length)
{
    return code == UTF8_REPLACEMENT && !(length == 3 && s[0] == 0xEF && s[1] == 0xBF && s[2] == 0xBD);
}

size_t utf8_first_invalid(const char* text, size_t n)
{
    const unsigned char* s = (const unsigned char*)text;
    size_t p = 0;
    while (p < n) {
        unsigned code;
        int length = utf8_decode(s + p, n - p, &code);
        if (is_bad(s + p, code, length))
            return p;
        p += (size_t)length;
    }
    return n;
}

std::string utf8_clean(const char* text, size_t n)
{
    const unsigned char* s = (const unsigned char*)text;
    std::string out;
    out.reserve(n);
    size_t p = 0;
    while (p < n) {
        unsigned code;
        int length = utf8_decode(s + p, n - p, &code);
        if (is_bad(s + p, code, length)) {
            // The result can outgrow the input, since a single bad byte turns into three.
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text + p, (size_t)length);
        }
        p += (size_t)length;
    }
    return out;
}

int utf8_cut_tail(const char* text, size_t n)
{
    const unsigned char* s = (const unsigned char*)text;
    // The lead byte of a cut sequence is at most three bytes from the end.
    for (int back = 1; back <= 3 && (size_t)back <= n; back++) {
        unsigned char c = s[n - (size_t)back];
        // Step back over continuation bytes until a byte that is not one.
        if ((c & 0xC0) == 0x80)
            continue;
        unsigned char low, high;
        int length = sequence_length(c, &low, &high);
        // Either the sequence is already whole or this byte starts none, as with ASCII, whose
        // length comes back as 0.
        if (length <= back)
            return 0;
        unsigned code;
        // Complete so far (every byte present is right) but short.
        return utf8_decode(s + n - back, (size_t)back, &code) == back ? back : 0;
    }
    // Empty text, or no lead byte among the last three, leaves nothing to carry over.
    return 0;
}

int utf8_length(const char* text)
{
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text);
    int count = 0;
    // A bad sequence counts as one character, in step with the U+FFFD that utf8_decode gives for
    // it.
    for (size_t p = 0; p < n; count++) {
        unsigned code;
        p += (size_t)utf8_decode(s + p, n - p, &code);
    }
    return count;
}

int utf8_is_right_to_left(unsigned code)
{
    UCharDirection direction = textlibs().u_charDirection((UChar32)code);
    return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

unsigned utf8_fold(unsigned code)
{
    // Simple folding maps one code to one code, so U+00DF stays itself instead of becoming "ss".
    // The default option leaves out the special Turkic treatment of dotted and dotless i.
    return (unsigned)textlibs().u_foldCase((UChar32)code, U_FOLD_CASE_DEFAULT);
}

std::string utf8_fold_text(const char* text)
{
    const unsigned char* s = (const unsigned char*)text;
    size_t n = strlen(text);
    std::string out;
    out.reserve(n);
    for (size_t p = 0; p < n;) {
        unsigned code;
        p += (size_t)utf8_decode(s + p, n - p, &code);
        char bytes[UTF8_MAX_BYTES];
        // The folded character may take a different number of bytes than the original. Bad
        // sequences come out as U+FFFD, so two texts that differ only in their bad bytes can
        // compare equal.
        out.append(bytes, (size_t)utf8_encode(utf8_fold(code), bytes));
    }
    return out;
}
