// Test support: data.rs bytes. An entry is a 270-byte header (magic, a
// 257-byte name field, stored size, file size, compressed flag) and its data.
#pragma once

#include "fsys/mx_fsys.h"
#include "support/files.h"

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace support {

inline std::string archive_le32(int value)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[i] = (char)((unsigned)value >> (8 * i));
    return s;
}

inline std::string archive_header(const std::string& name, int storedSize, int fileSize, int compressed,
                                  int magic = 1638)
{
    std::string h = archive_le32(magic);
    std::string field(257, '\0');
    memcpy(&field[0], name.data(), name.size() < 257 ? name.size() : 257);
    h += field + archive_le32(storedSize) + archive_le32(fileSize) + std::string(1, (char)compressed);
    return h;
}

// An uncompressed entry.
inline std::string archive_stored(const std::string& name, const std::string& data)
{
    return archive_header(name, (int)data.size(), (int)data.size(), 0) + data;
}

// The same of any other container of bytes.
template <class Data, class = std::enable_if_t<!std::is_convertible<Data, std::string>::value>>
std::string archive_stored(const std::string& name, const Data& data)
{
    return archive_stored(name, std::string(data.begin(), data.end()));
}

// The archive's Huffman code of data.
inline std::string archive_huff(const std::string& data)
{
    std::vector<unsigned char> out((size_t)huff_encode_bound((int)data.size()));
    int n = huff_encode((const unsigned char*)data.data(), out.data(), (int)data.size());
    return std::string((const char*)out.data(), (size_t)n);
}

// A compressed entry.
inline std::string archive_compressed(const std::string& name, const std::string& data)
{
    std::string code = archive_huff(data);
    return archive_header(name, (int)code.size(), (int)data.size(), 1) + code;
}

// Locks name in the open issue, reads what the lock's path holds, unlocks.
inline std::string read_locked(const char* name)
{
    ResourceLock* lock = resource_lock(name);
    std::string path = lock->path;
    std::string bytes = read_text(path, "<missing>");
    resource_unlock(path.c_str());
    return bytes;
}

}  // namespace support
