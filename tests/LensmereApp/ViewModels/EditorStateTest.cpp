// The editor's state: initial values, the published property list, the toast on the fake clock,
// the derived properties and the long-job convention.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereCore/Services/Library/FavoritesAndPresetsStore.h"

#include <QMetaProperty>
#include <QSignalSpy>

namespace {

using State = EditorFixture;

// Checks the view model's state: what a fresh one holds, which properties it publishes, how a
// toast expires, what the derived properties report and how results of long jobs are delivered.
// The State tests mostly reach the model through vm(), which builds it on first use, and move time
// by hand on the scheduler, so three seconds pass without waiting. State is set directly through
// setters to isolate one condition at a time. The last two tests need no view model: they compare
// snapshots and drive the busy flag and the ticket check on their own.
TEST_F(State, FreshViewModelIsEmptyAndRestoresTheLibrary) {
    {
        FavoritesAndPresetsStore store;
        store.setRating(4, "/photos/a.jpg");
        store.setColorLabel(PhotoColorLabel::green, "/photos/a.jpg");
        store.toggleFavorite("/photos/b.jpg");
        store.savePreset("Warm", EditAdjustments());
    }
    // The first vm() call must come after the library has been written, since the model is
    // expected to hold the stored ratings, labels, favorites and presets from the start.
    EditorViewModel& m = vm();
    EXPECT_TRUE(m.folderImages().isEmpty());
    EXPECT_EQ(m.currentIndex(), 0);
    EXPECT_FALSE(m.currentURL());
    EXPECT_FALSE(m.hasImage());
    EXPECT_FALSE(m.hasUnsavedEdits());
    EXPECT_EQ(m.totalFrameCount(), 1);
    EXPECT_EQ(m.comparePaneIndices(), (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(m.estimatedExportSizeText(), QStringLiteral("…"));
    EXPECT_EQ(m.histogram(), ImageHistogram::empty());
    EXPECT_EQ(m.exportOptions(), EditorViewModel::initialExportOptions());
    EXPECT_EQ(m.renameRule().pattern, "{name}_{index:03}");
    EXPECT_EQ(m.photoRatings().value("/photos/a.jpg"), 4);
    EXPECT_EQ(m.photoColorLabels().value("/photos/a.jpg"), PhotoColorLabel::green);
    EXPECT_EQ(m.favoritePaths(), QSet<QString>{"/photos/b.jpg"});
    ASSERT_EQ(m.customPresets().size(), 1);
    EXPECT_EQ(m.customPresets().first().name, "Warm");
    // No task was started and nothing was decoded.
    EXPECT_EQ(scheduler->detachedWaiting(), 0u);
    EXPECT_TRUE(loading->decodes.isEmpty());
}

// Views bind by name: every published property notifies, is writable, and the list runs in its
// declaration order from the language to the toast.
TEST_F(State, PublishedPropertiesNotifyInDeclarationOrder) {
    const QMetaObject& meta = EditorViewModel::staticMetaObject;
    QStringList names;
    // Starting at propertyOffset skips the properties inherited from QObject, such as objectName,
    // which would otherwise come first in the list.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty p = meta.property(i);
        names << p.name();
        EXPECT_TRUE(p.hasNotifySignal()) << p.name();
        // hasImage is derived from other state, so it notifies but is the one property excused
        // from having a setter.
        if (QByteArray(p.name()) != "hasImage") {
            EXPECT_TRUE(p.isWritable()) << p.name();
        }
    }
    // Guards the fixed positions read below, which would be out of range in a shorter list.
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.first(), "language");
    EXPECT_EQ(names.mid(1, 3), (QStringList{"isFollowingSystemLanguage", "folderImages", "currentIndex"}));
    EXPECT_EQ(names.at(names.size() - 2), "toastIsError");
    EXPECT_EQ(names.indexOf("thumbnails") + 1, names.indexOf("documentInfo"));
    EXPECT_LT(names.indexOf("exportOptions"), names.indexOf("photoRatings"));

    // A write through the meta-object reaches the member and its signal.
    QSignalSpy spy(&vm(), &EditorViewModel::viewModeChanged);
    // setProperty returns true only for a declared property that accepts the value; an unknown
    // name would become a dynamic property and return false.
    EXPECT_TRUE(vm().setProperty("viewMode", QVariant::fromValue(EditorViewModel::WorkspaceViewMode::grid)));
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::grid);
    EXPECT_EQ(spy.count(), 1);
    // The window enumerations are known to the meta-object system by their case names.
    const QMetaEnum tabs = QMetaEnum::fromType<EditorViewModel::InspectorTab>();
    EXPECT_STREQ(tabs.valueToKey(int(EditorViewModel::InspectorTab::aiColor)), "aiColor");
    EXPECT_EQ(tabs.keyCount(), 5);
}

TEST_F(State, NewerToastGetsItsOwnFullThreeSecondsAndOnlyTheMessageClears) {
    EditorViewModel& m = vm();
    m.showToast("first", false);
    scheduler->advance(1000);
    m.showToast("second", true);
    EXPECT_EQ(m.toastMessage(), "second");
    // The clock is at 3000 ms, when the first toast's timer is due. The second was shown at 1000
    // ms, so it must stay through 3999 and go at 4000.
    scheduler->advance(2000);  // three seconds after the first
    EXPECT_EQ(m.toastMessage(), "second");
    scheduler->advance(999);
    EXPECT_EQ(m.toastMessage(), "second");
    scheduler->advance(1);
    EXPECT_FALSE(m.toastMessage());
    EXPECT_TRUE(m.toastIsError());
}

TEST_F(State, ToastTimerOutlivingTheViewModelDoesNothing) {
    vm().showToast("bye");
    model.reset();
    scheduler->advance(5000);  // the guard is gone: nothing runs, nothing crashes
    SUCCEED();
}

TEST_F(State, CurrentURLOnlyInsideTheList) {
    EditorViewModel& m = vm();
    m.setFolderImages({"/a.jpg", "/b.jpg"});
    // With a rendered picture in place, hasImage can only be false because the index is outside
    // the list.
    m.setRenderedDisplayImage(TestImages::makeGradient(4, 4));
    // The valid indices are 0 and 1: this tries one below, one just past the end and one far
    // beyond.
    for (int index : {-1, 2, 7}) {
        m.setCurrentIndex(index);
        EXPECT_FALSE(m.currentURL()) << index;
        EXPECT_FALSE(m.hasImage()) << index;
    }
    m.setCurrentIndex(1);
    EXPECT_EQ(m.currentURL(), "/b.jpg");
    EXPECT_TRUE(m.hasImage());
}

TEST_F(State, WhatCountsAsAnUnsavedEdit) {
    struct Case {
        const char* name;
        std::function<void(EditorViewModel&)> change;
        bool edited;
    };
    AnnotationItem item;
    item.id = QUuid::createUuid();
    item.tool = AnnotationTool::arrow;
    // The two lambdas that use `item` capture it by reference, so it has to outlive this table.
    const std::vector<Case> cases = {
        {"watermark",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             a.watermark.enabled = true;
             m.setAdjustments(a);
         },
         true},
        {"frame",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             a.beautify.enabled = true;
             m.setAdjustments(a);
         },
         true},
        {"studio",
         [](EditorViewModel& m) {
             auto b = m.bgSettings();
             b.enabled = true;
             m.setBgSettings(b);
         },
         true},
        {"one markup item", [&](EditorViewModel& m) { m.setAnnotations({item}); }, true},
        {"trim", [](EditorViewModel& m) { m.setTrimmedSources(TestImages::makeGradient(4, 4), {}); }, true},
        {"exposure",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             a.exposure = 0.5;
             m.setAdjustments(a);
         },
         true},
        {"quarter turn",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             a.quarterTurns = 1;
             m.setAdjustments(a);
         },
         true},
        {"lookup-table strength only",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             // No lookup table is chosen, so its strength alone has nothing to act on and does not
             // count.
             a.customLUTIntensity = 0.3;
             m.setAdjustments(a);
         },
         false},
        {"four quarter turns",
         [](EditorViewModel& m) {
             auto a = m.adjustments();
             // Four quarter turns are 360 degrees, which brings the picture back to where it
             // started, so the count is judged by its effect and not by being non-zero.
             a.quarterTurns = 4;
             m.setAdjustments(a);
         },
         false},
        {"draft item", [&](EditorViewModel& m) { m.setDraftAnnotation(item); }, false},
        {"zoom and view",
         [](EditorViewModel& m) {
             // Zoom, crop mode and the selected tab describe how the image is viewed, not what
             // would be saved.
             m.setZoomScale(3);
             m.setIsCropMode(true);
             m.setSelectedTab(EditorViewModel::InspectorTab::studio);
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh model for each case keeps one change from carrying over into the next, which
        // would make the later `false` rows fail.
        EditorViewModel m(EditorSeams{scheduler, loading, rendering, trash, nullptr, nullptr, panels, nullptr});
        c.change(m);
        EXPECT_EQ(m.hasUnsavedEdits(), c.edited) << c.name;
    }
}

TEST(EditSnapshot, MarkupOrderCounts) {
    AnnotationItem a;
    a.id = QUuid::createUuid();
    a.text = "a";
    // Starts as a copy, then gets its own identifier and text, so swapping the two items below is
    // a real difference.
    AnnotationItem b = a;
    b.id = QUuid::createUuid();
    b.text = "b";
    const EditSnapshot ab{EditAdjustments(), {a, b}, BackgroundStudioSettings()};
    EditSnapshot ba = ab;
    ba.annotations = {b, a};
    // Built separately from the same values, so equality must go by content and not by shared
    // storage.
    EXPECT_EQ(ab, (EditSnapshot{EditAdjustments(), {a, b}, BackgroundStudioSettings()}));
    EXPECT_NE(ab, ba);
    EditSnapshot studio = ab;
    studio.bgSettings.blurRadius = 5;
    EXPECT_NE(ab, studio);
}

TEST(LongJobConvention, SummariesAndStaleResults) {
    EXPECT_EQ(JobSummary::success("Done"), "✓ Done");
    EXPECT_EQ(JobSummary::nothingToProcess("No images"), "⚠ No images");
    // The text after the mark is the exception's own what() message.
    EXPECT_EQ(JobSummary::failure(std::make_exception_ptr(std::runtime_error("disk full"))), "✕ disk full");

    // Declared outside the inner scope because the flag's destructor still calls the lambda that
    // writes to it.
    QList<bool> busy;
    {
        BusyFlag flag([&](bool b) { busy << b; });
        // The second begin finds the flag already raised and reports nothing, so the list holds a
        // single true.
        flag.begin();
        flag.begin();
    }  // lowered once, by going away
    EXPECT_EQ(busy, (QList<bool>{true, false}));

    // A result for another image, or for an earlier load of the same one, is dropped, and its busy
    // flag still clears.
    const ImageTicket now{"/p/a.jpg", 7};
    // Each stale ticket differs from the current one in just one part, first the path and then the
    // load number, so both parts must be compared.
    for (const ImageTicket& stale : {ImageTicket{"/p/b.jpg", 7}, ImageTicket{"/p/a.jpg", 6}}) {
        int applied = 0, cleared = 0;
        EXPECT_FALSE(deliverToCurrentImage(
            now, TicketedResult<int>{stale, 1}, [&](int) { ++applied; }, [&] { ++cleared; }));
        EXPECT_EQ(applied, 0);
        EXPECT_EQ(cleared, 1);
    }
    int applied = 0;
    // The callback that clears the busy state may be left out. The tickets match here, so the
    // value 5 is handed on and the call returns true.
    EXPECT_TRUE(deliverToCurrentImage(now, TicketedResult<int>{now, 5}, [&](int v) { applied = v; }));
    EXPECT_EQ(applied, 5);
}

}  // namespace
