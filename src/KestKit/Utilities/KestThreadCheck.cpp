/*
 * Ends the program through qFatal when checked work runs on the GUI thread while that thread's
 * JobScope count is zero.
 */
#include "KestKit/Utilities/KestThreadCheck.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QtGlobal>

namespace KestThreadCheck {
namespace {
// A count, not a flag, so ending a nested JobScope leaves the outer one in force.
thread_local int tJobDepth = 0;
}  // namespace

bool enabled() {
    static const bool on = [] {
        bool set = false;
        // Text that is no integer leaves set false, as if unset.
        const int value = qEnvironmentVariableIntValue("LENSMERE_CHECK_GUI_THREAD", &set);
#ifndef NDEBUG
        return !set || value != 0;
#else
        return set && value == 1;
#endif
    }();
    return on;
}

void assertNotGuiThread(const char* what) {
    if (tJobDepth > 0 || !enabled()) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !qobject_cast<QGuiApplication*>(app)) return;
    if (QThread::currentThread() == app->thread()) qFatal("%s ran on the GUI thread", what);
}

JobScope::JobScope() {
    ++tJobDepth;
}
JobScope::~JobScope() {
    --tJobDepth;
}

}  // namespace KestThreadCheck
