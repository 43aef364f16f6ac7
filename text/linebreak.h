// Where a line of UTF-8 text may break: the Unicode line-breaking rules
// (libunibreak) between ideographs and after their punctuation, never before
// closing punctuation or at a no-break space, after a soft hyphen; inside
// Thai, whose words are not spaced, at the word boundaries ICU's dictionary
// finds.
#pragma once

#include <cstddef>
#include <vector>

// Byte offsets (ascending, each > 0 and < n) at which a new line may start.
std::vector<size_t> linebreak_opportunities(const char* text, size_t n);
