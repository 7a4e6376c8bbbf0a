#pragma once
// Per-file work on every core with results taken in list order: `work(i)` runs on a pool of the
// call's own for i = 0 … count − 1, at most `window` items ahead of the consumer, and
// `consume(i, result)` runs on the calling thread in index order. Results are dropped as soon as
// they are consumed, so memory is bounded by the window, not by the list.
//
// The pool is the call's own so that a caller which is itself a task of the global pool never
// waits on work queued behind it. When `consume` throws, the items not yet started are skipped,
// the running ones finish, and the exception propagates. `work` must not throw.
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <deque>
#include <optional>
#include <type_traits>

namespace OrderedParallelMap {

inline int defaultWindow() { return std::max(1, QThread::idealThreadCount()) * 2; }

template <typename Work, typename Consume>
void run(int count, int window, const Work& work, const Consume& consume) {
    using Result = std::invoke_result_t<const Work&, int>;
    if (count <= 0) return;
    std::atomic<bool> stopped{false};
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    std::deque<QFuture<std::optional<Result>>> pending;
    const int ahead = std::max(1, window);
    int submitted = 0;
    const auto submit = [&] {
        const int index = submitted++;
        pending.push_back(QtConcurrent::run(&pool, [&work, &stopped, index]() -> std::optional<Result> {
            if (stopped.load(std::memory_order_relaxed)) return std::nullopt;
            return work(index);
        }));
    };
    try {
        for (int index = 0; index < count; ++index) {
            while (submitted < count && submitted < index + ahead) submit();
            std::optional<Result> result = pending.front().result();
            pending.pop_front();
            consume(index, std::move(*result));
        }
    } catch (...) {
        stopped = true;
        pending.clear();
        pool.waitForDone();
        throw;
    }
}

}  // namespace OrderedParallelMap
