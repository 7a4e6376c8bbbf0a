/*
 * Tests cancellation tokens and the parallel loops that run on a foreground and a background pool.
 * The bodies record what happened in atomics or, where calls are known not to overlap, in plain
 * containers, and the checks run once the loop has returned. Bodies refer to locals of the test,
 * so a loop must not return while a worker is still inside one. Most checks are bounds that hold
 * for any number of workers and any scheduling.
 */
#include "KestKit/Utilities/KestParallel.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using KestParallel::Pool;
using KestParallel::Status;

TEST(KestCancelTokenTest, CopiesShareOneFlagAndANewRequestCancelsTheOlderOne) {
    // A default token has no flag behind it: cancel does nothing, and canBeCancelled tells it
    // apart from one that is merely not cancelled yet.
    const KestCancelToken never;
    never.cancel();
    EXPECT_FALSE(never.isCancelled());
    EXPECT_FALSE(never.canBeCancelled());

    const KestCancelToken token = KestCancelToken::make();
    const KestCancelToken copy = token;
    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());

    KestCancelSource source;
    const KestCancelToken first = source.next();
    // Asking for the second token cancels the first. A source thus has one live token at a time,
    // the one from the latest request.
    const KestCancelToken second = source.next();
    EXPECT_TRUE(first.isCancelled());
    EXPECT_FALSE(second.isCancelled());
    source.cancelCurrent();
    EXPECT_TRUE(second.isCancelled());
}

TEST(KestParallelTest, EveryIndexRunsExactlyOnceOnEitherPool) {
    for (const Pool pool : {Pool::foreground, Pool::background}) {
        for (const int count : {0, 1, 3, 1000}) {
            // Each index has its own counter, so a skipped index shows as 0 and one handed out
            // twice as 2. Atomics cannot be moved, so the vector gets its final size at once. A
            // count of 0 must still complete.
            std::vector<std::atomic<int>> runs(std::size_t(std::max(count, 1)));
            EXPECT_EQ(KestParallel::forEach(pool, count, [&](int i) { ++runs[std::size_t(i)]; }), Status::completed);
            for (int i = 0; i < count; ++i)
                EXPECT_EQ(runs[std::size_t(i)].load(), 1) << i;
        }
    }
}

TEST(KestParallelTest, EachWorkerKeepsItsOwnState) {
    struct Counter {
        // A plain int suffices because one worker alone touches its state.
        int taken = 0;
    };
    std::atomic<int> total{0};
    std::atomic<int> statesSeenTwice{0};
    EXPECT_EQ(KestParallel::forEachWithState<Counter>(Pool::foreground, 500,
                                                      [&](int, Counter& state) {
                                                          // The first index a state sees finds 0 and is not
                                                          // counted, later ones are. With 8 states for the 500
                                                          // indices the sum would be 492, and with a fresh
                                                          // state per index it would stay 0.
                                                          if (state.taken++ > 0) ++statesSeenTwice;
                                                          ++total;
                                                      }),
              Status::completed);
    EXPECT_EQ(total.load(), 500);
    // 500 indices over at most a few dozen workers: states are reused, not made per index.
    EXPECT_GT(statesSeenTwice.load(), 0);
}

TEST(KestParallelTest, CancellingStopsWithinTheIndicesAlreadyStarted) {
    const KestCancelToken token = KestCancelToken::make();
    std::atomic<int> startedAfterCancel{0};
    std::atomic<int> started{0};
    const Status status = KestParallel::forEach(
        Pool::foreground, 10000,
        [&](int) {
            // Counts bodies that begin after the cancel. Reading the token before started is
            // raised keeps the cancelling body itself out of the count.
            if (token.isCancelled()) ++startedAfterCancel;
            // The first body to start cancels; the others hold their worker until it has, so no
            // worker can run ahead to the end of the list first.
            if (++started == 1) token.cancel();
            // The wait ends for certain, because whichever body raises started to 1 cancels
            // without waiting for another.
            while (!token.isCancelled())
                std::this_thread::yield();
        },
        token);
    EXPECT_EQ(status, Status::cancelled);
    // Each of the other workers may finish the one index it had taken when the cancel came.
    EXPECT_LT(startedAfterCancel.load(), KestParallel::workerCount(Pool::foreground));

    std::atomic<int> none{0};
    // The token is already cancelled when this loop begins, so not one body may run.
    EXPECT_EQ(KestParallel::forEach(
                  Pool::background, 10, [&](int) { ++none; }, token),
              Status::cancelled);
    EXPECT_EQ(none.load(), 0);
}

TEST(KestParallelTest, AThrowingBodyFailsTheLoop) {
    // The exception does not reach the caller but turns into a status. This differs from
    // orderedMap, where an exception from consume is thrown on.
    EXPECT_EQ(KestParallel::forEach(Pool::foreground, 1000,
                                    [&](int i) {
                                        if (i == 3) throw std::bad_alloc();
                                    }),
              Status::failed);
}

TEST(KestParallelTest, NestedLoopsFinishAndForegroundWorkInsideBackgroundWorkStaysInTheBackground) {
    // Every worker of the outer loop starts inner loops on a pool whose threads are all busy with
    // outer work: the callers work the inner loops themselves.
    std::atomic<int> inner{0};
    std::atomic<int> promoted{0};
    EXPECT_EQ(KestParallel::effectivePool(Pool::foreground), Pool::foreground);
    EXPECT_EQ(KestParallel::forEach(Pool::background, 64,
                                    [&](int) {
                                        // Asking for the foreground from inside background work
                                        // must give the background pool. Otherwise inner loops
                                        // would compete with foreground work at its priority.
                                        if (KestParallel::effectivePool(Pool::foreground) != Pool::background)
                                            ++promoted;
                                        KestParallel::forEach(Pool::foreground, 64, [&](int) {
                                            KestParallel::forEach(Pool::foreground, 4, [&](int) { ++inner; });
                                        });
                                    }),
              Status::completed);
    // Three levels multiply to 64 * 64 * 4 = 16384 bodies. A loop that waited for a free pool
    // thread would hang before reaching this line.
    EXPECT_EQ(inner.load(), 64 * 64 * 4);
    EXPECT_EQ(promoted.load(), 0);
    // The calling thread may have run outer bodies itself, so its background state must be undone
    // when the loop ends.
    EXPECT_EQ(KestParallel::effectivePool(Pool::foreground), Pool::foreground);
}

// Work may run in any order on several threads, but results are consumed one at a time from index
// 0 upwards. The window limits how far work runs ahead of consumption, and with it how many
// results wait in memory.
TEST(KestParallelTest, OrderedMapConsumesInOrderWithinItsWindow) {
    for (const int window : {1, 3, 64}) {
        std::atomic<int> consumedSoFar{0};
        std::atomic<int> worstLead{0};
        std::vector<int> consumed;
        const Status status = KestParallel::orderedMap(
            Pool::background, 200, window,
            [&](int i) {
                // With a window of 3, index 5 may start once 0 to 2 are consumed: 5 - 3 = 2, which
                // is below the window. Consumption going on meanwhile can only make the measured
                // lead smaller.
                const int lead = i - consumedSoFar.load();
                int seen = worstLead.load();
                // Keeps the maximum without a lock. When another thread gets in first, the failed
                // exchange loads its value into seen, and the loop tries again only if this lead
                // is still larger.
                while (lead > seen && !worstLead.compare_exchange_weak(seen, lead)) {
                }
                return i * 3;
            },
            [&](int i, int result) {
                EXPECT_EQ(result, i * 3);
                // The vector has no lock, so this relies on calls of consume not overlapping.
                consumed.push_back(i);
                ++consumedSoFar;
            });
        EXPECT_EQ(status, Status::completed);
        ASSERT_EQ(consumed.size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(consumed[std::size_t(i)], i);
        EXPECT_LT(worstLead.load(), window) << window;
    }
}

TEST(KestParallelTest, OrderedMapStopsOnCancelAndRethrowsWhatConsumeThrows) {
    const KestCancelToken token = KestCancelToken::make();
    std::vector<int> consumed;
    std::atomic<int> worked{0};
    const Status status = KestParallel::orderedMap(
        Pool::background, 1000, 8,
        [&](int i) {
            ++worked;
            return i;
        },
        [&](int i, int) {
            consumed.push_back(i);
            if (i == 2) token.cancel();
        },
        token);
    EXPECT_EQ(status, Status::cancelled);
    // Index 2 cancels from inside its own consume call, so it is still recorded, but 3 is not
    // delivered even if its result is ready.
    EXPECT_EQ(consumed, (std::vector<int>{0, 1, 2}));
    // At most the three consumed indices plus a window of eight can have been worked on, far from
    // the 1000 asked for.
    EXPECT_LE(worked.load(), 3 + 8);

    std::atomic<int> started{0};
    EXPECT_THROW(KestParallel::orderedMap(
                     Pool::foreground, 1000, 4,
                     [&](int i) {
                         ++started;
                         return i;
                     },
                     [](int i, int) {
                         if (i == 1) throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    // Consume throws on its second call, so two indices plus a window of four is the most that may
    // have started.
    EXPECT_LE(started.load(), 2 + 4);
}

// The outer loop can occupy the whole pool while each body starts an ordered map on that same
// pool. Each map must get on without waiting for a thread that another one holds, or the test
// hangs.
TEST(KestParallelTest, OrderedMapsInsideBusyPoolThreadsDoNotWaitForEachOther) {
    std::atomic<long> sum{0};
    EXPECT_EQ(KestParallel::forEach(Pool::background, 32,
                                    [&](int) {
                                        KestParallel::orderedMap(
                                            Pool::background, 50, 4, [](int i) { return i; },
                                            [&](int, int value) { sum += value; });
                                    }),
              Status::completed);
    // Each map adds 0 to 49, which is 1225, and 32 of them make 39200. The sum is atomic because
    // consumers of different maps run at the same time.
    EXPECT_EQ(sum.load(), 32L * (49 * 50 / 2));
}

TEST(KestParallelTest, BackgroundPoolThreadsRunBelowNormalPriority) {
    // On Linux the nice value belongs to the single thread, so it is asked for by thread id.
    const auto niceOfThisThread = [] { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))); };
    std::promise<std::pair<int, bool>> seen;
    KestParallel::detail::start(Pool::background, [&] {
        seen.set_value({niceOfThisThread(), KestParallel::effectivePool(Pool::foreground) == Pool::background});
    });
    const int callerNice = niceOfThisThread();
    // Waiting for the future keeps the promise alive until the task has set it, and makes the
    // values readable here.
    const auto [nice, inBackground] = seen.get_future().get();
    // A higher nice value means lower priority. If the test itself already runs at 15, the pool
    // thread must not come out below 15, hence the maximum.
    EXPECT_GE(nice, std::max(10, callerNice));
    EXPECT_TRUE(inBackground);
    std::promise<int> foreground;
    KestParallel::detail::start(Pool::foreground, [&] { foreground.set_value(niceOfThisThread()); });
    EXPECT_EQ(foreground.get_future().get(), callerNice);
}
