/*
 * Reads text lines from an image, hashes an image for similarity and measures how far one image is
 * shifted against another. Text goes through language mapping and then a chain of attempts over
 * the tesseract engine, whose pixel boxes become fractions with y pointing up. The hash and the
 * shift hand QImage pixels to OpenCV through matrices that borrow the QImage's memory, so the
 * QImage has to outlive the matrix. An OpenCV exception in those two paths comes out as
 * KestVisionError.
 */
#include "KestKit/AI/KestVisionServices.h"

#include "KestKit/Vision/KestTesseractEngine.h"

#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <opencv2/core.hpp>
#include <opencv2/img_hash.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Caps the cost of the correlation in translationalOffset: a common area of 4096 × 2048 is
// registered at 1024 × 512.
constexpr int kLongestRegistrationSide = 1024;

// Interface language codes to tesseract's data names.
const std::pair<const char*, const char*> kTesseractNames[] = {
    {"en", "eng"},        {"tr", "tur"},    {"de", "deu"}, {"fr", "fra"}, {"es", "spa"}, {"it", "ita"},
    {"pt", "por"},        {"nl", "nld"},    {"ru", "rus"}, {"ja", "jpn"}, {"ko", "kor"}, {"ar", "ara"},
    {"pl", "pol"},        {"sv", "swe"},    {"da", "dan"}, {"fi", "fin"}, {"nb", "nor"}, {"no", "nor"},
    {"cs", "ces"},        {"el", "ell"},    {"he", "heb"}, {"hi", "hin"}, {"hu", "hun"}, {"id", "ind"},
    {"ro", "ron"},        {"sk", "slk"},    {"th", "tha"}, {"uk", "ukr"}, {"vi", "vie"}, {"zh-hant", "chi_tra"},
    {"zh-tw", "chi_tra"}, {"zh", "chi_sim"}};

// A view of the image's pixels as OpenCV sees them, without copying where the layout allows.
struct PixelView {
    QImage keep;  // holds the converted copy when one was needed
    cv::Mat mat;
    // Zero stands for pixels that are grey already; neither conversion code used below is 0.
    int toGray = 0;  // the colour conversion to grey
};

// Returns image and matrix in one value because the matrix only points at the image's pixels. The
// listed formats share the caller's data; others are converted to RGBA first.
PixelView viewOf(const QImage& image) {
    PixelView view;
    switch (image.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGB32:
            view.keep = image;
            view.toGray = cv::COLOR_BGRA2GRAY;  // little-endian words: B, G, R, A in memory
            break;
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied:
        case QImage::Format_RGBX8888:
            view.keep = image;
            view.toGray = cv::COLOR_RGBA2GRAY;
            break;
        case QImage::Format_Grayscale8:
            view.keep = image;
            break;
        default:
            view.keep = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            view.toGray = cv::COLOR_RGBA2GRAY;
            break;
    }
    const int type = view.keep.format() == QImage::Format_Grayscale8 ? CV_8UC1 : CV_8UC4;
    // QImage pads its rows to four bytes, so the stride must be passed: a grey row of 30 pixels
    // takes 32 bytes. constBits avoids the copy a non-const access to shared data would make,
    // which also means the matrix must only be read.
    view.mat = cv::Mat(view.keep.height(), view.keep.width(), type, const_cast<uchar*>(view.keep.constBits()),
                       size_t(view.keep.bytesPerLine()));
    return view;
}

cv::Mat grayOf(const QImage& image) {
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    cv::Mat wrapped(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                    size_t(gray.bytesPerLine()));
    cv::Mat result;
    // convertTo writes into memory of its own, so the result outlives the local grey image;
    // phaseCorrelate needs floating-point input.
    wrapped.convertTo(result, CV_32F);
    return result;
}

}  // namespace

QString KestOCRResult::fullText() const {
    QStringList texts;
    for (const KestOCRLine& line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

int KestFeaturePrint::distance(const KestFeaturePrint& other) const {
    int bits = 0;
    // XOR leaves a 1 wherever two bytes differ: 0x0F against 0x05 gives 0x0A, two bits. The cast
    // is needed because XOR yields an int and popcount takes unsigned types only.
    for (size_t i = 0; i < hash.size(); ++i)
        bits += std::popcount(unsigned(hash[i] ^ other.hash[i]));
    return bits;
}

// Codes that map to nothing are dropped and repeats appear once, in order of first use: "en-US",
// "tr_TR", "en-GB" give "eng+tur".
QString KestVisionServices::tesseractLanguages(const QStringList& languages) {
    static const QRegularExpression dataName(QStringLiteral("^[a-z]{3}(_[a-z]{3,4})?$"));
    QStringList names;
    for (const QString& code : languages) {
        // With hyphens throughout, one prefix test serves "pt_BR" and "pt-BR". The data-name test
        // further down goes back to the original code, since "chi_sim" needs its underscore.
        const QString lower = code.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
        QString name;
        // The first match wins, so the table must keep "zh-hant" and "zh-tw" before "zh":
        // "zh-Hant-TW" gives chi_tra, while "zh-CN" reaches "zh" and gives chi_sim.
        for (const auto& [prefix, tesseract] : kTesseractNames) {
            const QString p = QString::fromLatin1(prefix);
            // The hyphen after the prefix keeps longer codes apart: without it "fil" would match
            // "fi" and be read as Finnish.
            if (lower == p || lower.startsWith(p + QLatin1Char('-'))) {
                name = QString::fromLatin1(tesseract);
                break;
            }
        }
        // tesseract's own names ("eng", "chi_sim") pass as they are; nothing else reaches the
        // data folder's file names.
        if (name.isEmpty() && dataName.match(code.trimmed().toLower()).hasMatch()) name = code.trimmed().toLower();
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    return names.isEmpty() ? QStringLiteral("eng+tur") : names.join(QLatin1Char('+'));
}

// Only the last attempt runs outside a try, so its error is the one the caller sees. An empty
// result counts as success and ends the chain.
KestOCRResult KestVisionServices::recognizeWithFallback(const Attempt& attempt, bool accurate) {
    const Level requested = accurate ? Level::accurate : Level::fast;
    try {
        return attempt(requested, false);
    } catch (const std::exception&) {
    }
    try {
        return attempt(requested, true);
    } catch (const std::exception&) {
    }
    return attempt(Level::fast, true);
}

KestOCRResult KestVisionServices::recognizeText(const QImage& image, const QStringList& languages, bool accurate) {
    const QString names = tesseractLanguages(languages);
    // At least 1, so the box fractions of an empty image cannot divide by zero.
    const double width = std::max(1, image.width());
    const double height = std::max(1, image.height());
    // tesseract runs on the CPU alone: `cpuOnly` changes nothing here.
    return recognizeWithFallback(
        [&](Level level, bool) {
            KestOCRResult result;
            for (const KestRecognizedLine& line :
                 KestTesseractEngine::recognize(image, names,
                                                level == Level::accurate ? KestTesseractEngine::Level::accurate
                                                                         : KestTesseractEngine::Level::fast)) {
                // The flip turns a distance from the top into the distance of the box's lower edge
                // from the bottom: in an image 200 high, y 20 and height 30 give (200 - 50) / 200
                // = 0.75.
                const QRectF box(line.box.x() / width, (height - (line.box.y() + line.box.height())) / height,
                                 line.box.width() / width, line.box.height() / height);
                result.lines.append({line.text, box, line.confidence});
            }
            return result;
        },
        accurate);
}

KestFeaturePrint KestVisionServices::featurePrint(const QImage& image) {
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        throw KestVisionError(1, QStringLiteral("Could not compute image feature print."));
    try {
        const PixelView view = viewOf(image);
        // The hash works on a 32 × 32 grey image: shrink first, then take grey in the image's own
        // channel order (OpenCV's hash would read a 4-channel image as BGRA whatever it holds).
        cv::Mat small, gray, bits;
        cv::resize(view.mat, small, cv::Size(32, 32), 0, 0, cv::INTER_LINEAR_EXACT);
        if (view.toGray)
            cv::cvtColor(small, gray, view.toGray);
        else
            gray = small;
        cv::img_hash::pHash(gray, bits);
        KestFeaturePrint print;
        // The size is checked before the copy, which reads exactly eight bytes from the matrix.
        if (bits.total() != print.hash.size())
            throw KestVisionError(1, QStringLiteral("Could not compute image feature print."));
        std::copy(bits.ptr<quint8>(), bits.ptr<quint8>() + print.hash.size(), print.hash.begin());
        return print;
    } catch (const cv::Exception&) {
        throw KestVisionError(1, QStringLiteral("Could not compute image feature print."));
    }
}

QPointF KestVisionServices::translationalOffset(const QImage& from, const QImage& to) {
    if (from.isNull() || to.isNull()) throw KestVisionError(2, QStringLiteral("Could not register the images."));
    const int width = std::min(from.width(), to.width());
    const int height = std::min(from.height(), to.height());
    // The Hann window needs more than one pixel in each direction.
    if (width < 2 || height < 2) return {0, 0};
    const double scale = std::min(1.0, double(kLongestRegistrationSide) / std::max(width, height));
    // Thin strips are held at 2 pixels for the window's sake: 5000 × 3 scales by 0.2048, and the
    // height would round to 1.
    const QSize size(std::max(2, int(std::lround(width * scale))), std::max(2, int(std::lround(height * scale))));
    const auto prepared = [&](const QImage& image) {
        QImage area = image.width() == width && image.height() == height ? image : image.copy(0, 0, width, height);
        if (size != area.size()) area = area.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return grayOf(area);
    };
    try {
        const cv::Mat a = prepared(from);
        const cv::Mat b = prepared(to);
        cv::Mat window;
        cv::createHanningWindow(window, a.size(), CV_32F);
        // phaseCorrelate gives where the content of `b` moved relative to `a` (y down); the
        // alignment of `to` onto `from` is the opposite move, and y points up in our frame.
        const cv::Point2d shift = cv::phaseCorrelate(a, b, window);
        // Each axis is scaled back by its own ratio, since rounding can make the two differ. With
        // 4096 pixels registered at 1024, a shift.x of 3 gives -12. The y value keeps its sign
        // because the opposite move and the upward axis cancel out.
        const double dx = -shift.x * double(width) / size.width();
        const double dy = shift.y * double(height) / size.height();
        // A shift that is not finite is answered as no shift, so callers get usable numbers.
        if (!std::isfinite(dx) || !std::isfinite(dy)) return {0, 0};
        return {dx, dy};
    } catch (const cv::Exception&) {
        throw KestVisionError(2, QStringLiteral("Could not register the images."));
    }
}
