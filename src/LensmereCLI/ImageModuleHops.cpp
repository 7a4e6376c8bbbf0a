// The image module's calls into the other families: ImageMagick for the files no other decoder
// reads, OpenCV for faces and subject masks. These definitions stand in for the real ones of
// KestImageCore, so the module links neither library; each is loaded on its first call.
//
// The decoders and the face cascade never throw, and run on worker threads: when their module is
// missing they say so once on standard error and act as if they had found nothing.
#include "KestImageCore/Decode/KestImageDecoders.h"
#include "KestImageCore/Engines/KestFaceCascade.h"
#include "KestImageCore/Engines/KestSubjectMask.h"
#include "KestKit/Utilities/KestError.h"
#include "LensmereCLI/PixelModule.h"

#include <array>
#include <mutex>

namespace {

const LensmereCLIPixelModule* optionalModule(LensmereCLIFamily family) {
    const LensmereCLIModules::Found& found = LensmereCLIModules::find(family);
    if (found.module) return found.module;
    static std::array<std::once_flag, 4> told;
    std::call_once(told[size_t(family)], [&] { std::fprintf(stderr, "Warning: %s\n", found.failure.c_str()); });
    return nullptr;
}

// The family's module, or the KestError that names it.
const LensmereCLIPixelModule& requiredModule(LensmereCLIFamily family) {
    const LensmereCLIModules::Found& found = LensmereCLIModules::find(family);
    if (!found.module) throw KestError(QString::fromStdString(found.failure));
    return *found.module;
}

}  // namespace

std::optional<KestDecoderProbe> KestMagickDecoder::probe(const QString& path) {
    const LensmereCLIPixelModule* module = optionalModule(LensmereCLIFamily::magick);
    KestDecoderProbe probe;
    if (!module || !module->magickProbe(path, probe)) return std::nullopt;
    return probe;
}

QImage KestMagickDecoder::decode(const QString& path) {
    const LensmereCLIPixelModule* module = optionalModule(LensmereCLIFamily::magick);
    return module ? module->magickDecode(path) : QImage();
}

struct KestFaceCascade::Classifier {};

KestFaceCascade::KestFaceCascade(QString cascadePath) : cascadePath_(std::move(cascadePath)) {}

KestFaceCascade::~KestFaceCascade() = default;

QList<QRectF> KestFaceCascade::detectFaces(const QImage& image) const {
    const LensmereCLIPixelModule* module = optionalModule(LensmereCLIFamily::vision);
    return module ? module->detectFaces(cascadePath_, image) : QList<QRectF>();
}

QString KestFaceCascade::findDefaultCascade() {
    const LensmereCLIPixelModule* module = optionalModule(LensmereCLIFamily::vision);
    return module ? module->findDefaultCascade() : QString();
}

namespace {

QImage maskOrThrow(QImage mask, const QString& failure) {
    if (!failure.isEmpty()) throw KestError(failure);
    return mask;
}

}  // namespace

QImage KestSubjectMask::salientSubject(const QImage& source) {
    QString failure;
    return maskOrThrow(requiredModule(LensmereCLIFamily::vision).salientSubject(source, failure), failure);
}

QImage KestSubjectMask::personAroundFaces(const QImage& source, const QList<QRectF>& faces) {
    QString failure;
    return maskOrThrow(requiredModule(LensmereCLIFamily::vision).personAroundFaces(source, faces, failure), failure);
}
