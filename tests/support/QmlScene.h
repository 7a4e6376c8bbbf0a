#pragma once
// A QML scene in an offscreen window for view tests: the text is written to a private folder, loaded with
// the kit's import path on the software renderer, and shown once the platform exposes the window. Header
// only, so only test programs that link Qt Quick include it.
#include <QCoreApplication>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>
#include <functional>
#include <memory>

class QmlScene {
public:
    // `prepare` runs on the engine before the scene loads (image providers, for example).
    QmlScene(const QByteArray& text, const QString& importPath, const QVariantMap& initialProperties = {},
             const std::function<void(QQmlEngine*)>& prepare = {}) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        QFile file(folder.filePath(QStringLiteral("Scene.qml")));
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        file.close();
        view.engine()->addImportPath(importPath);
        if (prepare) prepare(view.engine());
        if (!initialProperties.isEmpty()) view.setInitialProperties(initialProperties);
        view.setSource(QUrl::fromLocalFile(file.fileName()));
    }
    bool ready() const { return view.status() == QQuickView::Ready; }
    std::string error() const { return view.errors().value(0).toString().toStdString(); }
    // Shows the window and waits for the platform to expose it; input is delivered only after that.
    bool show() {
        view.show();
        return QTest::qWaitFor([&] { return view.isExposed(); }, 5000);
    }
    QQuickItem* root() const { return view.rootObject(); }

    // Items released with deleteLater (delegates, for example) die with their window, not in a later test's
    // event loop after the window is gone.
    ~QmlScene() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        owned.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    std::unique_ptr<QQuickView> owned = std::make_unique<QQuickView>();
    QQuickView& view = *owned;
};
