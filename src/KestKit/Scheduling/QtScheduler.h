#pragma once
// The program's scheduler: the Qt event loop for main-thread work, QTimer for delays, and the kit's
// two pools for detached work (user-initiated work on the foreground pool, utility work on the
// background pool, whose threads run at a lower priority so reading ahead and thumbnails leave the
// cores to the image in view).
//
// Ownership: owns no threads; destroying it waits for the detached work it started (that work holds
// it by plain pointer). Threading: see Scheduler.
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestParallel.h"

#include <QElapsedTimer>

class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;

    void post(QPointer<QObject> guard, std::function<void()> work) override;
    TaskHandle postDelayed(QObject* guard, int milliseconds, std::function<void()> work) override;
    TaskHandle runDetached(TaskPriority priority, std::function<void(const TaskHandle&)> work) override;
    int concurrency(TaskPriority priority) const override;
    qint64 now() const override;

    // Blocks until every detached task has finished (benchmarks and shutdown).
    void waitForDetached();

private:
    KestParallel::TaskGroup detached_;
    QElapsedTimer clock_;
};
