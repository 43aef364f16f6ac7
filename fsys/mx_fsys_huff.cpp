// Static Huffman codec of compressed archive entries. Encoder and decoder
// build the same tree from the stored counts; its tie-breaks decide every
// code word.
#include "fsys/mx_fsys.h"

#include "base/misc.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

static const char kUnit[] = "mx_fsys";

// The fast loops load and store whole words in the stream's byte order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the Huffman word loops read little-endian words");

static const int kSymbols = 257;
static const int kEndSymbol = 256;
static const int kTableBytes = 1024;
static const int kMaxNodes = 2 * kSymbols - 1;

struct HuffNode {
    int weight;
    int symbol;          // 0-256 for a leaf, -1 inside
    int index;
    HuffNode* child0;
    HuffNode* child1;
    HuffNode* parent;
};

// Bits of a first-level decode table lookup: one table entry resolves a
// whole code word of up to this many bits.
static const int kLookupBits = 11;
static const int kLookupSize = 1 << kLookupBits;

struct HuffLookup {
    uint16_t value;      // the symbol, or the node reached after kLookupBits bits
    uint8_t length;      // bits taken
    uint8_t kind;        // kLookupLiteral, kLookupEnd or kLookupInner
};

enum { kLookupLiteral = 0, kLookupEnd = 1, kLookupInner = 2 };

// The multi-symbol table: one look-up of kMultiBits bits gives every whole
// byte code word that fits in them, up to three (text codes are about 4.5
// bits long, so a look-up yields two or three bytes). An entry is the bits
// taken in bits 0-5, the number of bytes in 6-7 and the bytes in 8-31
// (first byte lowest, so the entry shifted down is stored as it stands).
// The bits taken come first so that the entry itself is the shift count of
// the bit buffer: nothing stands between the look-up and the next one.
// kMultiSlow (no byte) when the first code word is the end code or longer
// than the look-up. 4096 entries of 4 bytes: 16 KiB, beside the single
// table inside a 32 KiB L1.
static const int kMultiBits = 12;
static const int kMultiSize = 1 << kMultiBits;
static const uint32_t kMultiSlow = 0;
static const int kMultiCountShift = 6;

// A coder state: each thread codes with its own (see the_state).
struct HuffCoder {
    int counts[kSymbols];
    HuffNode nodes[kMaxNodes];
    uint64_t active[kSymbols];        // keys of the nodes not merged yet (see build_tree)
    uint64_t merged[kSymbols];        // keys of the merged nodes not merged again, in queue
    int activeCount;
    int nodeCount;
    HuffNode* root;
    uint64_t codeBits[kSymbols];
    int codeLength[kSymbols];
    HuffLookup lookup[kLookupSize];
    uint32_t multi[kMultiSize];
};

static HuffCoder& the_coder();

static int read_le32(const unsigned char* p)
{
    return (int)((unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24);
}

static void write_le32(unsigned char* p, int value)
{
    unsigned v = (unsigned)value;
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

// The pick order: the smallest weight first (signed), and among equal
// weights the highest index, i.e. the node appended last. A node's key
// holds both, so one integer comparison orders two nodes: the weight with
// its sign bit flipped above, the index counted down below. The keys are
// unique, so the smallest key is exactly the node a full scan of the nodes
// with a running minimum (<=) chooses, whichever way it is found.
static inline uint64_t pick_key(int weight, int index)
{
    return (uint64_t)((uint32_t)weight ^ 0x80000000u) << 32 | (uint32_t)(kMaxNodes - index);
}

static inline int key_index(uint64_t key)
{
    return kMaxNodes - (int)(uint32_t)key;
}

// The active keys sorted, largest first, so the next pick is the last: a
// new key is put in place by a binary search without branches and one move
// of the smaller keys.
static void insert_key(HuffCoder& c, uint64_t key)
{
    uint64_t* const keys = c.active;
    int at = 0;
    if (c.activeCount > 0) {
        // The number of keys above key (they come first).
        const uint64_t* base = keys;
        int n = c.activeCount;
        while (n > 1) {
            int half = n / 2;
            base = base[half - 1] > key ? base + half : base;
            n -= half;
        }
        at = (int)(base - keys) + (*base > key);
    }
    memmove(keys + at + 1, keys + at, sizeof *keys * (size_t)(c.activeCount - at));
    keys[at] = key;
    c.activeCount++;
}

static HuffNode* pick_lightest(HuffCoder& c)
{
    if (c.activeCount <= 0)
        FATAL("Internal error !");
    return &c.nodes[key_index(c.active[--c.activeCount])];
}

static HuffNode* append_node(HuffCoder& c, int weight, int symbol)
{
    HuffNode* node = &c.nodes[c.nodeCount];
    *node = HuffNode{};
    node->weight = weight;
    node->symbol = symbol;
    node->index = c.nodeCount;
    c.nodeCount++;
    return node;
}

static HuffNode* merge(HuffCoder& c, HuffNode* first, HuffNode* second)
{
    // Damaged count tables may overflow the sum; wrap rather than trap.
    int weight = (int)((unsigned)first->weight + (unsigned)second->weight);
    HuffNode* inner = append_node(c, weight, -1);
    inner->child0 = first;
    inner->child1 = second;
    first->parent = inner;
    second->parent = inner;
    return inner;
}

// With no negative count and a sum that fits an int, each merged weight is
// at least the one merged before, so the merged nodes wait in a queue in
// the order they were made, but for one thing: among equal weights the
// newest goes first, so a new node goes in front of the run of its own
// weight at the queue's end. The leaves' keys are sorted once. Each pick is
// then the smaller of the two queues' fronts.
static void merge_in_queues(HuffCoder& c)
{
    int leaves = c.nodeCount;
    uint64_t* const leafKeys = c.active;
    for (int i = 0; i < leaves; i++)
        leafKeys[i] = pick_key(c.nodes[i].weight, i);
    std::sort(leafKeys, leafKeys + leaves);
    uint64_t* const merged = c.merged;
    int leafAt = 0, mergedAt = 0, mergedEnd = 0;
    auto pick = [&]() -> HuffNode* {
        uint64_t key;
        if (leafAt < leaves && (mergedAt == mergedEnd || leafKeys[leafAt] < merged[mergedAt]))
            key = leafKeys[leafAt++];
        else if (mergedAt < mergedEnd)
            key = merged[mergedAt++];
        else
            FATAL("Internal error !");
        return &c.nodes[key_index(key)];
    };
    for (int i = 1; i < leaves; i++) {
        HuffNode* first = pick();
        HuffNode* second = pick();
        HuffNode* inner = merge(c, first, second);
        uint64_t key = pick_key(inner->weight, inner->index);
        int at = mergedEnd;
        while (at > mergedAt && (int)(merged[at - 1] >> 32 ^ 0x80000000u) == inner->weight)
            at--;
        memmove(merged + at + 1, merged + at, sizeof *merged * (size_t)(mergedEnd - at));
        merged[at] = key;
        mergedEnd++;
    }
}

// Any count table: all the active keys in one sorted array.
static void merge_in_order(HuffCoder& c)
{
    c.activeCount = 0;
    int leaves = c.nodeCount;
    for (int i = 0; i < leaves; i++)
        insert_key(c, pick_key(c.nodes[i].weight, i));
    for (int i = 1; i < leaves; i++) {
        HuffNode* first = pick_lightest(c);
        HuffNode* second = pick_lightest(c);
        HuffNode* inner = merge(c, first, second);
        insert_key(c, pick_key(inner->weight, inner->index));
    }
}

static void build_tree()
{
    HuffCoder& c = the_coder();
    c.counts[kEndSymbol] = 1;
    c.nodeCount = 0;
    bool ordered = true;
    long long sum = 0;
    for (int s = 0; s < kSymbols; s++) {
        int count = c.counts[s];
        if (count) {
            append_node(c, count, s);
            ordered = ordered && count > 0;
            sum += count;
        }
    }
    if (ordered && sum <= INT_MAX)
        merge_in_queues(c);
    else
        merge_in_order(c);
    c.root = &c.nodes[c.nodeCount - 1];
}

// The encoder reads a code of every symbol, present or not; the decoder
// writes everything it reads, so it clears nothing.
static void clear_codes()
{
    memset(the_coder().codeBits, 0, sizeof the_coder().codeBits);
    memset(the_coder().codeLength, 0, sizeof the_coder().codeLength);
}

// ---- encoder ----

static void assign_codes()
{
    for (int i = 0; i < the_coder().nodeCount; i++) {
        const HuffNode* leaf = &the_coder().nodes[i];
        if (leaf->symbol < 0)
            continue;
        uint64_t code = 0;
        int length = 0;
        for (const HuffNode* n = leaf; n->parent; n = n->parent) {
            code = code << 1 | (n == n->parent->child1 ? 1u : 0u);
            length++;
        }
        // Counts of an int-sized input cannot build a deeper tree (the
        // depth grows like the Fibonacci numbers); this keeps the 64-bit
        // writer exact.
        if (length > 56)
            FATAL("Internal error !");
        the_coder().codeBits[leaf->symbol] = code;
        the_coder().codeLength[leaf->symbol] = length;
    }
}

long long huff_encode_bound(int size)
{
    // No Huffman code of 257 symbols is longer than the fixed 9-bit one.
    return kTableBytes + (9LL * ((long long)size + 1) + 7) / 8;
}

// The byte counts of the input, in four tallies summed at the end: one tally
// would make each count wait on the store of the one before when a byte
// repeats.
static int (&the_tallies())[4][256];
static void count_bytes(const unsigned char* input, int size)
{
    int (&tallies)[4][256] = the_tallies();
    memset(tallies, 0, sizeof tallies);
    int i = 0;
    for (; i + 4 <= size; i += 4) {
        tallies[0][input[i]]++;
        tallies[1][input[i + 1]]++;
        tallies[2][input[i + 2]]++;
        tallies[3][input[i + 3]]++;
    }
    for (; i < size; i++)
        tallies[0][input[i]]++;
    for (int s = 0; s < 256; s++)
        the_coder().counts[s] = tallies[0][s] + tallies[1][s] + tallies[2][s] + tallies[3][s];
}

int huff_encode(const unsigned char* input, unsigned char* output, int size)
{
    clear_codes();
    count_bytes(input, size);
    for (int s = 0; s < 256; s++)
        write_le32(output + 4 * s, the_coder().counts[s]);
    build_tree();
    assign_codes();

    // 64 bits of accumulator: a code word of up to 56 bits still fits
    // beside 7 pending bits, so code words over 24 bits come out exact.
    uint64_t accumulator = 0;
    int pending = 0;
    long long written = kTableBytes;
    int longest = 0;
    for (int s = 0; s < kSymbols; s++)
        longest = the_coder().codeLength[s] > longest ? the_coder().codeLength[s] : longest;
    int i = 0;
    if (longest <= 32) {
        // Fewer than 32 bits pending and a code word of at most 32 fit the
        // accumulator; whole 32-bit words go out at once.
        for (; i < size; i++) {
            accumulator |= the_coder().codeBits[input[i]] << pending;
            pending += the_coder().codeLength[input[i]];
            if (pending >= 32) {
                uint32_t word = (uint32_t)accumulator;
                memcpy(output + written, &word, 4);   // little-endian: the stream's byte order
                written += 4;
                accumulator >>= 32;
                pending -= 32;
            }
        }
    }
    for (; i <= size; i++) {
        int symbol = i < size ? input[i] : kEndSymbol;
        accumulator += the_coder().codeBits[symbol] << pending;
        pending += the_coder().codeLength[symbol];
        while (pending > 7) {
            output[written++] = (unsigned char)accumulator;
            accumulator >>= 8;
            pending -= 8;
        }
    }
    if (pending > 0)
        output[written++] = (unsigned char)accumulator;
    if (written > INT_MAX)
        FATAL("Internal error !");
    return (int)written;
}

// ---- decoder ----

// Sets the entries of every pattern of size entries whose low length bits
// are code: the patterns that start with one code word, whatever follows.
template <typename Entry>
static void fill_patterns(Entry* table, int size, int code, int length, Entry value)
{
    for (int p = code; p < size; p += 1 << length)
        table[p] = value;
}

// A first code word of the tables' patterns: a leaf within kMultiBits
// levels, or an inner node at that depth or at kLookupBits (symbol -1).
struct FirstCode {
    uint16_t code;
    uint8_t depth;
    int16_t symbol;
    uint16_t node;
};

// The tree's top as the tables need it: the first code words by depth, and
// what the multi table's build keeps.
struct MultiBuild {
    FirstCode codes[kMultiSize];
    int codeCount;
    FirstCode byDepth[kMultiSize];
    int depthStart[kMultiBits + 2];   // byDepth[depthStart[d], depthStart[d + 1]) are d bits deep
    uint16_t first[kMultiSize];         // byte | length << 8, 0 for the end code or no whole code word
    uint32_t tails[kMultiBits + 1][kMultiSize / 2];
    bool tailBuilt[kMultiBits + 1];
};

// What one thread codes with: the search decodes articles on several
// threads at once. Made zeroed at the thread's first coding (calloc: pages
// not used stay untouched) and freed when the thread ends; the streamed
// decode's two buffers are in it too, so a stop inside a feed leaves
// nothing to free.
struct HuffThreadState {
    HuffCoder coder;
    MultiBuild multiBuild;
    int tallies[4][256];
    unsigned char streamWindow[kHuffChunk];
    unsigned char streamOutput[kHuffChunk];
};

struct HuffStateFree {
    void operator()(HuffThreadState* state) const { free(state); }
};

// The plain pointer is what the coding reads (a single load); the holder
// only frees the state when the thread ends.
static thread_local HuffThreadState* threadState = nullptr;

[[gnu::noinline]] static HuffThreadState& make_state()
{
    static thread_local std::unique_ptr<HuffThreadState, HuffStateFree> held;
    held.reset((HuffThreadState*)calloc(1, sizeof(HuffThreadState)));
    if (!held)
        FATAL("Out Of Memory !");
    threadState = held.get();
    return *threadState;
}

static inline HuffThreadState& the_state()
{
    return threadState ? *threadState : make_state();
}

static HuffCoder& the_coder()
{
    return the_state().coder;
}

static int (&the_tallies())[4][256]
{
    return the_state().tallies;
}

// The first code word of every kMultiBits-bit pattern, and the inner nodes
// kLookupBits deep, depth-first from node, reached by the low depth bits
// code: only the tree's top is walked.
static void find_first_codes(MultiBuild& m, const HuffNode* node, int code, int depth)
{
    if (node->symbol < 0 && depth == kLookupBits)
        m.codes[m.codeCount++] = {(uint16_t)code, (uint8_t)depth, -1, (uint16_t)node->index};
    if (node->symbol < 0 && depth < kMultiBits) {
        find_first_codes(m, node->child0, code, depth + 1);
        find_first_codes(m, node->child1, code | 1 << depth, depth + 1);
        return;
    }
    m.codes[m.codeCount++] = {(uint16_t)code, (uint8_t)depth, (int16_t)node->symbol, (uint16_t)node->index};
}

// The first code words in order of depth (a counting sort of the walk's
// order).
static void sort_by_depth(MultiBuild& m)
{
    int counts[kMultiBits + 2] = {};
    for (int i = 0; i < m.codeCount; i++)
        counts[m.codes[i].depth + 1]++;
    for (int d = 0; d <= kMultiBits; d++)
        counts[d + 1] += counts[d];
    memcpy(m.depthStart, counts, sizeof m.depthStart);
    for (int i = 0; i < m.codeCount; i++)
        m.byDepth[counts[m.codes[i].depth]++] = m.codes[i];
}

// Fills a table of 1 << bits patterns level by level: the table of the
// first d - 1 bits is doubled, and then each code word of d bits (the
// inner nodes at the last level) is set once at its own pattern; a pattern
// whose code word is longer is overwritten at a deeper level. A whole
// table costs two copies of it and one store a code word, instead of a
// store for every pattern.
template <typename Entry, typename MakeEntry>
static void fill_by_levels(const MultiBuild& m, Entry* table, int bits, MakeEntry make)
{
    for (int d = 0; d <= bits; d++) {
        if (d > 0)
            memcpy(table + (1 << (d - 1)), table, sizeof(Entry) << (d - 1));
        for (int i = m.depthStart[d]; i < m.depthStart[d + 1]; i++) {
            const FirstCode& c = m.byDepth[i];
            if (c.symbol >= 0 || d == bits)
                table[c.code] = make(c);
        }
    }
}

// Every kLookupBits-bit pattern (first bit in bit 0) leads from the root
// either to a leaf within the pattern or to an inner node after all of it.
static void build_lookup(const MultiBuild& m, HuffLookup* lookup)
{
    fill_by_levels(m, lookup, kLookupBits, [](const FirstCode& c) {
        HuffLookup entry;
        entry.length = c.depth;
        if (c.symbol < 0) {
            entry.value = c.node;
            entry.kind = kLookupInner;
        } else {
            entry.value = (uint16_t)c.symbol;
            entry.kind = c.symbol == kEndSymbol ? kLookupEnd : kLookupLiteral;
        }
        return entry;
    });
}

static void build_first(MultiBuild& m)
{
    fill_by_levels(m, m.first, kMultiBits, [](const FirstCode& c) {
        bool byte = c.symbol >= 0 && c.symbol != kEndSymbol;
        return (uint16_t)(byte ? c.symbol | c.depth << 8 : 0);
    });
}

// The whole byte code words, up to two, that lie within the low budget
// bits of every pattern of that many bits, placed as the second and third
// bytes of a multi entry with their bits and count.
static const uint32_t* multi_tails(MultiBuild& m, int budget)
{
    uint32_t* tails = m.tails[budget];
    if (m.tailBuilt[budget])
        return tails;
    m.tailBuilt[budget] = true;
    for (uint32_t q = 0; q < 1u << budget; q++) {
        uint32_t e2 = m.first[q];   // the bits above q read as zero
        uint32_t l2 = e2 >> 8;
        if (l2 == 0 || l2 > (uint32_t)budget) {
            tails[q] = 0;
            continue;
        }
        uint32_t e3 = m.first[q >> l2];
        uint32_t l3 = e3 >> 8;
        uint32_t ok3 = (l3 != 0) & (l2 + l3 <= (uint32_t)budget);
        tails[q] = (e2 & 0xFF) << 16 | (e3 & 0xFF & (0u - ok3)) << 24 | (l2 + (l3 & (0u - ok3))) |
                   (1 + ok3) << kMultiCountShift;
    }
    return tails;
}

// Each pattern's run of whole byte code words, up to three, stopping at the
// end code or a code word that does not fit: the patterns that start with
// one code word of d bits share the run their other 12 - d bits hold, so
// each entry is that run's tail plus the first byte.
static void build_multi(MultiBuild& m, uint32_t* multi)
{
    build_first(m);
    memset(m.tailBuilt, 0, sizeof m.tailBuilt);
    for (int i = 0; i < m.codeCount; i++) {
        const FirstCode c = m.codes[i];
        if (c.depth == kLookupBits && c.symbol < 0)
            continue;   // the one-symbol table's inner node; its patterns follow
        if (c.symbol < 0 || c.symbol == kEndSymbol) {
            fill_patterns(multi, kMultiSize, c.code, c.depth, kMultiSlow);
            continue;
        }
        const uint32_t* tails = multi_tails(m, kMultiBits - c.depth);
        uint32_t head = (uint32_t)c.symbol << 8 | (uint32_t)c.depth | 1u << kMultiCountShift;
        for (uint32_t q = 0; q < 1u << (kMultiBits - c.depth); q++)
            multi[c.code | q << c.depth] = tails[q] + head;
    }
}

// Reads the code bits least significant first; past the stream it supplies
// zero bits (the three look-ahead bytes) and counts how far it went. The
// stream's bytes [base, end) are in window; a streamed decode slides the
// window along, a whole stream in memory is one window.
struct BitReader {
    const unsigned char* window;
    long long base;          // stream position of window[0]
    long long end;           // stream position after the window's last byte
    long long size;          // bytes of the stream
    long long position;      // next byte to load (may run past size)
    uint64_t buffer;
    int count;
};

// Bytes a window must hold beyond the next one to load before a symbol is
// taken the slow way: a refill and the longest code word a damaged table
// can build (256 bits).
static const int kWindowMargin = 64;

static void refill_careful(BitReader& r)
{
    while (r.count <= 56) {
        uint64_t byte = r.position < r.size ? r.window[r.position - r.base] : 0;
        r.buffer |= byte << r.count;
        r.position++;
        r.count += 8;
    }
}

static long long bits_consumed(const BitReader& r)
{
    return (r.position - kTableBytes) * 8 - r.count;
}

static inline void take_bits(BitReader& r, int n)
{
    r.buffer >>= n;
    r.count -= n;
}

// One symbol by the table and, for a long code word, on down the tree.
static int decode_symbol_slow(BitReader& r)
{
    refill_careful(r);
    const HuffLookup& entry = the_coder().lookup[r.buffer & (kLookupSize - 1)];
    take_bits(r, entry.length);
    if (entry.kind != kLookupInner)
        return entry.value;
    const HuffNode* node = &the_coder().nodes[entry.value];
    while (node->symbol < 0) {
        if (r.count == 0)
            refill_careful(r);
        node = (r.buffer & 1) ? node->child1 : node->child0;
        take_bits(r, 1);
    }
    return node->symbol;
}

// Where decoded bytes go: a buffer handed on to flush whenever it is full
// (no flush: the buffer is the whole output). Capacity bounds the total.
struct ByteSink {
    unsigned char* buffer;
    int size;
    long long capacity;
    long long flushed;       // bytes handed on before the buffer's
    const HuffFeed* feed;
};

// Which fast loop decodes: several bytes a look-up, or one (the plain form,
// kept to check the other against and to measure it, and the cheaper one
// for a small output).
enum DecodeLoop { kLoopMulti, kLoopSingle };

// Reads the table (the first 1024 bytes of the window) and builds the
// decoder, with the multi table when that loop decodes; false for a stream
// of the end symbol alone (an empty file).
static bool start_decoder(const unsigned char* table, DecodeLoop loop)
{
    for (int s = 0; s < 256; s++)
        the_coder().counts[s] = read_le32(table + 4 * s);
    build_tree();
    HuffCoder& c = the_coder();
    if (c.root->symbol >= 0)
        return false;
    MultiBuild& m = the_state().multiBuild;
    m.codeCount = 0;
    find_first_codes(m, c.root, 0, 0);
    sort_by_depth(m);
    build_lookup(m, c.lookup);
    if (loop == kLoopMulti)
        build_multi(m, c.multi);
    return true;
}

// Moves the unread bytes to the window's front and tops it up from the feed;
// false when the feed gives nothing.
static bool slide_window(BitReader& r, unsigned char* window, int windowSize, const HuffFeed* feed)
{
    long long keep = r.end - r.position;
    if (keep > 0)
        memmove(window, window + (r.position - r.base), (size_t)keep);
    else
        keep = 0;
    r.base = r.end - keep;
    long long want = r.size - r.end < windowSize - keep ? r.size - r.end : windowSize - keep;
    int got = feed->read(feed->context, window + keep, (int)want);
    if (got <= 0 || got > want)
        return false;
    r.end += got;
    return true;
}

// Tops the bit buffer up to 56 or more bits from the 8 bytes at word.
static inline void refill_word(const unsigned char* word, uint64_t& buffer, int& count, long long& position)
{
    uint64_t bits;
    memcpy(&bits, word, 8);
    buffer |= bits << count;
    position += (63 - count) >> 3;
    count |= 56;
}

// One look-up of the one-symbol table; false as multi_step.
static inline bool single_step(const HuffLookup* table, uint64_t& buffer, int& count, unsigned char*& out)
{
    HuffLookup e = table[buffer & (kLookupSize - 1)];
    if (e.kind)
        return false;
    *out++ = (unsigned char)e.value;
    buffer >>= e.length;
    count -= e.length;
    return true;
}

// One look-up of the multi-symbol table: its bytes stored whole (4 bytes)
// and the output moved on by their count, unless the slow way must take
// the next code word (kMultiSlow). The entry is the bits it took.
static inline uint32_t multi_store(const uint32_t* table, uint64_t bits, unsigned char*& out)
{
    uint32_t e = table[bits & (kMultiSize - 1)];
    if (e != kMultiSlow) {
        uint32_t run = e >> 8;
        memcpy(out, &run, 4);
        out += e >> kMultiCountShift & 3;
    }
    return e;
}

// The several-bytes loop over the window's bytes [0, windowEnd), while the
// output has room before end; it leaves the reader (buffer, count,
// position) and out where the slow way goes on. The bit buffer is loaded
// from the byte of the next unread bit, so a refill depends on nothing but
// where that bit is, and it is loaded before the third look-up of a round,
// beside it: the round's critical path is its three look-ups alone. A load
// gives at least 57 bits from that bit; the third look-up takes at most 12,
// so a round starts with at least 45 and its three look-ups never run dry.
// Only whole bytes of the window are read, so the code words taken here are
// all within the stream, as the slow way's checks expect.
static inline void multi_run(const uint32_t* table, const unsigned char* bytes, long long windowEnd,
                             const unsigned char* end, uint64_t& buffer, int& count, long long& position,
                             long long base, unsigned char*& out)
{
    // The window's bit of the next code bit; the bits buffered before a
    // slide lie before the window, and the slow way takes them first.
    long long bit = (position - base) * 8 - count;
    // A round's load starts at most two look-ups on, and reads 8 bytes.
    const long long lastRound = windowEnd - 8 - (2 * kMultiBits + 7) / 8;
    if (bit < 0 || (bit >> 3) > lastRound || end - out < 16)
        return;
    unsigned char* o = out;
    uint64_t word;
    memcpy(&word, bytes + (bit >> 3), 8);
    uint64_t bits = word >> (bit & 7);
    long long wordEnd = (bit & ~7LL) + 64;   // the window's bit after the buffer's last
    const unsigned char* const roomEnd = end - 16;
    for (;;) {
        uint32_t e = multi_store(table, bits, o);
        if (__builtin_expect(e == kMultiSlow, 0))
            break;
        bits >>= e & 63;
        bit += e & 63;
        e = multi_store(table, bits, o);
        if (__builtin_expect(e == kMultiSlow, 0))
            break;
        bits >>= e & 63;
        bit += e & 63;
        // The next buffer, loaded beside the third look-up.
        memcpy(&word, bytes + (bit >> 3), 8);
        e = multi_store(table, bits, o);
        if (__builtin_expect(e == kMultiSlow, 0))
            break;
        wordEnd = (bit & ~7LL) + 64;
        bits = word >> ((bit & 7) + (e & 63));
        bit += e & 63;
        if (__builtin_expect((bit >> 3) > lastRound || o > roomEnd, 0))
            break;
    }
    out = o;
    buffer = bits;
    count = (int)(wordEnd - bit);
    position = base + (wordEnd >> 3);
}

// The decoding loop over a reader and a sink; the total decoded, or -1.
static long long decode_symbols(BitReader& r, ByteSink& sink, unsigned char* window, int windowSize,
                                DecodeLoop loop)
{
    const long long codeBits = (r.size - kTableBytes) * 8;
    unsigned char* out = sink.buffer;
    for (;;) {
        if (sink.feed && r.end < r.size && r.end - r.position < kWindowMargin &&
            !slide_window(r, window, windowSize, sink.feed))
            return -1;
        long long room = sink.capacity - sink.flushed;
        unsigned char* const end = sink.buffer + (room < sink.size ? room : sink.size);
        // The reader lives in locals here: stores through the byte pointer
        // could alias it and would force it through memory.
        uint64_t buffer = r.buffer;
        int count = r.count;
        long long position = r.position;
        const unsigned char* const bytes = r.window;
        const long long base = r.base;
        if (loop == kLoopMulti) {
            multi_run(the_coder().multi, bytes, r.end - base, end, buffer, count, position, base, out);
        } else {
            // Four byte literals of at most kLookupBits bits per 56-bit refill.
            const HuffLookup* const table = the_coder().lookup;
            while (position + 8 <= r.end && end - out >= 4) {
                refill_word(bytes + (position - base), buffer, count, position);
                if (!single_step(table, buffer, count, out) || !single_step(table, buffer, count, out) ||
                    !single_step(table, buffer, count, out) || !single_step(table, buffer, count, out))
                    break;
            }
        }
        r.buffer = buffer;
        r.count = count;
        r.position = position;
        if (sink.feed && r.end < r.size && r.end - r.position < kWindowMargin)
            continue;   // slide before the slow way reads near the window's end
        int symbol = decode_symbol_slow(r);
        // A code word that runs past the stream: the end code is missing.
        if (bits_consumed(r) > codeBits)
            return -1;
        if (symbol == kEndSymbol) {
            long long total = sink.flushed + (out - sink.buffer);
            if (sink.feed && out > sink.buffer)
                sink.feed->write(sink.feed->context, sink.buffer, (int)(out - sink.buffer));
            return total;
        }
        if (out == sink.buffer + sink.size && sink.feed && sink.flushed + sink.size < sink.capacity) {
            sink.feed->write(sink.feed->context, sink.buffer, sink.size);
            sink.flushed += sink.size;
            out = sink.buffer;
        }
        if (sink.flushed + (out - sink.buffer) >= sink.capacity || out == sink.buffer + sink.size)
            return -1;
        *out++ = (unsigned char)symbol;
    }
}

static int decode_whole(const unsigned char* stream, int streamSize, unsigned char* output, int capacity,
                        DecodeLoop loop)
{
    if (!stream || streamSize < kTableBytes || capacity < 0)
        return -1;
    if (!start_decoder(stream, loop))
        return 0;
    BitReader r{stream, 0, streamSize, streamSize, kTableBytes, 0, 0};
    ByteSink sink{output, capacity, capacity, 0, nullptr};
    return (int)decode_symbols(r, sink, nullptr, 0, loop);
}

int huff_decode(const unsigned char* stream, int streamSize, unsigned char* output, int capacity)
{
    return decode_whole(stream, streamSize, output, capacity,
                        capacity < kHuffMultiFrom ? kLoopSingle : kLoopMulti);
}

int huff_decode_multi(const unsigned char* stream, int streamSize, unsigned char* output, int capacity)
{
    return decode_whole(stream, streamSize, output, capacity, kLoopMulti);
}

int huff_decode_single(const unsigned char* stream, int streamSize, unsigned char* output, int capacity)
{
    return decode_whole(stream, streamSize, output, capacity, kLoopSingle);
}

long long huff_decode_stream(const HuffFeed* feed, long long streamSize, long long capacity)
{
    unsigned char* const streamWindow = the_state().streamWindow;
    unsigned char* const streamOutput = the_state().streamOutput;
    if (!feed || streamSize < kTableBytes || capacity < 0)
        return -1;
    BitReader r{streamWindow, 0, 0, streamSize, 0, 0, 0};
    if (!slide_window(r, streamWindow, kHuffChunk, feed) || r.end < kTableBytes)
        return -1;
    if (!start_decoder(streamWindow, kLoopMulti))
        return 0;
    r.position = kTableBytes;
    ByteSink sink{streamOutput, kHuffChunk, capacity, 0, feed};
    return decode_symbols(r, sink, streamWindow, kHuffChunk, kLoopMulti);
}
