#pragma once
// The work sheets in the offscreen workspace over a view model of fakes and scripted panels: finding a sheet and
// the items inside it, clicking, typing into a field and committing it, pressing keys.
#include "LensmereApp/ViewModels/Fakes/OutputFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>
#include <memory>

class SheetViewFixture : public OutputFixture {
protected:
    ViewHarness& harness() {
        if (!harness_) harness_ = std::make_unique<ViewHarness>(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
        return *harness_;
    }
    // The sheet's popup once it has opened, by its flag.
    QObject* openedSheet(const char* flag) {
        QCoreApplication::processEvents();
        QObject* found = harness().object(flag);
        EXPECT_TRUE(found) << flag;
        if (found) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return found->property("opened").toBool(); })) << flag;
        }
        return found;
    }
    // An item of an open sheet by object name; the layouts have run, so its place on screen is right.
    QQuickItem* inSheet(QObject* sheet, const char* name) {
        QTest::qWait(0);
        harness().view->grabWindow();  // polishes the layouts
        auto* content = qvariant_cast<QQuickItem*>(sheet->property("contentItem"));
        return ViewHarness::find(content, QString::fromLatin1(name));
    }
    void click(QQuickItem* item) {
        ASSERT_TRUE(ViewHarness::shown(item));
        harness().click(item);
    }
    void key(Qt::Key k) {
        QTest::keyClick(harness().view.get(), k);
        QCoreApplication::processEvents();
    }
    // Types `text` over the field's contents and leaves it with Tab, which commits it.
    void typeInto(QQuickItem* field, const QString& text) {
        click(field);
        QTest::keyClick(harness().view.get(), Qt::Key_A, Qt::ControlModifier);
        // QTest types strings into widgets only; a window takes them a character at a time.
        for (const QChar c : text)
            QTest::keyClick(harness().view.get(), c.toLatin1());
        key(Qt::Key_Tab);
    }
    static QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

    // The same over a harness the test owns: the sheet of `flag`, open, and its content; the caller has set the flag
    // (as the sheet's command does).
    QQuickItem* openedSheet(ViewHarness& own, const char* flag) {
        QCoreApplication::processEvents();
        shownSheet = own.object(flag);
        EXPECT_TRUE(shownSheet) << flag;
        if (!shownSheet) return nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownSheet->property("opened").toBool(); }));
        return qvariant_cast<QQuickItem*>(shownSheet->property("contentItem"));
    }
    void click(ViewHarness& own, QQuickItem* item) {
        ASSERT_TRUE(ViewHarness::shown(item));
        own.click(item);
    }
    static QQuickItem* in(QQuickItem* content, const QString& name) { return ViewHarness::find(content, name); }

    std::unique_ptr<ViewHarness> harness_;
    QObject* shownSheet = nullptr;  // the sheet the harness-taking openedSheet found
};
