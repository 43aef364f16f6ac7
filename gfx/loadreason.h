// Why the last picture decode failed, in words an author can act on
// ("biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP"). The
// decoders keep their 1/0 results and leave the reason here; the fatal stop
// of a failed load names the file and this reason on its second line.
#pragma once

// Called by a decoder as it starts (clears the reason) and as it fails.
void load_reason_clear();
void load_reason_set(const char* reason);
// The reason of the last failure, "" when it gave none.
const char* load_reason();
