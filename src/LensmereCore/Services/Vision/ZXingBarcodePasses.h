#pragma once
// The zxing reading passes of the barcode reader over a luminance plane, with no Qt in them: the
// reader runs them in its small helper process (lensmere-barcode-reader), and the last pass also in
// this process when no helper can be started. ZXingBarcodeReader.h says why the passes exist.
//
// Also the helper's wire format. Input (the helper's standard input, a file): the header
// {magic, pass, width, height} as four 32-bit words, then width × height luminance bytes. Output
// (its standard output): per symbol the format bits and the text length (32 bits each) and the
// text, then the end mark. Exit code 0 when the pass finished, 2 for bad input, 3 when the library
// threw, 4 when the output could not be written; a library abort ends the helper on a signal.
//
// Threading: no state; every function is safe from any thread.
#include <cstdint>
#include <string>
#include <vector>

// The luminance plane zxing works on: one byte per pixel, rows without padding.
struct LuminancePlane {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

namespace ZXingBarcodePasses {

enum class Pass : uint32_t { everyOption = 0, withoutDownscaling = 1, oneLinearCodeAtATime = 2 };

struct Symbol {
    uint32_t format = 0;  // ZXing::BarcodeFormat bits
    std::string text;
};

constexpr uint32_t kMagic = 0x4C4D4252u;  // "LMBR"
constexpr uint32_t kEndMark = 0xFFFFFFFFu;
// The largest plane read (a 400-megapixel scan).
constexpr uint64_t kMostPixels = 400ull * 1000 * 1000;

// Whether the plane's sizes agree with its pixels and lie within kMostPixels.
bool wellFormed(const LuminancePlane& plane);
// One pass over a well-formed plane; may throw what the library throws.
std::vector<Symbol> run(Pass pass, const LuminancePlane& plane);

}  // namespace ZXingBarcodePasses
