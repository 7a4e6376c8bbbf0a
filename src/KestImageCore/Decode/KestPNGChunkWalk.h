#pragma once
// The chunk list of a PNG, walked before any decoder sees the file. A chunk states its own length,
// and libpng allocates what a text or profile chunk states before it reads it: a 12 KB file whose
// text chunk claims 2 GB costs 2 GB and seconds per decode. A PNG whose chunks do not fit in the
// file is refused here, for the price of reading 8 bytes per chunk. Image data, which libpng reads
// as it comes, may run past the end: that is a file cut short, which decodes as far as it goes.
//
// Threading: pure functions, safe from any thread. Failure: none; the verdict says what is wrong.
#include <QByteArrayView>
#include <QString>

namespace KestPNGChunkWalk {

enum class Verdict {
    notPNG,        // no PNG signature: not for this walk
    sound,         // every chunk up to IEND fits in the file, or the file is cut short in its image data
    chunkPastEnd,  // a chunk other than image data states a length beyond the rest of the file
    badChunk,      // a chunk's length is over 2^31 − 1 or its type is no four letters
};

// The walk over bytes in memory (the whole file).
Verdict check(QByteArrayView bytes);
// The walk over a file, reading only the chunk headers; notPNG when the file cannot be read.
Verdict checkFile(const QString& path);

}  // namespace KestPNGChunkWalk
