#pragma once
// Removes every metadata block from a JPEG or PNG file in memory, copying the image data (and the
// colour profile) byte for byte. exiv2 removes only the blocks it knows, and only the first of
// each: a second Exif segment, a PNG "Author" text or a preview appended after the image would
// survive it, so stripping these two formats is done here.
//
// JPEG keeps: the JFIF header, ICC profile segments, the Adobe colour-transform segment, every
// coding segment and the scans; it drops every other application segment (Exif, XMP, IPTC,
// multi-picture indexes, JFIF thumbnails …), comments, and anything after the end of the image
// (the previews a multi-picture file appends). PNG drops its text chunks (tEXt, zTXt, iTXt), eXIf
// and tIME, and anything after IEND. An orientation other than 1 is written back as a minimal Exif
// block, so the image still shows upright.
//
// Pure functions, safe from any thread. None when the file's structure cannot be followed.
#include <QByteArray>
#include <optional>

namespace ContainerMetadataStripper {

std::optional<QByteArray> stripJpeg(const QByteArray& file, std::optional<int> keepOrientation);
std::optional<QByteArray> stripPng(const QByteArray& file, std::optional<int> keepOrientation);

}  // namespace ContainerMetadataStripper
