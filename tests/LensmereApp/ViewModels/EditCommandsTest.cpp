// The edit history and the whole-image edit commands: undo and redo with the equal-push drop and the
// limit, reset as one step, crop mode and ratio presets, zoom, copy and paste of edits, presets, the
// lookup-table import through the open panel, and copying the rendered picture.
#include "LensmereApp/ViewModels/Fakes/CommandFixture.h"

#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include <cmath>
#include <limits>

namespace {

// Exercises the editor's edit commands through the view model's public calls, with the clipboard,
// open panel, renderer and scheduler replaced by fakes. A test opens generated images with
// openFolder, which settles before it returns, then issues commands and reads the result back from
// currentSnapshot, the undo and redo stacks, the toast or the fakes' records. Setters such as
// setAdjustments change state without recording history, so a test that needs an undo step calls
// pushUndoSnapshot first or goes through editExposure. Panel answers and clipboard copies finish
// in later scheduler work, which a test must run before it looks at the outcome.
class EditCommands : public CommandFixture {
protected:
    // Sets exposure to `value` as a control would: record first, then change.
    void editExposure(double value) {
        EditorViewModel& m = editor();
        // The snapshot has to hold the value from before the change; pushed after setAdjustments,
        // it would record the new value and undo would have nothing to go back to.
        m.pushUndoSnapshot();
        EditAdjustments a = m.adjustments();
        a.exposure = value;
        m.setAdjustments(a);
    }
    // Each call makes a new random identifier, so a test that needs the same item twice keeps the
    // returned object.
    AnnotationItem item(const QString& text) {
        AnnotationItem it;
        it.id = QUuid::createUuid();
        it.tool = AnnotationTool::text;
        it.text = text;
        return it;
    }
    // The source size the crop commands read, without a large decode.
    void sourceOf(int width, int height) {
        // One bit per pixel keeps 4000 × 3000 at about 1.5 MB instead of 48 MB at 32 bits. The
        // pixels stay unset, as only the size matters here.
        const QImage source(width, height, QImage::Format_Mono);
        editor().setTrimmedSources(source, source);
    }
    QString writeCube(const QString& name, const QByteArray& text) { return writeBytes(name, text); }
    // Answers the panel a command has opened: the stored callback gets one path, then runPosted
    // runs the work that the answer queued. ASSERT_TRUE needs a function returning void, and when
    // it fails it leaves just this helper, not the calling test.
    void chooseInPanel(const QString& path) {
        ASSERT_TRUE(panels->pending);
        panels->pending(QStringList{path});
        scheduler->runPosted();
    }
};

TEST_F(EditCommands, EqualPushKeepsRedoAndTheHistoryHoldsForty) {
    EditorViewModel& m = openFolder(1);
    editExposure(1);
    editExposure(2);
    // The edits recorded 0 and 1. Undo makes 1 current again, which leaves only 0 on the undo
    // stack and puts 2 on the redo stack.
    m.undo();
    ASSERT_TRUE(m.canRedo());
    // Back at the newest recorded state, a control records again: nothing is recorded, redo stays.
    EditAdjustments a = m.adjustments();
    a.exposure = 0;
    m.setAdjustments(a);
    m.pushUndoSnapshot();
    m.pushUndoSnapshot();
    EXPECT_EQ(m.undoStack().size(), 1);
    EXPECT_TRUE(m.canRedo());

    // Exposure is 0 here, so the push for i = 1 is dropped as equal. The pushes for i = 2 to 41
    // record 1 to 40 on top of 0, which makes 41 states; with room for forty, 0 falls off and 1
    // becomes the oldest.
    for (int i = 1; i <= 41; ++i)
        editExposure(i);
    EXPECT_EQ(m.undoStack().size(), EditorViewModel::kUndoLimit);
    EXPECT_FALSE(m.canRedo());
    while (m.canUndo())
        m.undo();
    // The first states fell off: the oldest reachable is the state after the first edits.
    EXPECT_EQ(m.adjustments().exposure, 1);
    // Each cycle ends one step further forward than it began, so redo's own recording is held to
    // the limit too.
    for (int cycle = 0; cycle < 5; ++cycle) {
        m.redo();
        m.undo();
        m.redo();
    }
    EXPECT_LE(m.undoStack().size(), EditorViewModel::kUndoLimit);
}

TEST_F(EditCommands, UndoAndRedoRestoreMarkupWithItsIdentifiersAndClearTheSelection) {
    EditorViewModel& m = openFolder(1);
    const AnnotationItem first = item("first");
    m.pushUndoSnapshot();
    m.setAnnotations({first});
    const EditSnapshot before = m.currentSnapshot();
    m.pushUndoSnapshot();
    m.setAnnotations({first, item("second")});
    const EditSnapshot after = m.currentSnapshot();
    // The selected item exists in both states, so the undo itself must clear the selection; it
    // does not lapse because the item went away.
    m.setSelectedAnnotationID(first.id);

    m.undo();
    EXPECT_EQ(m.currentSnapshot(), before);
    EXPECT_FALSE(m.selectedAnnotationID());
    m.setSelectedAnnotationID(first.id);
    m.redo();
    EXPECT_EQ(m.currentSnapshot(), after);
    EXPECT_FALSE(m.selectedAnnotationID());
    EXPECT_TRUE(m.canUndo());
    EXPECT_FALSE(m.canRedo());

    // Empty stacks: nothing happens and nothing renders.
    m.undo();
    m.undo();
    // The two undos above drained the stack and may have rendered, so the log is emptied to catch
    // only what the next call does.
    rendering->log.clear();
    m.undo();
    EXPECT_TRUE(rendering->log.isEmpty());
}

TEST_F(EditCommands, ResetIsOneStepAndNothingOnAnUneditedImage) {
    EditorViewModel& m = openFolder(1);
    m.resetAllEdits();
    EXPECT_TRUE(m.undoStack().isEmpty());

    // Edits of several kinds are set without recording, so the step undone further down can only
    // come from the reset.
    EditAdjustments a = m.adjustments();
    a.contrast = 0.4;
    m.setAdjustments(a);
    m.setAnnotations({item("x")});
    BackgroundStudioSettings bg = m.bgSettings();
    bg.enabled = true;
    m.setBgSettings(bg);
    m.setNextStepNumber(5);
    m.setIsCropMode(true);
    const QImage trimmed(8, 8, QImage::Format_ARGB32);
    m.setTrimmedSources(trimmed, trimmed);
    const EditSnapshot edited = m.currentSnapshot();

    m.resetAllEdits();
    EXPECT_FALSE(m.hasUnsavedEdits());
    EXPECT_EQ(m.nextStepNumber(), 1);
    EXPECT_FALSE(m.isCropMode());
    EXPECT_TRUE(m.trimmedSourceCG().isNull());
    m.undo();
    EXPECT_EQ(m.currentSnapshot(), edited);
    // The reset is undone whole, the trim it dropped included.
    EXPECT_EQ(m.trimmedSourceCG().cacheKey(), trimmed.cacheKey());
}

TEST_F(EditCommands, CropModeLeavesTheOtherModesAndRendersWithoutTheCrop) {
    EditorViewModel& m = openFolder(1);
    m.setIsEyedropperActive(true);
    m.setIsCompareMode(true);
    m.setSelectedTab(EditorViewModel::InspectorTab::annotate);
    // Render lines logged before the toggle could otherwise satisfy the checks below.
    rendering->log.clear();
    m.toggleCropMode();
    EXPECT_TRUE(m.isCropMode());
    EXPECT_FALSE(m.isEyedropperActive());
    EXPECT_FALSE(m.isCompareMode());
    EXPECT_EQ(m.selectedTab(), EditorViewModel::InspectorTab::adjust);
    EXPECT_TRUE(rendering->log.contains("render crop=0"));
    m.toggleCropMode();
    EXPECT_TRUE(rendering->log.contains("render crop=1"));
    // Entering and leaving the mode changes no edit, so neither toggle records a step.
    EXPECT_TRUE(m.undoStack().isEmpty());
}

// x, y, w and h are the expected crop as fractions of the source, so a crop that is square in
// pixels has unequal w and h unless the source is square.
struct CropCase {
    CropAspectRatio ratio;
    int width, height;
    double x, y, w, h;
};

TEST_F(EditCommands, RatioPresetsAreCentredInSourcePixels) {
    // The expected crop is the largest of its ratio inside a margin of 0.05 on each side. A square
    // on 4000 × 3000 has 3600 × 2700 pixels of room, so its side is 2700: w = 2700 / 4000 = 0.675
    // and x = (1 - 0.675) / 2 = 0.1625. At 16:9 on 1000 × 1000 the width is 900 and the height
    // 506.25, not rounded to a whole pixel, which gives h = 0.50625 and y = 0.246875.
    const CropCase cases[] = {
        {CropAspectRatio::square1x1, 4000, 3000, 0.1625, 0.05, 0.675, 0.9},
        {CropAspectRatio::square1x1, 3000, 4000, 0.05, 0.1625, 0.9, 0.675},
        {CropAspectRatio::original, 4000, 3000, 0.05, 0.05, 0.9, 0.9},
        {CropAspectRatio::original, 37, 1000, 0.05, 0.05, 0.9, 0.9},
        {CropAspectRatio::landscape16x9, 1000, 1000, 0.05, 0.246875, 0.9, 0.50625},
        {CropAspectRatio::vertical9x16, 1000, 1000, 0.246875, 0.05, 0.50625, 0.9},
    };
    EditorViewModel& m = openFolder(1);
    for (const CropCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.ratio) << " " << c.width << "x" << c.height);
        sourceOf(c.width, c.height);
        m.applyAspectRatio(c.ratio);
        const NormalizedCropRect crop = m.adjustments().cropRect;
        EXPECT_NEAR(crop.x, c.x, 1e-9);
        EXPECT_NEAR(crop.y, c.y, 1e-9);
        EXPECT_NEAR(crop.width, c.w, 1e-9);
        EXPECT_NEAR(crop.height, c.h, 1e-9);
        EXPECT_EQ(m.selectedAspectRatio(), c.ratio);
    }
    // Free only records the choice.
    const EditSnapshot before = m.currentSnapshot();
    const qsizetype steps = m.undoStack().size();
    m.applyAspectRatio(CropAspectRatio::free);
    EXPECT_EQ(m.selectedAspectRatio(), CropAspectRatio::free);
    EXPECT_EQ(m.currentSnapshot(), before);
    EXPECT_EQ(m.undoStack().size(), steps);
}

TEST_F(EditCommands, CropTextCountsSourcePixelsWithHalvesAwayFromZero) {
    EditorViewModel& m = openFolder(1);
    EditAdjustments a = m.adjustments();
    sourceOf(4000, 3000);
    a.cropRect = NormalizedCropRect(0, 0, 0.5, 0.25);
    m.setAdjustments(a);
    EXPECT_EQ(m.croppedPixelDimensionsText(), QString::fromUtf8("2000 × 750 px"));
    // 3 × 0.5 = 1.5 and 5 × 0.5 = 2.5 both end in a half. Rounding halves to even would give 2 and
    // 2, so the expected 2 × 3 tells the two rules apart.
    sourceOf(3, 5);
    a.cropRect = NormalizedCropRect(0, 0, 0.5, 0.5);
    m.setAdjustments(a);
    EXPECT_EQ(m.croppedPixelDimensionsText(), QString::fromUtf8("2 × 3 px"));
}

TEST_F(EditCommands, ZoomKeepsItsLimitsSnapsToOneAndIgnoresUnusableFactors) {
    EditorViewModel& m = openFolder(1);
    struct Step {
        double from;
        bool in;
        double factor;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Zooming in multiplies and zooming out divides, then the result is held between 0.15 and 12:
    // 11 × 1.25 = 13.75 becomes 12, and 0.16 / 1.25 = 0.128 becomes 0.15. 1.1 / 1.08 is about
    // 1.02, close enough to snap to 1. NaN, zero, negative and infinite factors leave the scale at
    // 2, while 1e300 is finite and so runs into a limit.
    const Step steps[] = {
        {11, true, 1.25, 12}, {0.16, false, 1.25, 0.15}, {1.1, false, 1.08, 1},   {2, true, nan, 2},
        {2, false, nan, 2},   {2, true, 0, 2},           {2, false, -3, 2},       {2, true, inf, 2},
        {2, false, inf, 2},   {2, true, 1e300, 12},      {2, false, 1e300, 0.15},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.from << (s.in ? " in " : " out ") << s.factor);
        m.setZoomScale(s.from);
        m.setPanOffset(QSizeF(30, 40));
        m.setIsActualSizeMode(true);
        s.in ? m.zoomIn(s.factor) : m.zoomOut(s.factor);
        EXPECT_DOUBLE_EQ(m.zoomScale(), s.expected);
    }
    m.setZoomScale(1.1);
    m.setPanOffset(QSizeF(30, 40));
    m.zoomOut(1.08);
    EXPECT_EQ(m.zoomScale(), 1.0);
    EXPECT_EQ(m.panOffset(), QSizeF(0, 0));
    EXPECT_FALSE(m.isActualSizeMode());

    m.setZoomScale(3);
    m.setPanOffset(QSizeF(5, 5));
    // The snap above also ended at scale 1.0 with no pan, but with the mode off. The flag, not the
    // scale, tells the two apart.
    m.toggleActualSize();
    EXPECT_TRUE(m.isActualSizeMode());
    EXPECT_EQ(m.zoomScale(), 1.0);
    EXPECT_EQ(m.panOffset(), QSizeF(0, 0));
    m.zoomFit();
    EXPECT_FALSE(m.isActualSizeMode());
}

TEST_F(EditCommands, PasteKeepsTheCropAndTakesTheTurnsWhileAPresetKeepsBoth) {
    EditorViewModel& m = openFolder(1);
    // Nothing has been copied yet, so the paste only reports an error and records no step.
    m.pasteCopiedEdits();
    EXPECT_EQ(m.toastMessage(), "Copy adjustments from a photo first.");
    EXPECT_TRUE(m.toastIsError());
    EXPECT_TRUE(m.undoStack().isEmpty());

    EditAdjustments source = m.adjustments();
    source.exposure = 0.7;
    source.quarterTurns = 1;
    source.straightenDegrees = 4;
    source.cropRect = NormalizedCropRect(0.1, 0.1, 0.5, 0.5);
    m.setAdjustments(source);
    m.copyCurrentEdits();
    EXPECT_EQ(m.toastMessage(), "Edit adjustments copied (paste with Ctrl+Alt+V)");
    // The crop is dropped at copying time already: the copied edits hold the full rectangle, not
    // the 0.5 × 0.5 one.
    EXPECT_EQ(m.copiedAdjustments()->cropRect, NormalizedCropRect::full);

    EditAdjustments target;
    target.quarterTurns = 3;
    target.cropRect = NormalizedCropRect(0.2, 0.3, 0.4, 0.4);
    m.setAdjustments(target);
    m.pasteCopiedEdits();
    EXPECT_EQ(m.toastMessage(), "Adjustments pasted");
    EXPECT_EQ(m.adjustments().cropRect, target.cropRect);
    EXPECT_EQ(m.adjustments().quarterTurns, 1);
    EXPECT_EQ(m.adjustments().exposure, 0.7);
    // setAdjustments records nothing, so this single step is the paste's own.
    EXPECT_EQ(m.undoStack().size(), 1);

    CustomEditPreset preset;
    preset.adjustments = source;
    // The turn counts all differ (1 copied, 3 on the target, 2 in the preset), so the result shows
    // which one won. Straightening is not protected like the quarter turns and does come from the
    // preset.
    preset.adjustments.quarterTurns = 2;
    m.setAdjustments(target);
    m.applyCustomPreset(preset);
    EXPECT_EQ(m.adjustments().cropRect, target.cropRect);
    EXPECT_EQ(m.adjustments().quarterTurns, 3);
    EXPECT_EQ(m.adjustments().straightenDegrees, 4);
}

TEST_F(EditCommands, ABlankPresetNameIsNumberedAndThePresetIsStored) {
    EditorViewModel& m = openFolder(1);
    // Only whitespace, so nothing is left after trimming and a numbered name takes its place.
    m.setNewPresetName(" \n\t ");
    m.saveCurrentAsCustomPreset();
    ASSERT_EQ(m.customPresets().size(), 1);
    EXPECT_EQ(m.customPresets().first().name, "Preset 1");
    EXPECT_EQ(m.toastMessage(), "Preset 1 saved");
    EXPECT_TRUE(m.newPresetName().isEmpty());
    m.setNewPresetName("  Warm  ");
    m.saveCurrentAsCustomPreset();
    EXPECT_EQ(m.customPresets().first().name, "Warm");  // newest first
    // A store built separately sees both presets, so they do not live in the view model alone.
    EXPECT_EQ(FavoritesAndPresetsStore().customPresets().size(), 2);
}

TEST_F(EditCommands, ARejectedLookupTableLeavesEditsAndHistoryAlone) {
    struct BadCube {
        const char* name;
        QByteArray text;
        const char* message;
    };
    // Eight rows are the right number for size 2 (2³), but none holds usable numbers, so the
    // message counts 0 found.
    QByteArray nanFilled = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        nanFilled += "nan nan nan\n";
    const BadCube cases[] = {
        {"seventy.cube", "LUT_3D_SIZE 70\n0 0 0\n", "Unsupported 3D LUT dimension: 70 (expected 2...65)."},
        {"truncated.cube", "LUT_3D_SIZE 2\n0 0 0\n1 1 1\n", "Incomplete .cube LUT entries: expected 8, found 2."},
        {"nan.cube", nanFilled, "Incomplete .cube LUT entries: expected 8, found 0."},
        {"headless.cube", "0 0 0\n", "Missing LUT_3D_SIZE header in .cube file."},
        {"missing.cube", {}, "Could not read .cube LUT file."},
    };
    EditorViewModel& m = openFolder(1);
    editExposure(0.5);
    // Leaves the undo stack empty and one redo step, so a stray push during a failed import would
    // show in both stacks.
    m.undo();
    const EditSnapshot before = m.currentSnapshot();
    for (const BadCube& c : cases) {
        SCOPED_TRACE(c.name);
        // The case without text is never written to disk, so its path names a file that does not
        // exist.
        const QString path = c.text.isEmpty() ? photo(c.name) : writeCube(c.name, c.text);
        m.promptLoadCubeLUT();
        chooseInPanel(path);
        EXPECT_EQ(m.toastMessage(), QString::fromUtf8(c.message));
        EXPECT_TRUE(m.toastIsError());
        EXPECT_EQ(m.currentSnapshot(), before);
        EXPECT_TRUE(m.undoStack().isEmpty());
        EXPECT_EQ(m.redoStack().size(), 1);
    }

    // A good table, and a cancelled panel.
    QByteArray good = "TITLE \"Tiny\"\nLUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        good += "0.5 0.5 0.5\n";
    const QString path = writeCube("tiny.cube", good);
    m.promptLoadCubeLUT();
    chooseInPanel(path);
    EXPECT_EQ(m.toastMessage(), QString::fromUtf8("Applied 3D LUT: Tiny (2³)"));
    EXPECT_EQ(m.adjustments().customLUTPath, path);
    EXPECT_EQ(m.adjustments().customLUTIntensity, 1);
    EXPECT_EQ(m.undoStack().size(), 1);
    m.promptLoadCubeLUT();
    // A cancelled panel answers with nullopt, and then no work is queued.
    panels->pending(std::nullopt);
    EXPECT_EQ(scheduler->runPosted(), 0);
}

TEST_F(EditCommands, CopyingThePictureNeedsAnImage) {
    EditorViewModel& empty = editor();
    empty.copyCurrentImageToClipboard();
    EXPECT_TRUE(clipboard->image().isNull());
    EXPECT_FALSE(empty.toastMessage());
    // Destroys the first view model, so `empty` must not be used from here on; openFolder then
    // builds a new one.
    model.reset();

    EditorViewModel& m = openFolder(1, 40, 30);
    m.copyCurrentImageToClipboard();
    // The full-size render is the worker's: nothing reaches the clipboard until it has run.
    EXPECT_EQ(scheduler->detachedWaiting(), 1u);
    EXPECT_TRUE(clipboard->image().isNull());
    settle();
    EXPECT_EQ(clipboard->image().size(), QSize(40, 30));
    EXPECT_EQ(m.toastMessage(), "Image copied to clipboard");
}

TEST_F(EditCommands, ACopyFinishingAfterTheUserMovedOnIsDropped) {
    EditorViewModel& m = openFolder(2, 40, 30);
    m.copyCurrentImageToClipboard();
    ASSERT_TRUE(scheduler->runOneDetached());  // rendered, not yet handed over
    m.navigateNext();
    settle();
    // An empty clipboard proves the drop only if the second image really is the current one.
    ASSERT_EQ(m.currentIndex(), 1);
    EXPECT_TRUE(clipboard->image().isNull());
    EXPECT_NE(m.toastMessage().value_or(QString()), "Image copied to clipboard");
}

}  // namespace
