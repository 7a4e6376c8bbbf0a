#pragma once
// What the suite status widgets need to reach the three sibling members: the scheduler their work
// runs on, the command bus, the desktop the roster looks at, and extra tool folders (none in a
// product; tests give their fake tools). `shared()` is the process's own: the shared command bus
// with its scheduler, the real desktop.
//
// `handOver` is the widgets' command-file road: write the envelope for the member, then wake the
// running member (and bring it to the front when asked) or start the installed one. It asks the
// session bus and starts programs, so it runs on a worker; a start that fails takes its file back.
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/System/KestSuiteCommandBus.h"

#include <QStringList>
#include <memory>

struct KestSuiteStatusContext {
    Scheduler* scheduler = nullptr;
    KestSuiteCommandBus* bus = nullptr;
    KestSuiteDesktop desktop = KestSuiteDesktop::system();
    QStringList toolFolders;

    static KestSuiteStatusContext& shared();

    // Its tool is found, or it is installed. Blocks for file look-ups: not on the GUI thread.
    bool isReachable(KestSuiteApp member) const;
    bool isCLIAvailable(KestSuiteApp member) const;

    enum class HandOver { delivered, notInstalled, notWritten, notStarted };
    HandOver handOver(const KestSuiteCommandEnvelope& envelope, bool bringToFront) const;
    static KestSuiteCommandEnvelope envelope(KestSuiteCommandKind kind, KestSuiteApp from, KestSuiteApp to);
    // The request of a headless widget command: no values, no launch, 45 s.
    KestSuiteCommandRequest headlessRequest(KestSuiteCommandKind kind, KestSuiteApp from, KestSuiteApp to) const;
};
