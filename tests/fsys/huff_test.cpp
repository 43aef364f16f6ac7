#include "support/archive.h"
#include "support/child.h"
#include "support/fatal.h"
#include "support/files.h"
#include "support/reader_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include <sys/mman.h>
#include <unistd.h>

using namespace support;

namespace {

std::string table_with_counts(std::vector<std::pair<int, int>> counts)
{
    std::string table(1024, '\0');
    for (auto [symbol, count] : counts)
        table.replace(4 * symbol, 4, archive_le32(count));
    return table;
}

// Decodes from an exactly sized heap copy, so any read past the stream shows
// under AddressSanitizer (by huff_decode, or the decoder given).
int decode(const std::string& stream, std::string* out, int capacity,
           int (*decoder)(const unsigned char*, int, unsigned char*, int) = huff_decode)
{
    std::vector<unsigned char> in(stream.begin(), stream.end());
    std::vector<unsigned char> output((size_t)capacity);
    int n = decoder(in.data(), (int)in.size(), output.data(), capacity);
    if (n >= 0)
        out->assign((const char*)output.data(), (size_t)n);
    return n;
}

TEST(Huff, KnownStreams)
{
    struct Case { std::string input; std::string table; std::string code; };
    const Case cases[] = {
        // a = 01, b = 00, c = 11, end = 10 (sending order)
        {"abc", table_with_counts({{97, 1}, {98, 1}, {99, 1}}), "\x72"},
        // end = 0, a = 1
        {"a", table_with_counts({{97, 1}}), "\x01"},
        // Equal weights: end (appended last) is picked first, then b: end = 10,
        // b = 11, a = 0.
        {"ab", table_with_counts({{97, 1}, {98, 1}}), "\x0e"},
        // a weighs 2: end and b (1 each) merge first, end = 00, b = 01, a = 1.
        {"aab", table_with_counts({{97, 2}, {98, 1}}), "\x0b"},
        // Only the end symbol: its code has no bits.
        {"", table_with_counts({}), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(archive_huff(c.input), c.table + c.code) << c.input;
        std::string decoded = "<unset>";
        EXPECT_EQ(decode(c.table + c.code, &decoded, (int)c.input.size()), (int)c.input.size()) << c.input;
        EXPECT_EQ(decoded, c.input);
    }
}

std::string random_bytes(size_t n, int alphabet, unsigned seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)(rng() % alphabet);
    return s;
}

// Counts that grow like the Fibonacci numbers give the rarest symbols code
// words of about 30 bits.
std::string fibonacci_skewed()
{
    std::string s;
    int a = 1, b = 1;
    for (int symbol = 0; symbol < 31; symbol++) {
        s.append((size_t)a, (char)('A' + symbol));
        int next = a + b;
        a = b;
        b = next;
    }
    std::shuffle(s.begin(), s.end(), std::mt19937(7));
    return s;
}

TEST(Huff, RoundTrips)
{
    struct Case { const char* what; std::string input; };
    const Case cases[] = {
        {"one byte", "x"},
        {"one symbol repeated", std::string(100000, 'q')},
        {"all byte values", random_bytes(70000, 256, 1)},
        {"small alphabet", random_bytes(12345, 5, 2)},
        {"text", std::string(2000, 'e') + "The quick brown fox jumps over the lazy dog.\n\tZ\xff\x00" + std::string(3, '\0')},
        {"code words over 24 bits", fibonacci_skewed()},
    };
    for (const Case& c : cases) {
        std::string code = archive_huff(c.input);
        ASSERT_LE((long long)code.size(), huff_encode_bound((int)c.input.size())) << c.what;
        std::string decoded;
        ASSERT_EQ(decode(code, &decoded, (int)c.input.size()), (int)c.input.size()) << c.what;
        EXPECT_TRUE(decoded == c.input) << c.what;
    }
}

TEST(Huff, DamagedStreamsAreRefused)
{
    const std::string eight = archive_huff("aaaaaaaa");          // a = 1, end = 0: ff 00
    ASSERT_EQ(eight.substr(1024), std::string("\xff\x00", 2));
    const std::string text = archive_huff("a longer text with some letters in it, repeated. a longer text");
    struct Case { const char* what; std::string stream; int capacity; int expected; };
    const Case cases[] = {
        {"no end code", eight.substr(0, 1024) + "\xff\xff", 100, -1},
        {"more bytes than capacity", eight.substr(0, 1024) + "\xff\xff", 8, -1},
        {"exactly capacity", eight, 8, 8},
        {"last byte missing", text.substr(0, text.size() - 1), 1000, -1},
        {"half of the code missing", text.substr(0, 1024 + (text.size() - 1024) / 2), 1000, -1},
        {"shorter than the table", eight.substr(0, 1000), 100, -1},
        {"table only", eight.substr(0, 1024), 100, -1},
        {"end code within the zero look-ahead", archive_huff("a").substr(0, 1024), 100, -1},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(decode(c.stream, &out, c.capacity), c.expected) << c.what;
    }
}

TEST(Huff, HostileCountTablesStayInBounds)
{
    // Negative, huge and overflowing weights still make a tree; decoding
    // garbage must neither hang nor leave its buffers.
    std::string table = table_with_counts({{0, -5}, {1, 2147483647}, {2, 2147483647}, {3, -2147483647 - 1}, {200, 7}});
    for (int fill : {0x00, 0x55, 0xff}) {
        std::string out;
        int n = decode(table + std::string(64, (char)fill), &out, 16);
        EXPECT_GE(n, -1);
        EXPECT_LE(n, 16);
    }
    // Counts that make every level one symbol deep: code words of 256 bits.
    std::vector<std::pair<int, int>> deep;
    for (int s = 0; s < 256; s++)
        deep.push_back({s, 1 << (s % 30)});
    std::string out;
    EXPECT_GE(decode(table_with_counts(deep) + std::string(4096, '\xa5'), &out, 10000), -1);
}

// Prose of a few words, as articles are: short code words, so a look-up
// takes two or three of them.
std::string prose(size_t n, unsigned seed)
{
    static const char* const words[] = {"the ", "of ", "magazine ", "and ", "a ", "picture ", "is ", "music ",
                                        "Reader, ", "scene. ", "in ", "<#BOLD#>", "1997 ", "\n", "text\n"};
    std::mt19937 rng(seed);
    std::string s;
    while (s.size() < n)
        s += words[rng() % (sizeof words / sizeof words[0])];
    s.resize(n);
    return s;
}

// The stream with one bit of its code flipped.
std::string flipped(std::string stream, size_t bit)
{
    size_t at = 1024 + bit / 8 % (stream.size() - 1024);
    stream[at] = (char)(stream[at] ^ (1 << (bit % 8)));
    return stream;
}

// The multi-byte look-up gives what the one-byte look-up gives, byte for byte
// and failure for failure: sizes about the fast loop's margins, every code
// length from 1 bit to past the table, damaged streams and tight capacities.
TEST(Huff, SeveralBytesALookUpDecodeAsOneByteALookUp)
{
    std::vector<std::pair<int, int>> deep;
    for (int s = 0; s < 256; s++)
        deep.push_back({s, 1 << (s % 30)});
    const std::string text = prose(200000, 11);
    struct Case { const char* what; std::string stream; int capacity; };
    std::vector<Case> cases = {
        {"prose", archive_huff(text), (int)text.size()},
        {"prose with room to spare", archive_huff(text), (int)text.size() + 100},
        {"prose into too little room", archive_huff(text), (int)text.size() - 5},
        {"two symbols, one-bit codes", archive_huff(random_bytes(50000, 2, 12)), 50000},
        {"one symbol", archive_huff(std::string(40000, 'e')), 40000},
        {"five symbols", archive_huff(random_bytes(30001, 5, 13)), 30001},
        {"forty symbols", archive_huff(random_bytes(30002, 40, 14)), 30002},
        {"all byte values", archive_huff(random_bytes(65536, 256, 15)), 65536},
        {"code words over the look-up", archive_huff(fibonacci_skewed()), (int)fibonacci_skewed().size()},
        {"prose cut short", archive_huff(text).substr(0, 1024 + 5000), (int)text.size()},
        {"garbage under 256-bit code words", table_with_counts(deep) + random_bytes(20000, 256, 16), 100000},
        {"garbage under a prose table", archive_huff(text).substr(0, 1024) + random_bytes(20000, 256, 17), 400000},
    };
    for (int n = 0; n <= 40; n++)
        cases.push_back({"short prose", archive_huff(prose((size_t)n, 20 + n)), n});
    for (size_t bit : {0u, 7u, 100u, 4095u, 77777u, 300001u})
        cases.push_back({"prose with a flipped bit", flipped(archive_huff(text), bit), (int)text.size()});
    for (const Case& c : cases) {
        std::string fast = "<unset>", plain = "<unset>";
        int expected = decode(c.stream, &plain, c.capacity, huff_decode_single);
        EXPECT_EQ(decode(c.stream, &fast, c.capacity, huff_decode_multi), expected) << c.what << " " << c.capacity;
        if (expected >= 0) {
            EXPECT_TRUE(fast == plain) << c.what << " " << c.capacity;
        }
    }
}

// A feed over a string that checks the decoder reads in order, within the
// stream, and hands on pieces no larger than a chunk.
struct StringFeed {
    const std::string* stream;
    size_t at = 0;
    std::string out;
    bool misused = false;

    static int read(void* context, unsigned char* into, int room)
    {
        StringFeed& f = *(StringFeed*)context;
        if (room <= 0 || room > kHuffChunk || f.at + (size_t)room > f.stream->size())
            f.misused = true;
        size_t n = std::min((size_t)room, f.stream->size() - f.at);
        memcpy(into, f.stream->data() + f.at, n);
        f.at += n;
        return (int)n;
    }
    static void write(void* context, const unsigned char* bytes, int count)
    {
        StringFeed& f = *(StringFeed*)context;
        if (count <= 0 || count > kHuffChunk)
            f.misused = true;
        f.out.append((const char*)bytes, (size_t)count);
    }
};

// The streamed decode gives what the whole decode gives, byte for byte and
// failure for failure, wherever the chunk edges fall.
TEST(Huff, StreamedDecodeMatchesTheWholeDecode)
{
    std::vector<std::pair<int, int>> deep;
    for (int s = 0; s < 256; s++)
        deep.push_back({s, 1 << (s % 30)});
    const std::string deepTable = table_with_counts(deep);
    const std::string text = random_bytes(3 * kHuffChunk + 17, 40, 7);
    struct Case { const char* what; std::string stream; int capacity; };
    const Case cases[] = {
        {"empty file", archive_huff(""), 10},
        {"one byte", archive_huff("x"), 1},
        {"a chunk less one", archive_huff(random_bytes(kHuffChunk - 1, 256, 3)), kHuffChunk - 1},
        {"one chunk", archive_huff(random_bytes(kHuffChunk, 256, 4)), kHuffChunk},
        {"a chunk and one", archive_huff(random_bytes(kHuffChunk + 1, 256, 5)), kHuffChunk + 1},
        {"text over several chunks", archive_huff(text), (int)text.size()},
        {"room to spare", archive_huff(text), 4 * kHuffChunk},
        {"one byte too many", archive_huff(text), (int)text.size() - 1},
        {"a chunk too many", archive_huff(text), 2 * kHuffChunk},
        {"cut short", archive_huff(text).substr(0, 1024 + 2 * kHuffChunk / 3), 4 * kHuffChunk},
        {"skewed counts, long code words", archive_huff(fibonacci_skewed()), (int)fibonacci_skewed().size()},
        {"garbage under 256-bit code words", deepTable + random_bytes(3 * kHuffChunk, 256, 9), 8 * kHuffChunk},
        {"table only", archive_huff("aaaa").substr(0, 1024), 100},
        {"shorter than the table", std::string(1000, '\1'), 100},
    };
    for (const Case& c : cases) {
        std::string whole;
        int expected = decode(c.stream, &whole, c.capacity);
        StringFeed feed;
        feed.stream = &c.stream;
        HuffFeed hooks = {StringFeed::read, StringFeed::write, &feed};
        long long got = huff_decode_stream(&hooks, (long long)c.stream.size(), c.capacity);
        EXPECT_EQ(got, expected) << c.what;
        if (expected >= 0) {
            EXPECT_TRUE(feed.out == whole) << c.what;
        }
        EXPECT_FALSE(feed.misused) << c.what;
    }
}

// The tree by the rule as it stands, slowly: every pick scans the nodes not
// merged yet in the order they were made and keeps the last of the
// lightest (a running minimum with <=); the first pick is child 0.
struct PlainTree {
    struct Node { int weight; int symbol; int child[2]; };
    std::vector<Node> nodes;

    explicit PlainTree(const std::string& table)
    {
        std::vector<bool> merged;
        for (int s = 0; s < 257; s++) {
            int count = 1;
            if (s < 256)
                memcpy(&count, table.data() + 4 * s, 4);
            if (count)
                nodes.push_back({count, s, {-1, -1}});
        }
        merged.assign(nodes.size(), false);
        size_t leaves = nodes.size();
        auto pick = [&] {
            int best = -1;
            for (size_t i = 0; i < nodes.size(); i++)
                if (!merged[i] && (best < 0 || nodes[i].weight <= nodes[(size_t)best].weight))
                    best = (int)i;
            merged[(size_t)best] = true;
            return best;
        };
        for (size_t i = 1; i < leaves; i++) {
            int a = pick();
            int b = pick();
            int weight = (int)((unsigned)nodes[(size_t)a].weight + (unsigned)nodes[(size_t)b].weight);
            nodes.push_back({weight, -1, {a, b}});
            merged.push_back(false);
        }
    }

    // The stream of data under this tree: the table, then each code word
    // from the root down, least significant bit first, and the end code.
    std::string encode(const std::string& table, const std::string& data) const
    {
        std::vector<std::string> paths(257);
        std::vector<std::pair<int, std::string>> walk = {{(int)nodes.size() - 1, ""}};
        while (!walk.empty()) {
            auto [at, path] = walk.back();
            walk.pop_back();
            const Node& n = nodes[(size_t)at];
            if (n.symbol >= 0)
                paths[(size_t)n.symbol] = path;
            else
                for (int bit : {0, 1})
                    walk.push_back({n.child[bit], path + (char)('0' + bit)});
        }
        std::string bits;
        for (unsigned char c : data)
            bits += paths[c];
        bits += paths[256];
        std::string out = table;
        for (size_t i = 0; i < bits.size(); i += 8) {
            unsigned char byte = 0;
            for (size_t j = i; j < bits.size() && j < i + 8; j++)
                byte = (unsigned char)(byte | (bits[j] - '0') << (j - i));
            out += (char)byte;
        }
        return out;
    }

    // Decodes bit by bit down the tree: -1 when a code word runs past the
    // stream or the output passes capacity.
    int decode(const std::string& stream, std::string* out, int capacity) const
    {
        out->clear();
        long long bits = ((long long)stream.size() - 1024) * 8, at = 0;
        for (;;) {
            int node = (int)nodes.size() - 1;
            while (nodes[(size_t)node].symbol < 0) {
                if (at >= bits)
                    return -1;
                int bit = (unsigned char)stream[1024 + (size_t)(at / 8)] >> (at % 8) & 1;
                node = nodes[(size_t)node].child[bit];
                at++;
            }
            if (nodes[(size_t)node].symbol == 256)
                return (int)out->size();
            if ((int)out->size() == capacity)
                return -1;
            *out += (char)nodes[(size_t)node].symbol;
        }
    }
};

std::string counts_of(const std::string& data)
{
    std::vector<std::pair<int, int>> counts;
    for (int s = 0; s < 256; s++) {
        int n = (int)std::count(data.begin(), data.end(), (char)s);
        if (n)
            counts.push_back({s, n});
    }
    return table_with_counts(counts);
}

// Equal counts everywhere (ties at every level), counts of all sizes, and
// the tables a damaged archive may hold: the coder's tree is the one the
// plain rule builds, code word for code word.
TEST(Huff, TheTreeIsTheOneThePlainRuleBuilds)
{
    std::string ties;
    for (int s = 0; s < 40; s++)
        ties.append(s < 24 ? 7 : 3 + s % 2, (char)('a' + s));
    std::string powers;
    for (int s = 0; s < 12; s++)
        powers.append((size_t)1 << s, (char)('A' + s));
    const std::string inputs[] = {ties, powers, fibonacci_skewed(), prose(30000, 3), random_bytes(5000, 256, 4),
                                  random_bytes(777, 3, 5), std::string(9, 'z'), "ab", ""};
    for (const std::string& data : inputs) {
        std::string table = counts_of(data);
        EXPECT_TRUE(archive_huff(data) == PlainTree(table).encode(table, data)) << data.size();
    }
    // Counts no data gives: negative, overflowing, zero-sum, equal giants.
    const std::string tables[] = {
        table_with_counts({{0, -5}, {1, 2147483647}, {2, 2147483647}, {3, -2147483647 - 1}, {200, 7}}),
        table_with_counts({{10, -1}, {11, -1}, {12, -1}, {13, 2}, {14, 1}}),
        table_with_counts({{1, 1073741824}, {2, 1073741824}, {3, 1073741824}, {4, 5}}),
        table_with_counts({{65, 2147483647}, {66, 1}}),
    };
    for (const std::string& table : tables)
        for (unsigned seed = 0; seed < 4; seed++) {
            std::string stream = table + random_bytes(40 + seed * 300, 256, seed);
            std::string expected, got;
            int n = PlainTree(table).decode(stream, &expected, 1 << 14);
            for (auto decoder : {huff_decode, huff_decode_single, huff_decode_multi}) {
                EXPECT_EQ(decode(stream, &got, 1 << 14, decoder), n) << seed;
                if (n >= 0) {
                    EXPECT_TRUE(got == expected) << seed;
                }
            }
        }
}

// huff_decode takes the one-byte loop below kHuffMultiFrom bytes of room and
// the several-bytes loop from there: the same bytes and failures on both
// sides of the edge, and one thread's tables built for one entry never show
// in the next, whether the next is larger, smaller, deeper or shallower.
TEST(Huff, EntriesEitherSideOfTheLoopsEdgeDecodeAlike)
{
    struct Entry { std::string data; int capacity; };
    std::vector<Entry> entries;
    const int edge = kHuffMultiFrom;
    for (int size : {edge - 1, edge, edge + 1}) {
        entries.push_back({prose((size_t)size, (unsigned)size), size});
        entries.push_back({random_bytes((size_t)size, 256, (unsigned)size), size});
        entries.push_back({fibonacci_skewed().substr(0, (size_t)size), size});
        entries.push_back({random_bytes((size_t)size, 2, (unsigned)size), size});
        entries.push_back({prose((size_t)size, 9), size - 1});   // too little room
        entries.push_back({prose((size_t)size - 40, 9), size});  // room to spare
    }
    entries.push_back({prose(100, 2), 100});
    entries.push_back({random_bytes(300000, 40, 8), 300000});
    for (int round = 0; round < 2; round++) {
        for (const Entry& e : entries) {
            std::string stream = archive_huff(e.data);
            std::string table = stream.substr(0, 1024);
            std::string expected, got;
            int n = PlainTree(table).decode(stream, &expected, e.capacity);
            EXPECT_EQ(n, e.capacity < (int)e.data.size() ? -1 : (int)e.data.size());
            for (auto decoder : {huff_decode, huff_decode_single, huff_decode_multi}) {
                EXPECT_EQ(decode(stream, &got, e.capacity, decoder), n) << e.data.size() << " " << e.capacity;
                if (n >= 0) {
                    EXPECT_TRUE(got == expected) << e.data.size() << " " << e.capacity;
                }
            }
        }
        std::reverse(entries.begin(), entries.end());
    }
}

// Bytes that end where a page no one may touch begins: a read or a store
// one byte past them stops the test, in any build.
class BytesBeforeAGuard {
public:
    explicit BytesBeforeAGuard(size_t size)
    {
        const size_t page = (size_t)sysconf(_SC_PAGESIZE);
        length_ = (size + page - 1) / page * page + page;
        void* map = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            abort();
        map_ = (unsigned char*)map;
        if (mprotect(map_ + length_ - page, page, PROT_NONE) != 0)
            abort();
        bytes_ = map_ + length_ - page - size;
    }
    ~BytesBeforeAGuard() { munmap(map_, length_); }
    BytesBeforeAGuard(const BytesBeforeAGuard&) = delete;
    BytesBeforeAGuard& operator=(const BytesBeforeAGuard&) = delete;
    unsigned char* bytes() { return bytes_; }

private:
    unsigned char* map_;
    unsigned char* bytes_;
    size_t length_;
};

// The several-bytes loop reads whole words ahead of the next code bit and
// stores four bytes a look-up; near the stream's last bytes and the
// output's last bytes it must hand over to the careful way. Every tail
// length of the code, streams cut inside the fast loop's reach, outputs of
// exactly the size and outputs that run out first, each against a guard
// page, give what the one-byte loop gives.
TEST(Huff, TheLastBytesOfStreamAndOutputStayInside)
{
    struct Case { std::string stream; int capacity; };
    std::vector<Case> cases;
    for (int n = 3000; n < 3040; n++) {
        std::string stream = archive_huff(prose((size_t)n, 40 + n));
        // Too little room by up to 40 bytes: the output's end comes before
        // the stream's last bytes.
        for (int capacity = n + 1; capacity >= n - 40; capacity--)
            cases.push_back({stream, capacity});
        for (size_t cut = 1; cut <= 12; cut++)
            cases.push_back({stream.substr(0, stream.size() - cut), n});
    }
    for (const Case& c : cases) {
        std::string expected = "<unset>";
        int n = decode(c.stream, &expected, c.capacity, huff_decode_single);
        BytesBeforeAGuard in(c.stream.size());
        BytesBeforeAGuard out((size_t)c.capacity);
        memcpy(in.bytes(), c.stream.data(), c.stream.size());
        ASSERT_EQ(huff_decode_multi(in.bytes(), (int)c.stream.size(), out.bytes(), c.capacity), n)
            << c.stream.size() << " " << c.capacity;
        if (n >= 0) {
            ASSERT_TRUE(memcmp(out.bytes(), expected.data(), (size_t)n) == 0) << c.stream.size() << " " << c.capacity;
        }
    }
}

} // namespace
