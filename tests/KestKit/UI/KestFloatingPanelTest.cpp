// Floating panels: the placement rule, the drag tracker's threshold and states, the controller's show, toggle
// and dismissal, a drag that never clicks the control under it, and the tear-off boundary.
#include "KestKit/UI/KestFloatingPanel.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

TEST(KestFloatingPanel, CentredOriginSitsAboveTheCentreButKeepsClearOfTheBottom) {
    const QRectF screen(0, 0, 1600, 1000);
    EXPECT_EQ(kestCentredPanelOrigin(screen, {400, 900}), QPointF(600, 10));     // 90 above the bottom, kept
    EXPECT_EQ(kestCentredPanelOrigin(screen, {400, 1100}), QPointF(600, -124));  // pinned 24 above the bottom
    EXPECT_EQ(kestCentredPanelOrigin(QRectF(100, 50, 800, 600), {200, 100}), QPointF(400, 260));
    EXPECT_EQ(kestCentredPanelOrigin(screen, {std::nan(""), -5}), QPointF(800, 460));  // bad sizes count as 0

    const QRectF frame(100, 100, 400, 300);
    EXPECT_FALSE(kestTearOffIsOutside(frame, {97, 200}));  // 3 beyond: still inside
    EXPECT_TRUE(kestTearOffIsOutside(frame, {95, 200}));   // 5 beyond: outside
    EXPECT_TRUE(kestTearOffIsOutside(frame, {300, 405}));
}

TEST(KestFloatingPanel, TrackerStartsAtFourPixelsAndFollowsThePointerExactly) {
    KestPanelDragTracker tracker;
    EXPECT_FALSE(tracker.press(true, {0, 0}, {50, 50}));  // a text field or slider: never a drag
    EXPECT_TRUE(tracker.move({30, 0}).passOn);

    EXPECT_TRUE(tracker.press(false, {10, 10}, {50, 50}));
    EXPECT_TRUE(tracker.move({13.9, 10}).passOn);
    EXPECT_FALSE(tracker.reset());  // watching only: nothing to cancel
    tracker.press(false, {10, 10}, {50, 50});
    const KestPanelDragTracker::Move first = tracker.move({14, 10});
    EXPECT_TRUE(first.began);
    EXPECT_FALSE(first.passOn);
    EXPECT_EQ(first.origin, QPointF(54, 50));
    const KestPanelDragTracker::Move next = tracker.move({20, 30});
    EXPECT_FALSE(next.began);
    EXPECT_EQ(next.origin, QPointF(60, 70));
    EXPECT_FALSE(tracker.release().passOn);  // the release after a drag reaches no control
    EXPECT_FALSE(tracker.dragging());
    tracker.press(false, {0, 0}, {0, 0});
    tracker.move({10, 0});
    EXPECT_TRUE(tracker.reset());
}

TEST(KestFloatingPanel, ControllerShowsTogglesAndDismisses) {
    int dismissed = 0;
    KestFloatingPanelController controller({300, 200}, false, [&] { ++dismissed; });
    controller.hide();
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(controller.panel(), nullptr);

    auto content = [] { return new QQuickItem; };
    controller.toggle(false, QRectF(120, 80, 10, 10), content);
    ASSERT_TRUE(controller.panel());
    EXPECT_TRUE(controller.isVisible());
    EXPECT_EQ(controller.panel()->size(), QSize(300, 200));
    EXPECT_EQ(controller.panel()->position(), QPoint(120, 80));  // the anchor wins over centring
    EXPECT_TRUE(controller.panel()->flags() & Qt::WindowStaysOnTopHint);
    controller.toggle(true, std::nullopt, content);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissed, 2);

    KestFloatingPanelController odd({std::nan(""), -1}, false, {});
    odd.show(true, std::nullopt, content);
    EXPECT_TRUE(odd.isVisible());  // placed and shown, with no NaN reaching the window

    controller.show(false, std::nullopt, content);
    QTest::keyClick(controller.panel(), Qt::Key_Escape);
    EXPECT_FALSE(controller.isVisible());
    EXPECT_EQ(dismissed, 3);
}

TEST(KestFloatingPanel, DraggingTheBackgroundMovesThePanelAndNeverClicksTheControlUnderThePress) {
    KestDraggableFloatingPanel panel;
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nRectangle { width: 200; height: 100; property int taps: 0\n"
        "  TapHandler { onTapped: parent.taps++ } }",
        QUrl());
    auto* content = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(content) << component.errorString().toStdString();
    content->setParentItem(panel.contentItem());
    panel.resize(200, 100);
    panel.setPosition(300, 300);
    panel.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isExposed(); }, 5000));

    QPointF pointer(310, 310);
    panel.screenMouseLocationProvider = [&] { return pointer; };
    int began = 0, cancelled = 0;
    std::optional<QPointF> ended;
    panel.onDragBegan = [&](QRectF) { ++began; };
    panel.onDragEnded = [&](QPointF at) { ended = at; };
    panel.onDragCancelled = [&] { ++cancelled; };

    // A plain click on the background still reaches the content.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(content->property("taps").toInt(), 1);

    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    pointer = {313.9, 310};
    QTest::mouseMove(&panel, QPoint(13, 10));
    EXPECT_EQ(panel.position(), QPoint(300, 300));
    pointer = {330, 320};
    QTest::mouseMove(&panel, QPoint(30, 20));
    EXPECT_EQ(began, 1);
    EXPECT_EQ(panel.position(), QPoint(320, 310));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(30, 20));
    ASSERT_TRUE(ended);
    EXPECT_EQ(*ended, QPointF(320, 310));
    EXPECT_EQ(content->property("taps").toInt(), 1);  // the drag delivered no click
    EXPECT_EQ(cancelled, 0);

    // Escape during a drag cancels it once.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(10, 10));
    pointer = {400, 400};
    QTest::mouseMove(&panel, QPoint(40, 40));
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(panel.tracker().dragging());
    delete content;
}
