/*
 * Makes subject and person masks by passing the image to KestSubjectMask and translating its
 * errors. Both mask calls run inside visionMask, so callers get a VisionAIError in place of a
 * KestImageCoreError.
 */
#include "LensmereCore/Services/Vision/GrabCutSubjectDetector.h"

#include "KestImageCore/Engines/KestImageCodecEngine.h"
#include "KestImageCore/Engines/KestSubjectMask.h"
#include "LensmereCore/Services/Culling/HaarFaceRectangleDetector.h"
#include "LensmereCore/Services/Vision/VisionAIError.h"

namespace {

// The engines' mask code is the one implementation; this only speaks the vision service's errors,
// which the user reads in the interface language.
template <typename MakeMask>
QImage visionMask(MakeMask&& make) {
    try {
        return make();
    } catch (const KestImageCoreError& error) {
        // Failed mask generation keeps its own case; the engine's other cases all become "no
        // subject".
        if (error.errorCase() == KestImageCoreError::Case::maskGenerationFailed)
            throw VisionAIError::maskGenerationFailed();
        throw VisionAIError::noForegroundSubject();
    }
}

}  // namespace

// A null detector is replaced here, so personMask can use faces_ without a check.
GrabCutSubjectDetector::GrabCutSubjectDetector(std::shared_ptr<const FaceRectangleDetector> faces)
    : faces_(faces ? std::move(faces) : std::make_shared<HaarFaceRectangleDetector>()) {}

QImage GrabCutSubjectDetector::foregroundInstanceMask(const QImage& source) const {
    return visionMask([&] { return KestSubjectMask::salientSubject(source); });
}

QImage GrabCutSubjectDetector::personMask(const QImage& source) const {
    // Face detection runs outside visionMask, so whatever it throws reaches the caller
    // untranslated.
    const QList<QRectF> faces = faces_->detectFaces(source);
    if (faces.isEmpty()) throw VisionAIError::noForegroundSubject();
    return visionMask([&] { return KestSubjectMask::personAroundFaces(source, faces); });
}
