#pragma once
// What kind of file an image is, judged by its first bytes (the name only tells camera raw files,
// which are TIFF containers, from plain TIFF), and the bit depth its header states. The metadata
// services choose between rewriting metadata in place and re-encoding from this, and the
// inspection reads the bit depth here rather than starting a decoder. The Qt forms of
// ImageContainerSniffing.h, which holds the rules.
// Pure functions; safe from any thread; nothing throws.
#include "LensmereCore/Services/Formats/ImageContainerSniffing.h"

#include <QByteArray>
#include <QString>
#include <optional>

ImageContainer sniffImageContainer(const QByteArray& head, const QString& path);
// The first `kImageContainerSniffBytes` of the file (fewer when it is shorter); empty when it
// cannot be read.
QByteArray readImageHead(const QString& path);
// Bits per component as the header of a JPEG (frame header), PNG (IHDR), GIF or WebP states
// it; none for other kinds or a header that cannot be read. `head` is the file's first bytes;
// a JPEG whose frame header lies beyond them is read further from `path`.
std::optional<int> headerBitDepth(ImageContainer container, const QByteArray& head, const QString& path);
