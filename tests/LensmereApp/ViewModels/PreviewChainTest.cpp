// The preview chain, the markup-only redraw and the full-size output, on a renderer that logs its
// steps and marks its outputs.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"

namespace {

using Step = LoggingPreviewRendering::Step;

// Each test starts with a 60 by 40 picture open and an empty log. The tests then compare the exact
// steps the renderer records, so an added, missing or reordered step fails them.
class PreviewChain : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        writePhoto("a.png", 60, 40);
        vm().openURLs({photo("a.png")});
        settle();
        // Opening already renders a preview. Its entries are removed so that the tests see only
        // their own steps.
        rendering->log.clear();
    }
    // The text is what the log prints for an item, so it serves as its name in the expected lists.
    // Each item gets a new id because selection works by id.
    AnnotationItem item(const QString& text) {
        AnnotationItem a;
        a.id = QUuid::createUuid();
        a.tool = AnnotationTool::rectangle;
        a.text = text;
        return a;
    }
    // Looks for the step's mark on the picture actually on display, which can differ from what the
    // log says was run.
    bool shown(Step step) const { return LoggingPreviewRendering::passed(model->renderedDisplayImage(), step); }
};

TEST_F(PreviewChain, CropModeShowsTheWholeImageWithoutFrameWhileOutputIsCroppedAndFramed) {
    vm().setIsCropMode(true);
    vm().refreshPreview();
    // The histogram is taken before the annotations are drawn. In crop mode the crop is switched
    // off and the frame is left out, so the user can see and move the crop over the whole picture.
    EXPECT_EQ(rendering->log, (QStringList{"render crop=0", "watermark", "histogram 48 overlay=0 annotations=0",
                                           "annotations [] selected=none"}));
    rendering->log.clear();
    ASSERT_TRUE(vm().renderFullResolutionOutput());
    // The full-size output ignores crop mode, which is still on here: it applies the crop and adds
    // the frame.
    EXPECT_EQ(rendering->log,
              (QStringList{"renderWithOutcome crop=1", "watermark", "frame", "annotations [] selected=none"}));

    vm().setIsCropMode(false);
    rendering->log.clear();
    vm().refreshPreview();
    EXPECT_EQ(rendering->log.mid(0, 3), (QStringList{"render crop=1", "watermark", "frame"}));
}

TEST_F(PreviewChain, DraftDrawsOnTopInThePreviewOnlyAndSelectionOnlyInMarkupWithSelect) {
    const AnnotationItem one = item("one"), two = item("two"), draft = item("draft");
    vm().setAnnotations({one, two});
    vm().setDraftAnnotation(draft);
    vm().setSelectedAnnotationID(two.id);
    // The log shortens an id to its first four characters without braces, so the expected text is
    // cut the same way.
    const QString twoId = two.id.toString(QUuid::WithoutBraces).left(4);
    struct Case {
        EditorViewModel::InspectorTab tab;
        AnnotationTool tool;
        QString selected;
    };
    // The selection is drawn only when the annotate tab and the select tool are both active. The
    // second and third cases each break one of these conditions while the selected id stays set.
    for (const Case& c : {Case{EditorViewModel::InspectorTab::annotate, AnnotationTool::select, twoId},
                          Case{EditorViewModel::InspectorTab::annotate, AnnotationTool::arrow, "none"},
                          Case{EditorViewModel::InspectorTab::adjust, AnnotationTool::select, "none"}}) {
        vm().setSelectedTab(c.tab);
        vm().setActiveTool(c.tool);
        rendering->log.clear();
        vm().refreshAnnotationsOnly();
        // Markup alone never runs the adjustments again.
        EXPECT_EQ(rendering->log, QStringList{"annotations [one,two,draft] selected=" + c.selected});
    }
    rendering->log.clear();
    // The draft is still set at this point, so its absence from the entry shows that the output
    // leaves it out rather than that it was gone.
    vm().renderFullResolutionOutput();
    EXPECT_EQ(rendering->log.last(), "annotations [one,two] selected=none");
}

TEST_F(PreviewChain, ClippingOverlayIsOnTheStageButNotInTheHistogramOrCache) {
    vm().setShowClippingWarning(true);
    vm().setAnnotations({item("x")});
    vm().refreshPreview();
    // Both marks are zero on the histogram's input, so neither warning colours nor markup are
    // counted as picture tones.
    EXPECT_TRUE(rendering->log.contains("histogram 48 overlay=0 annotations=0"));
    // The overlay is the last step and so lies above the annotations.
    EXPECT_EQ(rendering->log.last(), "overlay 3 252");
    EXPECT_TRUE(shown(LoggingPreviewRendering::overlayStep));
    EXPECT_TRUE(shown(LoggingPreviewRendering::annotationsStep));
    // The cached preview is kept without overlay and markup, because a redraw of the markup starts
    // from it and would otherwise draw them over older ones.
    EXPECT_FALSE(LoggingPreviewRendering::passed(vm().cachedAdjustedPreviewCG(), LoggingPreviewRendering::overlayStep));
    EXPECT_FALSE(
        LoggingPreviewRendering::passed(vm().cachedAdjustedPreviewCG(), LoggingPreviewRendering::annotationsStep));
    rendering->log.clear();
    const auto full = vm().renderFullResolutionOutput();
    ASSERT_TRUE(full);
    EXPECT_FALSE(rendering->log.join(';').contains("overlay"));
}

TEST_F(PreviewChain, StudioWithoutAPreviewMaskComputesTheFullMaskOnceAndFitsItToThePreview) {
    auto studio = vm().bgSettings();
    studio.enabled = true;
    vm().setBgSettings(studio);
    vm().refreshPreview();
    // The preview does not compute a mask by itself. Until one exists it shows the picture without
    // the background effect.
    EXPECT_FALSE(rendering->log.join(';').contains("composite"));  // nothing to composite with yet

    rendering->log.clear();
    ASSERT_TRUE(vm().renderFullResolutionOutput());
    // The full-size output cannot do without a mask, so it computes one and keeps it; the second
    // output below starts directly with the composite.
    EXPECT_EQ(rendering->log.mid(0, 2), (QStringList{"mask", "composite 60x40 mask 60x40"}));
    EXPECT_EQ(vm().fullSubjectMaskCG().size(), QSize(60, 40));
    rendering->log.clear();
    vm().renderFullResolutionOutput();
    EXPECT_EQ(rendering->log.first(), "composite 60x40 mask 60x40");  // kept, not computed again

    // A full-size mask larger than the preview source is scaled to it before compositing.
    vm().setSubjectMasks(QImage(120, 80, QImage::Format_RGBA8888_Premultiplied), QImage());
    rendering->log.clear();
    vm().refreshPreview();
    // The mask is 120 by 80 and the preview source 60 by 40, so the mask is halved first to make
    // both sizes match.
    EXPECT_EQ(rendering->log.mid(0, 2), (QStringList{"resize 60x40", "composite 60x40 mask 60x40"}));
    rendering->log.clear();
    vm().refreshPreview();
    EXPECT_EQ(rendering->log.first(), "composite 60x40 mask 60x40");  // the scaled copy is reused

    // Failures fall back to the plain source without a message.
    rendering->compositeThrows = true;
    vm().refreshPreview();
    // The marks show that the composite was skipped but the rest of the chain still ran, so the
    // user keeps a picture to look at.
    EXPECT_FALSE(shown(LoggingPreviewRendering::compositeStep));
    EXPECT_TRUE(shown(LoggingPreviewRendering::renderStep));
    EXPECT_FALSE(vm().toastMessage());
}

TEST_F(PreviewChain, FailedMaskAndFailedFullRender) {
    auto studio = vm().bgSettings();
    studio.enabled = true;
    vm().setBgSettings(studio);
    // A missing mask costs only the background effect: the output is still made. The stored mask
    // stays null, so the failed attempt leaves nothing behind that could pass for a real mask.
    rendering->maskThrows = true;
    const auto output = vm().renderFullResolutionOutput();
    ASSERT_TRUE(output);
    EXPECT_FALSE(LoggingPreviewRendering::passed(*output, LoggingPreviewRendering::compositeStep));
    EXPECT_TRUE(vm().fullSubjectMaskCG().isNull());

    // A full-size render that fails is no output at all, never the unedited source.
    rendering->renderFails = true;
    EXPECT_FALSE(vm().renderFullResolutionOutput());
    // The flag lets callers tell a failed render from other reasons for having no output.
    EXPECT_TRUE(vm().lastFullResolutionRenderFailed());
}

// The trimmed images come as a pair, 30 by 20 in full and 15 by 10 for the preview. The different
// sizes show which of them each render used.
TEST_F(PreviewChain, TrimmedSourcesLeadBothRendersAndTheDimensions) {
    vm().setTrimmedSources(QImage(30, 20, QImage::Format_RGBA8888_Premultiplied),
                           QImage(15, 10, QImage::Format_RGBA8888_Premultiplied));
    EXPECT_EQ(vm().activeSourceDimensions(), QSizeF(30, 20));
    vm().refreshPreview();
    EXPECT_EQ(vm().cachedAdjustedPreviewCG().size(), QSize(15, 10));
    EXPECT_EQ(vm().renderFullResolutionOutput()->size(), QSize(30, 20));
    // Null images remove the trim, and the dimensions return to the 60 by 40 of the opened file.
    vm().setTrimmedSources({}, {});
    EXPECT_EQ(vm().activeSourceDimensions(), QSizeF(60, 40));
}

TEST_F(PreviewChain, NoImageMeansOneByOne) {
    // Drops the view model that SetUp had loaded, so vm() now works without an open picture.
    model.reset();
    // The fallback is 1 by 1 rather than 0 by 0, so a ratio taken from it stays defined. Document
    // info is enough to replace it, even without pixels.
    EXPECT_EQ(vm().activeSourceDimensions(), QSizeF(1, 1));
    ImageDocumentInfo info;
    info.pixelWidth = 400;
    info.pixelHeight = 300;
    vm().setDocumentInfo(info);
    EXPECT_EQ(vm().activeSourceDimensions(), QSizeF(400, 300));
}

// Transparency shows in two ways: the source has alpha and no frame is on, or the studio is on
// with the transparent fill. The fifth case meets only the second rule, so the frame does not
// matter there; the third meets only the first, despite its white fill.
TEST_F(PreviewChain, WhenTheResultShowsTransparency) {
    struct Case {
        const char* name;
        bool hasAlpha, frame, studio;
        BackgroundFillStyle fill;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"png with alpha", true, false, false, BackgroundFillStyle::transparent, true},
        {"png with alpha, frame on", true, true, false, BackgroundFillStyle::transparent, false},
        {"png with alpha, opaque studio fill", true, false, true, BackgroundFillStyle::studioWhite, true},
        {"jpeg", false, false, false, BackgroundFillStyle::transparent, false},
        {"jpeg, studio transparent", false, true, true, BackgroundFillStyle::transparent, true},
        {"jpeg, studio white", false, false, true, BackgroundFillStyle::studioWhite, false},
    };
    for (const Case& c : cases) {
        // Document info, adjustments and background are all set anew in each round, so no case
        // depends on the one before.
        ImageDocumentInfo info;
        info.hasAlpha = c.hasAlpha;
        vm().setDocumentInfo(info);
        auto a = EditAdjustments();
        a.beautify.enabled = c.frame;
        vm().setAdjustments(a);
        auto b = BackgroundStudioSettings();
        b.enabled = c.studio;
        b.fillStyle = c.fill;
        vm().setBgSettings(b);
        EXPECT_EQ(vm().isShowingTransparency(), c.expected) << c.name;
    }
    // Without a document there is no alpha, and the default studio is off, so neither rule
    // applies.
    vm().setDocumentInfo(std::nullopt);
    vm().setBgSettings(BackgroundStudioSettings());
    EXPECT_FALSE(vm().isShowingTransparency());
}

}  // namespace
