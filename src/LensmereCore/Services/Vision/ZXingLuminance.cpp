// The luminance plane of a QImage, apart from the reader so that decoding for a barcode read
// links without zxing.
#include "LensmereCore/Services/Vision/ZXingBarcodeReader.h"

#include "KestImageCore/Render/DrawingSupport.h"
#include "KestKit/Utilities/KestParallel.h"

#include <ZXing/ImageView.h>
#include <algorithm>

LuminancePlane ZXingBarcodeReader::luminance(const QImage& image) {
    const QImage canvas = DrawingSupport::canvasFormat(image);
    LuminancePlane plane;
    if (canvas.isNull()) return plane;
    plane.width = canvas.width();
    plane.height = canvas.height();
    plane.pixels.resize(size_t(plane.width) * size_t(plane.height));
    constexpr int kRowsPerTask = 64;
    // Rounded up so that a last partial band gets its own task: 100 rows make 2 tasks, rows 0–63
    // and 64–99. The bands share no row, so the tasks write to one buffer without a lock.
    const int tasks = (plane.height + kRowsPerTask - 1) / kRowsPerTask;
    KestParallel::forEach(KestParallel::Pool::foreground, tasks, [&](int task) {
        for (int y = task * kRowsPerTask; y < std::min((task + 1) * kRowsPerTask, plane.height); ++y) {
            const uchar* p = canvas.constScanLine(y);
            uint8_t* out = plane.pixels.data() + size_t(y) * size_t(plane.width);
            for (int x = 0; x < plane.width; ++x, p += 4) {
                // A premultiplied channel is at most its alpha, so adding the missing coverage
                // cannot pass 255: half-transparent red (128, 0, 0, 128) has paper 127 and becomes
                // (255, 127, 127).
                const unsigned paper = 255u - p[3];
                out[x] = ZXing::RGBToLum(p[0] + paper, p[1] + paper, p[2] + paper);
            }
        }
    });
    return plane;
}
