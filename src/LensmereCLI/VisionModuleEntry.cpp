// The vision module's entry point: OpenCV's face cascade and subject masks, for the image module.
#include "KestImageCore/Engines/KestFaceCascade.h"
#include "KestImageCore/Engines/KestSubjectMask.h"
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/FreeCores.h"
#include "LensmereCLI/PixelModule.h"

#include <opencv2/core/utility.hpp>

#include <map>
#include <memory>
#include <mutex>

namespace {

// One cascade per file, kept: it loads on its first detection, as in-process.
QList<QRectF> detectFaces(const QString& cascadePath, const QImage& image) {
    try {
        // The lock guards the map and the one-time sizing below; both live as long as the process,
        // so later calls reuse the loaded cascades.
        static std::mutex lock;
        static std::map<QString, std::unique_ptr<KestFaceCascade>> cascades;
        KestFaceCascade* cascade = nullptr;
        {
            // Held only while the cascade is looked up. Detection runs after the release, so a
            // slow image does not block other callers, and calls with the same path share one
            // cascade object.
            const std::lock_guard<std::mutex> held(lock);
            // OpenCV's pool, as wide as the machine by default, sized as the image module's are.
            static const bool sized = [] {
                // Runs once, on the first call, before any detection made through this function.
                cv::setNumThreads(LensmereCommands::freeCores());
                return true;
            }();
            (void)sized;
            // A new path gets a null slot first. If the construction throws, the slot stays null
            // and the next call tries again.
            std::unique_ptr<KestFaceCascade>& slot = cascades[cascadePath];
            if (!slot) slot = std::make_unique<KestFaceCascade>(cascadePath);
            cascade = slot.get();
        }
        return cascade->detectFaces(image);
    } catch (...) {
        // A failure gives the same empty list as an image without faces.
        return {};
    }
}

QString findDefaultCascade() {
    try {
        return KestFaceCascade::findDefaultCascade();
    } catch (...) {
        return {};
    }
}

// Runs the mask and turns any exception into a null image plus a text. On success `failure` is
// left untouched, so an old text in it would remain.
template <typename Mask>
QImage guardedMask(QString& failure, Mask mask) {
    try {
        return mask();
    } catch (const KestError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("The subject mask failed");
    }
    return {};
}

QImage salientSubject(const QImage& source, QString& failure) {
    return guardedMask(failure, [&] { return KestSubjectMask::salientSubject(source); });
}

QImage personAroundFaces(const QImage& source, const QList<QRectF>& faces, QString& failure) {
    return guardedMask(failure, [&] { return KestSubjectMask::personAroundFaces(source, faces); });
}

// Fields not named keep their null default, among them `run`: this module has no commands of its
// own.
const LensmereCLIPixelModule table{
    .abi = kLensmereCLIPixelModuleABI,
    .version = LENSMERE_CLI_PIXEL_MODULE_VERSION,
    .family = "vision",
    .detectFaces = detectFaces,
    .findDefaultCascade = findDefaultCascade,
    .salientSubject = salientSubject,
    .personAroundFaces = personAroundFaces,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const LensmereCLIPixelModule* lensmere_cli_pixel_module() {
    return &table;
}
