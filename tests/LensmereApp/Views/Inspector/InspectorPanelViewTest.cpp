/*
 * Drives the whole Workspace view with synthesized mouse and key events and checks the QML items
 * and the view model against each other. Each test opens one photo first and then builds a
 * ViewHarness over the same view model, so a click on an item can be read back from vm() and a
 * change made on vm() can be read back from the items. Items change only after events have run, so
 * input and direct changes are followed by processEvents before the items are read.
 */
#include "LensmereApp/Presenters/Shell/MenuPresenter.h"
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
    // The ASSERT returns from this helper alone: for a hidden item no click is sent and the
    // failure is recorded, but the calling test runs on.
    static void click(ViewHarness& h, QQuickItem* item) {
        ASSERT_TRUE(ViewHarness::shown(item));
        QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(item));
        QCoreApplication::processEvents();
    }
    // The object name carries the enum's number, so Tab::adjust gives "inspectorTab-0" and
    // Tab::info "inspectorTab-4". Renumbering the enum breaks the literal names used further down.
    static QByteArray tabName(Tab tab) { return "inspectorTab-" + QByteArray::number(int(tab)); }
    static QString textOf(QQuickItem* button) {
        return button->property("contentItem").value<QQuickItem*>()->property("text").toString();
    }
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
    // The list follows the enum's order because the test later indexes it with int(Tab::info);
    // another order here would click the wrong tab.
    for (Tab tab : {Tab::adjust, Tab::annotate, Tab::aiColor, Tab::studio, Tab::info}) {
        buttons << h.item(tabName(tab).constData());
        ASSERT_TRUE(ViewHarness::shown(buttons.last()));
        EXPECT_NEAR(buttons.last()->width(), buttons.first()->width(), 1);
    }
    // Measured from the left edge of the first button to the right edge of the last, in scene
    // coordinates, so gaps between the buttons count towards the 300.
    EXPECT_NEAR(buttons.last()->mapToScene(QPointF(buttons.last()->width(), 0)).x() -
                    buttons.first()->mapToScene(QPointF(0, 0)).x(),
                300, 1);

    vm().resetCallCounts();
    // The QML type of the content is remembered by class name, not by pointer, since returning to
    // a tab may build a new item of the same type.
    const QString adjustType = QString::fromLatin1(content->childItems().value(0)->metaObject()->className());
    click(h, buttons[int(Tab::info)]);
    EXPECT_EQ(vm().selectedTab(), Tab::info);
    QQuickItem* shown = content->childItems().value(0);
    ASSERT_TRUE(shown);
    EXPECT_NE(QString::fromLatin1(shown->metaObject()->className()), adjustType);
    click(h, buttons[int(Tab::info)]);
    // Here the pointer is compared: a rebuilt tab of the same type would pass a class name check
    // but lose its inner state.
    EXPECT_EQ(content->childItems().value(0), shown) << "the selected tab again keeps its content";
    EXPECT_EQ(vm().callCounts().undoPushes, 0);
    EXPECT_EQ(vm().callCounts().previewRefreshes, 0);
    EXPECT_FALSE(vm().canUndo());

    // A switch from elsewhere in the program moves the panel too.
    vm().setSelectedTab(Tab::adjust);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString::fromLatin1(content->childItems().value(0)->metaObject()->className()), adjustType);
}

TEST_F(InspectorPanelView, ASliderDragIsOneUndoStepAndItsValueComesBack) {
    open();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 1400));
    // To another tab and back: the Adjust tab is made anew over the same state.
    click(h, h.item("inspectorTab-4"));
    click(h, h.item("inspectorTab-0"));
    ASSERT_EQ(vm().selectedTab(), Tab::adjust);

    // Looked up only after the tab switches, because pointers into the earlier Adjust tab would
    // dangle once that tab is replaced.
    QQuickItem* row = h.item("slider-contrast");
    ASSERT_TRUE(ViewHarness::shown(row));
    QQuickItem* slider = ViewHarness::find(row, QStringLiteral("slider"));
    QQuickItem* valueButton = ViewHarness::find(row, QStringLiteral("sliderValue"));
    ASSERT_TRUE(slider && valueButton);
    EXPECT_EQ(textOf(valueButton), QStringLiteral("1.00"));
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);

    vm().resetCallCounts();
    QPoint at = h.centreOf(handle);
    QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::NoModifier, at);
    // Eight moves of 10 px carry the handle 80 px to the right within a single press.
    for (int step = 0; step < 8; ++step) {
        at.rx() += 10;
        QTest::mouseMove(h.view.get(), at);
    }
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();

    const double contrast = vm().adjustments().contrast;
    EXPECT_GT(contrast, 1.05);
    EXPECT_LE(contrast, 1.75);
    // One step for the whole gesture, however many moves it had. The refresh count has a lower
    // bound only, since not each of the eight moves has to yield a new value.
    EXPECT_EQ(vm().callCounts().undoPushes, 1);
    EXPECT_GE(vm().callCounts().previewRefreshes, 3);
    EXPECT_EQ(vm().undoStack().size(), 1);
    // The text is rounded to two decimals while the slider must hold the stored value itself,
    // hence the separate check to 1e-9.
    EXPECT_EQ(textOf(valueButton), QString::number(contrast, 'f', 2));
    EXPECT_NEAR(slider->property("value").toDouble(), contrast, 1e-9);

    // The value text resets with one more step; undo brings the drag's value back into the slider.
    click(h, valueButton);
    EXPECT_EQ(vm().adjustments().contrast, 1);
    // The counts were not reset after the drag, so 2 is one step for the drag plus one for the
    // reset.
    EXPECT_EQ(vm().callCounts().undoPushes, 2);
    // Takes back the reset alone: contrast goes from 1 to the dragged value, and the same slider
    // and text items must follow without being rebuilt.
    vm().undo();
    QCoreApplication::processEvents();
    EXPECT_NEAR(slider->property("value").toDouble(), contrast, 1e-9);
    EXPECT_EQ(textOf(valueButton), QString::number(contrast, 'f', 2));
}

TEST_F(InspectorPanelView, ThePresetFieldKeepsItsOwnUndoAndReturnSavesNothing) {
    open();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 1400));
    // Gives the image an undo step of its own, so that an undo reaching the image instead of the
    // text field would show as a lost rotation.
    click(h, h.item("transform-1"));
    ASSERT_EQ(vm().adjustments().quarterTurns, 1);
    QQuickItem* field = h.item("presetNameField");
    click(h, field);
    ASSERT_TRUE(field->hasActiveFocus());
    for (char c : {'W', 'a', 'r', 'm'})
        QTest::keyClick(h.view.get(), c);
    EXPECT_EQ(vm().newPresetName(), QStringLiteral("Warm"));
    QTest::keyClick(h.view.get(), Qt::Key_Return);
    EXPECT_TRUE(vm().customPresets().isEmpty());

    // Undo arrives as the menu command, not as a key press, while the field still has focus from
    // the typing above.
    h.shell.trigger(int(MenuPresenter::MenuCommand::undo));
    QCoreApplication::processEvents();
    EXPECT_NE(field->property("text").toString(), QStringLiteral("Warm")) << "the field's own typing is undone";
    // How much of "Warm" one undo removes is left open; what must hold is that the view model's
    // name stays equal to the text in the field.
    EXPECT_EQ(vm().newPresetName(), field->property("text").toString());
    EXPECT_EQ(vm().adjustments().quarterTurns, 1) << "the image keeps its rotation";

    click(h, h.item("savePresetButton"));
    ASSERT_EQ(vm().customPresets().size(), 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ViewHarness::shown(h.item("presetGrid")));
    EXPECT_TRUE(field->property("text").toString().isEmpty());
}
