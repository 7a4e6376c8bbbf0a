#include "LensmereApp/App/ProcessMemory.h"

#include "KestImageCore/Core/KestVipsBridge.h"
#include "KestKit/Scheduling/Scheduler.h"

#include <malloc.h>
#include <algorithm>
#include <atomic>

namespace ProcessMemory {

void configureForManyDecodes() {
    // glibc raises its mmap threshold past the largest buffer it has seen freed, so later buffers of that size
    // stay in the arenas after they are freed; a fixed threshold keeps giving them back.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Decodes run a file per pool thread already. With libvips' default of a worker per core, each of them
    // started its own set of workers, and every worker kept its pixel buffers and an arena: hundreds of
    // megabytes and dozens of threads over a folder, and no decode was faster for it.
    KestVipsBridge::setWorkersPerPipeline(1);
}

}  // namespace ProcessMemory

struct HeapTrimmer::Running {
    std::atomic<bool> now{false};
};

HeapTrimmer::HeapTrimmer(std::shared_ptr<Scheduler> scheduler, std::function<void()> trim, int intervalMilliseconds,
                         int longestWaitMilliseconds)
    : scheduler_(std::move(scheduler)),
      trim_(trim ? std::move(trim) : std::function<void()>([] { malloc_trim(0); })),
      interval_(intervalMilliseconds),
      longestWait_(std::max(intervalMilliseconds, longestWaitMilliseconds)),
      running_(std::make_shared<Running>()) {}

void HeapTrimmer::poke() {
    const qint64 now = scheduler_->now();
    if (firstChange_ < 0) firstChange_ = now;
    const qint64 latest = firstChange_ + longestWait_ - now;
    pending_.cancel();
    pending_ = scheduler_->postDelayed(this, int(std::clamp<qint64>(latest, 0, interval_)), [this] { fire(); });
}

void HeapTrimmer::fire() {
    pending_ = TaskHandle();
    firstChange_ = -1;
    // The trim before has not ended: this one follows it.
    if (running_->now.exchange(true)) {
        poke();
        return;
    }
    ++started_;
    // At normal priority: a trim holds each arena's lock in turn, and a thread that allocates from the arena
    // waits for it meanwhile.
    scheduler_->runDetached(TaskPriority::userInitiated, [running = running_, trim = trim_](const TaskHandle&) {
        trim();
        running->now.store(false);
    });
}
