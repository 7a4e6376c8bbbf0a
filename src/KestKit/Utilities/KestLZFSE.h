#pragma once
// LZFSE decompression, written for this project because no system library provides it.
//
// A stream is a sequence of blocks, each opened by a four-byte magic: "bvx-" (stored bytes), "bvxn"
// (LZVN), "bvx1" and "bvx2" (finite-state-entropy coded literals and match triples, with plain or
// bit-packed headers), and "bvx$", which ends the stream. Matches may reach back into earlier blocks.
//
// Contract: decode() borrows the input for the duration of the call and returns a new buffer. It
// returns std::nullopt for anything it cannot account for exactly: a truncated stream, a stream
// without the end marker, an unknown magic, header fields that contradict each other or the input,
// a table or state out of range, a match reaching before the start of the output, a block that does
// not produce exactly its declared size, or output that would exceed maxOutputBytes. Memory use is
// bounded by maxOutputBytes plus a fixed working set of about 50 KB; nothing is sized from a header
// field beyond that bound. Bytes after the end marker are ignored.
// Stateless: safe from any thread.
#include <QByteArray>
#include <optional>

namespace KestLZFSE {

std::optional<QByteArray> decode(const QByteArray& input, qsizetype maxOutputBytes);

}  // namespace KestLZFSE
