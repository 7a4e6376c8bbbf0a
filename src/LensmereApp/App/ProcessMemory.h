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
// the threads' arenas keep the pages of freed chunks that lie between live ones, which no threshold returns. A
// trim takes tens of milliseconds and holds each arena's lock in turn, so it waits for a pause in the changes,
// but never longer than a few seconds: a held arrow through a folder frees a preview's buffers with every image,
// and its arenas would otherwise keep hundreds of megabytes of them until the key is let go. Never two at once.
class HeapTrimmer final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMilliseconds = 1000;
    static constexpr int kLongestWaitMilliseconds = 3000;
    // `trim` is malloc's unless a test gives its own.
    explicit HeapTrimmer(std::shared_ptr<Scheduler> scheduler, std::function<void()> trim = {},
                         int intervalMilliseconds = kIntervalMilliseconds,
                         int longestWaitMilliseconds = kLongestWaitMilliseconds);

    // Large pictures may have been let go: a trim follows once nothing has changed for the interval, or once the
    // longest wait has passed since the first change it follows.
    void poke();
    int trimsStarted() const { return started_; }

private:
    void fire();

    struct Running;
    std::shared_ptr<Scheduler> scheduler_;
    std::function<void()> trim_;
    int interval_;
    int longestWait_;
    TaskHandle pending_;
    qint64 firstChange_ = -1;  // of those the pending trim follows
    int started_ = 0;
    std::shared_ptr<Running> running_;
};
