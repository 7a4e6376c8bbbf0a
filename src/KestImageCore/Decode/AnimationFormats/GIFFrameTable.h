#pragma once
// The frame list of a GIF file read from its block structure alone (no pixel is decoded): for each
// image in the file, the delay its graphic control extension states and whether its compressed data
// is complete. libvips decodes and composites the frames but quietly fills a cut-off frame with
// whatever it has; this table is how such a frame is recognised and left out.
//
// Threading: pure function, safe from any thread. Failure: a damaged structure ends the table at
// the last image that could be delimited; bytes that are no GIF give an empty table.
#include <QByteArrayView>
#include <vector>

struct GIFFrameInfo {
    int delayCentiseconds = 0;  // as stored; 0 when the frame has no graphic control extension
    bool complete = false;      // its image data runs to its terminating block
};

namespace GIFFrameTable {
std::vector<GIFFrameInfo> scan(QByteArrayView bytes);
}  // namespace GIFFrameTable
