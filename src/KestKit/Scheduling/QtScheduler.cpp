#include "KestKit/Scheduling/QtScheduler.h"

#include "KestKit/Utilities/KestParallel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>

QtScheduler::QtScheduler() {
    const int cores = std::max(1, QThread::idealThreadCount());
    foreground_.setMaxThreadCount(cores);
    background_.setMaxThreadCount(std::max(1, cores - 1));
    clock_.start();
}

QtScheduler::~QtScheduler() { waitForDetached(); }

void QtScheduler::waitForDetached() {
    foreground_.waitForDone();
    background_.waitForDone();
}

QThreadPool& QtScheduler::pool(TaskPriority priority) {
    return priority == TaskPriority::userInitiated ? foreground_ : background_;
}

int QtScheduler::concurrency(TaskPriority priority) const {
    return priority == TaskPriority::userInitiated ? foreground_.maxThreadCount() : background_.maxThreadCount();
}

qint64 QtScheduler::now() const { return clock_.elapsed(); }

void QtScheduler::post(QPointer<QObject> guard, std::function<void()> work) {
    // The application object lives on the main thread, so a queued call on it runs there; the
    // guard is checked when the call runs, not when it is posted.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = std::move(guard), work = std::move(work)] {
            if (weak) work();
        },
        Qt::QueuedConnection);
}

TaskHandle QtScheduler::postDelayed(QObject* guard, int milliseconds, std::function<void()> work) {
    TaskHandle handle = TaskHandle::make();
    QTimer::singleShot(std::max(0, milliseconds), guard, [handle, work = std::move(work)] {
        if (!handle.isCancelled()) work();
    });
    return handle;
}

TaskHandle QtScheduler::runDetached(TaskPriority priority, std::function<void(const TaskHandle&)> work) {
    TaskHandle handle = TaskHandle::make();
    // Per thread, as the kit's background pool does: a pool-wide QThread priority does nothing under Linux's
    // normal scheduling, and thumbnails and read-ahead would take the cores from the GUI thread.
    const bool lower = priority != TaskPriority::userInitiated;
    pool(priority).start([handle, lower, work = std::move(work)] {
        if (lower) KestParallel::lowerThisThreadsPriority();
        if (!handle.isCancelled()) work(handle);
    });
    return handle;
}
