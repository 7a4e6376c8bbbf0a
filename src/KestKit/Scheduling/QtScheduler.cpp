#include "KestKit/Scheduling/QtScheduler.h"

#include "KestKit/Utilities/KestParallel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace {
KestParallel::Pool poolFor(TaskPriority priority) {
    return priority == TaskPriority::userInitiated ? KestParallel::Pool::foreground : KestParallel::Pool::background;
}
}  // namespace

QtScheduler::QtScheduler() {
    clock_.start();
}

QtScheduler::~QtScheduler() {
    waitForDetached();
}

void QtScheduler::waitForDetached() {
    detached_.wait();
}

int QtScheduler::concurrency(TaskPriority priority) const {
    // The pool's threads; the pools' callers work too, but detached tasks have no caller.
    return std::max(1, KestParallel::workerCount(poolFor(priority)) - 1);
}

qint64 QtScheduler::now() const {
    return clock_.elapsed();
}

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
    // Background work runs below normal priority per thread (the kit's background pool lowers its
    // own threads too): thumbnails and read-ahead must not take the cores from the GUI thread.
    const bool lower = priority != TaskPriority::userInitiated;
    detached_.start(poolFor(priority), [handle, lower, work = std::move(work)] {
        if (lower) KestParallel::lowerThisThreadsPriority();
        if (!handle.isCancelled()) work(handle);
    });
    return handle;
}
