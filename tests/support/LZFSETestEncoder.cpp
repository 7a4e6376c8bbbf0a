/*
 * Compresses bytes into an LZFSE stream whose block kinds the caller picks piece by piece, and
 * counts which forms it used. encodePieces() walks the pieces in order with one shared Matcher,
 * which turns each compressed piece into commands of literals plus a match. LZVN pieces become
 * opcodes directly. FSE pieces are cut into triples and blocks, whose values are turned into
 * symbols, counted, scaled to state tables and written backwards as bits. The order of the pieces
 * matters, because the matcher remembers positions from earlier ones and FSE matches may reach
 * back into them.
 */
#include "support/LZFSETestEncoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>

namespace LZFSETestEncoder {
namespace {

// Stored low byte first by put32, so the letters in the comments are the order in the stream: 0x62
// is the "b".
constexpr uint32_t kEndOfStreamMagic = 0x24787662;   // "bvx$"
constexpr uint32_t kUncompressedMagic = 0x2d787662;  // "bvx-"
constexpr uint32_t kFSEv1Magic = 0x31787662;         // "bvx1"
constexpr uint32_t kFSEv2Magic = 0x32787662;         // "bvx2"
constexpr uint32_t kLZVNMagic = 0x6e787662;          // "bvxn"

// Table sizes are powers of two, which the shifts in FSEEncoder rely on. Each used frequency table
// sums to its size.
constexpr int kLStates = 64;
constexpr int kMStates = 64;
constexpr int kDStates = 256;
constexpr int kLiteralStates = 1024;
// The largest values the tables below can express: 60 + 2^8 - 1 = 315 for L and 312 + 2^11 - 1 =
// 2359 for M. Longer runs are split in fsePiece().
constexpr uint32_t kMaxL = 315;
constexpr uint32_t kMaxM = 2359;
// The last D symbol starts at 229372 and has 15 extra bits: 229372 + 32767 = 262139. LZVN writes
// its distance in at most two bytes, hence 65535.
constexpr qsizetype kMaxFSEDistance = 262139;
constexpr qsizetype kMaxLZVNDistance = 65535;
// Both limits keep the counts well inside the 20-bit fields of the second FSE header.
constexpr size_t kMaxMatchesPerBlock = 10000;
constexpr size_t kMaxLiteralsPerBlock = 40000;

// A value is coded as the symbol with the largest base not above it, plus the difference in extra
// bits. L symbol 17 has base 20 and 3 bits, so it covers 20 to 27, and symbol 18 starts at 28. A
// base must equal the previous base plus 2^bits, or values would be lost or coded twice.
constexpr std::array<uint8_t, 20> kLExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
constexpr std::array<uint32_t, 20> kLBase{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
constexpr std::array<uint8_t, 20> kMExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
constexpr std::array<uint32_t, 20> kMBase{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
// D: four symbols per extra-bit count 0..15, each covering 2^bits values, after the values 0..3.
constexpr std::array<uint8_t, 64> makeDExtraBits() {
    std::array<uint8_t, 64> bits{};
    for (size_t i = 0; i < 64; ++i)
        bits[i] = uint8_t(i / 4);
    return bits;
}
constexpr std::array<uint8_t, 64> kDExtraBits = makeDExtraBits();
constexpr std::array<uint32_t, 64> makeDBase() {
    std::array<uint32_t, 64> base{};
    uint32_t value = 0;
    // Each range starts where the one before ends: symbols 0 to 3 give 0 to 3, symbol 4 covers 4
    // and 5, symbol 5 starts at 6.
    for (size_t i = 0; i < 64; ++i) {
        base[i] = value;
        value += uint32_t(1) << kDExtraBits[i];
    }
    return base;
}
constexpr std::array<uint32_t, 64> kDBase = makeDBase();

// Shifts out the low byte first, so the result does not depend on the host's byte order.
void put32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
void put16(QByteArray& out, uint32_t v) {
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}
void put64(QByteArray& out, uint64_t v) {
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

const uint8_t* bytesOf(const QByteArray& a) {
    return reinterpret_cast<const uint8_t*>(a.constData());
}

// One step of the parse: literalCount bytes from literalStart, then `length` bytes from `distance`
// back (length 0: literals only).
struct Command {
    qsizetype literalStart = 0;
    qsizetype literalCount = 0;
    qsizetype length = 0;
    qsizetype distance = 0;
};

// Finds matches through a table that maps a hash of four bytes to the latest position that had it,
// or -1. The table survives between calls of parse(), so pieces must be parsed in input order. It
// holds a pointer to the input, which must outlive it.
class Matcher {
public:
    explicit Matcher(const QByteArray& input) : data_(bytesOf(input)), size_(input.size()), table_(1 << 16, -1) {}

    // A greedy parse of [start, end): the previous distance is tried first (so repeated-distance codes
    // appear), then the last position with the same four bytes.
    std::vector<Command> parse(qsizetype start, qsizetype end, qsizetype windowStart, qsizetype maxDistance,
                               Statistics& statistics) {
        std::vector<Command> commands;
        // `previous` starts at 0 in each call, so the first match of a piece comes from the table.
        qsizetype p = start, literalStart = start, previous = 0;
        while (p < end) {
            qsizetype bestLength = 0, bestDistance = 0;
            if (previous > 0 && p - previous >= windowStart) {
                const qsizetype length = matchLength(p - previous, p, end);
                // Three bytes are enough here, the shortest match an LZVN opcode can carry. When
                // this succeeds the table is not consulted, even if it holds a longer match.
                if (length >= 3) {
                    bestLength = length;
                    bestDistance = previous;
                }
            }
            if (bestLength == 0 && p + 4 <= size_) {
                const qsizetype candidate = table_[hash(p)];
                // Different bytes can share a hash and the slot may be empty, so the candidate is
                // checked for window and distance and then compared byte by byte.
                if (candidate >= windowStart && candidate < p && p - candidate <= maxDistance) {
                    const qsizetype length = matchLength(candidate, p, end);
                    if (length >= 4) {
                        bestLength = length;
                        bestDistance = p - candidate;
                    }
                }
            }
            // Inserted after the lookup; doing it before would overwrite the earlier position with
            // `p` itself.
            insert(p);
            if (bestLength == 0) {
                ++p;
                continue;
            }
            if (p - bestDistance < start) ++statistics.matchesIntoEarlierBlocks;
            commands.push_back({literalStart, p - literalStart, bestLength, bestDistance});
            // Positions inside the match are recorded as well, so later data can match from the
            // middle of it.
            for (qsizetype q = p + 1; q < p + bestLength; ++q)
                insert(q);
            p += bestLength;
            literalStart = p;
            previous = bestDistance;
        }
        // What is left after the last match becomes a literal-only command. An empty range gives
        // no commands.
        if (literalStart < end) commands.push_back({literalStart, end - literalStart, 0, 0});
        return commands;
    }

private:
    uint32_t hash(qsizetype p) const {
        const uint32_t v = uint32_t(data_[p]) | uint32_t(data_[p + 1]) << 8 | uint32_t(data_[p + 2]) << 16 |
                           uint32_t(data_[p + 3]) << 24;
        // The top 16 bits of the 32-bit product, which fit the table's 65536 slots. The caller
        // ensures that four bytes remain.
        return (v * 2654435761u) >> 16;
    }
    void insert(qsizetype p) {
        if (p + 4 <= size_) table_[hash(p)] = p;
    }
    qsizetype matchLength(qsizetype from, qsizetype p, qsizetype end) const {
        qsizetype n = 0;
        // The source may run past `p`, which makes an overlapping copy: in "aaaaaa" the match at 1
        // with distance 1 has length 5. `end` keeps it inside the piece.
        while (p + n < end && data_[from + n] == data_[p + n])
            ++n;
        return n;
    }

    const uint8_t* data_;
    qsizetype size_;
    std::vector<qsizetype> table_;
};

// ---- LZVN ----------------------------------------------------------------------------------------

// The largest match an opcode with embedded distance carries next to `literals` (0..3) literals:
// the other values of the length field are taken by other opcodes.
uint32_t lzvnMaxEmbeddedLength(qsizetype literals) {
    // Gives lengths 10, 8, 6 and 4. With two literals, a field value of 4 would make 0x80 | 0x20 =
    // 0xA0, which is the opening of the medium-distance opcode.
    static constexpr std::array<uint32_t, 4> kMaxField{7, 5, 3, 1};
    return 3 + kMaxField[size_t(literals)];
}

void lzvnLiterals(QByteArray& out, const uint8_t* bytes, qsizetype count, Statistics& statistics) {
    while (count > 0) {
        // The long form stores count - 16 in one byte, so 16 to 271 fit. 300 literals become E0 FF
        // with 271 bytes, then E0 0D with 29. The short form carries 1 to 15 in its low bits; zero
        // there marks the long form, and zero literals write nothing.
        const qsizetype chunk = std::min<qsizetype>(count, 271);
        if (chunk >= 16) {
            out.append(char(0xE0));
            out.append(char(chunk - 16));
            ++statistics.lzvnLargeLiteral;
        } else {
            out.append(char(0xE0 | chunk));
            ++statistics.lzvnSmallLiteral;
        }
        out.append(reinterpret_cast<const char*>(bytes), chunk);
        bytes += chunk;
        count -= chunk;
    }
}

// Same chunking as the literals, but no bytes follow, since the decoder copies from the distance
// it used last. It must therefore come after an opcode that set that distance.
void lzvnMatchWithPreviousDistance(QByteArray& out, qsizetype length, Statistics& statistics) {
    while (length > 0) {
        const qsizetype chunk = std::min<qsizetype>(length, 271);
        if (chunk >= 16) {
            out.append(char(0xF0));
            out.append(char(chunk - 16));
            ++statistics.lzvnLargeMatch;
        } else {
            out.append(char(0xF0 | chunk));
            ++statistics.lzvnSmallMatch;
        }
        length -= chunk;
    }
}

QByteArray lzvnPayload(const uint8_t* data, const std::vector<Command>& commands, Statistics& statistics) {
    QByteArray out;
    qsizetype previous = 0;
    for (const Command& c : commands) {
        if (c.length == 0) {
            lzvnLiterals(out, data + c.literalStart, c.literalCount, statistics);
            continue;
        }
        // Up to three literals travel inside the match opcode and the rest go out before it. With
        // 10 literals, 7 are written on their own and 3 are embedded.
        const qsizetype embedded = std::min<qsizetype>(c.literalCount, 3);
        lzvnLiterals(out, data + c.literalStart, c.literalCount - embedded, statistics);
        const uint8_t* literals = data + c.literalStart + c.literalCount - embedded;
        const qsizetype d = c.distance;
        qsizetype rest = c.length;
        // With no literals to embed, the distance need not be written again. `previous` starts at
        // 0 and real distances are at least 1, so the first match cannot take this path.
        if (d == previous && embedded == 0) {
            lzvnMatchWithPreviousDistance(out, rest, statistics);
            continue;
        }
        const auto l = uint32_t(embedded);
        uint32_t m = 0;
        if (d == previous) {
            m = uint32_t(std::min<qsizetype>(rest, lzvnMaxEmbeddedLength(embedded)));
            out.append(char(l << 6 | (m - 3) << 3 | 6));
            ++statistics.lzvnPreviousDistance;
        } else if (d < 1536 && rest <= lzvnMaxEmbeddedLength(embedded)) {
            // Distances from 1536 up would put 6 or 7 in the low bits, which name other opcodes.
            m = uint32_t(rest);
            out.append(char(l << 6 | (m - 3) << 3 | uint32_t(d >> 8)));
            out.append(char(d & 0xFF));
            ++statistics.lzvnSmallDistance;
        } else if (d < 16384) {
            m = uint32_t(std::min<qsizetype>(rest, 34));
            // The length takes five bits, split three and two, and the distance fourteen, split
            // six and eight. With no literals, length 10 and distance 2000: 7 splits into 1 and 3,
            // and 2000 = 31 * 64 + 16, giving A1 43 1F.
            out.append(char(0xA0 | l << 3 | (m - 3) >> 2));
            out.append(char((d & 63) << 2 | ((m - 3) & 3)));
            out.append(char(d >> 6));
            ++statistics.lzvnMediumDistance;
        } else {
            m = uint32_t(std::min<qsizetype>(rest, lzvnMaxEmbeddedLength(embedded)));
            out.append(char(l << 6 | (m - 3) << 3 | 7));
            out.append(char(d & 0xFF));
            out.append(char(d >> 8));
            ++statistics.lzvnLargeDistance;
        }
        // Embedded literals follow the opcode and its distance bytes. Any length left over then
        // repeats the distance just set.
        out.append(reinterpret_cast<const char*>(literals), embedded);
        previous = d;
        lzvnMatchWithPreviousDistance(out, rest - m, statistics);
    }
    out.append(char(0x06));  // end of stream, then seven bytes of padding
    out.append(7, '\0');
    return out;
}

// ---- FSE ------------------------------------------------------------------------------------------

struct Triple {
    uint32_t literalCount = 0;
    uint32_t length = 0;
    uint32_t distance = 0;  // 0 with length 0
    qsizetype literalStart = 0;
};

template <size_t N>
size_t symbolFor(const std::array<uint32_t, N>& base, uint32_t value) {
    // Index of the last base not above `value`. Values past the last symbol's range are not caught
    // here, so callers keep to the maxima above.
    size_t s = 0;
    while (s + 1 < N && base[s + 1] <= value)
        ++s;
    return s;
}

// Frequencies scaled to sum to exactly `states`, every used symbol keeping at least one state.
std::vector<uint16_t> normalize(const std::vector<uint32_t>& counts, int states) {
    std::vector<uint16_t> f(counts.size(), 0);
    uint64_t total = 0;
    for (uint32_t c : counts)
        total += c;
    // A block without literals has nothing to count and keeps an all-zero table.
    if (total == 0) return f;
    int sum = 0;
    for (size_t s = 0; s < counts.size(); ++s) {
        if (counts[s] == 0) continue;
        // Rounding down loses states, and raising rare symbols to 1 adds some. Counts {1000, 1, 1}
        // over 64 states give 63, 1, 1, a sum of 65, so the first loop below takes one from the
        // largest and leaves 62, 1, 1. The alphabets are smaller than their state counts, so that
        // loop never takes a symbol's last state.
        f[s] = uint16_t(std::max<uint64_t>(1, uint64_t(counts[s]) * uint64_t(states) / total));
        sum += f[s];
    }
    while (sum > states) {
        const auto it = std::max_element(f.begin(), f.end());
        --*it;
        --sum;
    }
    while (sum < states) {
        const auto it = std::max_element(f.begin(), f.end());
        ++*it;
        ++sum;
    }
    return f;
}

// Packs values low bits first. push() does not mask, so `value` must fit in `bits`; fewer than 8
// bits are left over between calls, so the accumulator has ample room.
class BitWriter {
public:
    // Eight zero bytes first, so that a reader refilling from the end never needs a byte before the
    // stream, whichever floor it uses.
    BitWriter() : bytes_(8, '\0') {}
    void push(uint32_t value, int bits) {
        accumulator_ |= uint64_t(value) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.append(char(accumulator_ & 0xFF));
            accumulator_ >>= 8;
            count_ -= 8;
        }
    }
    // Returns the header's bit count: minus the zero bits that pad the last byte.
    int32_t finish() {
        if (count_ == 0) return 0;
        bytes_.append(char(accumulator_ & 0xFF));
        const int32_t padding = 8 - count_;
        count_ = 0;
        accumulator_ = 0;
        return -padding;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    uint64_t accumulator_ = 0;
    int count_ = 0;
};

// The inverse of the decoder's table: symbol s owns states [offset, offset + f); from the state the
// decoder will be in after s, find which of s's states leads there and the bits that select it.
class FSEEncoder {
public:
    FSEEncoder(const std::vector<uint16_t>& frequencies, int states) : states_(states) {
        int offset = 0;
        for (uint16_t f : frequencies) {
            Entry e;
            e.f = f;
            e.offset = offset;
            if (f != 0) {
                // A symbol with f states takes k or k - 1 bits per step. For f = 22 of 64 states:
                // k = 2, s0 = 88 - 64 = 24 and j0 = 32 - 22 = 10. States from 24 up use two bits,
                // those below use one.
                e.k = std::countl_zero(unsigned(f)) - std::countl_zero(unsigned(states));
                e.s0 = (int(f) << e.k) - states;
                e.j0 = ((2 * states) >> e.k) - f;
            }
            offset += f;
            entries_.push_back(e);
        }
    }

    // Pushes the state bits for `symbol` and moves `state` to the state the decoder starts it from.
    void encode(uint32_t& state, size_t symbol, BitWriter& out) const {
        const Entry& e = entries_.at(symbol);
        // Such a symbol owns no states, so there is none to move to. Tables made from the block's
        // own counts give each symbol used a frequency.
        if (e.f == 0) throw std::logic_error("symbol without frequency");
        const int y = int(state);
        int j = 0;
        // Continuing with f = 22: state 63 gives j = (127 >> 2) - 22 = 9 and pushes 3 in two bits,
        // while state 23 gives j = 11 + 10 = 21 and pushes 1 in one bit. Together the branches
        // reach j = 0 to 21, each of the symbol's states. The second branch needs s0 > 0, which
        // implies k >= 1, so its shift is never negative.
        if (y >= e.s0) {
            j = ((y + states_) >> e.k) - e.f;
            out.push(uint32_t(y + states_) & ((1u << e.k) - 1), e.k);
        } else {
            j = (y >> (e.k - 1)) + e.j0;
            out.push(uint32_t(y) & ((1u << (e.k - 1)) - 1), e.k - 1);
        }
        state = uint32_t(e.offset + j);
    }

private:
    struct Entry {
        int f = 0, offset = 0, k = 0, s0 = 0, j0 = 0;
    };
    int states_;
    std::vector<Entry> entries_;
};

struct CodedValue {
    size_t symbol;
    uint32_t extra;
    int extraBits;
};

// For L = 25 the symbol is 17, with 25 - 20 = 5 as a 3-bit extra.
template <size_t N>
CodedValue codeValue(const std::array<uint32_t, N>& base, const std::array<uint8_t, N>& bits, uint32_t value) {
    const size_t s = symbolFor(base, value);
    return {s, value - base[s], bits[s]};
}

// Prefix codes read from the low bit up: 00 is 0, 10 is 1, and the low three bits 001 and 101 are
// 2 and 3. Low bits 011 lead 4 to 7, 0111 leads 8 to 23 and 1111 leads the rest with ten more
// bits, enough for a full 1024. A value of 10 becomes 7 | 2 << 4 = 0x27 in eight bits.
void packFrequency(BitWriter& out, uint32_t v) {
    if (v == 0)
        out.push(0, 2);
    else if (v == 1)
        out.push(2, 2);
    else if (v == 2)
        out.push(1, 3);
    else if (v == 3)
        out.push(5, 3);
    else if (v < 8)
        out.push(3 | (v - 4) << 3, 5);
    else if (v < 24)
        out.push(7 | (v - 8) << 4, 8);
    else
        out.push(15 | (v - 24) << 4, 14);
}

QByteArray fseBlock(const uint8_t* data, const std::vector<Triple>& triples, BlockKind kind, Statistics& statistics) {
    // Literals of the block, padded with zeros to whole groups of four.
    std::vector<uint8_t> literals;
    // The decoded size for the header, taken before the zero padding, which is not part of the
    // output.
    uint32_t rawBytes = 0;
    for (const Triple& t : triples) {
        literals.insert(literals.end(), data + t.literalStart, data + t.literalStart + t.literalCount);
        rawBytes += t.literalCount + t.length;
    }
    while (literals.size() % 4 != 0)
        literals.push_back(0);

    // D values as coded: 0 repeats the previous distance of the block. A literal-only triple keeps
    // the previous distance, or sets distance 1 when there is none yet.
    std::vector<CodedValue> ls, ms, ds;
    uint32_t previous = 0;
    for (const Triple& t : triples) {
        uint32_t coded = 0;
        if (t.length == 0) {
            // Setting `previous` to 1 along with the code mirrors what the decoder will hold, so a
            // following match at distance 1 is coded as 0.
            coded = previous != 0 ? 0 : 1;
            if (previous == 0) previous = 1;
        } else if (t.distance == previous) {
            coded = 0;
            ++statistics.fseRepeatedDistances;
        } else {
            coded = previous = t.distance;
        }
        ls.push_back(codeValue(kLBase, kLExtraBits, t.literalCount));
        ms.push_back(codeValue(kMBase, kMExtraBits, t.length));
        ds.push_back(codeValue(kDBase, kDExtraBits, coded));
    }

    // Counted from the symbols that will really be encoded, padding literals included, so none of
    // them ends up without a frequency.
    std::vector<uint32_t> lCounts(20), mCounts(20), dCounts(64), literalCounts(256);
    for (size_t i = 0; i < triples.size(); ++i) {
        ++lCounts[ls[i].symbol];
        ++mCounts[ms[i].symbol];
        ++dCounts[ds[i].symbol];
    }
    for (uint8_t b : literals)
        ++literalCounts[b];
    const std::vector<uint16_t> lFreq = normalize(lCounts, kLStates), mFreq = normalize(mCounts, kMStates),
                                dFreq = normalize(dCounts, kDStates),
                                literalFreq = normalize(literalCounts, kLiteralStates);

    // Both streams are written last symbol first, so the decoder reads them first to last.
    BitWriter literalBits;
    const FSEEncoder literalEncoder(literalFreq, kLiteralStates);
    std::array<uint32_t, 4> literalStates{};
    // Four states take turns: literal n uses state n % 4, which is why the count must be a
    // multiple of four. The values left after the loop are the states the decoder starts from, so
    // they go into the header.
    for (size_t i = literals.size(); i > 0; i -= 4) {
        for (size_t q = 4; q > 0; --q)
            literalEncoder.encode(literalStates[q - 1], literals[i - 4 + q - 1], literalBits);
    }
    const int32_t literalFinalBits = literalBits.finish();

    BitWriter lmdBits;
    const FSEEncoder lEncoder(lFreq, kLStates), mEncoder(mFreq, kMStates), dEncoder(dFreq, kDStates);
    uint32_t lState = 0, mState = 0, dState = 0;
    for (size_t i = triples.size(); i > 0; --i) {
        // The decoder reads L, M, D, each as state bits followed by extra bits.
        for (const auto& [value, encoder, state] :
             {std::tuple(ds[i - 1], &dEncoder, &dState), std::tuple(ms[i - 1], &mEncoder, &mState),
              std::tuple(ls[i - 1], &lEncoder, &lState)}) {
            lmdBits.push(value.extra, value.extraBits);
            encoder->encode(*state, value.symbol, lmdBits);
        }
    }
    const int32_t lmdFinalBits = lmdBits.finish();

    const auto literalPayload = uint32_t(literalBits.bytes().size());
    const auto lmdPayload = uint32_t(lmdBits.bytes().size());
    QByteArray out;
    if (kind == BlockKind::fseV1) {
        // Fixed-size header: eight 32-bit words, five... see the tables below, each frequency
        // stored as a plain 16-bit number, 360 in all. Negative bit counts are stored in two's
        // complement.
        put32(out, kFSEv1Magic);
        put32(out, rawBytes);
        put32(out, literalPayload + lmdPayload);
        put32(out, uint32_t(literals.size()));
        put32(out, uint32_t(triples.size()));
        put32(out, literalPayload);
        put32(out, lmdPayload);
        put32(out, uint32_t(literalFinalBits));
        for (uint32_t s : literalStates)
            put16(out, s);
        put32(out, uint32_t(lmdFinalBits));
        put16(out, lState);
        put16(out, mState);
        put16(out, dState);
        for (const auto* table : {&lFreq, &mFreq, &dFreq, &literalFreq}) {
            for (uint16_t f : *table)
                put16(out, f);
        }
        put16(out, 0);  // alignment padding of the header record
    } else {
        BitWriter packed;
        for (const auto* table : {&lFreq, &mFreq, &dFreq, &literalFreq}) {
            for (uint16_t f : *table)
                packFrequency(packed, f);
        }
        packed.finish();
        const QByteArray tables = packed.bytes().mid(8);  // without the reader padding
        // Three 20-bit fields, then the bit count moved from -7..0 to 0..7 so that it fits three
        // bits: -3 is stored as 4.
        const uint64_t w0 = uint64_t(literals.size()) | uint64_t(literalPayload) << 20 |
                            uint64_t(triples.size()) << 40 | uint64_t(literalFinalBits + 7) << 60;
        // A literal state is below 1024 and so fits ten bits; the four of them fill the low 40.
        const uint64_t w1 = uint64_t(literalStates[0]) | uint64_t(literalStates[1]) << 10 |
                            uint64_t(literalStates[2]) << 20 | uint64_t(literalStates[3]) << 30 |
                            uint64_t(lmdPayload) << 40 | uint64_t(lmdFinalBits + 7) << 60;
        // The header size is 4 bytes of magic, 4 of raw size and 24 for these words, 32 together,
        // plus the packed tables.
        const uint64_t w2 =
            uint64_t(32 + tables.size()) | uint64_t(lState) << 32 | uint64_t(mState) << 42 | uint64_t(dState) << 52;
        put32(out, kFSEv2Magic);
        put32(out, rawBytes);
        put64(out, w0);
        put64(out, w1);
        put64(out, w2);
        out.append(tables);
    }
    out.append(literalBits.bytes());
    out.append(lmdBits.bytes());
    ++statistics.blocks;
    return out;
}

QByteArray fsePiece(const uint8_t* data, const std::vector<Command>& commands, BlockKind kind, Statistics& statistics) {
    std::vector<Triple> triples;
    for (const Command& c : commands) {
        qsizetype start = c.literalStart, count = c.literalCount;
        // A literal run before a match is cut only until it fits one triple; a run without a match
        // is used up entirely. 700 literals with a match of 5000 give two triples of 315 literals,
        // then matches of 2359, 2359 and 282, the first of which carries the remaining 70
        // literals.
        while (count > qsizetype(kMaxL) || (c.length == 0 && count > 0)) {
            const auto chunk = uint32_t(std::min<qsizetype>(count, kMaxL));
            triples.push_back({chunk, 0, 0, start});
            start += chunk;
            count -= chunk;
        }
        qsizetype rest = c.length;
        while (rest > 0) {
            const auto m = uint32_t(std::min<qsizetype>(rest, kMaxM));
            triples.push_back({uint32_t(count), m, uint32_t(c.distance), start});
            start += count;
            count = 0;
            rest -= m;
        }
    }
    QByteArray out;
    std::vector<Triple> block;
    size_t blockLiterals = 0;
    for (const Triple& t : triples) {
        // Checked before adding, so a block never exceeds either limit. A triple has at most 315
        // literals and always fits an empty block.
        if (block.size() == kMaxMatchesPerBlock || blockLiterals + t.literalCount > kMaxLiteralsPerBlock) {
            out.append(fseBlock(data, block, kind, statistics));
            block.clear();
            blockLiterals = 0;
        }
        block.push_back(t);
        blockLiterals += t.literalCount;
    }
    // An empty piece still produces one block, with no triples.
    if (!block.empty() || out.isEmpty()) out.append(fseBlock(data, block, kind, statistics));
    return out;
}

}  // namespace

QByteArray encodePieces(const QByteArray& input, const std::vector<Piece>& pieces, bool endMarker,
                        Statistics* statistics) {
    Statistics local;
    // Counts are added to the caller's object without a reset, so one object can gather figures
    // over several calls.
    Statistics& stats = statistics ? *statistics : local;
    const uint8_t* data = bytesOf(input);
    Matcher matcher(input);
    QByteArray out;
    qsizetype start = 0;
    for (const Piece& piece : pieces) {
        const qsizetype end = start + piece.length;
        // Checked before the piece is read, so nothing beyond the input is touched.
        if (piece.length < 0 || end > input.size()) throw std::invalid_argument("pieces exceed the input");
        switch (piece.kind) {
            case BlockKind::uncompressed:
                put32(out, kUncompressedMagic);
                put32(out, uint32_t(piece.length));
                out.append(input.constData() + start, piece.length);
                ++stats.blocks;
                break;
            case BlockKind::lzvn: {
                const QByteArray payload =
                    lzvnPayload(data, matcher.parse(start, end, start, kMaxLZVNDistance, stats), stats);
                put32(out, kLZVNMagic);
                put32(out, uint32_t(piece.length));
                put32(out, uint32_t(payload.size()));
                out.append(payload);
                ++stats.blocks;
                break;
            }
            case BlockKind::fseV1:
            case BlockKind::fseV2:
                // One piece may become several blocks here, each counted in fseBlock().
                out.append(fsePiece(data, matcher.parse(start, end, 0, kMaxFSEDistance, stats), piece.kind, stats));
                break;
        }
        start = end;
    }
    // Together with the check in the loop, this makes the pieces cover the input exactly.
    if (start != input.size()) throw std::invalid_argument("pieces do not cover the input");
    if (endMarker) put32(out, kEndOfStreamMagic);
    return out;
}

// Empty input still yields a block of the chosen kind before the end marker.
QByteArray encode(const QByteArray& input, BlockKind kind, Statistics* statistics) {
    return encodePieces(input, {Piece{kind, input.size()}}, true, statistics);
}

}  // namespace LZFSETestEncoder
