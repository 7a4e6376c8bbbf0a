#include "LensmereApp/Views/Sheets/SheetViewFixture.h"

#include <QQmlComponent>
#include <QSignalSpy>

namespace {

class SheetFrameView : public SheetViewFixture {
protected:
    void openTwo() {
        writePhoto("a.png", 300, 200);
        open(writePhoto("b.png", 300, 200));
        harness();
    }
    // A whole-number field made in the view's engine, in the English locale unless told otherwise.
    static std::unique_ptr<QQuickItem> numberField(ViewHarness& h, const char* properties) {
        QQmlComponent component(h.view->engine());
        component.setData(QByteArray("import Lensmere.Sheets\nSheetNumberField { ") + properties + " }", QUrl());
        auto* made = qobject_cast<QQuickItem*>(component.create());
        EXPECT_TRUE(made) << component.errorString().toStdString();
        if (made) made->setParentItem(h.view->rootObject());
        return std::unique_ptr<QQuickItem>(made);
    }
};

}  // namespace

TEST_F(SheetFrameView, ASheetClosesOnlyThroughItsButtonsOrEscapeWhereItSaysSo) {
    openTwo();

    // The batch sheet has no shortcuts: Escape and a click outside leave it open.
    vm().setShowBatchSheet(true);
    QObject* batch = openedSheet("showBatchSheet");
    ASSERT_TRUE(batch);
    key(Qt::Key_Escape);
    QTest::mouseClick(harness().view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    QCoreApplication::processEvents();
    EXPECT_TRUE(vm().showBatchSheet());
    EXPECT_TRUE(batch->property("visible").toBool());
    // Its own button closes it and writes the flag back.
    click(inSheet(batch, "closeButton"));
    QTRY_VERIFY(!vm().showBatchSheet());

    // The duplicate finder closes on Escape, but not while the frame is told a job runs.
    vm().setShowDuplicatesSheet(true);
    QObject* duplicates = openedSheet("showDuplicatesSheet");
    ASSERT_TRUE(duplicates);
    duplicates->setProperty("busy", true);
    key(Qt::Key_Escape);
    EXPECT_TRUE(vm().showDuplicatesSheet());
    duplicates->setProperty("busy", false);
    key(Qt::Key_Escape);
    QTRY_VERIFY(!vm().showDuplicatesSheet());
    QTRY_VERIFY(!duplicates->property("visible").toBool());
    // The flag opens it again after an Escape.
    vm().setShowDuplicatesSheet(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(duplicates->property("visible").toBool());
}

TEST_F(SheetFrameView, TheFrameShowsItsCapsuleAndOutcomeOnlyWithText) {
    openTwo();
    vm().setShowBatchSheet(true);
    QObject* batch = openedSheet("showBatchSheet");
    ASSERT_TRUE(batch);
    QQuickItem* capsule = inSheet(batch, "sheetCapsule");
    QQuickItem* outcome = inSheet(batch, "sheetOutcome");
    ASSERT_TRUE(capsule && outcome);
    batch->setProperty("countText", QString());
    batch->setProperty("outcomeText", QString());
    QCoreApplication::processEvents();
    EXPECT_FALSE(capsule->isVisible());
    EXPECT_FALSE(outcome->isVisible());
    const double bare = batch->property("height").toDouble();
    batch->setProperty("outcomeText", QStringLiteral("⚠ 1 failed"));
    batch->setProperty("outcomeTint", QStringLiteral("orange"));
    batch->setProperty("countText", QStringLiteral("2 images"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(capsule->isVisible());
    EXPECT_TRUE(outcome->isVisible());
    // The height follows the rows shown, once the layout has run.
    QTRY_VERIFY(batch->property("height").toDouble() > bare);
}

TEST_F(SheetFrameView, ANumberFieldCommitsTypedNumbersAndRestoresTheStoredOneOtherwise) {
    std::unique_ptr<QQuickItem> field = numberField(harness(), "value: 1920; minimum: 16; maximum: 16000");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("1,920"));
    QSignalSpy committed(field.get(), SIGNAL(committed(int)));

    struct Row {
        const char* typed;
        std::optional<int> commits;
    };
    const Row rows[] = {
        {"2,400", 2400},
        {"  300 ", 300},
        {"-5", 16},
        {"90000", 16000},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12345678901234567890", std::nullopt},
        {"12\n34", std::nullopt},
    };
    for (const Row& row : rows) {
        committed.clear();
        field->setProperty("text", QString::fromUtf8(row.typed));
        QMetaObject::invokeMethod(field.get(), "editingFinished");
        if (row.commits) {
            ASSERT_EQ(committed.size(), 1) << row.typed;
            EXPECT_EQ(committed.at(0).at(0).toInt(), *row.commits) << row.typed;
        } else {
            EXPECT_TRUE(committed.isEmpty()) << row.typed;
        }
        // Nothing fed a new value back, so the stored one shows again.
        EXPECT_EQ(field->property("text").toString(), QStringLiteral("1,920")) << row.typed;
    }
    // The field follows its value, and the interface locale's grouping.
    field->setProperty("value", 12000);
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("12,000"));
    field->setProperty("localeName", QStringLiteral("tr"));
    EXPECT_EQ(field->property("text").toString(), QStringLiteral("12.000"));
    field->setProperty("text", QStringLiteral("2.500"));
    QMetaObject::invokeMethod(field.get(), "editingFinished");
    ASSERT_EQ(committed.size(), 1);
    EXPECT_EQ(committed.at(0).at(0).toInt(), 2500);
}
