#pragma once
// Test-only LZFSE encoder. It builds valid streams of every block kind from given bytes, so the
// decoder's round-trip, truncation and corruption tests have inputs whose content is known. It is
// written for clarity and coverage of the format (every LZVN opcode kind, repeated distances,
// matches into earlier blocks, tables with small and large frequencies), not for ratio or speed.
// Stateless: safe from any thread.
#include <QByteArray>
#include <vector>

namespace LZFSETestEncoder {

enum class BlockKind { uncompressed, lzvn, fseV1, fseV2 };

// A run of the input coded as one kind. FSE runs become as many blocks as the per-block limits of
// 40000 literals and 10000 matches need; every other run is one block.
struct Piece {
    BlockKind kind;
    qsizetype length;
};

// What the encoder emitted, so tests can check that a stream exercises what it should.
struct Statistics {
    int blocks = 0;
    int lzvnSmallDistance = 0;
    int lzvnMediumDistance = 0;
    int lzvnLargeDistance = 0;
    int lzvnPreviousDistance = 0;
    int lzvnSmallLiteral = 0;
    int lzvnLargeLiteral = 0;
    int lzvnSmallMatch = 0;
    int lzvnLargeMatch = 0;
    int fseRepeatedDistances = 0;      // triples whose D symbol says "previous distance"
    int matchesIntoEarlierBlocks = 0;  // any kind
};

// The whole input coded as `kind`, followed by the end marker.
QByteArray encode(const QByteArray& input, BlockKind kind, Statistics* statistics = nullptr);

// Consecutive pieces of the input, each coded as its kind; the lengths must add up to input.size().
// FSE blocks may match into any earlier output, LZVN blocks only within themselves. Without
// `endMarker` the stream stops after the last block.
QByteArray encodePieces(const QByteArray& input, const std::vector<Piece>& pieces, bool endMarker = true,
                        Statistics* statistics = nullptr);

}  // namespace LZFSETestEncoder
