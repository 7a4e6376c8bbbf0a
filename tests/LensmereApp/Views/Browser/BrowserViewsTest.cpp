// The filmstrip and the grid offscreen over the view model on a generated folder: cells exist only where
// they are seen, a click selects, the filter bar writes the view model, and both views are grabbed into the
// build folder for a person to look at.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/Browser/BrowserBridge.h"
#include "LensmereApp/Views/Browser/BrowserQmlModule.h"
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"

#include "KestKit/Design/KestDesignQmlModule.h"
#include "support/QmlScene.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>

namespace {

const char* kScene = R"(
import QtQuick
import Lensmere.Browser

Rectangle {
    id: scene
    property QtObject vm
    width: 900; height: 700
    color: "#101018"
    GridGallery { objectName: "gallery"; vm: scene.vm; width: parent.width; height: parent.height - 77 }
    FilmstripBar { objectName: "filmstrip"; vm: scene.vm; y: parent.height - 77; width: parent.width; height: 77 }
}
)";

struct RecordingReveal final : FileManagerReveal {
    void reveal(const QStringList& paths) override { revealed << paths; }
    QStringList revealed;
};

// Delegates are children in the item tree only (not QObject children), so the walk follows childItems.
void visualItems(QQuickItem* item, QList<QQuickItem*>& out) {
    out << item;
    for (QQuickItem* child : item->childItems())
        visualItems(child, out);
}

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> all;
    visualItems(root, all);
    for (QQuickItem* item : all)
        if (item->objectName() == name) return item;
    return nullptr;
}

int aliveDelegates(QQuickItem* root, const QString& prefix) {
    QList<QQuickItem*> all;
    visualItems(root, all);
    int n = 0;
    for (QQuickItem* item : all)
        if (item->objectName().startsWith(prefix) && item->isVisible()) ++n;
    return n;
}

// Waits on the event loop for a condition (QtTest's QTRY macros do not report to GoogleTest).
template <typename F>
bool eventually(F condition) {
    return QTest::qWaitFor(condition, 5000);
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

class BrowserViews : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        lensmereRegisterBrowserQmlModule();
    }

    void openFolder(int count) {
        for (int i = 0; i < count; ++i)
            writePhoto(QStringLiteral("photo-%1.png").arg(i, 3, 10, QLatin1Char('0')), 48, 32);
        vm().openURLs({scratch.filePath("photos")});
        settle();
    }

    QQuickItem* show() {
        scene = std::make_unique<QmlScene>(kScene, kestQmlImportPath(),
                                           QVariantMap{{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm())}},
                                           [&](QQmlEngine* engine) { provider = installThumbnailProvider(engine); });
        view = &scene->view;
        EXPECT_TRUE(scene->ready()) << scene->error();
        EXPECT_TRUE(scene->show());
        QQuickItem* root = view->rootObject();
        root->findChild<BrowserBridge*>(QStringLiteral("filmstripBridge"))->setFileManagerReveal(reveal);
        return root;
    }

    QQuickItem* find(const QString& name) const { return findItem(view->rootObject(), name); }

    void grab(const QString& name) {
        const QString out = QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/") + name;
        view->grabWindow().save(out);
    }

    std::shared_ptr<RecordingReveal> reveal = std::make_shared<RecordingReveal>();
    std::unique_ptr<QmlScene> scene;
    QQuickView* view = nullptr;
    ThumbnailImageProvider* provider = nullptr;
};

}  // namespace

TEST_F(BrowserViews, StripBuildsOnlyVisibleCellsAndAClickSelectsWithoutLeavingTheView) {
    openFolder(60);
    ASSERT_EQ(vm().folderImages().size(), 60);
    QQuickItem* root = show();
    auto* strip = find("strip");
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->property("count").toInt(), 60);
    const int alive = aliveDelegates(root, QStringLiteral("cell"));
    EXPECT_GT(alive, 5);
    EXPECT_LT(alive, 30);
    // Facts of the image in view and its position.
    EXPECT_TRUE(find("facts")->isVisible());
    EXPECT_TRUE(find("positionLine")->property("text").toString().startsWith(QStringLiteral("1 / 60 · 48 × 32 · ")));

    QQuickItem* third = find(QStringLiteral("cell2"));
    ASSERT_TRUE(third);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(third));
    settle();
    EXPECT_EQ(vm().currentIndex(), 2);
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::single);

    // A far selection scrolls the strip so the current cell is centred (after the short ease-out).
    vm().selectImage(40, false);
    settle();
    ASSERT_TRUE(eventually([&] { return find(QStringLiteral("cell40")) != nullptr; }));
    QQuickItem* fortieth = find(QStringLiteral("cell40"));
    EXPECT_TRUE(
        eventually([&] { return std::abs(fortieth->mapToItem(strip, QPointF(26, 0)).x() - strip->width() / 2) < 1; }));

    // The buttons act on the image in view.
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("revealButton")));
    EXPECT_EQ(reveal->revealed, QStringList{vm().folderImages()[40]});
    trash->failure = QStringLiteral("The Trash refused it");
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("trashButton")));
    EXPECT_EQ(trash->requests.size(), 1);
    EXPECT_EQ(vm().folderImages().size(), 60);  // refused: nothing leaves the list, an error toast says why
    EXPECT_TRUE(vm().toastIsError());

    EXPECT_TRUE(eventually([&] { return provider->cache().count() > 0; }));
    grab(QStringLiteral("browser-filmstrip.png"));
}

TEST_F(BrowserViews, GridScrollsFiltersThroughTheViewModelAndOpensACard) {
    openFolder(60);
    QQuickItem* root = show();
    auto* grid = find("grid");
    ASSERT_TRUE(grid);
    EXPECT_LT(aliveDelegates(root, QStringLiteral("card")), 60);
    // 900 wide: (900 - 36 + 14) / (162 + 14) = 4 columns.
    EXPECT_EQ(grid->property("columns").toMap().value("count").toInt(), 4);

    grid->setProperty("contentY", 1200);
    ASSERT_TRUE(eventually([&] { return find(QStringLiteral("card28")) != nullptr; }));
    QQuickItem* card = find(QStringLiteral("card28"));
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(card));
    settle();
    EXPECT_EQ(vm().currentIndex(), 28);
    EXPECT_EQ(vm().viewMode(), EditorViewModel::WorkspaceViewMode::single);

    // The filter bar writes the view model's state; which files pass is the view model's rule.
    auto* field = find("searchField");
    field->forceActiveFocus();
    QTest::keyClick(view, Qt::Key_0, {}, 0);
    QTest::keyClick(view, Qt::Key_7);
    EXPECT_EQ(vm().gridSearchText(), QStringLiteral("07"));
    EXPECT_TRUE(find("clearSearch")->isVisible());
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("clearSearch")));
    EXPECT_EQ(vm().gridSearchText(), QString());

    QQuickItem* red = find(QStringLiteral("colourDot1"));
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(red));
    EXPECT_EQ(vm().gridColorFilter(), PhotoColorLabel::red);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(red));
    EXPECT_EQ(vm().gridColorFilter(), PhotoColorLabel::none);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("ratingChip3")));
    EXPECT_EQ(vm().gridMinRating(), 3);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("favoritesChip")));
    EXPECT_TRUE(vm().showFavoritesOnly());

    vm().setShowFavoritesOnly(false);
    vm().setGridMinRating(0);
    grid->setProperty("contentY", 0);
    EXPECT_TRUE(eventually([&] { return provider->cache().count() > 0; }));
    grab(QStringLiteral("browser-grid.png"));
}

// The pictures kept for the cells follow what the views show, far less than the folder's: scrolled through the whole
// grid and back, the first cards show their pictures again, and the strip's cells theirs; a closed grid keeps none.
TEST_F(BrowserViews, CellsScrolledAwayAndBackShowTheirPicturesAgainUnderABoundThatFollowsTheViews) {
    openFolder(160);
    show();
    auto* grid = find("grid");
    ASSERT_TRUE(grid);
    const qint64 bound = provider->cache().byteBound();
    EXPECT_GT(bound, ThumbnailImageProvider::kMinimumByteBound);
    EXPECT_LE(bound, qint64(ThumbnailImageProvider::kScreensKept) * 4 * 900 * 700);
    const auto pictureShown = [&](const QString& cell) {
        QQuickItem* item = find(cell);
        if (!item) return false;
        for (QObject* child : item->findChildren<QObject*>())
            if (child->property("sourceSize").isValid()) return child->property("status").toInt() == 1;  // Ready
        return false;
    };
    ASSERT_TRUE(eventually([&] { return pictureShown(QStringLiteral("card0")); }));
    for (double y = 0; y <= grid->property("contentHeight").toDouble(); y += 300) {
        grid->setProperty("contentY", y);
        settle();
        QTest::qWait(10);
    }
    EXPECT_TRUE(eventually([&] { return provider->cache().bytes() > 0; }));
    EXPECT_LE(provider->cache().bytes(), bound);
    grid->setProperty("contentY", 0);
    EXPECT_TRUE(
        eventually([&] { return pictureShown(QStringLiteral("card0")) && pictureShown(QStringLiteral("card5")); }));

    vm().selectImage(150, false);
    settle();
    ASSERT_TRUE(eventually([&] { return pictureShown(QStringLiteral("cell150")); }));
    vm().selectImage(0, false);
    settle();
    EXPECT_TRUE(
        eventually([&] { return pictureShown(QStringLiteral("cell0")) && pictureShown(QStringLiteral("cell3")); }));

    // The grid closes: what was kept for its cards goes with it.
    delete find("gallery");
    EXPECT_LT(provider->cache().byteBound(), bound);
    EXPECT_LE(provider->cache().bytes(), provider->cache().byteBound());
}

// A file rewritten on disk gets a new thumbnail address, and what is served there is the new picture.
TEST_F(BrowserViews, AFileChangedOnDiskShowsItsNewPictureNeverItsOld) {
    openFolder(3);
    QQuickItem* root = show();
    auto* bridge = root->findChild<BrowserBridge*>(QStringLiteral("filmstripBridge"));
    const QString path = vm().folderImages().at(1);
    const QString before = bridge->thumbnailSource(path, 7);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(TestImages::writeImage(path, TestImages::makeSolid(60, 40, Qt::magenta)));
    vm().preloadThumbnails();
    settle();
    const QString after = bridge->thumbnailSource(path, 7);
    EXPECT_NE(after, before);
    const QImage served = provider->produce(after.mid(QStringLiteral("image://thumbs/").size()), QSize(20, 20));
    EXPECT_TRUE(TestImages::colorsClose(TestImages::pixelAt(served, 10, 10), Qt::magenta, 6));
}

TEST_F(BrowserViews, WithoutAnImageTheFactsGoAndTheButtonsDoNothing) {
    show();
    EXPECT_FALSE(find("facts")->isVisible());
    EXPECT_EQ(find("strip")->property("count").toInt(), 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("revealButton")));
    QTest::mouseClick(view, Qt::LeftButton, {}, centreOf(find("trashButton")));
    EXPECT_TRUE(reveal->revealed.isEmpty());
    EXPECT_TRUE(trash->requests.isEmpty());
    EXPECT_EQ(find("counter")->property("text").toString(), QStringLiteral("0 / 0"));
}

TEST_F(BrowserViews, TheStripKeepsTheCurrentCellInViewAcrossAFileThatGivesNoPicture) {
    for (int i = 0; i < 39; ++i)
        writePhoto(QStringLiteral("photo-%1.png").arg(i, 3, 10, QLatin1Char('0')), 48, 32);
    writeBytes(QStringLiteral("photo-039.png"), "not a picture");
    vm().openURLs({scratch.filePath("photos")});
    settle();
    ASSERT_EQ(vm().folderImages().size(), 40);
    show();
    auto* strip = find("strip");
    ASSERT_TRUE(strip);
    // The current cell is centred in the strip as it is now (the ends stop at the bounds).
    const auto currentCellCentred = [&](int index) {
        QVariant wanted;
        QMetaObject::invokeMethod(strip, "centredContentX", Q_RETURN_ARG(QVariant, wanted), Q_ARG(QVariant, index));
        return std::abs(strip->property("contentX").toDouble() - wanted.toDouble()) < 1;
    };
    for (int index : {38, 39, 0, 39, 20}) {
        SCOPED_TRACE(index);
        vm().selectImage(index, false);
        settle();
        EXPECT_EQ(find("facts")->isVisible(), index != 39);
        QObject* follow = strip->findChild<QObject*>(QStringLiteral("stripFollow"));
        ASSERT_TRUE(follow);
        EXPECT_TRUE(eventually([&] { return !follow->property("running").toBool(); }));
        EXPECT_TRUE(currentCellCentred(index)) << strip->property("contentX").toDouble();
    }
    grab(QStringLiteral("browser-filmstrip-undecodable.png"));
}

// Each key clears the facts until the next image's are read: their place stays (nothing stale shows in it), so
// the strip keeps its width instead of widening and narrowing again on every key.
TEST_F(BrowserViews, TheFactsKeepTheirPlaceWhileTheNextImagesFactsAreRead) {
    openFolder(5);
    show();
    auto* strip = find("strip");
    ASSERT_TRUE(strip);
    view->grabWindow();  // laid out
    const double width = strip->width();
    scheduler->inlineJobs = false;
    vm().navigateNext();  // read ahead: the picture at once, its facts a moment later
    ASSERT_FALSE(vm().documentInfo().has_value());
    view->grabWindow();
    EXPECT_FALSE(find("facts")->isVisible());
    EXPECT_EQ(strip->width(), width);
    settle();
    EXPECT_TRUE(eventually([&] { return find("facts")->isVisible(); }));
    EXPECT_EQ(find("factsFileName")->property("text").toString(), QStringLiteral("photo-001.png"));
    EXPECT_EQ(strip->width(), width);
}
