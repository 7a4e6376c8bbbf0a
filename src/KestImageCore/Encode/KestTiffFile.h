#pragma once
// A TIFF file written by libvips' saver straight into a file descriptor, with an Exif block, XMP
// packet and IPTC record that libvips does not write into TIFF itself — without the file passing
// through memory. The Exif block (a little-endian TIFF structure) is laid down at the start of the
// file exactly as it was encoded, the saver's file follows it, and a new first directory at the
// end joins the saver's tags to the block's: so every offset inside the block, a maker note's own
// included, stays true, and the image data is written once.
//
// Threading: safe from any thread. Failure: the result and the reason; nothing throws.
#include <QByteArray>
#include <QString>

class KestAtomicFile;

namespace vips {
class VImage;
class VOption;
}  // namespace vips

namespace KestTiffFile {

struct Blocks {
    QByteArray exif;  // a little-endian TIFF structure (what follows "Exif\0\0"), or empty
    QByteArray xmp;   // an XMP packet, or empty
    QByteArray iptc;  // an IPTC-IIM record, or empty
};

// `saverImage` carries the pixels with the saver's settings (resolution, profile); `options` are
// tiffsave's (taken). `file` is open and empty; its write-back follows the saver.
enum class Result {
    written,
    sourceFailed,  // the pipeline failed (a source that ends early): `failure` is libvips' reason
    writeFailed,   // the file could not be written: `failure` is the system's reason
    encodeFailed,  // the blocks or the saver's file are not what a TIFF can hold: `failure` says why
};
Result write(const vips::VImage& saverImage, vips::VOption* options, const Blocks& blocks, KestAtomicFile& file,
             QString& failure);

}  // namespace KestTiffFile
