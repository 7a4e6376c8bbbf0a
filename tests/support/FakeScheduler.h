#pragma once
// A scheduler on a fake clock. Nothing runs until the test says so: posted work waits for
// `runPosted`, delayed work for `advance`, detached work for `runDetached*`. Everything runs on the
// test's thread, so a test can stop between any two steps of a background job. Jobs (`runJob`)
// run inline with their landing, so the editor's renders and writes show their effects at once;
// `inlineJobs = false` queues them as detached work, with their landings posted.
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/Utilities/KestThreadCheck.h"

#include <QPointer>
#include <deque>
#include <map>

class FakeScheduler final : public Scheduler {
public:
    void post(QPointer<QObject> guard, std::function<void()> work) override {
        posted_.push_back({std::move(guard), std::move(work)});
    }
    TaskHandle postDelayed(QObject* guard, int milliseconds, std::function<void()> work) override {
        TaskHandle handle = TaskHandle::make();
        delayed_.emplace(std::make_pair(now_ + milliseconds, sequence_++),
                         Delayed{QPointer<QObject>(guard), handle, std::move(work)});
        return handle;
    }
    TaskHandle runDetached(TaskPriority priority, std::function<void(const TaskHandle&)> work) override {
        TaskHandle handle = TaskHandle::make();
        detached_.push_back({priority, handle, std::move(work)});
        return handle;
    }
    TaskHandle runJob(TaskPriority priority, QPointer<QObject> guard,
                      std::function<Landing(const TaskHandle&)> work) override {
        if (!inlineJobs) return Scheduler::runJob(priority, std::move(guard), std::move(work));
        TaskHandle handle = TaskHandle::make();
        ++jobsRun;
        Landing landing;
        {
            const KestThreadCheck::JobScope job;
            ++workDepth_;
            landing = work(handle);
            --workDepth_;
        }
        if (landing && guard) landing();
        return handle;
    }
    int concurrency(TaskPriority) const override { return workers; }
    qint64 now() const override { return now_; }

    // Moves the clock on, running due delayed work in time order.
    void advance(qint64 milliseconds) {
        const qint64 target = now_ + milliseconds;
        while (!delayed_.empty() && delayed_.begin()->first.first <= target) {
            auto node = delayed_.extract(delayed_.begin());
            now_ = node.key().first;
            Delayed& d = node.mapped();
            if (d.guard && !d.handle.isCancelled()) d.work();
        }
        now_ = target;
    }
    // Runs the posted main-thread work (including work posted meanwhile). The count run.
    int runPosted() {
        int ran = 0;
        while (!posted_.empty()) {
            Posted p = std::move(posted_.front());
            posted_.pop_front();
            if (p.guard) p.work();
            ++ran;
        }
        return ran;
    }
    // Runs the oldest detached task; false when none waits.
    bool runOneDetached() {
        if (detached_.empty()) return false;
        Detached d = std::move(detached_.front());
        detached_.pop_front();
        if (!d.handle.isCancelled()) {
            const KestThreadCheck::JobScope job;
            ++workDepth_;
            d.work(d.handle);
            --workDepth_;
        }
        return true;
    }
    // Detached and posted work until nothing is left (the clock does not move).
    void runUntilIdle() {
        while (runOneDetached() || runPosted() > 0) {
        }
    }
    size_t detachedWaiting() const { return detached_.size(); }
    // True while a job or a detached task runs (what would be a worker of the real scheduler).
    bool isRunningWork() const { return workDepth_ > 0; }
    int detachedOfPriority(TaskPriority priority) const {
        int n = 0;
        for (const Detached& d : detached_)
            n += d.priority == priority;
        return n;
    }

    int workers = 1;
    bool inlineJobs = true;
    int jobsRun = 0;  // inline jobs

private:
    struct Posted {
        QPointer<QObject> guard;
        std::function<void()> work;
    };
    struct Delayed {
        QPointer<QObject> guard;
        TaskHandle handle;
        std::function<void()> work;
    };
    struct Detached {
        TaskPriority priority;
        TaskHandle handle;
        std::function<void(const TaskHandle&)> work;
    };
    qint64 now_ = 0;
    quint64 sequence_ = 0;
    int workDepth_ = 0;
    std::deque<Posted> posted_;
    std::map<std::pair<qint64, quint64>, Delayed> delayed_;
    std::deque<Detached> detached_;
};
