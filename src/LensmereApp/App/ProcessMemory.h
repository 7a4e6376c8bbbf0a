#pragma once
// The window program's memory settings. It decodes many large photos at once, one file per pool thread, and
// frees them as fast as the user moves on; left at their defaults, libvips and malloc keep much of what was
// freed for threads and pipelines that may never come again.
#include "KestKit/Scheduling/Scheduler.h"

#include <QObject>

#include <functional>
#include <memory>

namespace ProcessMemory {

// Before the first thread starts: buffers of 128 KiB or more go back to the system when freed, and each libvips
// pipeline runs on one worker (its caller's file is its share of the cores).
void configureForManyDecodes();

}  // namespace ProcessMemory

// Gives malloc's free pages back to the system on a worker once the pictures held have been still for a while:
// the threads' arenas keep the pages of freed chunks that lie between live ones (a folder's thumbnails are small,
// live and spread over every worker's arena), which no threshold returns. A trim takes tens of milliseconds and
// holds each arena's lock in turn, so none runs while pictures keep changing (a held arrow, thumbnails arriving),
// and never two at once.
class HeapTrimmer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMilliseconds = 1000;
    // `trim` is malloc's unless a test gives its own.
    explicit HeapTrimmer(std::shared_ptr<Scheduler> scheduler, std::function<void()> trim = {},
                         int intervalMilliseconds = kIntervalMilliseconds);

    // Large pictures may have been let go: a trim follows once nothing has changed for the interval.
    void poke();
    int trimsStarted() const { return started_; }

private:
    void fire();

    struct Running;
    std::shared_ptr<Scheduler> scheduler_;
    std::function<void()> trim_;
    int interval_;
    TaskHandle pending_;
    int started_ = 0;
    std::shared_ptr<Running> running_;
};
