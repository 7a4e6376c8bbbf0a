/*
 * Tests the LZFSE decoder mostly against streams built by a test encoder, which can be told which
 * block kind to use and counts the codings it used. Generated inputs go through the encoder and
 * then through decode, which must return the same bytes. Further streams are written by hand,
 * patched, cut short or randomly damaged to check rejection and the limit on output size. The
 * local decode helper fills in a generous limit, so only cases about the limit pass their own.
 */
#include "KestKit/Utilities/KestLZFSE.h"
#include "support/LZFSETestEncoder.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

using LZFSETestEncoder::BlockKind;
using LZFSETestEncoder::Piece;

namespace {

constexpr qsizetype kBound = 64 * 1024 * 1024;

const std::vector<std::pair<BlockKind, const char*>> kKinds{
    {BlockKind::uncompressed, "uncompressed"},
    {BlockKind::lzvn, "lzvn"},
    {BlockKind::fseV1, "fse v1"},
    {BlockKind::fseV2, "fse v2"},
};

// The same size and seed give the same bytes, so a failure can be repeated. Such data offers
// hardly any matches and makes a block carry almost only literals.
QByteArray randomBytes(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = char(rng() & 0xFF);
    return out;
}

// Keys and values repeat with small changes, which gives many matches, while the UTF-8 text brings
// in bytes above 127. The closing braces end the strings object and the outer one.
QByteArray jsonPack(int entries) {
    QByteArray out = R"({"code":"de","isRTL":false,"nativeName":"Deutsch","strings":{)";
    for (int i = 0; i < entries; ++i) {
        if (i) out += ',';
        out += "\"Open item " + QByteArray::number(i) + "\":\"Öffne Eintrag " + QByteArray::number(i * 7) +
               " – «größer» 日本語 ✓\"";
    }
    return out + "}}";
}

// Literal runs of every length, and copies from distances in every range the block kinds code
// differently (short, medium, long, beyond the reach of LZVN), sometimes resumed at the same distance
// after a few literals.
QByteArray mixedInput(qsizetype size, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray out;
    // The last round may run past size, by at most 302 bytes when a copy of 303 starts one byte
    // short. The extra room avoids a reallocation, and truncate cuts the surplus off.
    out.reserve(size + 400);
    // Copies from earlier output one byte at a time, because length may exceed distance: with
    // distance 1 and length 7, each new byte is the source of the next, and the last byte repeats
    // seven times. Near the start the distance is cut to what exists, and with no output yet
    // nothing is copied.
    const auto copy = [&](qsizetype distance, qsizetype length) {
        if (distance > out.size()) distance = out.size();
        if (distance == 0) return;
        for (qsizetype i = 0; i < length; ++i)
            out.append(out.at(out.size() - distance));
    };
    // Each pair is an inclusive range of distances. The last starts above 65535, the most that a
    // 16-bit distance can express.
    static constexpr std::array<std::pair<qsizetype, qsizetype>, 4> kDistances{
        {{1, 1500}, {1536, 16000}, {16384, 65000}, {70000, 250000}}};
    while (out.size() < size) {
        const unsigned choice = rng() % 7;
        if (choice == 0) {
            out.append(randomBytes(1 + rng() % 40, rng()));
        } else if (choice <= 4) {
            // Choices 1 to 4 pick one of the four distance ranges, so choice 4 takes the entry at
            // index 3. Lengths run from 4 to 303.
            const auto [low, high] = kDistances[choice - 1];
            copy(low + qsizetype(rng() % (high - low + 1)), 4 + rng() % 300);
        } else if (choice == 5) {
            out.append("{\"key\":\"Schließen " + QByteArray::number(rng() % 100) + "\"},");
        } else {
            // Two copies with the same distance, parted by one to three literals, give an encoder
            // the chance to code the second as a repeat of the previous distance.
            const qsizetype distance = 1 + rng() % 1000;
            copy(distance, 5 + rng() % 20);
            out.append(randomBytes(1 + rng() % 3, rng()));
            copy(distance, 3 + rng() % 40);
        }
    }
    out.truncate(size);
    return out;
}

std::optional<QByteArray> decode(const QByteArray& stream, qsizetype bound = kBound) {
    return KestLZFSE::decode(stream, bound);
}

}  // namespace

// Runs the inputs through each kind, from nothing at all to over a million bytes. The trace names
// kind and input, since the comparison alone would not tell which pair failed.
TEST(KestLZFSE, RoundTripsEveryBlockKind) {
    const std::vector<std::pair<const char*, QByteArray>> inputs{
        {"empty", QByteArray()},
        {"one byte", QByteArray("x")},
        {"repetitive", QByteArray("abcabcabd").repeated(1200) + QByteArray(5000, 'z')},
        {"json with utf-8", jsonPack(400)},
        {"random", randomBytes(20000, 7)},
        {"large mixed", mixedInput(1'100'000, 11)},
    };
    for (const auto& [kind, kindName] : kKinds) {
        for (const auto& [inputName, input] : inputs) {
            SCOPED_TRACE(std::string(kindName) + " / " + inputName);
            const QByteArray stream = LZFSETestEncoder::encode(input, kind);
            EXPECT_EQ(decode(stream), input);
        }
    }
}

// A round trip would also succeed if the encoder put everything into literals. Requiring less than
// a quarter of the input size shows that matches are really coded and decoded. Stored blocks are
// left out, as they cannot shrink.
TEST(KestLZFSE, CompressedKindsActuallyCompress) {
    const QByteArray input = QByteArray("abcabcabd").repeated(1200) + jsonPack(200);
    for (BlockKind kind : {BlockKind::lzvn, BlockKind::fseV1, BlockKind::fseV2}) {
        const QByteArray stream = LZFSETestEncoder::encode(input, kind);
        EXPECT_LT(stream.size(), input.size() / 4);
        EXPECT_EQ(decode(stream), input);
    }
}

// The counters guard the round trips: without them a change to the encoder or to mixedInput could
// leave a decoder branch unused while the other tests still pass. When one drops to zero, the
// input or the encoder has to be adjusted, not the check removed.
TEST(KestLZFSE, EncoderExercisesEveryLZVNOpcodeAndRepeatedFSEDistances) {
    const QByteArray input = mixedInput(300'000, 3);
    LZFSETestEncoder::Statistics lzvn;
    ASSERT_EQ(decode(LZFSETestEncoder::encode(input, BlockKind::lzvn, &lzvn)), input);
    EXPECT_GT(lzvn.lzvnSmallDistance, 0);
    EXPECT_GT(lzvn.lzvnMediumDistance, 0);
    EXPECT_GT(lzvn.lzvnLargeDistance, 0);
    EXPECT_GT(lzvn.lzvnPreviousDistance, 0);
    EXPECT_GT(lzvn.lzvnSmallLiteral, 0);
    EXPECT_GT(lzvn.lzvnLargeLiteral, 0);
    EXPECT_GT(lzvn.lzvnSmallMatch, 0);
    EXPECT_GT(lzvn.lzvnLargeMatch, 0);

    LZFSETestEncoder::Statistics fse;
    ASSERT_EQ(decode(LZFSETestEncoder::encode(input, BlockKind::fseV2, &fse)), input);
    EXPECT_GT(fse.fseRepeatedDistances, 0);
    EXPECT_GT(fse.blocks, 1);  // split at the per-block literal limit
}

TEST(KestLZFSE, MultiBlockStreamsMatchIntoEarlierBlocks) {
    const QByteArray input = mixedInput(600'000, 5);
    // The lengths add up to the 600,000 input bytes. Empty blocks sit between others to show that
    // they leave the history intact, and the kinds alternate so that matches cross from one kind
    // into another.
    const std::vector<Piece> pieces{{BlockKind::uncompressed, 1000}, {BlockKind::lzvn, 5000},
                                    {BlockKind::fseV2, 250'000},     {BlockKind::uncompressed, 0},
                                    {BlockKind::fseV1, 100'000},     {BlockKind::lzvn, 0},
                                    {BlockKind::lzvn, 44'000},       {BlockKind::fseV2, 200'000}};
    LZFSETestEncoder::Statistics stats;
    const QByteArray stream = LZFSETestEncoder::encodePieces(input, pieces, true, &stats);
    // Without such a match, a decoder that forgot its output at each block boundary would still
    // pass.
    EXPECT_GT(stats.matchesIntoEarlierBlocks, 0);
    // One piece may need several blocks because a block holds a limited number of literals, so the
    // count may exceed the number of pieces.
    EXPECT_GE(stats.blocks, int(pieces.size()));
    EXPECT_EQ(decode(stream), input);
}

// These bytes do not come from the test encoder. A misreading of the format that encoder and
// decoder had in common would cancel out in a round trip but shows here.
TEST(KestLZFSE, HandAssembledStreamsDecode) {
    // Stored block "abc".
    EXPECT_EQ(decode(QByteArray::fromHex("6276782d03000000616263"
                                         "62767824")),
              QByteArray("abc"));
    // LZVN: small literal, small distance, nop, previous distance with one literal, small match,
    // medium distance, large distance with one literal, large literal, large match, end of stream.
    EXPECT_EQ(decode(QByteArray::fromHex("6276786e3a0000002d000000e361626300030e4e78f2a0360047120079e000303132333435"
                                         "36373839414243444546f004060000000000000062767824")),
              QByteArray("abcabcxbcxbcxabcabybca0123456789ABCDEFca0123456789ABCDEFca"));
    // Packed FSE header: one literal 'A' (frequency 1024), L = 4, M = 7 and D = 1 each with the whole
    // table, so every symbol takes zero bits: four literals, then seven bytes from one back.
    const QByteArray fse = QByteArray::fromHex(
        "627678320b000000040080000001007000000000000800708000000000000000008f0200000000003c0a0000003c3a0000000000"
        "0000000000000000000000000000000000000000000000000000c0a30f0000000000000000000000000000000000000000000000"
        "0000000000000000000000000000000000000000000000000000000000000000000000000000000062767824");
    // Four literals and a match of seven give 4 + 7 = 11 bytes. The match reaches one byte back
    // and so repeats the 'A' it has just written.
    EXPECT_EQ(decode(fse), QByteArray(11, 'A'));
}

TEST(KestLZFSE, InvalidLZVNIsRejected) {
    // Wraps a payload in a block: magic, declared output size, payload size, payload, end marker.
    // The payload size is always the true one, so a rejection comes from the payload itself or
    // from the declared output size.
    const auto lzvn = [](uint32_t rawBytes, const QByteArray& payloadHex) {
        const QByteArray payload = QByteArray::fromHex(payloadHex);
        QByteArray s("bvxn");
        // Output size first, then payload size, each with its low byte first: 6 becomes 06 00 00
        // 00.
        for (uint32_t v : {rawBytes, uint32_t(payload.size())}) {
            for (int i = 0; i < 4; ++i)
                s.append(char(v >> (8 * i)));
        }
        return s + payload + "bvx$";
    };
    // The end-of-stream opcode takes eight bytes, 06 and seven bytes of padding.
    const QByteArray eos = "0600000000000000";
    // e3 brings the three literals abc, and 0003 copies three bytes from three back, so six bytes
    // result. The rejected cases vary this stream.
    EXPECT_EQ(decode(lzvn(6,
                          "e3616263"
                          "0003" +
                              eos)),
              QByteArray("abcabc"));  // the sound baseline
    EXPECT_EQ(decode(lzvn(6,
                          "e3616263"
                          "0004" +
                              eos)),
              std::nullopt);  // distance past the start
    EXPECT_EQ(decode(lzvn(6,
                          "e3616263"
                          "0000" +
                              eos)),
              std::nullopt);  // distance zero
    // The declared size is 3 here, which abc alone fills. The size is therefore right, and the
    // opcode after the literals is what must fail.
    EXPECT_EQ(decode(lzvn(3,
                          "e3616263"
                          "70" +
                              eos)),
              std::nullopt);  // undefined opcode
    EXPECT_EQ(decode(lzvn(3,
                          "e3616263"
                          "d0" +
                              eos)),
              std::nullopt);  // undefined opcode
    EXPECT_EQ(decode(lzvn(3,
                          "e3616263"
                          "1e" +
                              eos)),
              std::nullopt);  // undefined opcode
    // Three literals and a match of two would make the declared five bytes. The match relies on an
    // earlier distance, and none has been set yet.
    EXPECT_EQ(decode(lzvn(5,
                          "e3616263"
                          "f2" +
                              eos)),
              std::nullopt);                                            // no previous distance
    // The end of stream must fall exactly at the end of the payload, so one byte after it is an
    // error even though the output is complete.
    EXPECT_EQ(decode(lzvn(3, "e3616263" + eos + "00")), std::nullopt);  // payload continues
    EXPECT_EQ(decode(lzvn(3,
                          "e3616263"
                          "06000000")),
              std::nullopt);                               // padding cut short
    EXPECT_EQ(decode(lzvn(3, "e3616263")), std::nullopt);  // no end of stream
    // The payload yields six bytes. Declaring seven here and five in the next case shows that the
    // declared size must be met exactly, not just respected as a maximum.
    EXPECT_EQ(decode(lzvn(7,
                          "e3616263"
                          "0003" +
                              eos)),
              std::nullopt);  // fewer bytes than declared
    EXPECT_EQ(decode(lzvn(5,
                          "e3616263"
                          "0003" +
                              eos)),
              std::nullopt);                               // more bytes than declared
    // e4 announces four literals but the payload holds three. The next byte in memory belongs to
    // the end marker and must not be taken as the fourth.
    EXPECT_EQ(decode(lzvn(4, "e4616263")), std::nullopt);  // literals run past the payload
}

TEST(KestLZFSE, InconsistentFSEHeadersAreRejected) {
    const QByteArray input = jsonPack(30);
    const QByteArray v1 = LZFSETestEncoder::encode(input, BlockKind::fseV1);
    // The untouched stream has to decode first, otherwise the rejections below would prove nothing
    // about the patches.
    ASSERT_EQ(decode(v1), input);
    // Patches of the plain header: offset, bytes (little-endian).
    const std::vector<std::pair<int, QByteArray>> patches{
        {4, QByteArray::fromHex("00000000")},   // raw size smaller than the block
        {12, QByteArray::fromHex("419c0000")},  // more literals than a block may hold
        {16, QByteArray::fromHex("11270000")},  // more matches than a block may hold
        {20, QByteArray::fromHex("ffff0000")},  // literal payload past the input
        {28, QByteArray::fromHex("01000000")},  // literal bit count out of range
        {40, QByteArray::fromHex("f8ffffff")},  // match bit count out of range
        {32, QByteArray::fromHex("0004")},      // literal state out of range
        {44, QByteArray::fromHex("4000")},      // L state out of range
        {48, QByteArray::fromHex("0001")},      // D state out of range
        {50, QByteArray::fromHex("4100")},      // L frequencies summing past the state count
    };
    // Each patch goes onto a fresh copy, so one field is wrong at a time. Several values sit just
    // past their limit: 0004 is 1024 for states 0 to 1023, 4000 is 64 for states 0 to 63, and the
    // bit counts 1 and -8 lie on either side of the allowed -7 to 0. The trace gives the offset of
    // the patch that failed.
    for (const auto& [offset, bytes] : patches) {
        SCOPED_TRACE(offset);
        QByteArray patched = v1;
        patched.replace(offset, bytes.size(), bytes);
        EXPECT_EQ(decode(patched), std::nullopt);
    }

    const QByteArray v2 = LZFSETestEncoder::encode(input, BlockKind::fseV2);
    ASSERT_EQ(decode(v2), input);
    QByteArray headerTooLong = v2;
    // The packed header states its own length here. 16777215 reaches far past the stream, and 16
    // in the next case is less than the fixed part of the header.
    headerTooLong.replace(24, 4, QByteArray::fromHex("ffffff00"));
    EXPECT_EQ(decode(headerTooLong), std::nullopt);
    QByteArray headerTooShort = v2;
    headerTooShort.replace(24, 4, QByteArray::fromHex("10000000"));
    EXPECT_EQ(decode(headerTooShort), std::nullopt);
}

TEST(KestLZFSE, EveryTruncationFails) {
    const QByteArray input = mixedInput(400, 9);
    for (const auto& [kind, kindName] : kKinds) {
        SCOPED_TRACE(kindName);
        const QByteArray stream = LZFSETestEncoder::encode(input, kind);
        ASSERT_EQ(decode(stream), input);
        // Runs from the empty prefix to one byte short of the whole, so it also cuts inside
        // headers and inside the end marker. One decode per byte is why the input is small.
        for (qsizetype n = 0; n < stream.size(); ++n) {
            EXPECT_EQ(decode(stream.left(n)), std::nullopt) << "prefix of " << n << " bytes";
        }
    }
}

// A damaged stream may still decode, for instance when the flip hits a stored literal, so success
// is allowed and the content is not compared. What must hold is that a result fits the bound. The
// bound is far above the 300 input bytes, which leaves room for damaged sizes and matches to
// produce more than the original.
TEST(KestLZFSE, CorruptedStreamsNeverExceedTheBound) {
    const QByteArray input = mixedInput(300, 13);
    constexpr qsizetype bound = 4096;
    std::mt19937 rng(17);
    for (const auto& [kind, kindName] : kKinds) {
        SCOPED_TRACE(kindName);
        const QByteArray stream = LZFSETestEncoder::encode(input, kind);
        // Each single-bit error is tried once, which covers the header fields fully. The random
        // rounds below add combinations of errors.
        for (qsizetype i = 0; i < stream.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray flipped = stream;
                flipped[i] = char(flipped[i] ^ (1 << bit));
                const auto result = decode(flipped, bound);
                if (result) {
                    EXPECT_LE(result->size(), bound);
                }
            }
        }
        for (int round = 0; round < 3000; ++round) {
            QByteArray mutated = stream;
            // One to eight bytes are overwritten. Positions may coincide and a byte may get its
            // old value, so some rounds change less than that.
            const int edits = 1 + int(rng() % 8);
            for (int e = 0; e < edits; ++e)
                mutated[rng() % mutated.size()] = char(rng());
            const auto result = decode(mutated, bound);
            if (result) {
                EXPECT_LE(result->size(), bound);
            }
        }
    }
}

TEST(KestLZFSE, OutputBoundIsHard) {
    const QByteArray input = mixedInput(30'000, 21);
    for (const auto& [kind, kindName] : kKinds) {
        SCOPED_TRACE(kindName);
        const QByteArray stream = LZFSETestEncoder::encode(input, kind);
        // A bound equal to the output size is enough, and one byte less fails outright instead of
        // returning a shortened result.
        EXPECT_EQ(decode(stream, input.size()), input);
        EXPECT_EQ(decode(stream, input.size() - 1), std::nullopt);
    }
    // The bound counts the whole stream, not each block.
    const QByteArray stream = LZFSETestEncoder::encodePieces(
        input, {{BlockKind::lzvn, 10'000}, {BlockKind::fseV2, 10'000}, {BlockKind::uncompressed, 10'000}});
    EXPECT_EQ(decode(stream, input.size()), input);
    // Each block's 10,000 bytes would fit into 25,000, but the total of 30,000 does not.
    EXPECT_EQ(decode(stream, 25'000), std::nullopt);
    EXPECT_EQ(decode(stream, 0), std::nullopt);
    // Nothing to write fits a bound of zero, and the result is an empty array, not a failure. A
    // negative bound is refused.
    EXPECT_EQ(decode(LZFSETestEncoder::encode({}, BlockKind::lzvn), 0), QByteArray());
    EXPECT_EQ(decode(stream, -1), std::nullopt);
}

TEST(KestLZFSE, StreamMustEndWithTheEndMarker) {
    const QByteArray input = jsonPack(50);
    for (const auto& [kind, kindName] : kKinds) {
        SCOPED_TRACE(kindName);
        // The false leaves the end marker off. The blocks are complete, so the missing marker is
        // the sole reason for the failure.
        const QByteArray open = LZFSETestEncoder::encodePieces(input, {{kind, input.size()}}, false);
        EXPECT_EQ(decode(open), std::nullopt);
        EXPECT_EQ(decode(open + "bvx$"), input);
        EXPECT_EQ(decode(open + "bvx3"), std::nullopt);  // unknown magic
        // Decoding stops at the marker and ignores what follows.
        EXPECT_EQ(decode(open + "bvx$ trailing bytes are not read"), input);
    }
    // Empty input is no stream, while the marker alone is a complete stream of zero bytes.
    EXPECT_EQ(decode(QByteArray()), std::nullopt);
    EXPECT_EQ(decode("bvx$"), QByteArray());
}
