#pragma once
// Loads one of the window's views into an offscreen Qt Quick window over a view model of the fixture, with the
// shell and stage controllers, so a test can drive it and read the view model back.
#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"
#include "LensmereApp/Views/Stage/StageController.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTest>
#include <memory>

struct ViewHarness {
    ViewHarness(EditorViewModel& vm, const QString& type, QSize size)
        : shell(&vm, [](const QUrl&) { return true; }), stage(&vm) {
        view = appView();
        QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&vm)},
                               {QStringLiteral("stage"), QVariant::fromValue<QObject*>(&stage)}};
        // The stage alone takes no shell.
        if (type != QLatin1String("CanvasStage"))
            properties.insert(QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell));
        view->setInitialProperties(properties);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(size);
        load(*view, type);
        view->show();
        view->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }
    // A window for the program's views, with the window's QML module, the kit's and the emblem images, as the
    // program sets them up (software drawing, so it runs offscreen).
    static std::unique_ptr<QQuickView> appView() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        kestRegisterDesignQmlModule();
        lensmereRegisterShellQmlModule();
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(kestQmlImportPath());
        view->engine()->addImageProvider(QString::fromLatin1(KestEmblemImageProvider::providerId),
                                         new KestEmblemImageProvider);
        return view;
    }
    // Shows the window's view `type` in `view`, from the area's module that holds it; an error in it fails the test.
    static void load(QQuickView& view, const QString& type) {
        QString address;
        for (const char* area : {"Shell", "Toolbar", "Stage", "Compare", "Inspector", "Sheets"}) {
            const QString file = QStringLiteral(":/qt/qml/Lensmere/%1/%2.qml").arg(QLatin1String(area), type);
            if (QFile::exists(file)) address = QStringLiteral("qrc") + file;
        }
        ASSERT_FALSE(address.isEmpty()) << "no window area holds " << type.toStdString();
        view.setSource(QUrl(address));
        for (const QQmlError& error : view.errors())
            ADD_FAILURE() << error.toString().toStdString();
    }
    // By object name, through the visual tree too (a repeater's items have no object parent to search).
    QQuickItem* item(const char* name) const { return find(view->rootObject(), QString::fromLatin1(name)); }
    static QQuickItem* find(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (from->objectName() == name) return from;
        for (QQuickItem* child : from->childItems())
            if (QQuickItem* found = find(child, name)) return found;
        if (auto* named = from->findChild<QQuickItem*>(name)) return named;
        return nullptr;
    }
    // The item's visible state as the scene shows it (an item inside a hidden parent is not shown).
    static bool shown(const QQuickItem* item) { return item && item->isVisible(); }
    // Any object by name (popups are objects, not items), searched below every item of the visual tree.
    QObject* object(const char* name) const { return findObject(view->rootObject(), QString::fromLatin1(name)); }
    static QObject* findObject(QQuickItem* from, const QString& name) {
        if (!from) return nullptr;
        if (QObject* found = from->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return found;
        for (QQuickItem* child : from->childItems())
            if (QObject* found = findObject(child, name)) return found;
        return nullptr;
    }
    static QPoint centreOf(const QQuickItem* item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    // A left click at the item's centre, and what it set off on the event loop.
    void click(const QQuickItem* item) const {
        QTest::mouseClick(view.get(), Qt::LeftButton, Qt::NoModifier, centreOf(item));
        QCoreApplication::processEvents();
    }

    ShellController shell;
    StageController stage;
    std::unique_ptr<QQuickView> view;
};
