#pragma once
// Three synchronous image services for the suite's AI features: text lines with their boxes, a
// feature print for similarity, and the translation between two images. Stateless; each call runs
// on the caller's thread and returns or throws.
//
// What really runs here:
// - Text: the kit's tesseract engine (no automatic language detection: the languages given are
//   read, English and Turkish when none is given or none maps to tesseract's data). Recognition
//   runs up to three attempts (the requested level, the same level on the CPU, the fast level on
//   the CPU) and stops at the first that does not throw; tesseract has one device, the CPU, so the
//   second attempt runs exactly like the first. Boxes are normalised to 0…1 with the origin at the
//   lower left, confidences are 0…1.
// - Feature print: the 64-bit DCT perceptual hash of the image (OpenCV's img_hash). Its distance
//   is the number of differing bits, 0 (same picture) to 64: its own scale, not the one of the
//   platform feature prints this stands in for. Near-duplicates are within about 10.
// - Translation: phase correlation of the two images in grey (cv::phaseCorrelate, with a Hann
//   window), on their common top-left area, at most 1024 pixels on the long side. The result is
//   the translation that aligns `to` onto `from`, in pixels of `from`, with y pointing up (the
//   lower-left origin of the boxes): when the content of `to` sits 12 pixels right of and 7 pixels
//   below where it is in `from`, the result is (-12, +7). No measurable shift gives (0, 0).
//
// Failures: text gives the error of the last attempt (an image without text is an empty result,
// not an error); a feature print or translation of a null image throws `KestVisionError`
// (domain "KestVisionServices", code 1 for the print, code 2 for the translation).
#include "KestKit/Utilities/KestError.h"

#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class KestVisionError : public KestError {
public:
    KestVisionError(int code, const QString& message) : KestError(message), code_(code) {}
    static QString domain() { return QStringLiteral("KestVisionServices"); }
    int code() const { return code_; }

private:
    int code_;
};

struct KestOCRLine {
    QString text;
    QRectF boundingBox;  // normalised, origin at the lower left
    float confidence = 0;
    friend bool operator==(const KestOCRLine&, const KestOCRLine&) = default;
};

struct KestOCRResult {
    QList<KestOCRLine> lines;
    QString fullText() const;
    friend bool operator==(const KestOCRResult&, const KestOCRResult&) = default;
};

struct KestFeaturePrint {
    std::array<quint8, 8> hash{};
    // Differing bits, 0…64.
    int distance(const KestFeaturePrint& other) const;
    friend bool operator==(const KestFeaturePrint&, const KestFeaturePrint&) = default;
};

class KestVisionServices {
public:
    enum class Level { fast, accurate };
    // One attempt of text recognition; throws when it fails.
    using Attempt = std::function<KestOCRResult(Level level, bool cpuOnly)>;

    KestVisionServices() = delete;

    // `languages`: codes such as "en-US", "tr" or tesseract's own "eng".
    static KestOCRResult recognizeText(const QImage& image, const QStringList& languages, bool accurate);
    static KestFeaturePrint featurePrint(const QImage& image);
    static QPointF translationalOffset(const QImage& from, const QImage& to);

    // The three attempts over any engine (the seam the tests use).
    static KestOCRResult recognizeWithFallback(const Attempt& attempt, bool accurate);
    // "eng+tur" for the codes given, as tesseract names its data.
    static QString tesseractLanguages(const QStringList& languages);
};
