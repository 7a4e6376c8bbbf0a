#pragma once
// One undo element of the editor: the edit record, the markup list and the background-studio
// settings of the image in view, and the trimmed sources when a transparent-border trim is in force
// (shared images, not copies), so that undoing a trim brings back the untrimmed picture with the
// edits it had. Equal when all parts are; the markup list compares element by element in order, so
// the same items in another order are another state; the sources compare as the same images.
// Value type; safe from any thread.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/EditAdjustments.h"

#include <QImage>
#include <QList>

struct EditSnapshot {
    EditAdjustments adjustments{};
    QList<AnnotationItem> annotations{};
    BackgroundStudioSettings bgSettings{};
    QImage trimmedSource{};  // null while the image is not trimmed
    QImage trimmedPreview{};

    friend bool operator==(const EditSnapshot& a, const EditSnapshot& b) {
        const auto same = [](const QImage& x, const QImage& y) {
            return x.isNull() == y.isNull() && (x.isNull() || x.cacheKey() == y.cacheKey());
        };
        return a.adjustments == b.adjustments && a.annotations == b.annotations && a.bgSettings == b.bgSettings &&
               same(a.trimmedSource, b.trimmedSource) && same(a.trimmedPreview, b.trimmedPreview);
    }
};
