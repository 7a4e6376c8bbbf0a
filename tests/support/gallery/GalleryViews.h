#pragma once
// The kit views the gallery hosts, one row each: a name, the QML that places the view (inside an item
// that offers `galleryLanguage` and fills the window), a window size, and an optional step that
// fills the view with sample state once it is loaded. A kit issue adds its view with one row in
// GalleryViews.cpp.
//
// The gallery's services (`GalleryServices`) replace the desktop: a clipboard holding a sample image,
// an open panel that answers with the files it is given, a runtime log and a release log of sample
// entries in a private folder, and no network beyond the loopback.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QQuickItem;

struct GalleryView {
    QString name;
    QString qml;
    int width = 640;
    int height = 720;
    std::function<void(QQuickItem* root)> prepare;
};

const QList<GalleryView>& galleryViews();
const GalleryView* findGalleryView(const QString& name);
// The whole scene for a view and a language code.
QByteArray gallerySceneText(const GalleryView& view, const QString& language);
// Installs the gallery's services as the kit's shared set (once; lives for the process).
void installGalleryServices();
