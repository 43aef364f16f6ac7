// Test support: data.rs bytes. An entry is a 270-byte header (magic, a
// 257-byte name field, stored size, file size, compressed flag) and its data.
#pragma once

#include <cstring>
#include <string>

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

// An uncompressed entry; Data is any container of bytes.
template <class Data>
std::string archive_stored(const std::string& name, const Data& data)
{
    return archive_header(name, (int)data.size(), (int)data.size(), 0) + std::string(data.begin(), data.end());
}

}  // namespace support
