#pragma once
// One file's thumbnail as the view model holds it: compressed, a few kilobytes instead of the 100 KiB or more of
// its pixels, because every file of every folder opened keeps one. An opaque picture is kept as a JPEG of high
// quality (it is drawn at its size or smaller, where the loss does not show), one with transparency losslessly.
//
// The pictures decoded last are kept in a small set shared by the whole process (bounded in bytes), so the cells
// on screen, the image in view's stand-in and a sheet's rows decode each thumbnail once, not on every look.
//
// Copies share one payload. Safe to use from any thread.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <memory>

class CompactThumbnail {
public:
    // The bound of the decoded pictures kept (a few dozen thumbnails of 220 pixels).
    static constexpr qint64 kDecodedByteBound = 8ll * 1024 * 1024;

    CompactThumbnail() = default;
    // A null thumbnail when `image` is null or cannot be compressed.
    static CompactThumbnail fromImage(const QImage& image);

    bool isNull() const { return !d_; }
    // The picture's pixel size, known without a decode.
    QSize size() const;
    // One per picture made: copies share it, a thumbnail made again from a changed file has another.
    qint64 cacheKey() const;
    // What the thumbnail holds, in bytes.
    qsizetype byteSize() const;
    // The picture; null for a null thumbnail.
    QImage image() const;
    // The picture only when it is among the decoded ones kept, without decoding it (for the GUI thread).
    QImage decodedAtHand() const;

    // The decoded set, for tests and measures.
    static qint64 decodedBytes();
    static void clearDecoded();

private:
    struct Data;
    std::shared_ptr<const Data> d_;
};
