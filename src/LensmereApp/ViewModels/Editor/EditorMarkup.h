#pragma once
// Markup editing, owned by the editor view model: drags on the stage become markup items of the
// active tool, the select tool catches and moves items, and the list commands remove, clear and
// delete. Every committed change is one undo step; nothing that changes nothing records one. Its
// published state is the view model's (annotations, draftAnnotation, selectedAnnotationID,
// activeTool, markup…, nextStepNumber); the drag of the select tool in progress is held here.
// It starts no background work: the picture follows through the view model's preview chain.
// Threading: main thread only.
#include "LensmereCore/Models/AnnotationItem.h"
#include "LensmereCore/Models/NormalizedPoint.h"

#include <optional>

class EditorViewModel;

class EditorMarkup {
public:
    explicit EditorMarkup(EditorViewModel& vm);
    EditorMarkup(const EditorMarkup&) = delete;
    EditorMarkup& operator=(const EditorMarkup&) = delete;

    void handleDragChanged(NormalizedPoint point);
    void handleDragEnded();
    void removeLastAnnotation();
    void clearAllAnnotations();
    void deleteSelectedAnnotation();
    // The select tool holds an item caught by a drag.
    bool isMovingAnnotation() const { return movingAnnotationStartPoint_.has_value(); }

private:
    void beginAnnotation(NormalizedPoint point);
    void updateAnnotation(NormalizedPoint point);
    void endAnnotation();
    AnnotationItem newAnnotation(NormalizedPoint point) const;
    void commitAnnotation(const AnnotationItem& item);

    EditorViewModel& vm_;
    // The item caught by the select tool as it was, and where the drag caught it.
    std::optional<AnnotationItem> movingAnnotationOrigin_;
    std::optional<NormalizedPoint> movingAnnotationStartPoint_;
    // The move's undo step is recorded at its first real move.
    bool moveSnapshotPending_ = false;
};
