#include "KestKit/Utilities/KestLZFSE.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Block magics, read as little-endian 32-bit words.
constexpr uint32_t kEndOfStreamMagic = 0x24787662;   // "bvx$"
constexpr uint32_t kUncompressedMagic = 0x2d787662;  // "bvx-"
constexpr uint32_t kFSEv1Magic = 0x31787662;         // "bvx1"
constexpr uint32_t kFSEv2Magic = 0x32787662;         // "bvx2"
constexpr uint32_t kLZVNMagic = 0x6e787662;          // "bvxn"

// Alphabet and state-table sizes of the four entropy-coded streams.
constexpr int kLSymbols = 20;
constexpr int kMSymbols = 20;
constexpr int kDSymbols = 64;
constexpr int kLiteralSymbols = 256;
constexpr int kFrequencyCount = kLSymbols + kMSymbols + kDSymbols + kLiteralSymbols;
constexpr int kLStates = 64;
constexpr int kMStates = 64;
constexpr int kDStates = 256;
constexpr int kLiteralStates = 1024;

// What one block may hold; the encoder never exceeds these and the working set is sized by them.
constexpr uint32_t kMaxMatchesPerBlock = 10000;
constexpr uint32_t kMaxLiteralsPerBlock = 40000;

// The plain header is the in-memory record of 7 counts, two bit counts, seven states and the four
// frequency tables (770 bytes), padded to its 4-byte alignment.
constexpr size_t kFSEv1HeaderSize = 772;
// The packed header: magic, raw size and three 64-bit words; the frequency tables follow.
constexpr size_t kFSEv2FixedHeaderSize = 32;

// L, M and D values are a symbol's base plus that many extra bits read after the state bits.
constexpr std::array<uint8_t, kLSymbols> kLExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
constexpr std::array<int32_t, kLSymbols> kLBase{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr std::array<uint8_t, kMSymbols> kMExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
constexpr std::array<int32_t, kMSymbols> kMBase{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
constexpr std::array<uint8_t, kDSymbols> kDExtraBits{0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,
                                                     4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,
                                                     8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11,
                                                     12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
constexpr std::array<int32_t, kDSymbols> kDBase{
    0,     1,     2,     3,     4,     6,     8,     10,     12,     16,     20,     24,    28,
    36,    44,    52,    60,    76,    92,    108,   124,    156,    188,    220,    252,   316,
    380,   444,   508,   636,   764,   892,   1020,  1276,   1532,   1788,   2044,   2556,  3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284,  14332,  16380,  20476,  24572, 28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

uint64_t loadLittleEndian(const uint8_t* p, size_t count) {
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value |= uint64_t(p[i]) << (8 * i);
    return value;
}

uint32_t load32(const uint8_t* p) {
    return uint32_t(loadLittleEndian(p, 4));
}
uint16_t load16(const uint8_t* p) {
    return uint16_t(loadLittleEndian(p, 2));
}

uint32_t field(uint64_t word, int offset, int width) {
    return uint32_t((word >> offset) & ((uint64_t(1) << width) - 1));
}

// The growing result. Every append is checked against the caller's bound first; capacity grows
// geometrically with what was actually produced, never with what a header claims.
class Output {
public:
    explicit Output(qsizetype limit) : limit_(std::max<qsizetype>(limit, 0)) {}

    qsizetype size() const { return size_; }
    qsizetype room() const { return limit_ - size_; }

    bool append(const uint8_t* bytes, size_t count) {
        if (!grow(count)) return false;
        if (count != 0) std::memcpy(buffer_.data() + size_, bytes, count);
        size_ += qsizetype(count);
        return true;
    }

    // Copies `length` bytes starting `distance` bytes back; overlapping copies repeat the pattern.
    // The caller has checked 1 <= distance <= size().
    bool copyMatch(size_t distance, size_t length) {
        if (!grow(length)) return false;
        char* d = buffer_.data();
        const qsizetype from = size_ - qsizetype(distance);
        if (distance >= length) {
            std::memcpy(d + size_, d + from, length);
        } else {
            for (size_t i = 0; i < length; ++i)
                d[size_ + qsizetype(i)] = d[from + qsizetype(i)];
        }
        size_ += qsizetype(length);
        return true;
    }

    QByteArray take() {
        buffer_.resize(size_);
        return std::move(buffer_);
    }

private:
    bool grow(size_t count) {
        if (count > size_t(room())) return false;
        const qsizetype needed = size_ + qsizetype(count);
        if (needed > buffer_.size()) {
            const qsizetype doubled = std::max<qsizetype>(4096, buffer_.size() * 2);
            buffer_.resize(std::min(limit_, std::max(needed, doubled)));
        }
        return true;
    }

    QByteArray buffer_;
    qsizetype size_ = 0;
    qsizetype limit_;
};

// Reads an entropy-coded stream from its last byte towards its first: the encoder wrote it forwards,
// least significant bit first, so the first symbol's bits are the most significant ones at the end.
// The accumulator keeps 56..63 bits after every refill, enough for one group of symbols. A refill
// may load bytes before the stream's own start (they are never consumed by a sound stream), but
// never before the start of the input.
class BackwardBitReader {
public:
    bool start(const uint8_t* input, size_t end, int32_t finalBits) {
        input_ = input;
        if (finalBits < -7 || finalBits > 0) return false;
        const size_t bytes = finalBits != 0 ? 8 : 7;
        if (end < bytes) return false;
        position_ = end - bytes;
        accumulator_ = loadLittleEndian(input_ + position_, bytes);
        count_ = int(bytes) * 8 + finalBits;
        // The padding bits above the last written bit must be zero.
        return (accumulator_ >> count_) == 0;
    }

    bool refill() {
        const int bits = (63 - count_) & ~7;
        const size_t bytes = size_t(bits) / 8;
        if (bytes > position_) return false;
        if (bytes == 0) return true;
        position_ -= bytes;
        accumulator_ = (accumulator_ << bits) | loadLittleEndian(input_ + position_, bytes);
        count_ += bits;
        return true;
    }

    bool pull(int bits, uint32_t& value) {
        if (bits < 0 || bits > count_) return false;
        count_ -= bits;
        value = uint32_t(accumulator_ >> count_);
        accumulator_ &= (uint64_t(1) << count_) - 1;
        return true;
    }

private:
    const uint8_t* input_ = nullptr;
    size_t position_ = 0;
    uint64_t accumulator_ = 0;
    int count_ = 0;  // 0..63
};

// One decoder state: the state bits to read, and the base the next state is built on. States past the
// sum of a table's frequencies are left unused (bits < 0) and reaching one is an error.
struct SymbolEntry {
    int8_t bits = -1;
    uint8_t symbol = 0;
    int16_t delta = 0;
};

struct ValueEntry {
    int8_t stateBits = -1;
    int8_t valueBits = 0;
    int16_t delta = 0;
    int32_t base = 0;
};

// Symbol s owns the states [offset, offset + f) in symbol order. State j of them reads k bits
// (k - 1 for the upper states) and moves to delta + bits, so that the states of one symbol together
// cover [0, nstates) exactly once.
template <typename Store>
bool buildTable(int nstates, int nsymbols, const uint16_t* frequencies, Store store) {
    const int nstatesLeadingZeros = std::countl_zero(unsigned(nstates));
    int state = 0;
    for (int s = 0; s < nsymbols; ++s) {
        const int f = frequencies[s];
        if (f == 0) continue;
        if (f > nstates - state) return false;
        const int k = std::countl_zero(unsigned(f)) - nstatesLeadingZeros;
        const int j0 = ((2 * nstates) >> k) - f;
        for (int j = 0; j < f; ++j) {
            if (j < j0) {
                store(state++, s, k, ((f + j) << k) - nstates);
            } else {
                store(state++, s, k - 1, (j - j0) << (k - 1));
            }
        }
    }
    return true;
}

bool buildSymbolTable(const uint16_t* frequencies, std::array<SymbolEntry, kLiteralStates>& table) {
    table.fill(SymbolEntry{});
    return buildTable(kLiteralStates, kLiteralSymbols, frequencies, [&](int state, int symbol, int bits, int delta) {
        table[size_t(state)] = SymbolEntry{int8_t(bits), uint8_t(symbol), int16_t(delta)};
    });
}

template <size_t States, size_t Symbols>
bool buildValueTable(const uint16_t* frequencies, const std::array<uint8_t, Symbols>& extraBits,
                     const std::array<int32_t, Symbols>& bases, std::array<ValueEntry, States>& table) {
    table.fill(ValueEntry{});
    return buildTable(int(States), int(Symbols), frequencies, [&](int state, int symbol, int bits, int delta) {
        table[size_t(state)] =
            ValueEntry{int8_t(bits), int8_t(extraBits[size_t(symbol)]), int16_t(delta), bases[size_t(symbol)]};
    });
}

bool decodeSymbol(BackwardBitReader& in, const std::array<SymbolEntry, kLiteralStates>& table, uint32_t& state,
                  uint8_t& symbol) {
    if (state >= table.size()) return false;
    const SymbolEntry e = table[state];
    uint32_t bits = 0;
    if (e.bits < 0 || !in.pull(e.bits, bits)) return false;
    state = uint32_t(e.delta) + bits;
    symbol = e.symbol;
    return true;
}

template <size_t States>
bool decodeValue(BackwardBitReader& in, const std::array<ValueEntry, States>& table, uint32_t& state, uint32_t& value) {
    if (state >= States) return false;
    const ValueEntry e = table[state];
    uint32_t bits = 0;
    if (e.stateBits < 0 || !in.pull(e.stateBits + e.valueBits, bits)) return false;
    state = uint32_t(e.delta) + (bits >> e.valueBits);
    value = uint32_t(e.base) + (bits & ((uint32_t(1) << e.valueBits) - 1));
    return true;
}

// The fields of either compressed header, after unpacking.
struct FSEHeader {
    uint32_t rawBytes = 0;
    uint32_t literals = 0;
    uint32_t matches = 0;
    uint32_t literalPayloadBytes = 0;
    uint32_t lmdPayloadBytes = 0;
    int32_t literalBits = 0;
    int32_t lmdBits = 0;
    std::array<uint32_t, 4> literalStates{};
    uint32_t lState = 0;
    uint32_t mState = 0;
    uint32_t dState = 0;
    // l, m, d and literal frequencies, in that order.
    std::array<uint16_t, kFrequencyCount> frequencies{};
    size_t headerBytes = 0;
};

bool parseFSEv1Header(const uint8_t* p, size_t available, FSEHeader& h) {
    if (available < kFSEv1HeaderSize) return false;
    h.rawBytes = load32(p + 4);
    // p + 8 holds the payload size, which the two payload sizes below already determine.
    h.literals = load32(p + 12);
    h.matches = load32(p + 16);
    h.literalPayloadBytes = load32(p + 20);
    h.lmdPayloadBytes = load32(p + 24);
    h.literalBits = int32_t(load32(p + 28));
    for (size_t i = 0; i < 4; ++i)
        h.literalStates[i] = load16(p + 32 + 2 * i);
    h.lmdBits = int32_t(load32(p + 40));
    h.lState = load16(p + 44);
    h.mState = load16(p + 46);
    h.dState = load16(p + 48);
    for (size_t i = 0; i < h.frequencies.size(); ++i)
        h.frequencies[i] = load16(p + 50 + 2 * i);
    h.headerBytes = kFSEv1HeaderSize;
    return true;
}

// The packed frequency tables: a fixed prefix code read least significant bit first.
// 0 = "00", 1 = "10", 2 = "001", 3 = "101", 4..7 = "011" + 2 bits, 8..23 = "0111" + 4 bits,
// 24..1047 = "1111" + 10 bits (bit strings in reading order).
bool decodeFrequencies(const uint8_t* p, size_t size, std::array<uint16_t, kFrequencyCount>& out) {
    out.fill(0);
    if (size == 0) return true;  // tables left out: every frequency is zero
    uint32_t accumulator = 0;
    int count = 0;
    size_t i = 0;
    for (uint16_t& frequency : out) {
        while (i < size && count + 8 <= 32) {
            accumulator |= uint32_t(p[i++]) << count;
            count += 8;
        }
        int bits = 0;
        uint32_t value = 0;
        if ((accumulator & 1) == 0) {
            bits = 2;
            value = (accumulator >> 1) & 1;
        } else if ((accumulator & 2) == 0) {
            bits = 3;
            value = 2 + ((accumulator >> 2) & 1);
        } else if ((accumulator & 4) == 0) {
            bits = 5;
            value = 4 + ((accumulator >> 3) & 3);
        } else if ((accumulator & 8) == 0) {
            bits = 8;
            value = 8 + ((accumulator >> 4) & 15);
        } else {
            bits = 14;
            value = 24 + ((accumulator >> 4) & 1023);
        }
        if (bits > count) return false;
        accumulator >>= bits;
        count -= bits;
        frequency = uint16_t(value);
    }
    // The tables must end in the header's last byte.
    return count < 8 && i == size;
}

bool parseFSEv2Header(const uint8_t* p, size_t available, FSEHeader& h) {
    if (available < kFSEv2FixedHeaderSize) return false;
    h.rawBytes = load32(p + 4);
    const uint64_t w0 = loadLittleEndian(p + 8, 8);
    const uint64_t w1 = loadLittleEndian(p + 16, 8);
    const uint64_t w2 = loadLittleEndian(p + 24, 8);
    h.literals = field(w0, 0, 20);
    h.literalPayloadBytes = field(w0, 20, 20);
    h.matches = field(w0, 40, 20);
    h.literalBits = int32_t(field(w0, 60, 3)) - 7;
    for (size_t i = 0; i < 4; ++i)
        h.literalStates[i] = field(w1, int(10 * i), 10);
    h.lmdPayloadBytes = field(w1, 40, 20);
    h.lmdBits = int32_t(field(w1, 60, 3)) - 7;
    const uint32_t headerBytes = field(w2, 0, 32);
    h.lState = field(w2, 32, 10);
    h.mState = field(w2, 42, 10);
    h.dState = field(w2, 52, 10);
    if (headerBytes < kFSEv2FixedHeaderSize || headerBytes > available) return false;
    h.headerBytes = headerBytes;
    return decodeFrequencies(p + kFSEv2FixedHeaderSize, headerBytes - kFSEv2FixedHeaderSize, h.frequencies);
}

// Tables and the literal buffer of one compressed block, reused by the blocks of one stream.
struct FSEWorkspace {
    std::array<SymbolEntry, kLiteralStates> literalTable;
    std::array<ValueEntry, kLStates> lTable;
    std::array<ValueEntry, kMStates> mTable;
    std::array<ValueEntry, kDStates> dTable;
    std::array<uint8_t, kMaxLiteralsPerBlock> literals;
};

// `payload` is the offset of the literal stream in `input`; the match stream follows it.
bool decodeFSEBlock(const uint8_t* input, size_t payload, const FSEHeader& h, FSEWorkspace& w, Output& out) {
    if (h.literals > kMaxLiteralsPerBlock || h.matches > kMaxMatchesPerBlock) return false;
    if (qsizetype(h.rawBytes) > out.room()) return false;
    for (uint32_t s : h.literalStates) {
        if (s >= kLiteralStates) return false;
    }
    if (h.lState >= kLStates || h.mState >= kMStates || h.dState >= kDStates) return false;

    const uint16_t* frequencies = h.frequencies.data();
    if (!buildValueTable(frequencies, kLExtraBits, kLBase, w.lTable)) return false;
    if (!buildValueTable(frequencies + kLSymbols, kMExtraBits, kMBase, w.mTable)) return false;
    if (!buildValueTable(frequencies + kLSymbols + kMSymbols, kDExtraBits, kDBase, w.dTable)) return false;
    if (!buildSymbolTable(frequencies + kLSymbols + kMSymbols + kDSymbols, w.literalTable)) return false;

    // Literals come in groups of four, one interleaved state each; the count is a multiple of four
    // in sound streams, and the group is completed otherwise.
    const size_t literalEnd = payload + h.literalPayloadBytes;
    BackwardBitReader literalBits;
    if (!literalBits.start(input, literalEnd, h.literalBits)) return false;
    std::array<uint32_t, 4> states = h.literalStates;
    const size_t groupedLiterals = (size_t(h.literals) + 3) & ~size_t(3);
    for (size_t i = 0; i < groupedLiterals; i += 4) {
        if (!literalBits.refill()) return false;
        for (size_t q = 0; q < 4; ++q) {
            if (!decodeSymbol(literalBits, w.literalTable, states[q], w.literals[i + q])) return false;
        }
    }

    // Each triple: L literals, then M bytes from D back; D = 0 repeats the block's previous distance.
    BackwardBitReader lmdBits;
    if (!lmdBits.start(input, literalEnd + h.lmdPayloadBytes, h.lmdBits)) return false;
    uint32_t lState = h.lState, mState = h.mState, dState = h.dState;
    uint32_t distance = 0;  // none yet
    size_t literalPosition = 0;
    const qsizetype blockEnd = out.size() + qsizetype(h.rawBytes);
    for (uint32_t m = 0; m < h.matches; ++m) {
        uint32_t l = 0, length = 0, d = 0;
        if (!lmdBits.refill() || !decodeValue(lmdBits, w.lTable, lState, l) ||
            !decodeValue(lmdBits, w.mTable, mState, length) || !decodeValue(lmdBits, w.dTable, dState, d)) {
            return false;
        }
        if (d != 0) distance = d;
        if (l > h.literals - literalPosition) return false;
        if (qsizetype(l) + qsizetype(length) > blockEnd - out.size()) return false;
        out.append(w.literals.data() + literalPosition, l);
        literalPosition += l;
        if (length != 0) {
            if (distance == 0 || qsizetype(distance) > out.size()) return false;
            out.copyMatch(distance, length);
        }
    }
    return out.size() == blockEnd;
}

enum class LZVNOp : uint8_t {
    smallDistance,     // LLMMMDDD DDDDDDDD
    mediumDistance,    // 101LLMMM DDDDDDMM DDDDDDDD
    largeDistance,     // LLMMM111 DDDDDDDD DDDDDDDD
    previousDistance,  // LLMMM110
    smallLiteral,      // 1110LLLL
    largeLiteral,      // 11100000 LLLLLLLL
    smallMatch,        // 1111MMMM
    largeMatch,        // 11110000 MMMMMMMM
    nop,
    endOfStream,
    undefined,
};

constexpr LZVNOp classify(unsigned op) {
    if (op >= 0xF0) return op == 0xF0 ? LZVNOp::largeMatch : LZVNOp::smallMatch;
    if (op >= 0xE0) return op == 0xE0 ? LZVNOp::largeLiteral : LZVNOp::smallLiteral;
    if (op >= 0xD0) return LZVNOp::undefined;
    if (op >= 0xA0 && op < 0xC0) return LZVNOp::mediumDistance;
    if (op >= 0x70 && op < 0x80) return LZVNOp::undefined;
    switch (op & 7) {
        case 7:
            return LZVNOp::largeDistance;
        case 6:
            if (op >= 0x40) return LZVNOp::previousDistance;
            // Without literals a repeated distance would only extend the previous match.
            if (op == 0x06) return LZVNOp::endOfStream;
            if (op == 0x0E || op == 0x16) return LZVNOp::nop;
            return LZVNOp::undefined;
        default:
            return LZVNOp::smallDistance;
    }
}

constexpr std::array<LZVNOp, 256> makeLZVNTable() {
    std::array<LZVNOp, 256> table{};
    for (unsigned op = 0; op < 256; ++op)
        table[op] = classify(op);
    return table;
}
constexpr std::array<LZVNOp, 256> kLZVNOps = makeLZVNTable();

constexpr size_t lzvnOpSize(LZVNOp op) {
    switch (op) {
        case LZVNOp::smallDistance:
        case LZVNOp::largeLiteral:
        case LZVNOp::largeMatch:
            return 2;
        case LZVNOp::mediumDistance:
        case LZVNOp::largeDistance:
            return 3;
        case LZVNOp::endOfStream:
            return 8;  // the opcode and seven bytes of padding
        default:
            return 1;
    }
}

// The whole payload must be used: it ends exactly after the end-of-stream opcode and its padding,
// and the block produces exactly rawBytes.
bool decodeLZVNBlock(const uint8_t* p, size_t size, uint32_t rawBytes, Output& out) {
    if (qsizetype(rawBytes) > out.room()) return false;
    const qsizetype blockEnd = out.size() + qsizetype(rawBytes);
    size_t i = 0;
    size_t previous = 0;  // no distance yet in this block
    while (i < size) {
        const unsigned op = p[i];
        const LZVNOp kind = kLZVNOps[op];
        const size_t opSize = lzvnOpSize(kind);
        if (opSize > size - i) return false;
        size_t literals = 0, length = 0, distance = previous;
        switch (kind) {
            case LZVNOp::smallDistance:
                literals = op >> 6;
                length = ((op >> 3) & 7) + 3;
                distance = (size_t(op & 7) << 8) | p[i + 1];
                break;
            case LZVNOp::mediumDistance:
                literals = (op >> 3) & 3;
                length = ((size_t(op & 7) << 2) | (p[i + 1] & 3)) + 3;
                distance = (size_t(p[i + 1]) >> 2) | (size_t(p[i + 2]) << 6);
                break;
            case LZVNOp::largeDistance:
                literals = op >> 6;
                length = ((op >> 3) & 7) + 3;
                distance = size_t(p[i + 1]) | (size_t(p[i + 2]) << 8);
                break;
            case LZVNOp::previousDistance:
                literals = op >> 6;
                length = ((op >> 3) & 7) + 3;
                break;
            case LZVNOp::smallLiteral:
                literals = op & 15;
                break;
            case LZVNOp::largeLiteral:
                literals = size_t(p[i + 1]) + 16;
                break;
            case LZVNOp::smallMatch:
                length = op & 15;
                break;
            case LZVNOp::largeMatch:
                length = size_t(p[i + 1]) + 16;
                break;
            case LZVNOp::nop:
                ++i;
                continue;
            case LZVNOp::endOfStream:
                return i + opSize == size && out.size() == blockEnd;
            case LZVNOp::undefined:
                return false;
        }
        i += opSize;
        if (literals > size - i) return false;
        if (qsizetype(literals + length) > blockEnd - out.size()) return false;
        out.append(p + i, literals);
        i += literals;
        if (length != 0) {
            if (distance == 0 || qsizetype(distance) > out.size()) return false;
            out.copyMatch(distance, length);
            previous = distance;
        }
    }
    return false;  // no end-of-stream opcode
}

}  // namespace

namespace KestLZFSE {

std::optional<QByteArray> decode(const QByteArray& input, qsizetype maxOutputBytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(input.constData());
    const size_t size = size_t(input.size());
    Output out(maxOutputBytes);
    std::unique_ptr<FSEWorkspace> workspace;
    size_t position = 0;
    while (true) {
        const size_t available = size - position;
        if (available < 4) return std::nullopt;
        const uint8_t* block = data + position;
        switch (load32(block)) {
            case kEndOfStreamMagic:
                return out.take();
            case kUncompressedMagic: {
                if (available < 8) return std::nullopt;
                const uint32_t rawBytes = load32(block + 4);
                if (rawBytes > available - 8 || !out.append(block + 8, rawBytes)) return std::nullopt;
                position += 8 + size_t(rawBytes);
                break;
            }
            case kLZVNMagic: {
                if (available < 12) return std::nullopt;
                const uint32_t rawBytes = load32(block + 4);
                const uint32_t payloadBytes = load32(block + 8);
                if (payloadBytes > available - 12) return std::nullopt;
                if (!decodeLZVNBlock(block + 12, payloadBytes, rawBytes, out)) return std::nullopt;
                position += 12 + size_t(payloadBytes);
                break;
            }
            case kFSEv1Magic:
            case kFSEv2Magic: {
                FSEHeader header;
                const bool parsed = load32(block) == kFSEv1Magic ? parseFSEv1Header(block, available, header)
                                                                 : parseFSEv2Header(block, available, header);
                if (!parsed) return std::nullopt;
                const size_t blockBytes =
                    header.headerBytes + size_t(header.literalPayloadBytes) + size_t(header.lmdPayloadBytes);
                if (blockBytes > available) return std::nullopt;
                if (!workspace) workspace = std::make_unique<FSEWorkspace>();
                if (!decodeFSEBlock(data, position + header.headerBytes, header, *workspace, out)) return std::nullopt;
                position += blockBytes;
                break;
            }
            default:
                return std::nullopt;
        }
    }
}

}  // namespace KestLZFSE
