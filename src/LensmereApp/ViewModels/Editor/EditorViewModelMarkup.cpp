// Markup editing: drags on the stage become markup items of the active tool, the select tool
// catches and moves items, and the list commands remove, clear and delete. Every committed change
// is one undo step; nothing that changes nothing records one.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include <algorithm>
#include <cmath>

namespace {
// A drag that moves no further than this on either axis is a tap.
constexpr double kTapDistance = 0.004;
// A spot-heal tap covers a square of half side max(stroke × factor, minimum).
constexpr double kSpotHealStrokeFactor = 0.0032;
constexpr double kSpotHealMinimumHalfSide = 0.014;
// A magnifier tap gets a loupe this wide.
constexpr double kMagnifierTapRadius = 0.09;
// A freehand tap with more points than this is a closed loop, kept.
constexpr int kFreehandTapMaximumPoints = 2;
// Text and step badges draw their backing at this strength.
constexpr double kBadgeRedactStrength = 0.65;

// Positions arrive already clamped from the stage; anything else (NaN included) is held to the image.
double clampedCoordinate(double value) { return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0); }
NormalizedPoint clampedPoint(NormalizedPoint point) {
    return NormalizedPoint{clampedCoordinate(point.x), clampedCoordinate(point.y)};
}

bool isCommittedAtOnce(AnnotationTool tool) { return tool == AnnotationTool::text || tool == AnnotationTool::stepNumber; }

QString noteText(const QString& typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Note") : trimmed;
}
}  // namespace

AnnotationItem EditorViewModel::newAnnotation(NormalizedPoint point) const {
    const AnnotationTool tool = activeTool_;
    AnnotationItem item;
    item.id = QUuid::createUuid();
    item.tool = tool;
    item.start = point;
    item.end = point;
    if (tool == AnnotationTool::freehand) item.points = {point};
    item.color = markupColor_;
    item.lineWidth = markupStrokeWidth_;
    if (tool == AnnotationTool::text) item.text = noteText(markupTextInput_);
    item.stepIndex = tool == AnnotationTool::stepNumber ? nextStepNumber_ : 1;
    item.redactStrength = isCommittedAtOnce(tool) ? kBadgeRedactStrength : markupRedactStrength_;
    return item;
}

void EditorViewModel::commitAnnotation(const AnnotationItem& item) {
    pushUndoSnapshot();
    AnnotationList next = annotations_;
    next.append(item);
    setAnnotations(next);
    refreshAnnotationsOnly();
}

void EditorViewModel::handleMarkupDragChanged(NormalizedPoint point) {
    const NormalizedPoint p = clampedPoint(point);
    if (activeTool_ != AnnotationTool::select) {
        if (!draftAnnotation_)
            beginAnnotation(p);
        else
            updateAnnotation(p);
        return;
    }
    if (!movingAnnotationStartPoint_) {
        for (qsizetype i = annotations_.size() - 1; i >= 0; --i) {
            const AnnotationItem& item = annotations_.at(i);
            if (!item.hitTest(p)) continue;
            setSelectedAnnotationID(item.id);
            movingAnnotationOrigin_ = item;
            movingAnnotationStartPoint_ = p;
            // The step is recorded at the first real move, so a click that only selects records none.
            moveSnapshotPending_ = true;
            refreshAnnotationsOnly();
            return;
        }
        setSelectedAnnotationID(std::nullopt);
        refreshAnnotationsOnly();
        return;
    }
    const NormalizedPoint start = *movingAnnotationStartPoint_;
    const AnnotationItem& origin = *movingAnnotationOrigin_;
    const auto found = std::find_if(annotations_.cbegin(), annotations_.cend(),
                                    [&](const AnnotationItem& item) { return item.id == origin.id; });
    if (found == annotations_.cend()) return;
    // The starting copy moves by the whole distance from the catch, so an edge never eats into the
    // shape for good: moving back within the drag restores it.
    const AnnotationItem moved = origin.translated(p.x - start.x, p.y - start.y);
    if (moved == *found) return;
    AnnotationList next = annotations_;
    next[found - annotations_.cbegin()] = moved;
    if (moveSnapshotPending_) {
        pushUndoSnapshot();
        moveSnapshotPending_ = false;
    }
    setAnnotations(next);
    refreshAnnotationsOnly();
}

void EditorViewModel::handleMarkupDragEnded() {
    if (activeTool_ == AnnotationTool::select) {
        movingAnnotationOrigin_.reset();
        movingAnnotationStartPoint_.reset();
        moveSnapshotPending_ = false;
        return;
    }
    endAnnotation();
}

void EditorViewModel::beginAnnotation(NormalizedPoint point) {
    setSelectedAnnotationID(std::nullopt);
    const AnnotationItem item = newAnnotation(point);
    if (isCommittedAtOnce(item.tool)) {
        if (item.tool == AnnotationTool::stepNumber) {
            pushUndoSnapshot();
            AnnotationList next = annotations_;
            next.append(item);
            setAnnotations(next);
            setNextStepNumber(nextStepNumber_ + 1);
            refreshAnnotationsOnly();
        } else {
            commitAnnotation(item);
        }
        return;
    }
    setDraftAnnotation(item);
    refreshAnnotationsOnly();
}

void EditorViewModel::updateAnnotation(NormalizedPoint point) {
    if (!draftAnnotation_) return;
    AnnotationItem draft = *draftAnnotation_;
    draft.end = point;
    if (draft.tool == AnnotationTool::freehand) draft.points.append(point);
    setDraftAnnotation(draft);
    refreshAnnotationsOnly();
}

void EditorViewModel::endAnnotation() {
    if (!draftAnnotation_) return;
    AnnotationItem item = *draftAnnotation_;
    setDraftAnnotation(std::nullopt);
    const double sx = item.start.x;
    const double sy = item.start.y;
    const bool tap = std::abs(item.end.x - sx) <= kTapDistance && std::abs(item.end.y - sy) <= kTapDistance;
    if (tap && item.tool == AnnotationTool::spotHeal) {
        const double r = std::max(markupStrokeWidth_ * kSpotHealStrokeFactor, kSpotHealMinimumHalfSide);
        item.start = NormalizedPoint{std::max(sx - r, 0.0), std::max(sy - r, 0.0)};
        item.end = NormalizedPoint{std::min(sx + r, 1.0), std::min(sy + r, 1.0)};
    } else if (tap && item.tool == AnnotationTool::magnifier) {
        item.end = NormalizedPoint{std::min(sx + kMagnifierTapRadius, 1.0), sy};
    } else if (tap && item.points.size() <= kFreehandTapMaximumPoints) {
        // A click draws nothing: only the draft leaves the picture.
        refreshAnnotationsOnly();
        return;
    }
    commitAnnotation(item);
}

void EditorViewModel::removeLastAnnotation() {
    if (annotations_.isEmpty()) return;
    pushUndoSnapshot();
    AnnotationList next = annotations_;
    const AnnotationItem removed = next.takeLast();
    setAnnotations(next);
    if (selectedAnnotationID_ == removed.id) setSelectedAnnotationID(std::nullopt);
    refreshAnnotationsOnly();
}

void EditorViewModel::clearAllAnnotations() {
    if (annotations_.isEmpty()) return;
    pushUndoSnapshot();
    setAnnotations({});
    setSelectedAnnotationID(std::nullopt);
    setNextStepNumber(1);
    refreshAnnotationsOnly();
}

void EditorViewModel::deleteSelectedAnnotation() {
    if (!selectedAnnotationID_) return;
    const QUuid id = *selectedAnnotationID_;
    const auto found = std::find_if(annotations_.cbegin(), annotations_.cend(),
                                    [&](const AnnotationItem& item) { return item.id == id; });
    if (found == annotations_.cend()) return;
    pushUndoSnapshot();
    AnnotationList next = annotations_;
    next.removeAt(found - annotations_.cbegin());
    setAnnotations(next);
    setSelectedAnnotationID(std::nullopt);
    refreshAnnotationsOnly();
}
