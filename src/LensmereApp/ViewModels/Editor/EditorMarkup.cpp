/*
 * Turns drags on the stage into annotation items and carries out the commands that change the
 * annotation list. With a drawing tool, the first report of a drag starts a draft in the view
 * model, later reports stretch it, and the end of the drag commits or drops it. With the select
 * tool, the first report that hits an item catches it and later ones move it. The list itself is
 * never edited in place: a copy is changed and handed back through setAnnotations, after an undo
 * snapshot and before a refresh of the annotations.
 */
#include "LensmereApp/ViewModels/Editor/EditorMarkup.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"

#include <algorithm>
#include <cmath>

namespace {
using AnnotationList = EditorViewModel::AnnotationList;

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
double clampedCoordinate(double value) {
    // NaN needs its own test: its comparisons are all false, so std::clamp would hand it back
    // unchanged. Infinities are caught by the clamp.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}
NormalizedPoint clampedPoint(NormalizedPoint point) {
    return NormalizedPoint{clampedCoordinate(point.x), clampedCoordinate(point.y)};
}

bool isCommittedAtOnce(AnnotationTool tool) {
    return tool == AnnotationTool::text || tool == AnnotationTool::stepNumber;
}

// The text a text item gets: "  hi " becomes "hi", and input of nothing but spaces becomes "Note",
// so that the item always has something to show.
QString noteText(const QString& typed) {
    const QString trimmed = typed.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Note") : trimmed;
}
}  // namespace

EditorMarkup::EditorMarkup(EditorViewModel& vm) : vm_(vm) {}

// Colour, stroke width and redact strength are read here once, so a draft keeps the settings its
// drag began with. The id also stays the same from draft to committed item.
AnnotationItem EditorMarkup::newAnnotation(NormalizedPoint point) const {
    const AnnotationTool tool = vm_.activeTool();
    AnnotationItem item;
    item.id = QUuid::createUuid();
    item.tool = tool;
    item.start = point;
    item.end = point;
    // A freehand item carries its start as the first point; updateAnnotation appends the others.
    // For other tools the list stays empty, which endAnnotation relies on when it drops taps.
    if (tool == AnnotationTool::freehand) item.points = {point};
    item.color = vm_.markupColor();
    item.lineWidth = vm_.markupStrokeWidth();
    if (tool == AnnotationTool::text) item.text = noteText(vm_.markupTextInput());
    item.stepIndex = tool == AnnotationTool::stepNumber ? vm_.nextStepNumber() : 1;
    item.redactStrength = isCommittedAtOnce(tool) ? kBadgeRedactStrength : vm_.markupRedactStrength();
    return item;
}

void EditorMarkup::commitAnnotation(const AnnotationItem& item) {
    // The snapshot comes before the list changes, so undo goes back to the list without this item.
    vm_.pushUndoSnapshot();
    AnnotationList next = vm_.annotations();
    next.append(item);
    vm_.setAnnotations(next);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::handleDragChanged(NormalizedPoint point) {
    const NormalizedPoint p = clampedPoint(point);
    if (vm_.activeTool() != AnnotationTool::select) {
        if (!vm_.draftAnnotation())
            beginAnnotation(p);
        else
            updateAnnotation(p);
        return;
    }
    if (!movingAnnotationStartPoint_) {
        // Searched from the end of the list, so where items overlap the one added last is caught.
        for (qsizetype i = vm_.annotations().size() - 1; i >= 0; --i) {
            const AnnotationItem& item = vm_.annotations().at(i);
            if (!item.hitTest(p)) continue;
            vm_.setSelectedAnnotationID(item.id);
            // A copy, not a reference: the list is replaced during the move, and each new position
            // is worked out from the item as it was when caught.
            movingAnnotationOrigin_ = item;
            movingAnnotationStartPoint_ = p;
            // The step is recorded at the first real move, so a click that only selects records none.
            moveSnapshotPending_ = true;
            vm_.refreshAnnotationsOnly();
            return;
        }
        // Nothing was hit. No start point is stored, so the next report of the drag searches
        // again.
        vm_.setSelectedAnnotationID(std::nullopt);
        vm_.refreshAnnotationsOnly();
        return;
    }
    const NormalizedPoint start = *movingAnnotationStartPoint_;
    const AnnotationItem& origin = *movingAnnotationOrigin_;
    const auto found = std::find_if(vm_.annotations().cbegin(), vm_.annotations().cend(),
                                    [&](const AnnotationItem& item) { return item.id == origin.id; });
    // The caught item may have left the list during the drag; the rest of the drag then changes
    // nothing.
    if (found == vm_.annotations().cend()) return;
    // The starting copy moves by the whole distance from the catch, so an edge never eats into the
    // shape for good: moving back within the drag restores it.
    const AnnotationItem moved = origin.translated(p.x - start.x, p.y - start.y);
    // Compared with the item now in the list, not with the starting copy: a drag that returns to
    // its start must still put the item back. Stopping here also keeps a drag without movement
    // from recording an undo step.
    if (moved == *found) return;
    AnnotationList next = vm_.annotations();
    next[found - vm_.annotations().cbegin()] = moved;
    if (moveSnapshotPending_) {
        vm_.pushUndoSnapshot();
        moveSnapshotPending_ = false;
    }
    vm_.setAnnotations(next);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::handleDragEnded() {
    if (vm_.activeTool() == AnnotationTool::select) {
        movingAnnotationOrigin_.reset();
        movingAnnotationStartPoint_.reset();
        // Cleared as well when no move happened, so that a mere click leaves no snapshot waiting
        // for a later drag.
        moveSnapshotPending_ = false;
        return;
    }
    endAnnotation();
}

void EditorMarkup::beginAnnotation(NormalizedPoint point) {
    vm_.setSelectedAnnotationID(std::nullopt);
    const AnnotationItem item = newAnnotation(point);
    if (isCommittedAtOnce(item.tool)) {
        if (item.tool == AnnotationTool::stepNumber) {
            // Taken before both the list and the step counter change. The item already holds the
            // old counter value: with the counter at 3 the badge gets 3 and the next one 4.
            vm_.pushUndoSnapshot();
            AnnotationList next = vm_.annotations();
            next.append(item);
            vm_.setAnnotations(next);
            vm_.setNextStepNumber(vm_.nextStepNumber() + 1);
            vm_.refreshAnnotationsOnly();
        } else {
            commitAnnotation(item);
        }
        return;
    }
    vm_.setDraftAnnotation(item);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::updateAnnotation(NormalizedPoint point) {
    if (!vm_.draftAnnotation()) return;
    AnnotationItem draft = *vm_.draftAnnotation();
    draft.end = point;
    if (draft.tool == AnnotationTool::freehand) draft.points.append(point);
    vm_.setDraftAnnotation(draft);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::endAnnotation() {
    if (!vm_.draftAnnotation()) return;
    AnnotationItem item = *vm_.draftAnnotation();
    // The draft is taken out before anything is committed, so the item is not held as draft and
    // annotation at once.
    vm_.setDraftAnnotation(std::nullopt);
    const double sx = item.start.x;
    const double sy = item.start.y;
    // Only start and end count. A freehand loop that closes where it began is also a tap by this
    // test, and its number of points saves it below: a click with one further report has 2 points
    // and is dropped, a loop with 40 is kept.
    const bool tap = std::abs(item.end.x - sx) <= kTapDistance && std::abs(item.end.y - sy) <= kTapDistance;
    if (tap && item.tool == AnnotationTool::spotHeal) {
        // At stroke width 10 the half side is 10 × 0.0032 = 0.032; below a width of 4.375 the
        // minimum of 0.014 takes over. Near an edge the square is cut off, not shifted: a tap at x
        // = 0.01 with 0.032 spans 0 to 0.042.
        const double r = std::max(vm_.markupStrokeWidth() * kSpotHealStrokeFactor, kSpotHealMinimumHalfSide);
        item.start = NormalizedPoint{std::max(sx - r, 0.0), std::max(sy - r, 0.0)};
        item.end = NormalizedPoint{std::min(sx + r, 1.0), std::min(sy + r, 1.0)};
    } else if (tap && item.tool == AnnotationTool::magnifier) {
        // The end lies level with the start, 0.09 to its right. A tap at x = 0.95 is stopped at
        // 1.0 and gets only 0.05.
        item.end = NormalizedPoint{std::min(sx + kMagnifierTapRadius, 1.0), sy};
    } else if (tap && item.points.size() <= kFreehandTapMaximumPoints) {
        // A click draws nothing: only the draft leaves the picture.
        vm_.refreshAnnotationsOnly();
        return;
    }
    commitAnnotation(item);
}

void EditorMarkup::removeLastAnnotation() {
    if (vm_.annotations().isEmpty()) return;
    vm_.pushUndoSnapshot();
    AnnotationList next = vm_.annotations();
    const AnnotationItem removed = next.takeLast();
    vm_.setAnnotations(next);
    // A selection must not outlive its item; a selection of another item stays.
    if (vm_.selectedAnnotationID() == removed.id) vm_.setSelectedAnnotationID(std::nullopt);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::clearAllAnnotations() {
    if (vm_.annotations().isEmpty()) return;
    vm_.pushUndoSnapshot();
    vm_.setAnnotations({});
    vm_.setSelectedAnnotationID(std::nullopt);
    // With no badges left, numbering starts over. The two commands that remove a single item leave
    // the counter as it is.
    vm_.setNextStepNumber(1);
    vm_.refreshAnnotationsOnly();
}

void EditorMarkup::deleteSelectedAnnotation() {
    if (!vm_.selectedAnnotationID()) return;
    const QUuid id = *vm_.selectedAnnotationID();
    const auto found = std::find_if(vm_.annotations().cbegin(), vm_.annotations().cend(),
                                    [&](const AnnotationItem& item) { return item.id == id; });
    // An id whose item is no longer in the list ends here, before a snapshot is recorded.
    if (found == vm_.annotations().cend()) return;
    vm_.pushUndoSnapshot();
    AnnotationList next = vm_.annotations();
    next.removeAt(found - vm_.annotations().cbegin());
    vm_.setAnnotations(next);
    vm_.setSelectedAnnotationID(std::nullopt);
    vm_.refreshAnnotationsOnly();
}

// ---------------------------------------------------------------------------------------------
// The view model's markup operations

void EditorViewModel::handleMarkupDragChanged(NormalizedPoint point) {
    markup_->handleDragChanged(point);
}
void EditorViewModel::handleMarkupDragEnded() {
    markup_->handleDragEnded();
}
void EditorViewModel::removeLastAnnotation() {
    markup_->removeLastAnnotation();
}
void EditorViewModel::clearAllAnnotations() {
    markup_->clearAllAnnotations();
}
void EditorViewModel::deleteSelectedAnnotation() {
    markup_->deleteSelectedAnnotation();
}
bool EditorViewModel::isMovingAnnotation() const {
    return markup_->isMovingAnnotation();
}
