#include "LensmereApp/App/ProcessMemory.h"

#include "support/FakeScheduler.h"

#include <gtest/gtest.h>

#include <vips/vips.h>

#include <vector>

TEST(ProcessMemoryTest, TheWindowsDecodesRunOnOneLibvipsWorkerEachWithTheOperationCacheOff) {
    ProcessMemory::configureForManyDecodes();
    EXPECT_EQ(vips_concurrency_get(), 1);
    EXPECT_EQ(vips_cache_get_max(), 0);
}

// A held arrow frees a preview's buffers with every image: its trims wait for a pause, but never past the longest
// wait, and each runs on a worker.
TEST(ProcessMemoryTest, TrimsWaitForAPauseInTheChangesButNeverLongerThanTheLongestWait) {
    auto scheduler = std::make_shared<FakeScheduler>();
    std::vector<qint64> trimmedAt;
    bool onWorker = true;
    HeapTrimmer trimmer(
        scheduler,
        [&] {
            trimmedAt.push_back(scheduler->now());
            onWorker = onWorker && scheduler->isRunningWork();
        },
        1000, 3000);

    // A change every 40 ms for 7 s: not a trim per change, one each time the longest wait is over.
    const qint64 start = scheduler->now();
    for (int step = 0; step < 175; ++step) {
        trimmer.poke();
        scheduler->advance(40);
        scheduler->runUntilIdle();
    }
    ASSERT_EQ(trimmedAt.size(), 2u);
    EXPECT_EQ(trimmedAt[0] - start, 3000);
    EXPECT_EQ(trimmedAt[1] - trimmedAt[0], 3000);
    // The last change was 40 ms ago: the next trim starts a second after it, on a worker.
    scheduler->advance(959);
    EXPECT_EQ(trimmer.trimsStarted(), 2);
    scheduler->advance(1);
    EXPECT_EQ(trimmer.trimsStarted(), 3);
    scheduler->runUntilIdle();
    ASSERT_EQ(trimmedAt.size(), 3u);
    EXPECT_TRUE(onWorker);
    // Still: nothing more.
    scheduler->advance(5000);
    scheduler->runUntilIdle();
    EXPECT_EQ(trimmedAt.size(), 3u);
}

TEST(ProcessMemoryTest, ATrimStillRunningIsNeverJoinedByAnotherAndItsSuccessorComesAfterIt) {
    auto scheduler = std::make_shared<FakeScheduler>();
    int trims = 0;
    HeapTrimmer trimmer(
        scheduler, [&trims] { ++trims; }, 1000);
    trimmer.poke();
    scheduler->advance(1000);
    ASSERT_EQ(trimmer.trimsStarted(), 1);
    // The worker has not run it yet, and the pictures change again and are still for three intervals.
    trimmer.poke();
    scheduler->advance(3000);
    EXPECT_EQ(trimmer.trimsStarted(), 1);
    EXPECT_EQ(scheduler->detachedWaiting(), 1u);
    scheduler->runUntilIdle();
    EXPECT_EQ(trims, 1);
    // The change meanwhile gets its trim once the first is over.
    scheduler->advance(1000);
    scheduler->runUntilIdle();
    EXPECT_EQ(trims, 2);
}
