// Resource archive: DATA/... names resolved through data.rs (extracted to
// temporary files while locked) or to plain files in the working directory;
// and the Huffman codec of compressed entries.
#pragma once

#include <cstdio>

struct ResourceLock {
    char path[260];     // what the caller passes to fopen (at most 259 characters)
    int temporary;      // 1: a tmp_<n><suffix> extraction, removed on unlock
    long ownerPid;      // the process that extracted it: a forked child never removes it
    ResourceLock* next;
};

// Where the fields of an entry's header lie (packed, integers 32-bit
// little-endian); the entry's stored data follows the header at once.
enum ResourceHeaderField {
    RESOURCE_HEADER_MAGIC = 0,          // 1638
    RESOURCE_HEADER_NAME = 4,           // 257 bytes, NUL-terminated
    RESOURCE_HEADER_STORED_SIZE = 261,
    RESOURCE_HEADER_FILE_SIZE = 265,
    RESOURCE_HEADER_COMPRESSED = 269,   // one byte
    RESOURCE_HEADER_SIZE = 270,
};

// One entry of the archive directory, as its 270-byte header says.
struct ResourceEntry {
    int magic;          // always 1638
    char name[257];     // NUL-terminated, either slash direction, any case
    int storedSize;     // data bytes after the header
    int fileSize;       // size once extracted
    int compressed;     // header byte: non-zero for a Huffman stream
    int dataOffset;     // archive position of the stored data
    ResourceEntry* next;
};

// Where an issue's names are read from. An issue folder is packed (data.rs)
// or unpacked (a DATA/ tree of plain files).
enum ResourceOrder {
    RESOURCE_PACKED_FIRST,   // data.rs if present, else the DATA/ tree (the reader)
    RESOURCE_TREE_FIRST,     // the DATA/ tree if present, else data.rs (author tools)
    RESOURCE_PACKED_ONLY,    // data.rs only
};

// Opens the issue in issueDir unless one is open. Afterwards resource_lock
// finds a name in the archive, or at its path in the tree (either slash, any
// case, no other normalisation), and otherwise resolves it to the plain file
// of its last component in issueDir. The tree is listed once here (regular
// files only, links are not followed): reopen to see added files.
void resource_open_issue(const char* issueDir, ResourceOrder order);
// resource_open_issue(".", RESOURCE_PACKED_FIRST).
void resource_open();
// Opens an archive file by its path (magtool); does nothing when open.
void resource_open_file(const char* archivePath);
// 1 while the open issue is an unpacked DATA/ tree.
int resource_is_tree();
// The folder given to resource_open_issue ("." for resource_open_file).
const char* resource_issue_dir();
// Never returns null; every failure is a fatal stop.
ResourceLock* resource_lock(const char* name);
void resource_unlock(const char* path);
void resource_close();

// Temporary files extracted by this process so far (the lock counter).
int resource_extraction_count();

// A name's whole file in memory, from the archive (decoded), the tree or
// the plain file, with no temporary file between: what the decoders, the
// configuration readers and the search read. bytes holds size bytes and a
// zero byte after them.
struct ResourceData {
    unsigned char* bytes;
    long size;
};
// 1 with data filled; 0, data empty, when the file cannot be read: it is
// missing, or refused (a link out of the issue, a FIFO, a device, a
// folder), and resource_refusal() says why. A damaged archive entry is a
// fatal stop with the extraction's messages.
int resource_read(const char* name, ResourceData* data);
void resource_data_free(ResourceData* data);
// 1 when resource_read of name would find a file (without reading it); 0
// with resource_refusal() saying why not.
int resource_readable(const char* name);
// Why the last resource_read or resource_fopen failed ("missing", "is a
// link outside the issue", ...); "" after a success.
const char* resource_refusal();
// Opens a lock's path for reading as resource_read opens a file: a link out
// of the issue, a FIFO, a device or a socket is refused (null, with
// resource_refusal() saying why) and never blocks.
FILE* resource_fopen(const ResourceLock* lock);
// The same for a file of the issue named by where it lies rather than
// through a lock (setup.cfg beside data.rs).
FILE* resource_fopen_path(const char* path);
// A file a person names wherever it lies (a face given on the command
// line), whole into memory: a link is followed, but only a regular file is
// read and a FIFO or a device never blocks. 0, data empty, with
// resource_refusal() saying why ("missing", "is a FIFO, not a regular
// file", ...).
int resource_read_named(const char* path, ResourceData* data);

// The part of a name after its last "/" or "\\": the plain file a name not
// held resolves to.
const char* resource_plain_name(const char* name);

// Calls visit for every directory entry in file order (opens the archive
// if needed). A tree's entries are its files in name order, named DATA/...
// as they are on disk, stored uncompressed at offset 0.
typedef void (*ResourceVisitor)(const ResourceEntry* entry, void* context);
void resource_walk(ResourceVisitor visit, void* context);
// The entry a lock of name would extract (the last one of that name in the
// file), or null.
const ResourceEntry* resource_find(const char* name);
// Writes the entry's file contents to path, exactly as resource_lock does
// (a tree entry is copied from its file);
// failures are fatal stops with the same messages.
void resource_extract(const ResourceEntry* entry, const char* path);
// The same into fd, a file open for writing, which it closes (a failed
// close is a "Write error !" stop). The archive is read through the
// descriptor its open keeps.
void resource_extract_to(const ResourceEntry* entry, int fd);

// No file of an issue is larger: an entry declaring more is refused when
// extracted ("HUFF broken !", naming it) and when packed.
enum { kResourceMaxFileSize = 256 << 20 };

// Fills the 270-byte header of an entry (packing); 0 when the name does
// not fit its 256 characters.
int resource_pack_header(unsigned char* header, const char* name, int storedSize, int fileSize, int compressed);

// Huffman codec of compressed entries: a 1024-byte count table, then the
// code words packed least significant bit first, closed by the end code.
//
// Decodes streamSize bytes of stream (nothing beyond them is read; the
// three look-ahead bytes count as zero) into at most capacity bytes of
// output. Returns the number of bytes written, or -1 for a damaged stream:
// shorter than its table, without its end code, or holding more than
// capacity bytes.
// Below kHuffMultiFrom bytes of capacity it takes one byte a table look-up
// (huff_decode_single), from there on several (huff_decode_multi): the
// table of several bytes costs more to build than it saves on a small
// output. The bytes are the same either way.
int huff_decode(const unsigned char* stream, int streamSize, unsigned char* output, int capacity);
enum { kHuffMultiFrom = 8192 };
// The same, one byte per table look-up: the plain form that the fast one is
// checked and measured against.
int huff_decode_single(const unsigned char* stream, int streamSize, unsigned char* output, int capacity);
// The same, several bytes a table look-up whatever the capacity.
int huff_decode_multi(const unsigned char* stream, int streamSize, unsigned char* output, int capacity);
// The same decoding with bounded memory: the stream's streamSize bytes come
// from read in order (the count table first), the decoded bytes go to write
// in pieces; each piece and each read is at most kHuffChunk bytes. read
// fills up to room bytes and returns how many (it stops the program on a
// failure, as write does). Returns the number of bytes decoded, or -1 for a
// damaged stream, as huff_decode does.
enum { kHuffChunk = 1 << 18 };
struct HuffFeed {
    int (*read)(void* context, unsigned char* into, int room);
    void (*write)(void* context, const unsigned char* bytes, int count);
    void* context;
};
long long huff_decode_stream(const HuffFeed* feed, long long streamSize, long long capacity);
// Codes size bytes of input into output, which must hold
// huff_encode_bound(size) bytes; returns the stream's length.
int huff_encode(const unsigned char* input, unsigned char* output, int size);
long long huff_encode_bound(int size);
