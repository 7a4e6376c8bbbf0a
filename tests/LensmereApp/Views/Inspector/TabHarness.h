#pragma once
// One inspector tab (or section) offscreen over a view model of the fixture: the tab takes the view model and
// the shell, as the panel hands them over, and nothing else.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <memory>

struct TabHarness {
    TabHarness(EditorViewModel& vm, const QString& type, QSize size) : shell(&vm, [](const QUrl&) { return true; }) {
        view = ViewHarness::appView();
        view->setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)},
                                    {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)}});
        view->setColor(QColor(0x1c, 0x1d, 0x24));  // the window's dark ground, so screenshots read as in the program
        view->setResizeMode(QQuickView::SizeViewToRootObject);
        ViewHarness::load(*view, type);
        view->resize(size);
        // The panel's scroll column gives a tab the height it asks for; so does this window.
        if (QQuickItem* root = view->rootObject()) {
            const auto fit = [root] { root->setHeight(root->implicitHeight()); };
            QObject::connect(root, &QQuickItem::implicitHeightChanged, root, fit);
            fit();
        }
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    QQuickItem* item(const char* name) const {
        return ViewHarness::find(view->rootObject(), QString::fromLatin1(name));
    }
    QObject* object(const char* name) const {
        return ViewHarness::findObject(view->rootObject(), QString::fromLatin1(name));
    }
    static QPoint centreOf(const QQuickItem* item) { return ViewHarness::centreOf(item); }
    // Lets the layouts settle after a change of the view model.
    void settle() const { QCoreApplication::processEvents(); }
    void click(const QQuickItem* target) const { QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(target)); }

    // A picture of the whole tab for a person to look at, in the test's working folder.
    void grab(const QString& fileName) const {
        QQuickItem* root = view->rootObject();
        if (!root) return;
        // Layouts settle at the next polish; read the height after it.
        QCoreApplication::processEvents();
        view->resize(view->width(), int(root->implicitHeight()));
        QCoreApplication::processEvents();
        view->grabWindow().save(fileName);
    }

    ShellController shell;
    std::unique_ptr<QQuickView> view;
};
