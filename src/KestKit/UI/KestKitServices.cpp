#include "KestKit/UI/KestKitServices.h"

#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Scheduling/QtScheduler.h"

#include <QNetworkAccessManager>

namespace {

struct ProgramServices {
    QtScheduler scheduler;
    SystemClipboard clipboard;
    WindowFilePanels panels;
    DesktopWorkspaceOpener opener;
    DesktopFileManagerReveal fileManager;
    KestKitServices set;

    ProgramServices() {
        set.scheduler = &scheduler;
        set.clipboard = &clipboard;
        set.filePanels = &panels;
        set.opener = &opener;
        set.fileManager = &fileManager;
        set.makeNetworkSession = [] {
            auto session = std::make_unique<QNetworkAccessManager>();
            session->setTransferTimeout(KestFeedbackService::transferTimeoutMs);
            return session;
        };
    }
};

ProgramServices& program() {
    // Made on first use on the main thread and kept for the program's life: posts still running at
    // exit hold the scheduler by plain pointer.
    static ProgramServices* services = new ProgramServices;
    return *services;
}

KestKitServices* installed = nullptr;

}  // namespace

KestKitServices& KestKitServices::shared() {
    return installed ? *installed : program().set;
}

void KestKitServices::setShared(KestKitServices* services) {
    installed = services;
}

WindowFilePanels* KestKitServices::programPanels() {
    return &program().panels;
}
