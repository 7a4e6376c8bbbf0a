// The window program: the application, the one view model before the first window, the hand-over to a running
// instance, the QML engine and the one window. Everything here only wires the pieces together.
#include "KestKit/Design/Emblems/KestEmblemImageProvider.h"
#include "KestKit/Design/Emblems/KestEmblemRenderer.h"
#include "KestKit/Design/KestBrandMarkItem.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Scheduling/QtScheduler.h"
#include "LensmereApp/App/AppEventFilter.h"
#include "LensmereApp/App/ProcessMemory.h"
#include "LensmereApp/App/SingleInstance.h"
#include "LensmereApp/Presenters/Shell/LaunchArguments.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Seams/OutputSeams.h"
#include "LensmereApp/Views/Browser/ThumbnailImageProvider.h"
#include "LensmereApp/Views/Map/LocationMapSetup.h"
#include "LensmereApp/Views/Shell/ShellController.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"
#include "LensmereApp/Views/Shell/WindowPalette.h"
#include "LensmereApp/Views/Shell/WindowPanels.h"
#include "LensmereApp/Views/Stage/StageController.h"
#include "LensmereCore/Services/Formats/ImageFileEncoder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPalette>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStyleFactory>
#include <functional>
#include <memory>

namespace {

void wireEmblems() {
    KestBrandMarkItem::setEmblemLookup([](const QString& member) -> KestEmblemSource {
        const std::optional<KestAppIdentity> identity =
            member.isEmpty() ? KestAppIdentity::current() : KestAppIdentity::fromRawValue(member);
        if (!identity) return {};
        const KestAppIdentity chosen = *identity;
        return [chosen](int pixelSide, bool) {
            return KestEmblemRenderer::image(chosen, KestEmblemTone::whiteGlass(), pixelSide);
        };
    });
}

}  // namespace

int main(int argc, char** argv) {
    ProcessMemory::configureForManyDecodes();
    // What the EXIF tab's map needs of the application object is set before it exists; the web engine itself is
    // opened only the first time a map shows.
    prepareLocationMapBeforeApplication();
    QApplication::setApplicationName(QStringLiteral("Lensmere"));
    QApplication::setOrganizationName(QStringLiteral("Kestrolyn"));
    QApplication::setApplicationVersion(QStringLiteral(LENSMERE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("com.kestrolyn.lensmere"));
    QApplication app(argc, argv);

    // Qt has taken its own options (and their values) out of argv by now; what is left is ours, as bytes.
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    const LaunchArguments::Selection launch = LaunchArguments::pathsToOpen(
        arguments, QDir::currentPath(), [](const QString& path) { return QFileInfo::exists(path); });

    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (instance.start(launch.paths) == SingleInstance::Role::handedOver) return 0;

    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(WindowPalette::dark());
    QQuickStyle::setStyle(QStringLiteral("Fusion"));

    // The one view model, before the first window, so that paths arriving at launch find it.
    auto panels = std::make_shared<WindowFilePanels>();
    auto savePanels = std::make_shared<WindowSavePanels>();
    auto scheduler = std::make_shared<QtScheduler>();
    // Declared before the view model, so it runs after the view model is gone: background work still running
    // (thumbnails, reading ahead) stops at its next step, and must finish before the statics it uses are
    // destroyed at exit.
    const std::unique_ptr<void, std::function<void(void*)>> joinBackgroundWork(
        scheduler.get(), [scheduler](void*) { scheduler->waitForDetached(); });
    EditorSeams seams;
    seams.scheduler = scheduler;
    seams.filePanels = panels;
    seams.savePanels = savePanels;
    EditorViewModel viewModel(seams);
    // Pictures in view, read ahead and thumbnails come and go with every key.
    HeapTrimmer heapTrimmer(scheduler);
    QObject::connect(&viewModel, &EditorViewModel::originalDisplayImageChanged, &heapTrimmer, &HeapTrimmer::poke);
    QObject::connect(&viewModel, &EditorViewModel::thumbnailsChanged, &heapTrimmer, &HeapTrimmer::poke);
    // The export sheets list the formats this machine can write, proven by encoding small images
    // (HEIC and AVIF take a while): on a worker now, long before a sheet asks.
    scheduler->runDetached(TaskPriority::utility,
                           [](const TaskHandle&) { (void)ImageFileEncoder::availableFormats(); });
    // The paths of the launch open now, so the picture in view decodes on a worker while the window's QML is
    // built (most of a launch), rather than after it.
    if (!launch.paths.isEmpty()) viewModel.openURLs(launch.paths);
    ShellController shell(&viewModel);
    StageController stage(&viewModel);
    AppEventFilter filter(&viewModel, &shell);
    app.installEventFilter(&filter);

    wireEmblems();
    kestRegisterDesignQmlModule();
    lensmereRegisterShellQmlModule();
    QQmlApplicationEngine engine;
    engine.addImportPath(kestQmlImportPath());
    engine.addImageProvider(QString::fromLatin1(KestEmblemImageProvider::providerId), new KestEmblemImageProvider);
    installThumbnailProvider(&engine);
    shell.setEngine(&engine);
    engine.setInitialProperties({{QStringLiteral("vm"), QVariant::fromValue<QObject*>(&viewModel)},
                                 {QStringLiteral("shell"), QVariant::fromValue<QObject*>(&shell)},
                                 {QStringLiteral("stage"), QVariant::fromValue<QObject*>(&stage)}});
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Lensmere/Shell/MainWindow.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    filter.setMainWindow(window);

    // Every panel the view model asks for: open, save and folder.
    WindowPanels windowPanels(window, panels.get(), savePanels.get());
    // A later launch: its paths open here and the window comes forward; without paths it only comes forward.
    QObject::connect(&instance, &SingleInstance::pathsReceived, window, [window, &viewModel](const QStringList& paths) {
        if (!paths.isEmpty()) viewModel.openURLs(paths);
        window->show();
        window->raise();
        window->requestActivate();
    });

    return app.exec();
}
