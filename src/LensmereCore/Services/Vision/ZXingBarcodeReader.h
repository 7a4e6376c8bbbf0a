#pragma once
// Barcodes and QR codes read with zxing-cpp, every symbology it knows, with its symbology names
// given the bare platform names ("QR", "EAN13", "UPCE", "Code128", "DataMatrix" …; a UPC-A code
// reads as the EAN-13 it is, with its leading zero).
//
// Isolation: Debian's zxing-cpp 1.4.0 is built with its assertions on, and its result comparison
// asserts when two readings of one linear code meet — the same EAN-13 found again on a downscaled
// layer, or printed twice in one photo. That aborts the process, which no exception handler can
// catch, and no option set that reads more than one linear code avoids it (the same code twice
// aborts even without downscaling and rotation). So every image is read in a small helper process
// (lensmere-barcode-reader, started with posix_spawn: no copy of a large program's page tables and
// no fork of its threads) that only reads and reports; the program survives whatever the library
// does. The passes, each tried only when the one before died:
//   1. every option on (downscaled layers, rotations, thorough scanning), as the library's own tool;
//   2. downscaling off (the library tool's "-noscale" form);
//   3. matrix codes with every option, and linear codes one at a time — each found code is painted
//      out before the next read — so that no two linear readings are ever compared.
// When no helper can be started, pass 3 runs in this process. When every pass dies, or a helper
// runs past its time limit (one minute; it is then killed), reading fails.
//
// Threading: no state; `read`, `luminance` and `readBarcodes` are safe from any thread.
// Failure: `readBarcodes` throws a KestError when no pass could finish or the plane is not well formed
// (its sizes disagree with its pixels); `read` never throws.
#include "LensmereCore/Services/Vision/BarcodeReader.h"
#include "LensmereCore/Services/Vision/ZXingBarcodePasses.h"

#include <optional>

class ZXingBarcodeReader final : public BarcodeReader {
public:
    enum class Pass { everyOption, withoutDownscaling, oneLinearCodeAtATime };

    struct Outcome {
        QList<BarcodeReading> readings;
        QList<Pass> diedPasses;        // passes whose helper ended on a signal (an abort in the library)
        std::optional<Pass> finished;  // the pass that delivered `readings`; none when all died
        bool inProcess = false;        // no helper could be started and the last pass ran here
        bool malformed = false;        // the plane's sizes disagree with its pixels: nothing was read
    };

    QList<BarcodeReading> readBarcodes(const QImage& image) const override;
    Outcome read(const QImage& image) const;
    // The same over a plane made already (ZXingPlaneReader.cpp, which needs no Qt Gui).
    static Outcome read(const LuminancePlane& plane);
    // The readings of `read`; throws a KestError when no pass could finish.
    static QList<BarcodeReading> readBarcodes(const LuminancePlane& plane);
    // The image's premultiplied pixels over white (a transparent area reads as paper), weighted as
    // zxing weighs RGB itself, so a file reads exactly as the library's own tool reads it.
    static LuminancePlane luminance(const QImage& image);
};
