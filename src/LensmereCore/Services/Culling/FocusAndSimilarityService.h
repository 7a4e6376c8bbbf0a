#pragma once
// The two culling questions: how sharp is one decoded image (for the whole frame and for its
// sharpest face, 0…100, with a verdict), and which files of a list are near-identical (a 64-bit
// difference hash of each file's 160-pixel thumbnail, grouped by Hamming distance to a seed).
//
// Ownership: the service holds only its face detector (shared, immutable); create one and keep it.
// Threading: no mutable state; any operation may run on any thread, several at once. Each call is
// synchronous. `findSimilarGroups` decodes and hashes the files on the background pool
// (KestParallel.h) and still calls the progress callback on the calling thread, once per file, in
// list order; the form with a token checks it before each file and gives none when cancelled.
// Failure: nothing throws. A bitmap that cannot be made scores 0 or hashes to 0, a failed face
// detection finds no face, and a file that cannot be read is in no group (but counts in progress).
#include "KestKit/Utilities/KestCancelToken.h"
#include "LensmereCore/Models/FocusAnalysisResult.h"
#include "LensmereCore/Models/NormalizedCropRect.h"
#include "LensmereCore/Models/SimilarImageGroup.h"
#include "LensmereCore/Services/Culling/FaceRectangleDetector.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The whole-frame score works on a copy no longer than this; faces on copies no longer than the next.
inline constexpr int kFocusOverallMaxDimension = 640;
inline constexpr int kFocusFaceMaxDimension = 320;
// Only the first faces are scored; every face is still listed.
inline constexpr int kFocusMaxScoredFaces = 5;
// A face cut smaller than this on either side is not scored.
inline constexpr int kFocusMinimumFaceSide = 24;
// The working copy of the sharpness score is never smaller than this on either side.
inline constexpr int kFocusMinimumWorkingSide = 16;
// The similarity threshold is limited to 0…20 bits; thumbnails for hashing are this large.
inline constexpr int kSimilarityMaxThreshold = 20;
inline constexpr int kSimilarityThumbnailSize = 160;

class FocusAndSimilarityService final {
public:
    // (files done, files in total)
    using ProgressCallback = std::function<void(int done, int total)>;

    // Faces from OpenCV's frontal-face cascade.
    FocusAndSimilarityService();
    // Faces from the given detector (tests pass fixed faces); null finds none.
    explicit FocusAndSimilarityService(std::shared_ptr<const FaceRectangleDetector> detector);

    FocusAnalysisResult analyzeFocus(const QImage& image, bool detectFaces) const;
    // Variance of the 4-neighbour Laplacian of a grey copy whose longer side is at most
    // `maxDimension` (never enlarged, but at least 16 on each side), on a log scale where a
    // variance of 3600 scores 100.
    int computeLaplacianScore(const QImage& image, int maxDimension) const;
    QList<NormalizedCropRect> detectFaceBoxes(const QImage& image) const;
    // Bit 8r+c is set when pixel (c, r) of a stretched 9×8 grey copy is brighter than (c+1, r).
    std::uint64_t computeDHash(const QImage& image) const;
    static int hammingDistance(std::uint64_t a, std::uint64_t b);
    // Groups of at least two files, exact-duplicate groups first, then larger groups first, ties
    // in the order of their seeds. `maxHammingDistance` is limited to 0…20.
    QList<SimilarImageGroup> findSimilarGroups(const QStringList& urls, int maxHammingDistance,
                                               const ProgressCallback& onProgress = {}) const;
    // The same scan, stopped by `token`: none when it was cancelled before the last file. The
    // files that could not be read are added to `unreadable`, when given, in list order.
    std::optional<QList<SimilarImageGroup>> findSimilarGroups(const QStringList& urls, int maxHammingDistance,
                                                              const KestCancelToken& token,
                                                              const ProgressCallback& onProgress = {},
                                                              QStringList* unreadable = nullptr) const;

    // The grouping step alone, over (path, hash) entries in list order.
    struct HashedFile {
        QString url;
        std::uint64_t hash = 0;
    };
    static QList<SimilarImageGroup> groupHashes(const QList<HashedFile>& hashes, int maxHammingDistance);

private:
    std::shared_ptr<const FaceRectangleDetector> detector_;
};
