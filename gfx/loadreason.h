// Why the last picture decode failed, in words an author can act on
// ("biCompression != BI_RGB: save as uncompressed 8- or 24-bit BMP"). The
// decoders keep their 1/0 results and leave the reason here; the fatal stop
// of a failed load names the file and this reason on its second line.
// A picture that decodes but is damaged (the file ends before its last row)
// leaves a warning here instead: the reader shows what there is, and lint
// names it.
#pragma once

#include <cstddef>
#include <cstdint>

// Called by a decoder as it starts (clears the reason and the warning) and
// as it fails.
void load_reason_clear();
void load_reason_set(const char* reason);
// The reason of the last failure, "" when it gave none.
const char* load_reason();

// The name the stop's second line gives to the picture being decoded (the
// DATA/... name rather than a temporary extraction); null: the path itself.
void load_reason_name(const char* name);
// A width or height of 0 or less: the reason says which ("width 0",
// "height -3"), the stop names the picture, and the allocator's own stop
// follows ("Internal error !"). Does not return.
void load_reason_stop_size(const char* path, int width, int height);

// The damage the last decode lived with, "" for none (the first damage
// found is the one kept): rows from firstMissing on are missing because the
// file ends before them (fileEnded) or the image data does.
void load_warning_set(const char* warning);
void load_warning_missing_rows(int firstMissing, int fileEnded);
const char* load_warning();

// Pictures the front end loaded with a warning, in load order (the first
// 64 of a run): lint names them at the line that shows them.
struct LoadDamage {
    char name[256];
    char warning[256];
};
int load_damage_count();
const LoadDamage* load_damage(int i);
void load_damage_add(const char* name, const char* warning);

// The one read of a picture file by path that the path adapters share:
// the whole regular file into memory (a FIFO or a device is refused without
// blocking). 0 when it cannot be read: cannotOpen (a log format with one
// %s, the adapter's own) is logged and the reason set.
struct LoadBytes {
    uint8_t* bytes;
    size_t size;
};
int load_file_read(const char* path, const char* cannotOpen, LoadBytes* file);
void load_file_free(LoadBytes* file);

// A path adapter: the file read as above and held (null when it cannot be
// read) while the adapter's memory decoder runs; load_file_release ends the
// hold, and a decoder about to stop calls it first (load_reason_stop_size
// does).
const LoadBytes* load_file_hold(const char* path, const char* cannotOpen);
void load_file_release();
// load_file_hold, decode, load_file_release.
struct Pix;
int load_file_decode(const char* path, const char* cannotOpen, int (*decode)(const uint8_t*, size_t, Pix*),
                     Pix* pix);
