// The window chrome on real Qt Quick windows offscreen: configuring, the focus sink, the observer's two gates,
// the drag area's double click, the header's paddings, and the desktop minimum size.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestWindowChrome.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>

namespace {

const char* kChromeScene = R"(
import QtQuick
import KestKit.Design

Item {
    width: 820; height: 600
    Row {
        x: 12; y: 17; spacing: 8
        Rectangle { objectName: "close"; width: 16; height: 16 }
        Rectangle { objectName: "minimise"; width: 16; height: 16 }
        Rectangle { objectName: "maximise"; width: 16.4; height: 16 }
    }
    UnifiedTitlebarWindow { objectName: "chrome"; fullscreenLeading: 16; trafficLightGap: 14 }
    HeaderBar {
        objectName: "header"; chrome: null; width: parent.width
        Rectangle { objectName: "headerContent20"; width: 100; height: 20 }
    }
    Rectangle { objectName: "button"; y: 100; width: 40; height: 20; activeFocusOnTab: true }
    TextInput { objectName: "field"; y: 200; width: 100; height: 20 }
}
)";

class WindowChrome : public ::testing::Test {
protected:
    WindowChrome()
        : scene((kestRegisterDesignQmlModule(), QByteArray(kChromeScene)), kestQmlImportPath()), view(scene.view) {}
    void SetUp() override {
        ASSERT_TRUE(scene.ready()) << scene.error();
        chrome = item<KestUnifiedTitlebarWindow>("chrome");
        chrome->setWindowButtons({item("close"), item("minimise"), item("maximise")});
    }
    template <typename T = QQuickItem>
    T* item(const char* name) {
        return view.rootObject()->findChild<T*>(QString::fromLatin1(name));
    }
    void showAndSettle() {
        ASSERT_TRUE(scene.show());
        QCoreApplication::processEvents();
    }

    QmlScene scene;
    QQuickView& view;
    KestUnifiedTitlebarWindow* chrome = nullptr;
};

}  // namespace

TEST_F(WindowChrome, ConfiguresOnceWithTheMarkerAndOneSink) {
    EXPECT_TRUE(view.flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(view.property(kKestToolbarProperty).toString(), QString::fromLatin1(kKestToolbarIdentifier));
    kestConfigureUnifiedTitlebar(&view, KestUnifiedTitlebarMode::unifiedHeader);
    int sinks = 0;
    for (QQuickItem* child : view.contentItem()->childItems())
        sinks += qobject_cast<KestInitialFocusSink*>(child) != nullptr;
    EXPECT_EQ(sinks, 1);
    // A full-height sidebar drops the kit's marker but keeps another toolbar's.
    kestConfigureUnifiedTitlebar(&view, KestUnifiedTitlebarMode::fullHeightSidebar);
    EXPECT_FALSE(view.property(kKestToolbarProperty).isValid());
    view.setProperty(kKestToolbarProperty, QStringLiteral("org.example.other"));
    kestConfigureUnifiedTitlebar(&view, KestUnifiedTitlebarMode::fullHeightSidebar);
    EXPECT_EQ(view.property(kKestToolbarProperty).toString(), QStringLiteral("org.example.other"));
    EXPECT_EQ(chrome->observer().observerCount(), 5);
    EXPECT_EQ(chrome->observer().observedWindow(), &view);

    // Moving to another window configures that one and leaves the observers on it alone.
    QQuickWindow other;
    chrome->setParentItem(other.contentItem());
    EXPECT_EQ(chrome->observer().observedWindow(), &other);
    EXPECT_EQ(chrome->observer().observerCount(), 5);
    EXPECT_TRUE(other.flags() & Qt::FramelessWindowHint);
}

TEST_F(WindowChrome, PublishesMeasuredMetricsOnlyWhenTheyChange) {
    showAndSettle();
    // Maximise spans x 60…76.4 and y 17…33: leading ceil(76.4 + 14) = 91, centre 25, bottom 33, sidebar 47.
    EXPECT_TRUE(QTest::qWaitFor([&] { return chrome->leadingClearance() == 91; }, 5000));
    EXPECT_EQ(chrome->metrics(), (KestUnifiedTitlebarMetrics{91, 25, 33, 47, false}));
    const int published = chrome->publishCount();
    view.resize(900, 640);  // the buttons stay where they are
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(chrome->publishCount(), published);

    view.showFullScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return chrome->isFullScreen(); }, 5000));
    EXPECT_EQ(chrome->metrics(), (KestUnifiedTitlebarMetrics{16, 26, 0, 16, true}));
    view.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !chrome->isFullScreen(); }, 5000));

    for (const char* name : {"close", "minimise", "maximise"})
        item(name)->setVisible(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chrome->leadingClearance() == 93; }, 5000));
    EXPECT_EQ(chrome->metrics(), (KestUnifiedTitlebarMetrics{93, 26, 23, 37, false}));
}

TEST_F(WindowChrome, StrayFocusGoesToTheSinkOnceAndATextFieldKeepsIt) {
    showAndSettle();
    view.requestActivate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isActive(); }, 5000));
    auto& observer = chrome->observer();
    // Becoming active already ran this episode's clearing; attaching again starts a new one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return observer.hasClearedInitialFocus(); }, 5000));
    QQuickWindow elsewhere;
    chrome->setParentItem(elsewhere.contentItem());
    chrome->setParentItem(view.contentItem());
    QQuickItem* button = item("button");
    button->forceActiveFocus();
    observer.clearSpuriousInitialFocusIfNeeded();
    auto* sink = qobject_cast<KestInitialFocusSink*>(view.activeFocusItem());
    ASSERT_TRUE(sink);
    // Later activations in the same episode change nothing.
    button->forceActiveFocus();
    observer.clearSpuriousInitialFocusIfNeeded();
    EXPECT_EQ(view.activeFocusItem(), button);

    // Tab in the sink moves on to the content and is not passed on.
    sink->forceActiveFocus();
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_NE(view.activeFocusItem(), sink);

    // A new episode (attached again): a text field being edited keeps the focus.
    QQuickWindow other;
    chrome->setParentItem(other.contentItem());
    chrome->setParentItem(view.contentItem());
    EXPECT_FALSE(observer.hasClearedInitialFocus());
    item("field")->forceActiveFocus();
    observer.clearSpuriousInitialFocusIfNeeded();
    EXPECT_EQ(view.activeFocusItem(), item("field"));
}

TEST_F(WindowChrome, DoubleClickFollowsThePreferenceAndTheHeaderPadsClearOfTheButtons) {
    struct Case {
        std::optional<QString> preference;
        KestTitlebarDoubleClick action;
    };
    const QList<Case> cases{{std::nullopt, KestTitlebarDoubleClick::toggleMaximize},
                            {QStringLiteral("toggle-maximize"), KestTitlebarDoubleClick::toggleMaximize},
                            {QStringLiteral("lower"), KestTitlebarDoubleClick::toggleMaximize},
                            {QStringLiteral("minimize"), KestTitlebarDoubleClick::minimize},
                            {QStringLiteral("none"), KestTitlebarDoubleClick::none}};
    for (const Case& c : cases) {
        KestWindowDragArea::setDoubleClickPreferenceSource([&] { return c.preference; });
        EXPECT_EQ(KestWindowDragArea::doubleClickAction(), c.action);
    }
    showAndSettle();
    KestWindowDragArea::setDoubleClickPreferenceSource([] { return std::nullopt; });
    QQuickItem* header = item("header");
    QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(view.windowStates() & Qt::WindowMaximized); }, 5000));
    KestWindowDragArea::setDoubleClickPreferenceSource({});

    // Without a window item the default clearance applies: 93 before, content 20 high in a 52 header.
    EXPECT_EQ(item("headerContent")->x(), 93);
    EXPECT_EQ(header->implicitHeight(), 52);
    item("headerContent20")->setHeight(40);
    EXPECT_EQ(header->implicitHeight(), 56);
}

TEST(KestDesktopMinimumSize, FitsTheScreenAndGrowsTheWindowWhenAsked) {
    QWindow window;
    window.resize(500, 400);
    const QSizeF visible = QSizeF(QGuiApplication::primaryScreen()->availableGeometry().size());
    const QSizeF expected = KestDesktopWindowSizing::resolveMinimumSize(1080, 680, visible.width(), visible.height());
    EXPECT_EQ(kestApplyDesktopMinimumSize(&window, 1080, 680, true), expected);
    EXPECT_EQ(window.minimumSize(), expected.toSize());
    EXPECT_EQ(window.size(), QSize(std::max(500, int(expected.width())), std::max(400, int(expected.height()))));
    EXPECT_EQ(kestApplyDesktopMinimumSize(nullptr, 1080, 680, true), expected);
}
