// The glass kit's QML pieces offscreen: the card pads its content, the buttons react to a press as their
// styles say, the flow layout places children through the QML module, and clicks reach their buttons.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestFlowLayout.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>

namespace {

// Positions and sizes are fixed so that the expected geometry can be worked out by hand. The root
// counts the primary button's clicks, because the test can read a root property directly.
const char* kGlassScene = R"(
import QtQuick
import KestKit.Design

Rectangle {
    width: 420; height: 260
    color: "#14182a"
    property int primaryClicks: 0
    GlassCard {
        objectName: "card"; x: 10; y: 10; padding: 12; cornerRadius: 14
        Rectangle { width: 100; height: 40; color: "transparent" }
    }
    PrimaryButton { objectName: "primary"; x: 10; y: 90; text: "Send Feedback"; onClicked: parent.primaryClicks++ }
    GlassButton { objectName: "glass"; x: 160; y: 90; text: "Logs"; isActive: true }
    GlassInputField { objectName: "input"; x: 240; y: 90; width: 160; text: "search" }
    FlowLayout {
        objectName: "flow"; x: 10; y: 150; width: 100; spacing: 8; lineSpacing: 6
        Rectangle { objectName: "f0"; implicitWidth: 40; implicitHeight: 20; color: "#5060a0" }
        Rectangle { objectName: "f1"; implicitWidth: 40; implicitHeight: 20; color: "#5060a0" }
        Rectangle { objectName: "f2"; implicitWidth: 40; implicitHeight: 20; color: "#5060a0" }
    }
}
)";

}  // namespace

TEST(KestGlassKitQml, CardButtonsInputAndFlowLayoutOffscreen) {
    // The scene imports KestKit.Design, so the module is registered before the QML is loaded.
    kestRegisterDesignQmlModule();
    QmlScene scene(kGlassScene, kestQmlImportPath());
    ASSERT_TRUE(scene.ready()) << scene.error();
    ASSERT_TRUE(scene.show());
    QQuickView& view = scene.view;
    QQuickItem* root = view.rootObject();
    auto find = [&](const char* name) { return root->findChild<QQuickItem*>(QString::fromLatin1(name)); };

    // The card takes its size from its content plus padding on both sides: 100 + 2 × 12 = 124 wide
    // and 40 + 2 × 12 = 64 high.
    EXPECT_EQ(find("card")->width(), 124);
    EXPECT_EQ(find("card")->height(), 64);

    QQuickItem* primary = find("primary");
    const QPoint centre = primary->mapToScene(QPointF(primary->width() / 2, primary->height() / 2)).toPoint();
    // Press and release are sent separately so that the held state can be read in between. Both
    // use the same point, because a release outside the button would not count as a click.
    QTest::mousePress(&view, Qt::LeftButton, {}, centre);
    EXPECT_TRUE(primary->property("pressed").toBool());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, centre);
    EXPECT_EQ(root->property("primaryClicks").toInt(), 1);

    // The glass button dims while pressed, at once.
    QQuickItem* glass = find("glass");
    const QPoint glassCentre = glass->mapToScene(QPointF(glass->width() / 2, glass->height() / 2)).toPoint();
    QTest::mousePress(&view, Qt::LeftButton, {}, glassCentre);
    // The value is read with no wait after the press, so a fade towards it would fail here.
    EXPECT_DOUBLE_EQ(glass->opacity(), 0.78);
    QTest::mouseRelease(&view, Qt::LeftButton, {}, glassCentre);
    EXPECT_DOUBLE_EQ(glass->opacity(), 1.0);

    // 40 + 8 + 40 = 88 fits in 100; the third breaks to the next line.
    auto* flow = root->findChild<KestFlowLayout*>(QStringLiteral("flow"));
    ASSERT_TRUE(flow);
    // Placing may come after the window is shown. All three children start at y 0, so the third
    // one leaving that row tells that the layout has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find("f2")->y() > 0; }, 5000));
    EXPECT_EQ(find("f1")->position(), QPointF(48, 0));
    // The second row starts below the first row's height and the line spacing: 20 + 6 = 26.
    EXPECT_EQ(find("f2")->position(), QPointF(0, 26));
    // The picture is saved for a person to look at; no check depends on it.
    view.grabWindow().save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-glass-kit.png"));
}
