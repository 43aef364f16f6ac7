// UTF-8 text: decoding with U+FFFD for what is not UTF-8, encoding, the
// clean-up of a buffer, the position of the first bad sequence, and Unicode
// simple case folding for comparisons without regard to case.
#pragma once

#include <cstddef>
#include <string>

enum { UTF8_REPLACEMENT = 0xFFFD, UTF8_MAX_BYTES = 4 };

// Decodes the character at s (n bytes available, n >= 1) into *code and
// returns the bytes it takes. A sequence that is not UTF-8 (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, or cut
// short) gives U+FFFD and takes its longest valid head, at least one byte,
// so every bad sequence is one replacement character.
int utf8_decode(const unsigned char* s, size_t n, unsigned* code);
// Writes the character as UTF-8 (1 to 4 bytes) and returns the count; a code
// outside Unicode or a surrogate is written as U+FFFD.
int utf8_encode(unsigned code, char out[UTF8_MAX_BYTES]);
// Byte offset of the first bad sequence of the n bytes, or n when there is none.
size_t utf8_first_invalid(const char* s, size_t n);
// The bytes with every bad sequence replaced by U+FFFD.
std::string utf8_clean(const char* s, size_t n);
// Bytes of an incomplete sequence at the end of s that more bytes could still
// complete (0 to 3): a reader of pieces carries them into the next piece.
int utf8_cut_tail(const char* s, size_t n);
// Number of characters (code points) of a NUL-ended UTF-8 text.
int utf8_length(const char* text);
// 1 for a character of a right-to-left script (bidirectional class R or AL).
int utf8_is_right_to_left(unsigned code);
// Unicode simple case folding (CaseFolding.txt, status C and S).
unsigned utf8_fold(unsigned code);
// The text with every character simply case-folded.
std::string utf8_fold_text(const char* text);
