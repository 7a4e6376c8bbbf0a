#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

namespace {

using Tab = EditorViewModel::InspectorTab;

class InspectorPanelView : public EditorFixture {
protected:
    void open() {
        writePhoto("a.png", 300, 200);
        vm().openURLs({photo("a.png")});
        settle();
    }
    static void click(ViewHarness& h, QQuickItem* item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(item));
        QCoreApplication::processEvents();
    }
    static QByteArray tabName(Tab tab) { return "inspectorTab-" + QByteArray::number(int(tab)); }
};

}  // namespace

TEST_F(InspectorPanelView, TabClicksSwapTheContentAndTouchNothingElse) {
    open();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    QQuickItem* content = h.item("inspectorTabContent");
    ASSERT_TRUE(ViewHarness::shown(content));
    EXPECT_EQ(content->width(), 292);
    EXPECT_EQ(content->mapToItem(h.item("inspectorSlot"), QPointF(0, 0)).x(), 14);

    // Five buttons sharing the strip equally, Adjust filled on a fresh window.
    QList<QQuickItem*> buttons;
    for (Tab tab : {Tab::adjust, Tab::annotate, Tab::aiColor, Tab::studio, Tab::info}) {
        buttons << h.item(tabName(tab).constData());
        ASSERT_TRUE(ViewHarness::shown(buttons.last()));
        EXPECT_NEAR(buttons.last()->width(), buttons.first()->width(), 1);
    }
    EXPECT_NEAR(buttons.last()->mapToScene(QPointF(buttons.last()->width(), 0)).x() -
                    buttons.first()->mapToScene(QPointF(0, 0)).x(),
                300, 1);

    vm().resetCallCounts();
    const QString adjustType = QString::fromLatin1(content->childItems().value(0)->metaObject()->className());
    click(h, buttons[int(Tab::info)]);
    EXPECT_EQ(vm().selectedTab(), Tab::info);
    QQuickItem* shown = content->childItems().value(0);
    ASSERT_TRUE(shown);
    EXPECT_NE(QString::fromLatin1(shown->metaObject()->className()), adjustType);
    click(h, buttons[int(Tab::info)]);
    EXPECT_EQ(content->childItems().value(0), shown) << "the selected tab again keeps its content";
    EXPECT_EQ(vm().callCounts().undoPushes, 0);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_FALSE(vm().canUndo());

    // A switch from elsewhere in the program moves the panel too.
    vm().setSelectedTab(Tab::adjust);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString::fromLatin1(content->childItems().value(0)->metaObject()->className()), adjustType);
}
