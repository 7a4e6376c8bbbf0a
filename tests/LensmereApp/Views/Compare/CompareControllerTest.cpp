/*
 * These tests drive CompareController over a real view model from the editor fixture, and check
 * what it hands the compare view: pane and slot maps, the blink side, the difference image, zoom
 * text and image frames. Calls go in through the controller and land in the view model, and the
 * tests read the result from either side. Decodes and renders run as jobs, so settle() has to come
 * between a change and a check of its pictures. The later tests push the same calls through tiny
 * folders, shrinking lists and non-finite numbers.
 */
#include "KestKit/Design/KestSymbols.h"
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Compare/CompareController.h"

#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Layout = EditorViewModel::CompareLayoutMode;

// The controller is built on first use, so a test that never calls compare() starts without the
// three photos and can lay out its own folder. It keeps a pointer to the view model; as a member
// of the derived class it is destroyed before the base fixture's members.
class CompareControllerTest : public EditorFixture {
protected:
    // Three photos in side by side: A is a.png, B b.png, the four-up list holds three.
    CompareController& compare() {
        if (!controller) {
            writePhoto("a.png", 300, 200);
            writePhoto("b.png", 200, 300);
            writePhoto("c.png", 100, 100);
            vm().openURLs({photo("a.png")});
            settle();
            // Side by side is refused below two images, so the folder must be open and settled
            // before the toggle.
            vm().toggleSideBySideCompare();
            settle();
            controller = std::make_unique<CompareController>();
            controller->setViewModel(&vm());
        }
        return *controller;
    }
    // Each call asks for the panes afresh, so a check after a change sees the new state; a map
    // kept from before would be a stale copy. Pane 0 is A, pane 1 is B.
    QVariantMap pane(int i) { return compare().twoUpPanes().at(i).toMap(); }
    std::unique_ptr<CompareController> controller;
};

// One flag per star in drawing order: a rating of 3 gives three true and two false. A pane without
// the key gives an empty list, which equals no row of five.
QList<bool> stars(const QVariantMap& pane) {
    QList<bool> filled;
    for (const QVariant& star : pane.value(QStringLiteral("stars")).toList())
        filled << star.toBool();
    return filled;
}

}  // namespace

TEST_F(CompareControllerTest, PanesShowTheirFilesFocusBadgesAndStarsAndAStarTogglesTheRating) {
    CompareController& c = compare();
    ASSERT_EQ(vm().folderImages().size(), 3);
    EXPECT_EQ(pane(0).value("name").toString(), "a.png");
    EXPECT_EQ(pane(1).value("name").toString(), "b.png");
    EXPECT_FALSE(pane(0).value("image").value<QImage>().isNull());
    EXPECT_FALSE(pane(1).value("image").value<QImage>().isNull());
    EXPECT_FALSE(pane(1).value("hasFocus").toBool());

    const QString b = vm().folderImages().at(1);
    // The badge turns green between 51 and 52; the text is F and the score in both cases.
    vm().setFolderFocusScores({{b, 51}});
    EXPECT_EQ(pane(1).value("focusText").toString(), "F51");
    EXPECT_FALSE(pane(1).value("focusGreen").toBool());
    vm().setFolderFocusScores({{b, 52}});
    EXPECT_TRUE(pane(1).value("focusGreen").toBool());

    c.rate(pane(1).value("url").toString(), 3);
    EXPECT_EQ(vm().rating(b), 3);
    EXPECT_EQ(stars(pane(1)), (QList<bool>{true, true, true, false, false}));
    EXPECT_EQ(vm().rating(vm().folderImages().at(0)), 0) << "the star rates its own pane's file, not A";
    c.rate(b, 3);  // the same star again clears it
    EXPECT_EQ(vm().rating(b), 0);
    // Four calls that must change nothing: no address, an address outside the list, and values
    // just outside 1 to 5. The rating was cleared just above, so a 3 that slipped through would
    // show.
    for (auto [url, value] : {std::pair{QString(), 3}, {b + "x", 3}, {b, 0}, {b, 6}}) {
        c.rate(url, value);
        EXPECT_EQ(vm().rating(b), 0) << url.toStdString() << ' ' << value;
    }
    // A star of a file trashed since the pane was drawn rates nothing, not the file now at its place.
    const QString c3 = vm().folderImages().at(2);
    // With B gone, the third photo moves to index 1, the place B's pane was drawn from. A rating
    // looked up by index would land on it, so both files are checked.
    vm().setFolderImages({vm().folderImages().at(0), c3});
    c.rate(b, 4);
    EXPECT_EQ(vm().rating(b), 0);
    EXPECT_EQ(vm().rating(c3), 0);
    // The full list comes back, so that index 7 below lies outside three files.
    vm().setFolderImages({vm().folderImages().at(0), b, c3});

    // B outside the list: an em dash, no stars, no file.
    vm().setCompareSecondaryIndex(7);
    EXPECT_EQ(pane(1).value("name").toString(), QStringLiteral("—"));
    EXPECT_FALSE(pane(1).value("hasFile").toBool());
}

// Three files against four slots leave slot 3 without a file. Slot 0 is compared with the view
// model's own rendered picture, so edits show there, while slot 2 depends on a separate decode.
TEST_F(CompareControllerTest, FourUpSlotsBeyondTheListAreEmptyAndSlotZeroIsTheEditedImage) {
    CompareController& c = compare();
    c.chooseLayout(int(Layout::fourUp));
    settle();
    EXPECT_EQ(vm().compareLayout(), Layout::fourUp);
    const QVariantList slots = c.fourUpSlots();
    ASSERT_EQ(slots.size(), 4);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_TRUE(slots.at(slot).toMap().value("present").toBool()) << slot;
    EXPECT_FALSE(slots.at(3).toMap().value("present").toBool());
    EXPECT_EQ(slots.at(0).toMap().value("image").value<QImage>(), vm().renderedDisplayImage());
    EXPECT_EQ(slots.at(2).toMap().value("name").toString(), "c.png");
    EXPECT_FALSE(slots.at(2).toMap().value("image").value<QImage>().isNull()) << "the pane decode landed";

    // Slot 2 holds index 2 of three files; one step on wraps round to index 0, a.png.
    c.stepSlot(2, 1);
    settle();
    EXPECT_EQ(c.fourUpSlots().at(2).toMap().value("name").toString(), "a.png");
    c.chooseLayout(9);  // not a layout
    EXPECT_EQ(vm().compareLayout(), Layout::fourUp);
}

TEST_F(CompareControllerTest, DragsPanOnlyAboveTheThresholdFromTheirStartOffset) {
    CompareController& c = compare();
    // At 1.01 a drag is dropped whole; 1.02 is the first zoom tried here that pans.
    vm().setZoomScale(1.01);
    c.panMoved(40, 10);
    c.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(0, 0));

    vm().setZoomScale(1.02);
    EXPECT_TRUE(c.panAllowed());
    QSignalSpy panes(&c, &CompareController::changed);
    QSignalSpy viewport(&c, &CompareController::viewportChanged);
    // A move carries the distance from the drag's start, not from the last move: 40 then 50 gives
    // 50, not 90. Finishing fixes (50, 20) as the next start, and (-5, 5) from there gives (45,
    // 25).
    c.panMoved(40, 10);
    c.panMoved(50, 20);
    c.panFinished();
    c.panMoved(-5, 5);
    c.panMoved(std::numeric_limits<double>::quiet_NaN(), 1);  // ignored, the drag goes on
    c.panFinished();
    EXPECT_EQ(vm().panOffset(), QSizeF(45, 25));
    // Three valid moves give three signals; the NaN move and the two finishes give none.
    EXPECT_EQ(viewport.count(), 3);
    EXPECT_EQ(panes.count(), 0) << "a drag leaves the panes as they are";

    // Every pane frames its image from the same zoom and pan.
    const QRectF frame = c.imageFrame(420, 320, QSize(400, 300));
    // The image is 400 wide in this pane at zoom 1, so 408 here, and its centre is the pane's
    // middle, 210, moved by the pan of 45.
    EXPECT_NEAR(frame.width(), 400 * 1.02, 1e-9);
    EXPECT_NEAR(frame.center().x(), 210 + 45, 1e-9);
    EXPECT_TRUE(c.imageFrame(420, 320, QSize()).isEmpty());
    EXPECT_EQ(c.zoomReadout(), "102%");
}

TEST_F(CompareControllerTest, GainIsHeldToItsRangeAndBlinkShowsTheSideItNames) {
    CompareController& c = compare();
    c.chooseLayout(int(Layout::pixelDiff));
    // The held value keeps its decimals while the text rounds to one, so 3.26 reads 3.3×. NaN
    // comes after 3.26 to show that it falls to 1 instead of keeping the former gain.
    for (auto [asked, held, text] :
         {std::tuple{42.0, 10.0, "10.0×"}, {0.2, 1.0, "1.0×"}, {3.26, 3.26, "3.3×"}, {std::nan(""), 1.0, "1.0×"}}) {
        c.setGain(asked);
        EXPECT_EQ(vm().diffGain(), held) << asked;
        EXPECT_EQ(c.gainText(), QString::fromUtf8(text)) << asked;
    }
    settle();
    EXPECT_FALSE(c.diffImage().isNull()) << "a gain change makes a difference image";

    c.chooseLayout(int(Layout::blink));
    EXPECT_EQ(c.blink().value("badge").toString(), "A");
    EXPECT_EQ(c.blink().value("name").toString(), "a.png");
    c.swapBlink();
    EXPECT_EQ(c.blink().value("badge").toString(), "B");
    EXPECT_EQ(c.blink().value("name").toString(), "b.png");
    EXPECT_EQ(c.blink().value("image").value<QImage>(), vm().secondaryCompareImage());
    // The loop must be running before the layout changes, or the last check would pass without
    // proving anything.
    c.toggleAutoBlink();
    EXPECT_EQ(c.autoBlinkTitle(), "Stop Auto");
    c.chooseLayout(int(Layout::twoUp));
    EXPECT_FALSE(vm().isBlinkAutoRunning()) << "another layout stops the loop";
}

// A name missing from the icon table would draw as an empty button.
TEST_F(CompareControllerTest, EveryIconOfTheViewIsInTheSymbolTable) {
    CompareController& c = compare();
    // The auto-blink icon depends on whether the loop runs, so the table is read in both states.
    // True comes last, which leaves the loop running for the pause icon checked after it.
    for (bool running : {false, true}) {
        if (c.autoBlinkRunning() != running) c.toggleAutoBlink();
        const QVariantMap symbols = c.symbols();
        EXPECT_EQ(symbols.size(), 9);
        for (auto it = symbols.cbegin(); it != symbols.cend(); ++it)
            EXPECT_TRUE(kestSymbolCodePoint(it.value().toString())) << it.key().toStdString();
    }
    EXPECT_EQ(c.symbols().value("autoBlink").toString(), "pause.fill");
}

namespace {
QString fileName(const QString& url) {
    // Without a slash lastIndexOf gives -1, so the whole string is returned.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

// What a pane shows is its own file's: the name at its index, or the dash and no stars outside the list.
void expectPaneFollowsItsFile(const QVariantMap& pane, const QStringList& files, const std::string& where) {
    // The pane's own index decides what is expected: index 7 in a list of three wants the dash, an
    // empty address and no file.
    const int index = pane.value("index").toInt();
    const bool inList = index >= 0 && index < files.size();
    EXPECT_EQ(pane.value("hasFile").toBool(), inList) << where;
    EXPECT_EQ(pane.value("name").toString(), inList ? fileName(files.at(index)) : QStringLiteral("—")) << where;
    EXPECT_EQ(pane.value("url").toString(), inList ? files.at(index) : QString()) << where;
    if (!inList) {
        EXPECT_FALSE(pane.value("hasFocus").toBool()) << where;
    }
}
}  // namespace

// Folders of 0, 1, 2 and 5 images in every layout, then the list shrinking under the view one trash at a time:
// every pane names its own file or the dash, slots beyond the list are only the fill, and every control is
// harmless.
TEST_F(CompareControllerTest, EveryLayoutHoldsForSmallFoldersAndWhileFilesAreTrashed) {
    // Slots -1 and 4 lie just outside the four, the gain is infinite and the rated address is
    // empty. The settle at the end lets the started jobs land before the next check.
    const auto pressEverything = [this](CompareController& c) {
        c.stepB(1);
        c.stepB(-1);
        for (int slot : {-1, 0, 1, 3, 4})
            c.stepSlot(slot, 1);
        c.swapBlink();
        c.setGain(std::numeric_limits<double>::infinity());
        c.zoomIn();
        c.zoomFit();
        c.rate(QString(), 2);
        settle();
    };
    // A failed ASSERT inside a lambda leaves only the lambda, so the calling loop goes on; the
    // text passed as where tells which round failed.
    const auto expectConsistent = [](CompareController& c, const QStringList& files, const std::string& where) {
        const QVariantList panes = c.twoUpPanes();
        ASSERT_EQ(panes.size(), 2) << where;
        for (const QVariant& pane : panes)
            expectPaneFollowsItsFile(pane.toMap(), files, where);
        const QVariantList slots = c.fourUpSlots();
        ASSERT_EQ(slots.size(), 4) << where;
        for (const QVariant& slot : slots)
            if (slot.toMap().value("present").toBool()) expectPaneFollowsItsFile(slot.toMap(), files, where);
        // An empty blink name is allowed, but a name that is shown must belong to a file still in
        // the list.
        const QString blinkName = c.blink().value("name").toString();
        EXPECT_TRUE(blinkName.isEmpty() ||
                    std::any_of(files.begin(), files.end(), [&](const QString& f) { return fileName(f) == blinkName; }))
            << where;
    };

    for (int count : {0, 1, 2, 5}) {
        model.reset();
        controller.reset();
        // Each count has its own folder, so the files of one round never add to the next.
        const QString folder = QStringLiteral("n%1/").arg(count);
        for (int i = 0; i < count; ++i)
            writePhoto(folder + QString::number(i) + ".png");
        if (count > 0) vm().openURLs({photo(folder + "0.png")});
        vm().toggleSideBySideCompare();  // refused below two images
        settle();
        // A local controller is used because compare() would open its own three photos. It goes
        // out of scope before the next round resets the model it points to.
        CompareController c;
        c.setViewModel(&vm());
        for (int layout = 0; layout < 4; ++layout) {
            const std::string where = "count " + std::to_string(count) + " layout " + std::to_string(layout);
            c.chooseLayout(layout);
            settle();
            expectConsistent(c, vm().folderImages(), where);
            int present = 0;
            for (const QVariant& slot : c.fourUpSlots())
                present += slot.toMap().value("present").toBool();
            // Below two images side by side is never entered and the slot list keeps its first value (four
            // slots, each a dash outside the list); from two on it holds as many slots as files, four at most.
            EXPECT_EQ(present, count >= 2 ? std::min(count, 4) : 4) << where;
            pressEverything(c);
            expectConsistent(c, vm().folderImages(), where + " after the controls");
        }
    }

    // Five files in 4-Up, trashed one by one from A down to none.
    model.reset();
    for (int i = 0; i < 5; ++i)
        writePhoto(QStringLiteral("t/%1.png").arg(i));
    vm().openURLs({photo("t/0.png")});
    settle();
    vm().toggleSideBySideCompare();
    CompareController c;
    c.setViewModel(&vm());
    c.chooseLayout(int(Layout::fourUp));
    settle();
    // The counter is the number left after the trash, so five files run from 4 down to an empty
    // list.
    for (int left = 4; left >= 0; --left) {
        vm().moveCurrentToTrash();
        settle();
        const std::string where = std::to_string(left) + " left";
        ASSERT_EQ(vm().folderImages().size(), left) << where;
        expectConsistent(c, vm().folderImages(), where);
        for (int layout = 0; layout < 4; ++layout) {
            c.chooseLayout(layout);
            pressEverything(c);
            expectConsistent(c, vm().folderImages(), where + " layout " + std::to_string(layout));
        }
        // Each trash must happen in 4-Up, where the slots follow the shrinking list.
        c.chooseLayout(int(Layout::fourUp));
        settle();
    }
}

// Zoom from elsewhere in the program can be anything: the read-out and the frames stay finite.
TEST_F(CompareControllerTest, NaNAndHugeZoomsReadAndFrameSafely) {
    CompareController& c = compare();
    // NaN and infinity read as 100%, while finite zooms show as they are, from 15% to 1200%.
    for (auto [zoom, readout] : {std::pair{std::numeric_limits<double>::quiet_NaN(), "100%"},
                                 {std::numeric_limits<double>::infinity(), "100%"},
                                 {1.0, "100%"},
                                 {1.25, "125%"},
                                 {0.15, "15%"},
                                 {12.0, "1200%"}}) {
        vm().setZoomScale(zoom);
        EXPECT_EQ(c.zoomReadout(), QString::fromLatin1(readout)) << zoom;
        const QRectF frame = c.imageFrame(420, 320, QSize(400, 300));
        EXPECT_TRUE(std::isfinite(frame.x()) && std::isfinite(frame.width())) << zoom;
        c.panMoved(30, -12);
        // Ending the drag lets the next zoom start a new one.
        c.panFinished();
        EXPECT_TRUE(std::isfinite(vm().panOffset().width())) << zoom;
    }
    vm().setZoomScale(1e300);
    // isValid needs width and height above zero, which a NaN or collapsed frame would fail.
    EXPECT_TRUE(c.imageFrame(420, 320, QSize(400, 300)).isValid());
}
