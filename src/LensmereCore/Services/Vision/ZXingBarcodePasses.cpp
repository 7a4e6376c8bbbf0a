// The passes over a plane; the helper and the in-process fallback share them.
#include "LensmereCore/Services/Vision/ZXingBarcodePasses.h"

#define ZX_USE_UTF8 1
#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>

#include <algorithm>
#include <cstring>

namespace ZXingBarcodePasses {
namespace {

using ZXing::BarcodeFormat;

ZXing::ImageView view(const LuminancePlane& plane) {
    return {plane.pixels.data(), plane.width, plane.height, ZXing::ImageFormat::Lum};
}

std::vector<Symbol> collect(const ZXing::Results& results) {
    std::vector<Symbol> symbols;
    for (const ZXing::Result& result : results) {
        if (!result.isValid()) continue;
        symbols.push_back({uint32_t(result.format()), result.text()});
    }
    return symbols;
}

std::vector<Symbol> readEveryOption(const LuminancePlane& plane) {
    return collect(ZXing::ReadBarcodes(view(plane), ZXing::DecodeHints()));
}

std::vector<Symbol> readWithoutDownscaling(const LuminancePlane& plane) {
    return collect(ZXing::ReadBarcodes(view(plane), ZXing::DecodeHints().setTryDownscale(false)));
}

// Matrix-code comparisons never reach the library's failing assertion, and a read limited to one
// symbol compares nothing, so this pass cannot meet it.
std::vector<Symbol> readOneLinearCodeAtATime(LuminancePlane plane) {
    constexpr int kMostLinearCodes = 8;
    std::vector<Symbol> symbols =
        collect(ZXing::ReadBarcodes(view(plane), ZXing::DecodeHints().setFormats(BarcodeFormat::MatrixCodes)));
    for (int i = 0; i < kMostLinearCodes; ++i) {
        const ZXing::Results found = ZXing::ReadBarcodes(
            view(plane), ZXing::DecodeHints().setFormats(BarcodeFormat::LinearCodes).setMaxNumberOfSymbols(1));
        if (found.empty()) break;
        const ZXing::Result& result = found.front();
        if (result.isValid()) symbols.push_back({uint32_t(result.format()), result.text()});
        // Paint the code out (its scan lines cover only part of its bars, so the box grows by half
        // its length) before looking for the next one.
        int minX = plane.width, minY = plane.height, maxX = 0, maxY = 0;
        for (const auto& point : result.position()) {
            minX = std::min(minX, point.x);
            maxX = std::max(maxX, point.x);
            minY = std::min(minY, point.y);
            maxY = std::max(maxY, point.y);
        }
        const int grow = std::max(maxX - minX, maxY - minY) / 2 + 4;
        minX = std::max(minX - grow, 0);
        minY = std::max(minY - grow, 0);
        maxX = std::min(maxX + grow, plane.width - 1);
        maxY = std::min(maxY + grow, plane.height - 1);
        if (minX > maxX || minY > maxY) break;
        for (int y = minY; y <= maxY; ++y)
            std::memset(plane.pixels.data() + size_t(y) * size_t(plane.width) + size_t(minX), 255,
                        size_t(maxX - minX + 1));
    }
    return symbols;
}

}  // namespace

bool wellFormed(const LuminancePlane& plane) {
    if (plane.width <= 0 || plane.height <= 0) return false;
    const uint64_t pixels = uint64_t(plane.width) * uint64_t(plane.height);
    return pixels <= kMostPixels && plane.pixels.size() == pixels;
}

std::vector<Symbol> run(Pass pass, const LuminancePlane& plane) {
    switch (pass) {
        case Pass::everyOption:
            return readEveryOption(plane);
        case Pass::withoutDownscaling:
            return readWithoutDownscaling(plane);
        case Pass::oneLinearCodeAtATime:
            return readOneLinearCodeAtATime(plane);
    }
    return {};
}

}  // namespace ZXingBarcodePasses
