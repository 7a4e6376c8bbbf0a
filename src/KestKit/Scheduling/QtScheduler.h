#pragma once
// The program's scheduler: the Qt event loop for main-thread work, QTimer for delays, and two
// thread pools for detached work (foreground: all cores; background: all cores but one, at low
// thread priority, so reading ahead and thumbnails leave a core to the image in view).
//
// Ownership: owns both pools; destroying it waits for detached work that already started.
// Threading: see Scheduler.
#include "KestKit/Scheduling/Scheduler.h"

#include <QElapsedTimer>
#include <QThreadPool>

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
    QThreadPool& pool(TaskPriority priority);
    QThreadPool foreground_;
    QThreadPool background_;
    QElapsedTimer clock_;
};
