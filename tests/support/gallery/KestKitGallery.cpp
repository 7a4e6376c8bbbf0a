// The kit's view gallery, a test-only program: shows one kit view by name in a window, in a language,
// over the gallery's sample services, and optionally writes a grab of it and quits.
//   kestkit-gallery --view FeedbackSheet --language tr [--grab out.png] [--list]
#include "KestKit/Design/KestDesignQmlModule.h"
#include "support/gallery/GalleryViews.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption viewOption(QStringLiteral("view"), QStringLiteral("The view to show."),
                                        QStringLiteral("name"));
    const QCommandLineOption languageOption(QStringLiteral("language"), QStringLiteral("Language code."),
                                            QStringLiteral("code"), QStringLiteral("en"));
    const QCommandLineOption grabOption(QStringLiteral("grab"), QStringLiteral("Write a PNG and quit."),
                                        QStringLiteral("file"));
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("List the views."));
    parser.addOptions({viewOption, languageOption, grabOption, listOption});
    parser.process(app);
    if (parser.isSet(listOption)) {
        for (const GalleryView& view : galleryViews())
            std::printf("%s\n", qPrintable(view.name));
        return 0;
    }
    const GalleryView* view = findGalleryView(parser.value(viewOption));
    if (!view) {
        std::fprintf(stderr, "kestkit-gallery: no view \"%s\" (--list names them)\n",
                     qPrintable(parser.value(viewOption)));
        return 2;
    }
    kestRegisterDesignQmlModule();
    installGalleryServices();
    QTemporaryDir folder;
    QFile scene(folder.filePath(QStringLiteral("Gallery.qml")));
    if (!scene.open(QIODevice::WriteOnly)) return 1;
    scene.write(gallerySceneText(*view, parser.value(languageOption)));
    scene.close();
    QQuickView window;
    window.engine()->addImportPath(kestQmlImportPath());
    window.setResizeMode(QQuickView::SizeRootObjectToView);
    window.setSource(QUrl::fromLocalFile(scene.fileName()));
    if (window.status() != QQuickView::Ready) {
        for (const QQmlError& error : window.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    window.setTitle(QStringLiteral("Kit gallery: ") + view->name);
    window.show();
    if (view->prepare) view->prepare(window.rootObject());
    if (!parser.isSet(grabOption)) return app.exec();
    // Let the background work (thumbnails, log reads) land and the ground paint, then grab.
    QTimer::singleShot(1500, &app, [&] {
        const bool saved = window.grabWindow().save(parser.value(grabOption), "PNG");
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
