/*
 * Builds a small QML document from the inspector's row types in a bare QQuickView and checks what
 * each row shows and reports. The rows' signals are gathered in properties of the root Column,
 * such as began, edits and picks, and the tests read them back through root->property(). No editor
 * view model takes part: the copyable row gets a small QtObject in its place. SetUp has to
 * register both QML modules and add the import path before the document is compiled, or its
 * imports fail.
 */
#include "KestKit/Design/KestDesignQmlModule.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <limits>
#include <memory>

namespace {

// The kit's rows as another tab would use them, counting what they report.
const char* const kRows = R"(
import QtQuick
import Lensmere.Inspector
Column {
    width: 292
    property int began: 0
    property var edits: []
    property int pillClicks: 0
    property var picks: []
    InspectorSliderRow {
        objectName: "row"; width: 292
        label: "Contrast"; value: 1.02; from: 0.5; to: 1.75; defaultValue: 1
        onEditBegan: parent.began++
        onValueEdited: (v) => { parent.edits = parent.edits.concat([v]); value = v }
    }
    InspectorChip { objectName: "chip"; width: 70; text: "Koyu Dramatik Sinematik" }
    InspectorPill { objectName: "pill"; width: 292; text: "Paste"; disabled: true; onClicked: parent.pillClicks++ }
    InspectorSwatchRow { objectName: "swatches"; width: 292; selectedIndex: 3; onPicked: (i) => parent.picks = parent.picks.concat([i]) }
    QtObject { id: fakeVm; property string copied; function copyStringToClipboard(text) { copied = text } }
    property alias copied: fakeVm.copied
    InspectorCopyableRow { objectName: "copyable"; vm: fakeVm; text: "#FF8800" }
    InspectorInfoRow { objectName: "info"; width: 292; label: "File"; value: "a-very-long-file-name-that-must-wrap-inside-the-value-column-of-the-row.jpeg" }
}
)";

class InspectorRowKitView : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt wants the graphics API chosen before the first window is built, so this comes ahead
        // of the QQuickView.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        kestRegisterDesignQmlModule();
        lensmereRegisterShellQmlModule();
        view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(kestQmlImportPath());
        QQmlComponent component(view->engine());
        // The URL is only the base for relative names and the label in error messages; no file is
        // read from it.
        component.setData(kRows, QUrl::fromLocalFile(QStringLiteral("/inspector-rows/Rows.qml")));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        root = qobject_cast<QQuickItem*>(component.create());
        ASSERT_TRUE(root);
        view->resize(292, 400);
        // Sets the visual parent only. The object still has no QObject parent, so the view won't
        // delete it.
        root->setParentItem(view->contentItem());
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // The test owns root and deletes it while the view is still alive, as the view is destroyed
    // later with the fixture. If SetUp stopped early root is null, and deleting null does nothing.
    void TearDown() override { delete root; }
    // Through the visual tree: a repeater's items have no object parent to search.
    QQuickItem* item(const char* name) const { return find(root, QString::fromLatin1(name)); }
    // Searches depth first through the visual children and returns the first match. If they hold
    // none, findChild searches the QObject tree below the same item, which reaches items owned but
    // not visually placed there. The result is null when both fail, so callers that use it
    // unchecked rely on the name being present.
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        return from->findChild<QQuickItem*>(name);
    }
    QPoint centre(const QQuickItem* i) const {
        return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint();
    }
    QVariantList edits() const { return root->property("edits").toList(); }
    // Reads the text the button really draws, from its content item, so a wrong format shows up
    // here even when the value is right.
    QString valueText() const {
        return item("sliderValue")->property("contentItem").value<QQuickItem*>()->property("text").toString();
    }

    std::unique_ptr<QQuickView> view;
    QQuickItem* root = nullptr;
};

}  // namespace

TEST_F(InspectorRowKitView, ASliderDragBeginsOneEditAndReportsEveryValueAndTheReleaseNothing) {
    QQuickItem* slider = item("slider");
    ASSERT_TRUE(slider);
    EXPECT_EQ(valueText(), QStringLiteral("1.02"));
    auto* handle = slider->property("handle").value<QQuickItem*>();
    ASSERT_TRUE(handle);
    // At 1.02 in the range 0.5 to 1.75 the value lies (1.02 - 0.5) / 1.25, about 42 % along, which
    // leaves the handle room to move right.
    QPoint at = centre(handle);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    for (int step = 0; step < 6; ++step) {
        at.rx() += 12;
        QTest::mouseMove(view.get(), at);
    }
    // Counted before the release, so that an extra report made by the release would show as a
    // difference below.
    const qsizetype duringDrag = edits().size();
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(root->property("began").toInt(), 1);
    EXPECT_GE(duringDrag, 3);
    EXPECT_EQ(edits().size(), duringDrag) << "the release reports nothing";
    EXPECT_GT(edits().last().toDouble(), 1.02);

    // The reset tap: one edit begins, then the default is written.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre(item("sliderValue")));
    // The counter runs on through the test: 1 from the drag, 2 after this tap, 3 after the next.
    EXPECT_EQ(root->property("began").toInt(), 2);
    EXPECT_DOUBLE_EQ(edits().last().toDouble(), 1.0);
    EXPECT_EQ(valueText(), QStringLiteral("1.00"));
    // Again at the default: still one edit and the default written once more.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre(item("sliderValue")));
    EXPECT_EQ(root->property("began").toInt(), 3);
    EXPECT_DOUBLE_EQ(edits().last().toDouble(), 1.0);

    // Values from outside: an out-of-range one shows as stored, one that is no number as its default; neither is
    // written back by the row.
    const qsizetype written = edits().size();
    QQuickItem* row = item("row");
    // 5.0 lies above the row's upper limit of 1.75, yet the text must say 5.00 and not the limit.
    row->setProperty("value", 5.0);
    EXPECT_EQ(valueText(), QStringLiteral("5.00"));
    row->setProperty("value", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(valueText(), QStringLiteral("1.00"));
    row->setProperty("value", -std::numeric_limits<double>::infinity());
    EXPECT_EQ(valueText(), QStringLiteral("1.00"));
    // Lets queued work run before counting, so a write-back that came late would be caught too.
    QCoreApplication::processEvents();
    EXPECT_EQ(edits().size(), written);
    EXPECT_EQ(root->property("began").toInt(), 3);
}

TEST_F(InspectorRowKitView, ADisabledPillIgnoresClicksSwatchesReportTheirPositionAndACopyableRowCopies) {
    QQuickItem* pill = item("pill");
    EXPECT_DOUBLE_EQ(pill->opacity(), 0.45);
    EXPECT_EQ(pill->height(), 30);
    // The pill's onClicked handler would raise pillClicks, so a count still at 0 shows that no
    // click got through.
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre(pill));
    EXPECT_EQ(root->property("pillClicks").toInt(), 0);

    QQuickItem* swatch = item("swatch-5");
    ASSERT_TRUE(swatch);
    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre(swatch));
    // The whole list is compared: one click gives exactly one report, and it is the swatch's
    // index, 5, although the row was created with 3 selected.
    EXPECT_EQ(root->property("picks").toList(), (QVariantList{5}));

    // A long chip title shrinks to 80 % and is then cut on one line.
    auto* chipText = item("chip")->property("contentItem").value<QQuickItem*>();
    EXPECT_TRUE(chipText->property("truncated").toBool());
    EXPECT_EQ(chipText->property("lineCount").toInt(), 1);
    // fontInfo gives the size in use after fitting, not the size asked for. 8 px is 80 % of 10 px,
    // so the shrinking has stopped at its floor and the rest is cut.
    EXPECT_EQ(chipText->property("fontInfo").toMap().value("pixelSize").toInt(), 8);

    QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centre(item("copyable")));
    EXPECT_EQ(root->property("copied").toString(), QStringLiteral("#FF8800"));

    QQuickItem* label = item("infoLabel");
    QQuickItem* value = item("infoValue");
    EXPECT_EQ(label->width(), 76);
    // One line of text could hardly be half as tall again as the label, so passing 1.5 times its
    // height means at least a second line.
    EXPECT_GT(value->height(), label->height() * 1.5) << "a long value wraps";
    EXPECT_LE(value->x() + value->width(), 292);
}
