/*
 * Checks the controller behind the adjust tab against a real view model: which actions record an
 * undo step, which refresh the preview or the annotations, and what the tab's rows and texts say
 * afterwards. The fixture opens a photo and attaches the controller on first use, and the view
 * model's call counters show what each action cost. Sliders work in two calls, one that records
 * the undo step and one that writes a value, and many of the expected numbers follow from that
 * split. Crop, copy and paste, presets and the lookup table each have a test that carries its
 * state from step to step.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Inspector/AdjustTabController.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include <QDir>
#include <functional>
#include <limits>

namespace {

class AdjustTabControllerTest : public EditorFixture {
protected:
    // A 400 × 300 photo in view, the counters at zero.
    AdjustTabController& tab() {
        // The first call builds everything and later calls return the same controller, so value()
        // can go through here as well. Opening the photo touches the counters, so they are reset
        // after settle() and before the controller is attached.
        if (!controller) {
            writePhoto("a.png", 400, 300);
            // The second photo is there for the tests that go to the next image.
            writePhoto("b.png", 400, 300);
            vm().openURLs({photo("a.png")});
            settle();
            vm().resetCallCounts();
            controller = std::make_unique<AdjustTabController>();
            controller->setViewModel(&vm());
        }
        return *controller;
    }
    // The three counters travel as one value, so a single comparison checks that the expected
    // calls happened and that no others did. The order is undo pushes, preview refreshes,
    // annotation refreshes.
    struct Counts {
        int undoPushes, previewRefreshes, annotationRefreshes;
        friend bool operator==(const Counts&, const Counts&) = default;
    };
    // Reads the model directly, so tab() or vm() must have made one before.
    Counts counts() const {
        const auto& c = model->callCounts();
        return {c.undoPushes, c.previewRefreshes, c.annotationRefreshes};
    }
    // Plays the user's part in a file panel: the callback must already be waiting, gets the path
    // as the only choice, and the load it starts is then run to its end.
    void chooseInPanel(const QString& path) {
        ASSERT_TRUE(panels->pending);
        panels->pending(QStringList{path});
        settle();
    }
    // A key that is not in the map reads as 0, so a check against 0 alone would not notice a
    // misspelt key.
    double value(const char* key) { return tab().values().value(QString::fromLatin1(key)).toDouble(); }
    std::unique_ptr<AdjustTabController> controller;
};

}  // namespace

// Each row names an action, an optional preparation and the exact counters the action alone may
// leave. Rows with an index or key that does not exist expect three zeros: a refused call must not
// even refresh.
TEST_F(AdjustTabControllerTest, EachControlRecordsAndRefreshesAsItsRuleSays) {
    struct Case {
        const char* name;
        std::function<void(AdjustTabController&, EditorViewModel&)> prepare;
        std::function<void(AdjustTabController&)> act;
        Counts expected;
    };
    const auto nothing = [](AdjustTabController&, EditorViewModel&) {};
    // Read a row's numbers as undo, preview, annotations. Beginning a slider drag is {1, 0, 0} and
    // setting its value is {0, 1, 1}, so a drag costs one undo step however many values it passes.
    // The square ratio is {1, 0, 0}: it records a step but asks for no refresh of its own.
    const Case cases[] = {
        {"clipping toggle", nothing, [](auto& c) { c.toggleClippingWarning(); }, {0, 0, 1}},
        {"rotate left", nothing, [](auto& c) { c.transform(0); }, {1, 1, 1}},
        {"flip vertically", nothing, [](auto& c) { c.transform(3); }, {1, 1, 1}},
        {"no such transform", nothing, [](auto& c) { c.transform(4); }, {0, 0, 0}},
        {"crop pill", nothing, [](auto& c) { c.toggleCropMode(); }, {0, 1, 1}},
        {"reset crop", nothing, [](auto& c) { c.resetCrop(); }, {1, 1, 1}},
        {"free ratio", nothing, [](auto& c) { c.chooseRatio(0); }, {0, 0, 0}},
        {"square ratio", nothing, [](auto& c) { c.chooseRatio(2); }, {1, 0, 0}},
        {"no such ratio", nothing, [](auto& c) { c.chooseRatio(8); }, {0, 0, 0}},
        {"auto enhance", nothing, [](auto& c) { c.toggleAutoEnhance(); }, {1, 1, 1}},
        {"the selected filter again", nothing, [](auto& c) { c.chooseFilter(0); }, {1, 1, 1}},
        {"no such filter", nothing, [](auto& c) { c.chooseFilter(-1); }, {0, 0, 0}},
        {"copy", nothing, [](auto& c) { c.copyEdits(); }, {0, 0, 0}},
        {"paste", [](auto& c, auto&) { c.copyEdits(); }, [](auto& c) { c.pasteEdits(); }, {1, 1, 1}},
        {"save preset", nothing, [](auto& c) { c.savePreset(); }, {0, 0, 0}},
        {"apply preset",
         [](auto& c, auto&) { c.savePreset(); },
         [](auto& c) { c.applyPreset(c.presets().at(0).toMap().value("id").toString()); },
         {1, 1, 1}},
        {"delete preset",
         [](auto& c, auto&) { c.savePreset(); },
         [](auto& c) { c.deletePreset(c.presets().at(0).toMap().value("id").toString()); },
         {0, 0, 0}},
        {"reset all", [](auto& c, auto&) { c.setSlider("exposure", 1); }, [](auto& c) { c.resetAll(); }, {1, 1, 1}},
        {"slider drag begins", nothing, [](auto& c) { c.beginSliderDrag("clarity"); }, {1, 0, 0}},
        {"slider value", nothing, [](auto& c) { c.setSlider("clarity", 0.5); }, {0, 1, 1}},
        {"slider NaN",
         nothing,
         [](auto& c) { c.setSlider("clarity", std::numeric_limits<double>::quiet_NaN()); },
         {0, 0, 0}},
        {"unknown slider",
         nothing,
         [](auto& c) {
             // Both halves of a slider change are tried with a key that is no slider, since each
             // has to refuse it by itself.
             c.beginSliderDrag("quarterTurns");
             c.setSlider("nope", 1);
         },
         {0, 0, 0}},
        {"load table", nothing, [](auto& c) { c.loadLut(); }, {0, 0, 0}},
        {"clear table",
         [](auto&, auto& vm) {
             // The path is written straight into the adjustments, so clearing can be tested
             // without a file or a load. The path need not exist.
             auto a = vm.adjustments();
             a.customLUTPath = "/x/y.cube";
             vm.setAdjustments(a);
         },
         [](auto& c) { c.clearLut(); },
         {1, 1, 1}},
        {"clear without a table", nothing, [](auto& c) { c.clearLut(); }, {0, 0, 0}},
        {"upscale", nothing, [](auto& c) { c.setUpscale(true); }, {1, 1, 1}},
        {"invert", nothing, [](auto& c) { c.setInvert(true); }, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model and controller for each row, so that undo steps, copied edits or a chosen
        // ratio from one row cannot change the counts of the next.
        model.reset();
        controller.reset();
        AdjustTabController& t = tab();
        c.prepare(t, vm());
        // The preparation may count too: the slider set before "reset all" refreshes once.
        // Resetting here leaves only what the action does.
        vm().resetCallCounts();
        c.act(t);
        EXPECT_EQ(counts(), c.expected);
    }
}

// Follows the undo stack through a drag and two kinds of reset tap. The push counter and the stack
// size are checked apart, because a push of an unchanged state is counted but not stored.
TEST_F(AdjustTabControllerTest, ADragIsOneUndoStepAndTheResetTapAnother) {
    AdjustTabController& t = tab();
    t.beginSliderDrag("clarity");
    // Thirty values from 0.05 up to 1.5. Each one refreshes, while the single undo step comes from
    // the call before the loop.
    for (int i = 1; i <= 30; ++i)
        t.setSlider("clarity", 1.5 * i / 30);
    EXPECT_EQ(counts(), (Counts{1, 30, 30}));
    EXPECT_EQ(vm().undoStack().size(), 1);
    EXPECT_DOUBLE_EQ(value("clarity"), 1.5);
    // One undo has to go back to the value before the drag, not to the last value but one. The
    // redo then brings back 1.5, so that the tap below has something to reset.
    vm().undo();
    EXPECT_DOUBLE_EQ(vm().adjustments().clarity, 0);
    vm().redo();

    // The value text's tap: an undo step, then the default; at the default it still writes and refreshes, and the
    // step equal to the newest is not recorded.
    vm().resetCallCounts();
    t.beginSliderDrag("clarity");
    t.setSlider("clarity", 0);
    EXPECT_EQ(vm().undoStack().size(), 2);
    t.beginSliderDrag("clarity");
    t.setSlider("clarity", 0);
    t.beginSliderDrag("clarity");
    t.setSlider("clarity", 0);
    // The stack holds the state with 0 from the drag. The first tap pushes 1.5, which makes two,
    // and writes 0. The second pushes 0, which makes three. The third pushes 0 again, equals the
    // newest and is dropped. Three pushes are counted, but the stack stays at three and does not
    // reach four.
    EXPECT_EQ(counts(), (Counts{3, 3, 3}));
    EXPECT_EQ(vm().undoStack().size(), 3);

    // Bad values into each slider: refused or held to the range, never stored as they came.
    for (const QVariant& row : t.sliders()) {
        const QString key = row.toMap().value("key").toString();
        const double maximum = row.toMap().value("maximum").toDouble();
        // Taken anew for each slider, since the slider before it has been left at its maximum.
        const EditAdjustments before = vm().adjustments();
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            t.setSlider(key, bad);
            EXPECT_EQ(vm().adjustments(), before) << key.toStdString();
        }
        // A finite number is held to the range, so 1e12 lands on the row's maximum. NaN and
        // infinity are refused whole and leave the old value.
        t.setSlider(key, 1e12);
        EXPECT_EQ(t.values().value(key).toDouble(), maximum) << key.toStdString();
    }
}

// Crop mode, the chosen ratio and the crop rectangle are three separate states. The test changes
// them one at a time and watches which texts and buttons follow.
TEST_F(AdjustTabControllerTest, CropRowsRatiosAndTheirTexts) {
    AdjustTabController& t = tab();
    EXPECT_FALSE(t.resetCropVisible());
    EXPECT_EQ(t.cropPill().value("title").toString(), "Crop");
    t.toggleCropMode();
    EXPECT_TRUE(t.cropMode());
    EXPECT_EQ(t.cropPill().value("title").toString(), "Apply Crop");
    EXPECT_EQ(t.cropPill().value("accent").toString(), "green");
    const int undoBefore = int(vm().undoStack().size());
    t.chooseRatio(0);
    EXPECT_EQ(int(vm().undoStack().size()), undoBefore) << "Free changes only the chip";
    t.chooseRatio(2);
    // On the 400 × 300 photo the square takes 0.9 of the height, which is 270 pixels. The same 270
    // across is 270 / 400 = 0.675 of the width. Centring leaves (1 - 0.675) / 2 = 0.1625 at the
    // left and (1 - 0.9) / 2 = 0.05 at the top.
    const NormalizedCropRect crop = vm().adjustments().cropRect;
    EXPECT_NEAR(crop.x, 0.1625, 1e-9);
    EXPECT_NEAR(crop.y, 0.05, 1e-9);
    EXPECT_NEAR(crop.width, 0.675, 1e-9);
    EXPECT_NEAR(crop.height, 0.9, 1e-9);
    EXPECT_EQ(t.dimensionsText(), QString::fromUtf8("270 × 270 px"));
    EXPECT_TRUE(t.ratioChips().at(2).toMap().value("selected").toBool());
    EXPECT_TRUE(t.resetCropVisible());

    t.resetCrop();
    EXPECT_EQ(vm().adjustments().cropRect, NormalizedCropRect::full);
    // Resetting the crop also puts the choice back on the first chip, so the chips do not go on
    // showing a ratio that no longer applies.
    EXPECT_TRUE(t.ratioChips().at(0).toMap().value("selected").toBool());
    EXPECT_FALSE(t.resetCropVisible());

    // Another image: crop mode off, the chosen ratio kept for next time, the clipping warning kept.
    t.chooseRatio(3);
    t.toggleClippingWarning();
    vm().navigateNext();
    settle();
    EXPECT_FALSE(t.cropMode());
    // The new image has no crop although the fourth chip is still selected: the reset button
    // follows the rectangle, not the chosen ratio.
    EXPECT_FALSE(t.resetCropVisible());
    EXPECT_TRUE(t.ratioChips().at(3).toMap().value("selected").toBool());
    EXPECT_TRUE(t.clippingOn());
}

TEST_F(AdjustTabControllerTest, CopyPasteAndTheResetLink) {
    AdjustTabController& t = tab();
    EXPECT_TRUE(t.copyPill().value("enabled").toBool());
    EXPECT_FALSE(t.pastePill().value("enabled").toBool());
    EXPECT_FALSE(t.resetAllVisible());
    t.toggleCropMode();
    EXPECT_FALSE(t.resetAllVisible()) << "crop mode alone is no edit";
    // A tiny angle does not count as an edit. 0.005 stays below the limit and 0.01 already counts,
    // so the reset link must not simply compare with zero.
    t.setSlider("straightenDegrees", 0.005);
    EXPECT_FALSE(t.resetAllVisible());
    t.setSlider("straightenDegrees", 0.01);
    EXPECT_TRUE(t.resetAllVisible());
    t.copyEdits();
    EXPECT_TRUE(t.pastePill().value("prominent").toBool());
    EXPECT_TRUE(t.pastePill().value("enabled").toBool());
    vm().navigateNext();
    settle();
    EXPECT_TRUE(t.pastePill().value("enabled").toBool()) << "the copy outlives the image";
    t.pasteEdits();
    // The second photo was never straightened, so this angle can only come from the copy made on
    // the first.
    EXPECT_DOUBLE_EQ(vm().adjustments().straightenDegrees, 0.01);

    // Without an image Copy is disabled and does nothing.
    model.reset();
    controller.reset();
    // A controller of its own, because tab() would open a photo and this part needs a model
    // without one. The model is new as well, so the copy made above is gone and the last check
    // sees only this call.
    AdjustTabController bare;
    bare.setViewModel(&vm());
    EXPECT_FALSE(bare.copyPill().value("enabled").toBool());
    bare.copyEdits();
    EXPECT_FALSE(vm().copiedAdjustments());
}

// New presets go to the front of the list, so index 0 is the one just saved throughout this test.
TEST_F(AdjustTabControllerTest, CustomPresetsSaveApplyDeleteAndOddNames) {
    AdjustTabController& t = tab();
    for (int i = 0; i < 3; ++i)
        t.savePreset();
    // A name of blanks counts as no name. Three presets exist by now, so this one is titled
    // "Preset 4", and the name field is emptied by the save.
    t.setPresetName(QStringLiteral("   "));
    t.savePreset();
    EXPECT_EQ(t.presets().at(0).toMap().value("title").toString(), "Preset 4");
    EXPECT_TRUE(t.presetName().isEmpty());
    // Line breaks alone are treated like blanks, and the numbering goes on to 5.
    t.setPresetName(QStringLiteral("\n\n\r\n"));
    t.savePreset();
    EXPECT_EQ(t.presets().at(0).toMap().value("title").toString(), "Preset 5");
    // A very long name is kept whole, not cut.
    const QString huge(10000, QChar(u'w'));
    t.setPresetName(huge);
    t.savePreset();
    EXPECT_EQ(t.presets().at(0).toMap().value("title").toString(), huge);
    // The store keeps the newest 24.
    for (int i = 0; i < 24; ++i)
        t.savePreset();
    // Six presets were saved above and 24 more here, thirty in all, so the oldest must have been
    // dropped to stay at the limit.
    EXPECT_EQ(t.presets().size(), FavoritesAndPresetsStore::maximumPresetCount);

    // Deleting touches neither the edit nor its history; the last one removes the grid.
    t.setSlider("exposure", 0.7);
    const EditSnapshot before = vm().currentSnapshot();
    const auto undoBefore = vm().undoStack().size();
    // The id is read again on each round, because the list moves up after a delete. The loop ends
    // only if each delete really removes its preset.
    while (!t.presets().isEmpty())
        t.deletePreset(t.presets().at(0).toMap().value("id").toString());
    EXPECT_EQ(vm().currentSnapshot(), before);
    EXPECT_EQ(vm().undoStack().size(), undoBefore);
    // A store made here reads what was saved, so this shows that the deletions went beyond the
    // controller's own list.
    EXPECT_TRUE(FavoritesAndPresetsStore().customPresets().isEmpty());
    // Two ids that match nothing: one is not an id at all, the other is well formed but unknown.
    // Neither may change the edit.
    t.deletePreset(QStringLiteral("not-an-id"));
    t.applyPreset(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
    EXPECT_EQ(vm().currentSnapshot(), before);
}

TEST_F(AdjustTabControllerTest, ALibraryThatCannotBeWrittenSaysSoOnSaveAndDelete) {
    AdjustTabController& t = tab();
    t.savePreset();
    const QString id = t.presets().at(0).toMap().value("id").toString();
    // A folder where the library file should be: the atomic rename over it fails.
    const QString file = FavoritesAndPresetsStore::defaultDirectory() + "/library_state.json";
    // Removing the file also proves that the first save wrote one, in the place this test is about
    // to block.
    ASSERT_TRUE(QFile::remove(file));
    // The folder gets a folder inside it, since a rename can replace an empty directory on some
    // systems but not one with contents.
    ASSERT_TRUE(QDir().mkpath(file + "/blocked"));
    t.savePreset();
    EXPECT_TRUE(vm().toastIsError());
    // Cleared between the two failures, so that the next check is about the delete and not left
    // over from the save.
    vm().setToastIsError(false);
    t.deletePreset(id);
    EXPECT_TRUE(vm().toastIsError());
    ASSERT_TRUE(vm().toastMessage());
    EXPECT_FALSE(vm().toastMessage()->isEmpty());
    // One preset was saved before the block and one after it, which makes two in memory. Deleting
    // the first leaves one, although neither change reached the disk.
    EXPECT_EQ(t.presets().size(), 1) << "the list shows what the store holds in memory";
}

TEST_F(AdjustTabControllerTest, TheLookupTableLoadsThroughThePanelAndClearsWithOneStep) {
    AdjustTabController& t = tab();
    EXPECT_FALSE(t.lutLoaded());
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. Four bytes and the eleven of the keyword make 15. The keyword is there, but the file is
    // still no table.
    const QString binary = writeBytes("noise.cube", QByteArray("\x00\xff\x13\x88LUT_3D_SIZE", 15));
    const EditSnapshot before = vm().currentSnapshot();
    // This only asks for a file. The edit changes when the panel answers, which is why the table
    // of counters expects three zeros for this call.
    t.loadLut();
    chooseInPanel(binary);
    EXPECT_TRUE(vm().toastIsError());
    // A refused file must leave no trace: the edit is as before, and no undo step has been
    // recorded that would undo nothing.
    EXPECT_EQ(vm().currentSnapshot(), before);
    EXPECT_TRUE(vm().undoStack().isEmpty());
    EXPECT_FALSE(t.lutLoaded());

    // A table of size 2 needs 2 × 2 × 2 = 8 rows of three numbers, which is what the loop adds.
    QByteArray good = "LUT_3D_SIZE 2\n";
    for (int i = 0; i < 8; ++i)
        good += "0.5 0.5 0.5\n";
    const QString path = writeBytes("warm look.cube", good);
    t.loadLut();
    chooseInPanel(path);
    ASSERT_TRUE(t.lutLoaded());
    EXPECT_EQ(t.lutFileName(), "warm look.cube");
    EXPECT_DOUBLE_EQ(value("customLUTIntensity"), 1);
    t.beginSliderDrag("customLUTIntensity");
    t.setSlider("customLUTIntensity", 0.4);
    // Counted after the strength was changed, so the one step added below belongs to the clearing
    // alone.
    const auto steps = vm().undoStack().size();
    t.clearLut();
    EXPECT_FALSE(t.lutLoaded());
    EXPECT_DOUBLE_EQ(vm().adjustments().customLUTIntensity, 0.4) << "clearing keeps the strength";
    EXPECT_EQ(vm().undoStack().size(), steps + 1);
    // The step was recorded before the path was removed, so one undo brings back the file name
    // together with the strength of 0.4.
    vm().undo();
    EXPECT_EQ(t.lutFileName(), "warm look.cube");
    EXPECT_DOUBLE_EQ(value("customLUTIntensity"), 0.4);
}

// Each switch records its own step, so undo takes them back one at a time, the newest first:
// invert goes while upscale stays on.
TEST_F(AdjustTabControllerTest, EachSwitchFlipIsUndoneByOneUndo) {
    AdjustTabController& t = tab();
    t.setUpscale(true);
    t.setInvert(true);
    EXPECT_TRUE(t.upscale());
    EXPECT_TRUE(t.invert());
    vm().undo();
    EXPECT_FALSE(t.invert());
    EXPECT_TRUE(t.upscale());
    vm().undo();
    EXPECT_FALSE(t.upscale());
}
