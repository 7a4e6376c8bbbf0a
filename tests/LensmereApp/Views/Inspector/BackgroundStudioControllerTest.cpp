/*
 * Drives a BackgroundStudioController against the editor's view model and checks what each group
 * of actions leaves in bgSettings() and how many undo steps and preview refreshes it costs. The
 * tests reach the controller through tab(), which opens a small picture and attaches the view
 * model on first use, and most of them then call cutOut() so that a computed background is in
 * place. Both helpers zero the view model's call counters when their setup is done, so the counts
 * belong to the actions that follow. What compute() starts is finished by settle(), so its result
 * is read after that call.
 */
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Inspector/BackgroundStudioController.h"

#include <functional>
#include <limits>

namespace {

using Action = std::pair<const char*, std::function<void()>>;

class BackgroundStudioControllerTest : public EditorFixture {
protected:
    // Built on first use, so withImage matters just on the call that creates the controller; later
    // calls return the same one whatever they pass.
    BackgroundStudioController& tab(bool withImage = true) {
        if (!controller) {
            if (withImage) {
                writePhoto("a.png", 40, 30);
                vm().openURLs({photo("a.png")});
                settle();
            }
            controller = std::make_unique<BackgroundStudioController>();
            controller->setViewModel(&vm());
            vm().resetCallCounts();
        }
        return *controller;
    }
    // A computed cut-out, as after "Remove / Replace Background".
    void cutOut() {
        tab().compute();
        settle();
        // A failed ASSERT returns from cutOut() alone; the calling test goes on.
        ASSERT_TRUE(vm().bgSettings().enabled);
        vm().resetCallCounts();
    }
    void expectCounts(int undo, int preview, const char* what) {
        EXPECT_EQ(vm().callCounts().undoPushes, undo) << what;
        EXPECT_EQ(vm().callCounts().previewRefreshes, preview) << what;
    }
    std::unique_ptr<BackgroundStudioController> controller;
};

}  // namespace

TEST_F(BackgroundStudioControllerTest, MaskParametersWriteTheirFieldAndNothingElse) {
    BackgroundStudioController& c = tab();
    cutOut();
    // Row order matters. The two bad rows come last, so the checks below also prove that engine 3
    // left engine 2 in place and that NaN left the feather at 3.
    const Action table[] = {
        {"engine", [&] { c.chooseEngine(2); }},
        {"contiguity", [&] { c.setContiguous(false); }},
        {"tolerance", [&] { c.setSlider("colorKeyTolerance", 0.4); }},
        {"feather", [&] { c.setSlider("edgeFeather", 3); }},
        {"bad engine", [&] { c.chooseEngine(3); }},
        {"NaN", [&] { c.setSlider("edgeFeather", std::numeric_limits<double>::quiet_NaN()); }},
    };
    for (const auto& [what, action] : table) {
        // Zeroed for each row, so a render or step is put down to the row that caused it.
        vm().resetCallCounts();
        action();
        expectCounts(0, 0, what);
    }
    const BackgroundStudioSettings& s = vm().bgSettings();
    EXPECT_EQ(s.engine, BackgroundCutoutEngine::colorKeyMagic);
    EXPECT_FALSE(s.colorKeyContiguous);
    EXPECT_EQ(s.colorKeyTolerance, 0.4);
    EXPECT_EQ(s.edgeFeather, 3);
    EXPECT_TRUE(c.showsColorKeyPanel());
    EXPECT_EQ(c.computePill().value("title").toString(), "Recompute Cutout Mask");

    // Tapping the feather's value text resets it with a step but no render.
    vm().resetCallCounts();
    // The one step comes from starting the drag: setSlider on this same field pushed none in the
    // table above.
    c.beginSliderDrag("edgeFeather");  // a tap on the value text, as the row sends it
    c.setSlider("edgeFeather", 1);
    EXPECT_EQ(vm().bgSettings().edgeFeather, 1);
    expectCounts(1, 0, "feather reset");
}

TEST_F(BackgroundStudioControllerTest, FillParametersRenderAtOnceWithoutAStep) {
    BackgroundStudioController& c = tab();
    cutOut();
    // No fill has been chosen yet, so this is the control that goes with the default fill.
    EXPECT_EQ(c.fillControl(), "trimButton");
    // Each row changes what is painted behind the subject, so each costs one refresh, unlike the
    // mask parameters. Chip 7 is the custom colour, and swatch 5 must then read back as purple.
    const Action table[] = {
        {"bokeh chip", [&] { c.chooseFill(1); }},
        {"bokeh drag value", [&] { c.setSlider("blurRadius", 40); }},
        {"custom chip", [&] { c.chooseFill(7); }},
        {"swatch", [&] { c.pickFillColor(5); }},
    };
    for (const auto& [what, action] : table) {
        vm().resetCallCounts();
        action();
        expectCounts(0, 1, what);
    }
    EXPECT_EQ(vm().bgSettings().blurRadius, 40);
    EXPECT_EQ(vm().bgSettings().customFillColor, RGBAColor::purple);
    EXPECT_EQ(c.fillControl(), "customSwatches");
    EXPECT_EQ(c.fillSwatchIndex(), 5);

    // The table ended on the custom colour. Going back to bokeh happens before the counters are
    // zeroed, so its own refresh is not counted in the reset.
    c.chooseFill(1);
    vm().resetCallCounts();
    c.beginSliderDrag("blurRadius");  // a tap on the value text, as the row sends it
    c.setSlider("blurRadius", 22);
    EXPECT_EQ(vm().bgSettings().blurRadius, 22);
    expectCounts(1, 1, "bokeh reset");
    // Out-of-range values are clamped, not refused: 500 ends at the upper limit of 55.
    c.setSlider("blurRadius", 500);
    EXPECT_EQ(vm().bgSettings().blurRadius, 55);
}

TEST_F(BackgroundStudioControllerTest, ComputeIsRefusedWithoutAnImageOrWhileAJobRuns) {
    {
        // The inner block ends the life of this reference before the controller behind it is
        // destroyed below.
        BackgroundStudioController& c = tab(false);
        EXPECT_FALSE(c.computePill().value("enabled").toBool());
        c.compute();
        settle();
        EXPECT_FALSE(vm().bgSettings().enabled);
        EXPECT_FALSE(vm().isProcessingAI());
        // The key-colour button works without an image: it arms the eyedropper.
        c.pickKeyColor();
        EXPECT_TRUE(vm().isEyedropperActive());
        EXPECT_EQ(vm().eyedropperPurpose(), EditorViewModel::EyedropperPurpose::pickBackgroundKeyColor);
    }
    // The controller goes first because it holds a pointer to the model. With it gone, the next
    // tab() builds a new one, this time with a picture open.
    controller.reset();
    model.reset();
    BackgroundStudioController& c = tab();
    EXPECT_TRUE(c.computePill().value("enabled").toBool());
    // Picture and controller stay the same from here on, so this flag alone decides whether
    // compute() is refused or runs.
    vm().setIsProcessingAI(true);  // text recognition running, say
    EXPECT_FALSE(c.computePill().value("enabled").toBool());
    c.compute();
    settle();
    EXPECT_FALSE(vm().bgSettings().enabled);
    vm().setIsProcessingAI(false);
    c.compute();
    settle();
    EXPECT_TRUE(vm().bgSettings().enabled);
    EXPECT_TRUE(c.showsRestore());
    EXPECT_TRUE(c.showsNewBackground());
}

TEST_F(BackgroundStudioControllerTest, RestoreRecordsAStepKeepsTheMasksAndClearsTheTrim) {
    BackgroundStudioController& c = tab();
    cutOut();
    // The pixels are never filled in: the test asks whether a trimmed picture is set, not what it
    // shows.
    const QImage trimmed(20, 10, QImage::Format_RGBA8888_Premultiplied);
    // Null images mean no trim, so the first restore takes the path that keeps the masks.
    vm().setTrimmedSources(QImage(), QImage());
    c.restore();
    expectCounts(1, 1, "restore");
    EXPECT_FALSE(vm().bgSettings().enabled);
    EXPECT_FALSE(vm().previewSubjectMaskCG().isNull()) << "the masks stay cached";
    EXPECT_FALSE(c.showsRestore());
    EXPECT_EQ(c.computePill().value("title").toString(), "Remove / Replace Background");
    // Takes back the step that restore() pushed, which also switches the studio on again for the
    // second half.
    vm().undo();
    EXPECT_TRUE(vm().bgSettings().enabled);

    // Over a trimmed picture the restore leaves the untrimmed one, whose masks are made again on demand.
    vm().setTrimmedSources(trimmed, trimmed);
    c.restore();
    EXPECT_TRUE(vm().trimmedSourceCG().isNull());
    EXPECT_TRUE(vm().trimmedPreviewCG().isNull());
    EXPECT_TRUE(vm().previewSubjectMaskCG().isNull());
}

TEST_F(BackgroundStudioControllerTest, TrimTurnsTheStudioOffAndCanBeUndone) {
    BackgroundStudioController& c = tab();
    cutOut();
    c.trim();
    EXPECT_FALSE(vm().bgSettings().enabled);
    EXPECT_FALSE(c.showsNewBackground());
    EXPECT_FALSE(vm().trimmedSourceCG().isNull());
    // One undo must bring back both halves of the trim: the studio settings and the untrimmed
    // source.
    vm().undo();
    EXPECT_TRUE(vm().bgSettings().enabled);
    EXPECT_TRUE(vm().trimmedSourceCG().isNull());
}
