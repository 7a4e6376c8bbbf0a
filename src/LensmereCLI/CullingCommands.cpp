// The culling commands: how sharp one image is, and which images of a folder are near-identical.
// Both only read files.
#include "LensmereCLI/CLIError.h"
#include "LensmereCLI/Commands.h"
#include "LensmereCLI/DecodeFailureReason.h"
#include "LensmereCLI/PerFileParallelism.h"
#include "LensmereCore/Models/FocusAnalysisResult.h"
#include "LensmereCore/Services/Culling/FocusAndSimilarityService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <QJsonArray>
#include <algorithm>

namespace {

// The longest side the focus command decodes.
constexpr int kFocusDecodeSize = 1600;
// Stands in when --threshold is not given. The usage line of the duplicates command shows the same
// 6, so the two must change together.
constexpr int kDefaultDuplicateThreshold = 6;

}  // namespace

namespace LensmereCommands {

// Missing arguments and undecodable images leave by an exception before anything is printed, so
// output begins only once a score exists.
void runFocusScore(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<image-path>"));
    const QString& typed = arguments.first();
    // Comes before the decode and the analysis, so that neither starts on pools wider than the
    // cores left free.
    sizePoolsToFreeCores();
    const QString path = absolutePath(typed);
    const QImage image = FolderBrowserService().loadOrientedImage(path, kFocusDecodeSize);
    // A null image carries no reason with it, so decodeFailureReason opens the file a second time
    // to find one. That cost falls on the failing case alone.
    if (image.isNull()) failUnreadableImage(typed, path, decodeFailureReason(path));

    const FocusAnalysisResult result = FocusAndSimilarityService().analyzeFocus(image, true);
    const QString verdict = rawValue(result.verdict);
    const int primary = result.primaryScore();
    const qsizetype faces = result.faceBoxes.size();
    if (json) {
        // A missing face score is written as null instead of being left out, so a script finds the
        // same keys for every image.
        output.json(QJsonObject{
            {"faceScore", result.faceScore ? QJsonValue(*result.faceScore) : QJsonValue(QJsonValue::Null)},
            {"facesDetected", faces},
            {"ok", true},
            {"overallScore", result.overallScore},
            {"primaryScore", primary},
            {"summary", QStringLiteral("Focus score %1/100 (%2, faces: %3)").arg(primary).arg(verdict).arg(faces)},
            {"verdict", verdict},
        });
        return;
    }
    output.line(QStringLiteral("Focus Score: %1/100 (overall=%2, faces=%3, verdict=%4)")
                    .arg(primary)
                    .arg(result.overallScore)
                    .arg(faces)
                    .arg(verdict));
}

// Lists the images, has the service group them, then reports unreadable files before the result.
// Files that could not be read do not fail the command: "ok" stays true and their number stands
// under "unreadable".
void runDuplicates(const QStringList& arguments, bool json, const LensmereCLI::Output& output) {
    if (arguments.isEmpty()) throw CLIError::missingArgument(QStringLiteral("<folder-path>"));
    // Any 64-bit value is accepted; the service limits it to 0…20.
    const qint64 threshold =
        LensmereCLI::intFlag(QStringLiteral("--threshold"), arguments).value_or(kDefaultDuplicateThreshold);
    const bool recursive = LensmereCLI::boolFlag(QStringLiteral("--recursive"), arguments);

    const QStringList images = FolderBrowserService().siblingImages(absolutePath(arguments.first()), recursive).images;
    useOneLibvipsWorkerPerImage();
    QStringList unreadable;
    // The clamp makes the narrowing to int harmless while keeping one step outside each end, so
    // the service still sees which side was exceeded. With a maximum of 20, 5000000000 becomes 21
    // and -7 becomes -1; a bare cast could turn the first into an ordinary-looking number. A
    // search that returns no value counts as no groups.
    const QList<SimilarImageGroup> groups =
        FocusAndSimilarityService()
            .findSimilarGroups(images, static_cast<int>(std::clamp<qint64>(threshold, -1, kSimilarityMaxThreshold + 1)),
                               KestCancelToken(), {}, &unreadable)
            .value_or(QList<SimilarImageGroup>());
    // Only the files read were scanned; the others are counted, and named with their reason.
    const qsizetype scanned = images.size() - unreadable.size();
    // These lines go through errorLine, apart from the result, so that the JSON object can still
    // be parsed. as_const keeps the loop from detaching the shared list.
    for (const QString& path : std::as_const(unreadable)) {
        const QString reason = unreadableImageReason(path, decodeFailureReason(path));
        output.errorLine(QStringLiteral("⚠ ") + CLIError::unreadableImage(path, reason).description());
    }
    // Empty when every file was read, so both summaries can insert it unconditionally. For 10
    // images of which 2 failed, scanned is 8 and the note reads " (2 could not be read)".
    const QString unreadableNote =
        unreadable.isEmpty() ? QString() : QStringLiteral(" (%1 could not be read)").arg(unreadable.size());

    if (json) {
        QJsonArray list;
        for (const SimilarImageGroup& group : groups) {
            list.append(QJsonObject{
                {"exact", group.isExactDuplicate},
                {"files", QJsonArray::fromStringList(group.urls)},
                {"maxDistance", group.maxHammingDistance},
            });
        }
        output.json(QJsonObject{
            {"groupCount", groups.size()},
            {"groups", list},
            {"ok", true},
            {"scanned", scanned},
            {"summary",
             QStringLiteral("Scanned %1 images — %2 duplicate/similar group(s) found").arg(scanned).arg(groups.size()) +
                 unreadableNote},
            {"unreadable", unreadable.size()},
        });
        return;
    }
    output.line(
        QStringLiteral("Scanned %1 images%2: %3 group(s) found.").arg(scanned).arg(unreadableNote).arg(groups.size()));
    int number = 0;
    for (const SimilarImageGroup& group : groups) {
        ++number;
        // An exact group shows no distance; the others show the largest one in the group, as in
        // "Group #2 (d=4):".
        output.line(group.isExactDuplicate
                        ? QStringLiteral("Group #%1 (EXACT):").arg(number)
                        : QStringLiteral("Group #%1 (d=%2):").arg(number).arg(group.maxHammingDistance));
        for (const QString& url : group.urls)
            output.line(QStringLiteral("  - ") + url);
    }
}

}  // namespace LensmereCommands
