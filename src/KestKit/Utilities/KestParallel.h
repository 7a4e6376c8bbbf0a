#pragma once
// Data-parallel loops over one of two process-wide thread pools.
//
// Pool policy:
// - `Pool::foreground` is for work a person is waiting to see: the renders of the editor and the
//   preview, the OCR and barcode bands of an image in view. Its threads run at normal priority.
// - `Pool::background` is for decodes, folder scans, batches and creative outputs. Its threads run
//   at a lower scheduling priority (nice +10 on Linux), so that when both pools have work the
//   cores go to the foreground first.
// - The two pools have separate queues: foreground work is never queued behind background work.
// - Priority travels with the work: a loop that asks for the foreground pool from inside
//   background work (a batch rendering each file) runs on the background pool, so a batch never
//   crowds the view's renders out.
// - The calling thread always works too and never waits for a pool thread to become free, so a
//   loop started from inside another loop (or from a pool thread) cannot deadlock; pool tasks that
//   start after the caller has finished find nothing to do and leave.
//
// Cancellation: the loops check the token before each index they hand out; indices already
// started run to the end. Threading: every function is safe from any thread. Failure: a body that
// throws stops the loop (the indices not yet started are skipped) and the loop reports `failed`;
// `orderedMap` rethrows what `consume` throws.
#include "KestKit/Utilities/KestCancelToken.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

class QThreadPool;

namespace KestParallel {

enum class Pool { foreground, background };

enum class Status {
    completed,  // every index ran
    cancelled,  // the token was cancelled before every index had started
    failed,     // a body threw
};

// The pool a loop asking for `requested` on this thread really runs on (see the policy above).
Pool effectivePool(Pool requested);
// The process-wide pool (created on first use).
QThreadPool& threadPool(Pool pool);
// How many threads work on one loop: the pool's threads and the caller.
int workerCount(Pool pool);

// Runs the calling thread at the background pool's priority from now on (nice +10 on Linux, for this thread
// alone: QThread's priorities have no effect under Linux's normal scheduling). For the background threads of
// other pools; cheap after the first call on a thread.
void lowerThisThreadsPriority();

namespace detail {
// Hands out the next index, or −1 when all are out, the token is cancelled or a body failed.
using Claim = std::function<int()>;
// Runs `worker(claim)` on up to min(count, workerCount) threads, the caller among them.
Status run(Pool pool, int count, const KestCancelToken& token, const std::function<void(const Claim&)>& worker);
}  // namespace detail

// body(index) for every index in [0, count), returning when all that started are done.
Status forEach(Pool pool, int count, const std::function<void(int)>& body, const KestCancelToken& token = {});

// body(index, state) with one `State` per worker thread, default-constructed when the worker
// starts and reused for every index it takes (scratch buffers that should not be reallocated).
template <typename State, typename Body>
Status forEachWithState(Pool pool, int count, const Body& body, const KestCancelToken& token = {}) {
    return detail::run(pool, count, token, [&body](const detail::Claim& claim) {
        State state;
        for (int index = claim(); index >= 0; index = claim())
            body(index, state);
    });
}

// Marks the calling thread's work as background work while it lives: loops started on it run on
// the background pool. For work that runs on a pool of its own (a batch's files).
class BackgroundScope {
public:
    explicit BackgroundScope(bool active = true);
    ~BackgroundScope();
    BackgroundScope(const BackgroundScope&) = delete;
    BackgroundScope& operator=(const BackgroundScope&) = delete;

private:
    bool active_;
};

// Detached tasks on one of the pools (a job of the editor, a thumbnail's decode), counted so that
// their owner can wait for the ones it started before it goes: they may use it. A background task
// runs at the background pool's priority and its loops stay there. Threading: any thread; `wait` must
// not be called from one of the group's own tasks.
class TaskGroup {
public:
    TaskGroup();
    ~TaskGroup();
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;

    void start(Pool pool, std::function<void()> task);
    // Blocks until every task started so far has finished (those not yet begun run first).
    void wait();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Twice the workers: enough results in hand that the consumer rarely waits.
inline int defaultWindow() {
    return std::max(1, QThread::idealThreadCount()) * 2;
}

// Per-item work in parallel with the results taken in list order: `work(i)` runs on the pool (and
// on the calling thread while it would otherwise wait) for i = 0 … count − 1, at most `window`
// items ahead of the consumer, and `consume(i, result)` runs on the calling thread in index order.
// Results are dropped once consumed, so memory is bounded by the window, not by the list.
// When `consume` throws, the items not yet started are skipped, the running ones finish, and the
// exception propagates. `work` must not throw. Cancelling stops the loop before the next item is
// started or consumed.
template <typename Work, typename Consume>
Status orderedMap(Pool pool, int count, int window, const Work& work, const Consume& consume,
                  const KestCancelToken& token = {});

// ---- implementation --------------------------------------------------------------------------------

namespace detail {
// Starts `task` on a pool thread of `pool`; the thread runs it with the pool's priority.
void start(Pool pool, std::function<void()> task);
}  // namespace detail

template <typename Work, typename Consume>
Status orderedMap(Pool requested, int count, int window, const Work& work, const Consume& consume,
                  const KestCancelToken& token) {
    using Result = std::invoke_result_t<const Work&, int>;
    if (count <= 0) return Status::completed;
    const Pool pool = effectivePool(requested);
    const BackgroundScope scope(pool == Pool::background);

    // Every item lives in `results` from submission until it is consumed; pool tasks and the
    // caller take the oldest submitted item nobody has started.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::optional<Result>> results;  // index − consumed
        int consumed = 0;
        int submitted = 0;
        int started = 0;
        int active = 0;       // pool tasks inside `work`
        bool closed = false;  // the caller has left: late tasks must not touch `work`
        bool stopped = false;
    };
    auto shared = std::make_shared<Shared>();
    const Work* workPointer = &work;
    // Runs one unstarted item, if any; returns false when there was none. Called with the lock held.
    const auto runOne = [shared, workPointer, token](std::unique_lock<std::mutex>& lock) {
        if (shared->stopped || shared->started >= shared->submitted || token.isCancelled()) return false;
        const int index = shared->started++;
        lock.unlock();
        std::optional<Result> result((*workPointer)(index));
        lock.lock();
        shared->results[std::size_t(index - shared->consumed)] = std::move(result);
        shared->changed.notify_all();
        return true;
    };
    const auto poolTask = [shared, runOne] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        if (shared->closed) return;
        ++shared->active;
        runOne(lock);
        --shared->active;
        shared->changed.notify_all();
    };
    const auto close = [&shared] {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->closed = true;
        shared->stopped = true;
        shared->changed.wait(lock, [&] { return shared->active == 0; });
    };

    const int ahead = std::max(1, window);
    try {
        for (int index = 0; index < count; ++index) {
            std::optional<Result> result;
            {
                std::unique_lock<std::mutex> lock(shared->mutex);
                while (shared->submitted < count && shared->submitted < index + ahead) {
                    shared->results.emplace_back();
                    ++shared->submitted;
                    lock.unlock();
                    detail::start(pool, poolTask);
                    lock.lock();
                }
                for (;;) {
                    if (token.isCancelled()) break;
                    if (shared->results.front()) break;
                    if (!runOne(lock)) {
                        shared->changed.wait(
                            lock, [&] { return bool(shared->results.front()) || shared->started < shared->submitted; });
                    }
                }
                if (token.isCancelled() && !shared->results.front()) {
                    lock.unlock();
                    close();
                    return Status::cancelled;
                }
                result = std::move(shared->results.front());
                shared->results.pop_front();
                ++shared->consumed;
            }
            consume(index, std::move(*result));
            if (token.isCancelled() && index + 1 < count) {
                close();
                return Status::cancelled;
            }
        }
    } catch (...) {
        close();
        throw;
    }
    close();
    return Status::completed;
}

}  // namespace KestParallel
