/*
 * Supplies what is needed to send a command to another member. The availability queries look for
 * its command-line tool first and then for an installed copy. An envelope built here goes to
 * handOver, which puts it on the bus as a file before waking or starting the receiver, so that the
 * command is already there when the receiver looks.
 */
#include "KestKit/Design/KestSuiteStatusActions.h"

#include "KestKit/System/KestSuiteCLIBridge.h"

#include <QFile>

KestSuiteStatusContext& KestSuiteStatusContext::shared() {
    static KestSuiteStatusContext context{
        &KestSuiteCommandBus::shared().scheduler(), &KestSuiteCommandBus::shared(), KestSuiteDesktop::system(), {}};
    return context;
}

bool KestSuiteStatusContext::isCLIAvailable(KestSuiteApp member) const {
    return KestSuiteCLIBridge::cliExecutableURL(member, toolFolders).has_value();
}

bool KestSuiteStatusContext::isReachable(KestSuiteApp member) const {
    return isCLIAvailable(member) || member.isInstalled(desktop);
}

KestSuiteCommandEnvelope KestSuiteStatusContext::envelope(KestSuiteCommandKind kind, KestSuiteApp from,
                                                          KestSuiteApp to) {
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Drops the milliseconds: 12:00:05.730 becomes 12:00:05.000, still in UTC.
    now = now.addMSecs(-now.time().msec());
    return {QUuid::createUuid(), now, from, to, kind, std::nullopt, std::nullopt, std::nullopt};
}

KestSuiteCommandRequest KestSuiteStatusContext::headlessRequest(KestSuiteCommandKind kind, KestSuiteApp from,
                                                                KestSuiteApp to) const {
    KestSuiteCommandRequest request;
    request.kind = kind;
    request.from = from;
    request.to = to;
    request.extraCLISearchDirectories = toolFolders;
    request.timeoutSeconds = KestSuiteCommandBus::sendTimeoutSeconds;
    return request;
}

KestSuiteStatusContext::HandOver KestSuiteStatusContext::handOver(const KestSuiteCommandEnvelope& envelope,
                                                                  bool bringToFront) const {
    const KestSuiteApp to = envelope.targetApp;
    // Read once, so that the installed check and the choice between waking and starting rest on
    // the same answer.
    const bool running = to.isRunning(desktop);
    if (!running && !to.isInstalled(desktop)) return HandOver::notInstalled;
    if (!bus->enqueue(envelope)) return HandOver::notWritten;
    if (running) {
        KestSuiteNotifier::shared().post(KestSuiteCommandBus::notificationName(to));
        if (bringToFront) to.launch(desktop);
        return HandOver::delivered;
    }
    if (!to.installedURL(desktop)) return HandOver::notInstalled;
    if (!to.launch(desktop)) {
        // Left in place, a command already reported as notStarted could still be picked up when
        // the member starts later.
        QFile::remove(bus->commandFilePath(to));
        return HandOver::notStarted;
    }
    return HandOver::delivered;
}
