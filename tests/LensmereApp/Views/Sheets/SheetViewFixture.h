#pragma once
// A work sheet in the whole workspace over the output fixture: opens a sheet by its flag, finds its items by name
// and clicks them as a person would, so a smoke test can drive the sheet and read the view model back.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

class SheetViewFixture : public OutputFixture {
protected:
    // The sheet of `flag`, open, and its content; the caller has set the flag (as the sheet's command does).
    QQuickItem* openedSheet(ViewHarness& h, const char* flag) {
        QCoreApplication::processEvents();
        sheet = h.object(flag);
        EXPECT_TRUE(sheet) << flag;
        if (!sheet) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet->property("opened").toBool(); }));
        return qvariant_cast<QQuickItem*>(sheet->property("contentItem"));
    }
    void click(ViewHarness& h, QQuickItem* item) {
        ASSERT_TRUE(ViewHarness::shown(item));
        QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, h.centreOf(item));
        QCoreApplication::processEvents();
    }
    static QQuickItem* in(QQuickItem* content, const QString& name) { return ViewHarness::find(content, name); }
    QObject* sheet = nullptr;
};
