#pragma once
// The desktop and the clock as the kit's views reach them: the scheduler, the clipboard, the open
// panel, the workspace, the file manager and the network. A view's state object takes the shared
// set when it is created, so a view placed from QML needs no wiring; a host, a test or the
// gallery installs its own set (fakes, a scripted panel, a fake clock) before it creates the views.
//
// The shared default uses the program's adapters: QtScheduler, the system clipboard, the window's
// open panel (answered by the view that shows the dialog), xdg-open and FileManager1.ShowItems.
// Main thread only.
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class Scheduler;
class ClipboardService;
class FilePanels;
class WindowFilePanels;
class WorkspaceOpener;
class FileManagerReveal;
class QNetworkAccessManager;
class KestAppLogger;

class KestKitServices : public QObject {
    Q_OBJECT
public:
    Scheduler* scheduler = nullptr;
    ClipboardService* clipboard = nullptr;
    FilePanels* filePanels = nullptr;
    WorkspaceOpener* opener = nullptr;
    FileManagerReveal* fileManager = nullptr;
    // Makes the network manager of one post, on the thread that posts.
    std::function<std::unique_ptr<QNetworkAccessManager>()> makeNetworkSession;
    // The runtime log the version viewer shows; none means the shared logger of the viewer's app name.
    KestAppLogger* logger = nullptr;
    // Where the shipped release log is looked for; empty means the install's folders.
    QStringList releaseLogFolders;

    // The set new state objects take; the program's adapters unless a host installed its own.
    static KestKitServices& shared();
    // Installs `services` (not owned; none restores the program's adapters).
    static void setShared(KestKitServices* services);
    // The window's panel of the program's set, which a view answers when it asks for files.
    static WindowFilePanels* programPanels();
};
