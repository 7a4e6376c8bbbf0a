/*
 * Scores the sharpness of decoded images and groups files that look alike. Both start from
 * greyPixels, which makes a small grey copy: analyzeFocus runs the Laplacian score on the whole
 * frame and then on cuts around detected faces, while findSimilarGroups hashes thumbnails on the
 * background pool and passes the hashes to groupHashes. The hashes must arrive in list order,
 * because the earliest file not yet grouped becomes the seed of the next group. The shared const
 * detector is the only state.
 */
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"

#include "LensmereCore/Services/Culling/HaarFaceRectangleDetector.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include "KestKit/Utilities/KestParallel.h"

#include <QRect>
#include <algorithm>
#include <bit>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// log10(3601): the divisor that makes a Laplacian variance of 3600 score exactly 100.
constexpr double kScoreLogDivisor = 3.556423121371285;
// Nine columns give eight left-to-right comparisons a row, and eight such rows fill the 64 bits of
// the hash.
constexpr int kHashColumns = 9;
constexpr int kHashRows = 8;

// The image stretched to width × height on an 8-bit grey bitmap, drawn over black as on a cleared
// bitmap: premultiplied colour is colour over black, so its luma is the grey value. Smooth
// (area-averaging) scaling stands in for medium interpolation. Empty when no bitmap can be made.
std::vector<std::uint8_t> greyPixels(const QImage& image, int width, int height) {
    if (image.isNull() || width < 1 || height < 1) return {};
    // This format stores four bytes a pixel in the order R, G, B, A on every platform, which the
    // indexing of p below relies on.
    QImage source = image.format() == QImage::Format_RGBA8888_Premultiplied
                        ? image
                        : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (source.isNull()) return {};
    if (source.width() != width || source.height() != height)
        source = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Qt reports a failed scaling as a null image. Checking the exact size as well keeps the loops
    // below within the rows they read.
    if (source.isNull() || source.width() != width || source.height() != height) return {};

    std::vector<std::uint8_t> grey(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const uchar* row = source.constScanLine(y);
        std::uint8_t* out = grey.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // The weights add up to 256, so the result fits a byte: white gives (255 × 256 + 128)
            // >> 8 = 255.
            const uchar* p = row + 4 * x;
            // Rec. 601 luma in fixed point, rounded.
            out[x] = static_cast<std::uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29 + 128) >> 8);
        }
    }
    return grey;
}

}  // namespace

FocusAndSimilarityService::FocusAndSimilarityService() : detector_(std::make_shared<HaarFaceRectangleDetector>()) {}

FocusAndSimilarityService::FocusAndSimilarityService(std::shared_ptr<const FaceRectangleDetector> detector)
    : detector_(std::move(detector)) {}

int FocusAndSimilarityService::computeLaplacianScore(const QImage& image, int maxDimension) const {
    // Sides count as at least 1, so a null image causes no division by zero here; greyPixels then
    // returns nothing and the score is 0.
    const double w = std::max(image.width(), 1);
    const double h = std::max(image.height(), 1);
    // A 6000 × 4000 image with a limit of 640 gets a scale of about 0.107 and a working copy of
    // 640 × 427.
    const double scale = std::min(double(maxDimension) / std::max(w, h), 1.0);
    // Each side is raised to the minimum separately, so a long strip is stretched: 6400 × 100 at a
    // limit of 640 becomes 640 × 16, not 640 × 10.
    const int width = std::max(static_cast<int>(std::round(w * scale)), kFocusMinimumWorkingSide);
    const int height = std::max(static_cast<int>(std::round(h * scale)), kFocusMinimumWorkingSide);
    const std::vector<std::uint8_t> grey = greyPixels(image, width, height);
    if (grey.empty()) return 0;

    double sum = 0;
    double sumOfSquares = 0;
    const auto at = [&](int x, int y) { return double(grey[static_cast<size_t>(y) * width + x]); };
    // Edge pixels lack a neighbour and are left out. With sides of at least 16 there are at least
    // 14 × 14 samples, so the count below is never zero.
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            const double laplacian = at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y) - 4 * at(x, y);
            sum += laplacian;
            sumOfSquares += laplacian * laplacian;
        }
    }
    const double count = double(width - 2) * double(height - 2);
    const double mean = sum / count;
    // Mean of the squares minus the square of the mean. Rounding can push this slightly below zero
    // for an almost flat image, hence the lower limit.
    const double variance = std::max(sumOfSquares / count - mean * mean, 0.0);
    // Adding 1 makes a flat image score 0. A variance of 59 gives log10(60) = 1.778 and so a score
    // of 50, while values above 3600 are cut to 100 below.
    const double score = std::round(100.0 * std::log10(1.0 + variance) / kScoreLogDivisor);
    return static_cast<int>(std::clamp(score, 0.0, 100.0));
}

QList<NormalizedCropRect> FocusAndSimilarityService::detectFaceBoxes(const QImage& image) const {
    QList<NormalizedCropRect> boxes;
    if (!detector_ || image.isNull()) return boxes;
    for (const QRectF& face : detector_->detectFaces(image)) {
        // The limiting constructor keeps the box inside the image with sides of at least 0.02.
        boxes.append(NormalizedCropRect(face.x(), face.y(), face.width(), face.height()));
    }
    return boxes;
}

// The face score is the highest of the scored cuts. It stays empty, rather than 0, when detection
// is off, no face is found or no cut is large enough.
FocusAnalysisResult FocusAndSimilarityService::analyzeFocus(const QImage& image, bool detectFaces) const {
    const int overall = computeLaplacianScore(image, kFocusOverallMaxDimension);
    if (!detectFaces) return FocusAnalysisResult(overall, std::nullopt, {});
    const QList<NormalizedCropRect> boxes = detectFaceBoxes(image);
    if (boxes.isEmpty()) return FocusAnalysisResult(overall, std::nullopt, {});

    const double width = image.width();
    const double height = image.height();
    const QRect bounds(0, 0, image.width(), image.height());
    std::optional<int> best;
    // The limit counts places in the detector's list, so a face skipped below still uses up one of
    // the five.
    for (qsizetype i = 0; i < std::min<qsizetype>(boxes.size(), kFocusMaxScoredFaces); ++i) {
        const NormalizedCropRect& box = boxes[i];
        // Outward to whole pixels, then inside the image.
        const int left = static_cast<int>(std::floor(box.x * width));
        const int top = static_cast<int>(std::floor(box.y * height));
        const int right = static_cast<int>(std::ceil((box.x + box.width) * width));
        const int bottom = static_cast<int>(std::ceil((box.y + box.height) * height));
        // Right and bottom lie one past the last pixel, while QRect takes inclusive corners, hence
        // the minus 1. A box from 0.25 to 0.5 of a width of 1000 covers columns 250 to 499.
        const QRect face = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(bounds);
        if (face.width() < kFocusMinimumFaceSide || face.height() < kFocusMinimumFaceSide) continue;
        // Cut from the image as passed in, not from the reduced copy of the overall score, so the
        // face keeps its detail.
        const QImage cut = image.copy(face);
        if (cut.isNull()) continue;
        const int score = computeLaplacianScore(cut, kFocusFaceMaxDimension);
        best = best ? std::max(*best, score) : score;
    }
    return FocusAnalysisResult(overall, best, boxes);
}

std::uint64_t FocusAndSimilarityService::computeDHash(const QImage& image) const {
    const std::vector<std::uint8_t> grey = greyPixels(image, kHashColumns, kHashRows);
    if (grey.empty()) return 0;
    std::uint64_t hash = 0;
    for (int r = 0; r < kHashRows; ++r) {
        for (int c = 0; c < kHashColumns - 1; ++c) {
            const std::uint8_t left = grey[static_cast<size_t>(r * kHashColumns + c)];
            const std::uint8_t right = grey[static_cast<size_t>(r * kHashColumns + c + 1)];
            // Equal neighbours leave the bit clear, so an evenly coloured image also hashes to 0.
            // Row 2, column 3 sets bit 19; the 1 must be 64 bits wide for shifts up to 63.
            if (left > right) hash |= std::uint64_t(1) << (8 * r + c);
        }
    }
    return hash;
}

int FocusAndSimilarityService::hammingDistance(std::uint64_t a, std::uint64_t b) {
    // XOR leaves a 1 wherever the hashes differ, so the result runs from 0 for equal hashes to 64.
    return std::popcount(a ^ b);
}

// One greedy pass: each ungrouped file in turn becomes a seed and claims the later ungrouped files
// close to it. A file ends up in at most one group, and another list order can give other groups.
QList<SimilarImageGroup> FocusAndSimilarityService::groupHashes(const QList<HashedFile>& hashes,
                                                                int maxHammingDistance) {
    const int threshold = std::clamp(maxHammingDistance, 0, kSimilarityMaxThreshold);
    std::vector<bool> visited(static_cast<size_t>(hashes.size()), false);
    QList<SimilarImageGroup> groups;
    for (qsizetype seed = 0; seed < hashes.size(); ++seed) {
        if (visited[static_cast<size_t>(seed)]) continue;
        visited[static_cast<size_t>(seed)] = true;
        QStringList members{hashes[seed].url};
        int largest = 0;
        // Members are compared with the seed only, so a chain A–B–C does not pull C in through B.
        for (qsizetype other = seed + 1; other < hashes.size(); ++other) {
            if (visited[static_cast<size_t>(other)]) continue;
            const int distance = hammingDistance(hashes[seed].hash, hashes[other].hash);
            if (distance > threshold) continue;
            visited[static_cast<size_t>(other)] = true;
            members.append(hashes[other].url);
            largest = std::max(largest, distance);
        }
        // A seed without companions forms no group. It needs no second look, because earlier seeds
        // have already passed it over.
        if (members.size() < 2) continue;
        // The distance kept is the largest from the seed, so two other members may differ by up to
        // twice as much. Zero means equal hashes, not equal file contents.
        groups.append(SimilarImageGroup{QUuid::createUuid(), members, largest == 0, largest});
    }
    // An exact pair comes before a looser group of nine. The sort must be stable to leave ties in
    // seed order.
    std::stable_sort(groups.begin(), groups.end(), [](const SimilarImageGroup& a, const SimilarImageGroup& b) {
        if (a.isExactDuplicate != b.isExactDuplicate) return a.isExactDuplicate;
        return a.urls.size() > b.urls.size();
    });
    return groups;
}

QList<SimilarImageGroup> FocusAndSimilarityService::findSimilarGroups(const QStringList& urls, int maxHammingDistance,
                                                                      const ProgressCallback& onProgress) const {
    // Uses a token created for this call and turns a missing result into an empty list; unreadable
    // files are not reported to the caller.
    return findSimilarGroups(urls, maxHammingDistance, KestCancelToken(), onProgress)
        .value_or(QList<SimilarImageGroup>());
}

std::optional<QList<SimilarImageGroup>> FocusAndSimilarityService::findSimilarGroups(const QStringList& urls,
                                                                                     int maxHammingDistance,
                                                                                     const KestCancelToken& token,
                                                                                     const ProgressCallback& onProgress,
                                                                                     QStringList* unreadable) const {
    const int total = static_cast<int>(urls.size());
    if (total == 0) return QList<SimilarImageGroup>();

    const FolderBrowserService browser;
    QList<HashedFile> hashes;
    hashes.reserve(urls.size());
    // The first function runs on pool threads and only reads what it captures. The second appends
    // to the lists without a lock, which relies on it being called on the calling thread in index
    // order.
    const KestParallel::Status status = KestParallel::orderedMap(
        KestParallel::Pool::background, total, KestParallel::defaultWindow() * 4,
        [this, &browser, &urls](int index) -> std::optional<std::uint64_t> {
            const QImage thumbnail = browser.loadOrientedImage(urls[index], kSimilarityThumbnailSize);
            if (thumbnail.isNull()) return std::nullopt;
            return computeDHash(thumbnail);
        },
        [&](int index, std::optional<std::uint64_t> hash) {
            // An unreadable file is kept as no value instead of hash 0; otherwise such files would
            // match each other as exact duplicates.
            if (hash)
                hashes.append(HashedFile{urls[index], *hash});
            else if (unreadable)
                unreadable->append(urls[index]);
            if (onProgress) onProgress(index + 1, total);
        },
        token);
    // Hashes gathered so far are dropped on cancelling, but paths already added to the unreadable
    // list stay there.
    if (status == KestParallel::Status::cancelled) return std::nullopt;
    return groupHashes(hashes, maxHammingDistance);
}
