#pragma once
// What the vision service asks of the engines that look at images: subject and person masks, and
// the lines of text. The service takes any engines through its constructor, so tests hand it fixed
// answers; the program uses `GrabCutSubjectDetector` and `TesseractTextRecognizer`.
//
// Masks are RGBA8888 premultiplied images whose grey value is how much of a pixel is subject
// (white keeps the subject, black shows the background), opaque.
// Contract for implementations: every call may come from several threads at once; "nothing found"
// is VisionAIError::noForegroundSubject (masks) or an empty list (text); a failure of the engine
// itself is a KestError with a description for the user.
#include <QImage>
#include <QStringList>

class SubjectMaskDetector {
public:
    virtual ~SubjectMaskDetector() = default;
    // All salient foreground instances together, at the source's pixel size.
    virtual QImage foregroundInstanceMask(const QImage& source) const = 0;
    // The people in the image, at any size (the service scales it to the source).
    virtual QImage personMask(const QImage& source) const = 0;
};

class TextLineRecognizer {
public:
    virtual ~TextLineRecognizer() = default;
    // Recognised lines in reading order, each its best reading, without line breaks. The image's
    // resolution (dots per metre) tells the engine the scale of the text.
    virtual QStringList recognizeLines(const QImage& image) const = 0;
    // Optional: starts loading the engine's data in the background, so that a recognition that
    // follows soon (after the image is decoded) waits less. Never fails; a failure shows later.
    virtual void prepare() const {}
};
