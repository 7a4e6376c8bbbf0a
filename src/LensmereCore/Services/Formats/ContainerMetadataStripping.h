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
// Plain C++ (the command-line program's thin front end strips with it); ContainerMetadataStripper.h
// is its Qt form. Pure functions, safe from any thread. None when the file's structure cannot be
// followed.
#include <optional>
#include <string>
#include <string_view>

namespace ContainerMetadataStripping {

std::optional<std::string> stripJpeg(std::string_view file, std::optional<int> keepOrientation);
std::optional<std::string> stripPng(std::string_view file, std::optional<int> keepOrientation);

}  // namespace ContainerMetadataStripping
