#pragma once
// One undo element of the editor: the edit record, the markup list and the background-studio
// settings of the image in view. Equal when all three are; the markup list compares element by
// element in order, so the same items in another order are another state.
// Value type; safe from any thread.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/EditAdjustments.h"

#include <QList>

struct EditSnapshot {
    EditAdjustments adjustments{};
    QList<AnnotationItem> annotations{};
    BackgroundStudioSettings bgSettings{};

    friend bool operator==(const EditSnapshot&, const EditSnapshot&) = default;
};
