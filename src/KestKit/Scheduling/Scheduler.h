#pragma once
// The one way the view models reach time and threads: main-thread posts, delayed posts (toasts,
// debounces, loops) and detached work on the foreground or background pool. A test swaps in a fake
// clock that runs everything when told to, so no test waits on real time.
//
// Hops back to the main thread name a guard object: the work runs only while that object still
// exists (a QPointer is checked at the moment the work would run), which is how a background task
// holds the view model weakly.
//
// Threading: `post` and `runDetached` are safe from any thread; `postDelayed` and `now` are called on
// the main thread. Handles may be cancelled from any thread.
// Lifetime: the scheduler outlives the work it runs. Detached work holds it by plain pointer, never
// as an owner, so the scheduler is always destroyed on the main thread (the program's waits there
// for the work that already started).
#include "KestKit/Utilities/KestCancelToken.h"

#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>

// A cancellable handle to one posted or detached task: the kit's cancel token. Copies share the
// flag; an empty handle is never cancelled and cancelling it does nothing.
using TaskHandle = KestCancelToken;

// Priority of detached work: user-initiated work (the image in view) goes to the foreground pool;
// utility work (thumbnails, reading ahead) to the background pool, so it never delays the former.
enum class TaskPriority { userInitiated, utility };

class Scheduler {
public:
    virtual ~Scheduler() = default;

    // Runs `work` on the main thread soon, if `guard` still exists then. Background work passes the
    // QPointer it holds, so it never reads the object itself.
    virtual void post(QPointer<QObject> guard, std::function<void()> work) = 0;
    // Runs `work` on the main thread after `milliseconds`, unless the handle was cancelled first or
    // `guard` is gone.
    virtual TaskHandle postDelayed(QObject* guard, int milliseconds, std::function<void()> work) = 0;
    // Runs `work` off the main thread. The work receives its own handle to test for cancellation;
    // a handle cancelled before the work starts skips it.
    virtual TaskHandle runDetached(TaskPriority priority, std::function<void(const TaskHandle&)> work) = 0;
    // A job of the editor: `work` runs off the main thread and returns what to do with its result,
    // which then runs on the main thread while `guard` exists (an empty landing posts nothing). The
    // fake scheduler runs both at once, so a test sees a job's effects as soon as it is started.
    using Landing = std::function<void()>;
    virtual TaskHandle runJob(TaskPriority priority, QPointer<QObject> guard,
                              std::function<Landing(const TaskHandle&)> work) {
        return runDetached(priority,
                           [this, guard = std::move(guard), work = std::move(work)](const TaskHandle& handle) {
                               Landing landing = work(handle);
                               if (landing) post(guard, std::move(landing));
                           });
    }
    // How many detached tasks of that priority may run at once.
    virtual int concurrency(TaskPriority priority) const = 0;
    // Milliseconds on this scheduler's clock.
    virtual qint64 now() const = 0;
};
