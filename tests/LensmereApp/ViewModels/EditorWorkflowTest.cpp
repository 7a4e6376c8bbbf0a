// The whole road on real services: a generated folder is opened, an image is loaded, edited,
// refreshed, left and returned to, and moved to the (private) Trash — on the fake clock.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"

#include "KestKit/Scheduling/QtScheduler.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFile>
#include <QTest>
#include <atomic>
#include <numeric>

namespace {

class EditorWorkflow : public EditorFixture {};

TEST_F(EditorWorkflow, OpenLoadEditRefreshNavigateAndTrash) {
    realSeams = true;
    writePhoto("1-wide.jpg", 2400, 1600);
    const QString portrait = photo("2-portrait.jpg");
    ASSERT_TRUE(
        TestImages::writeJpeg(portrait, TestImages::makeGradient(300, 200), 90, 6));  // shown upright: 200 × 300
    writePhoto("3-alpha.png", 64, 64);
    writeBytes("4-broken.jpg", "not a jpeg");
    writeBytes("readme.txt", "not listed");

    EditorViewModel& m = vm();
    m.openURLs({scratch.filePath("photos")});
    EXPECT_EQ(names(), (QStringList{"1-wide.jpg", "2-portrait.jpg", "3-alpha.png", "4-broken.jpg"}));
    EXPECT_EQ(current(), "1-wide.jpg");
    EXPECT_EQ(m.previewBaseCG().size(), QSize(1800, 1200));
    settleStill();
    EXPECT_EQ(m.originalSourceCG().size(), QSize(2400, 1600));
    EXPECT_EQ(m.exportOptions().targetWidth, 2400);
    EXPECT_EQ(m.thumbnails().size(), 3);  // the broken file has none
    EXPECT_EQ(m.thumbnails().value(photo("2-portrait.jpg")).size(), QSize(147, 220));
    const double lumaBefore = std::accumulate(m.histogram().luma.begin(), m.histogram().luma.end(), 0.0);
    EXPECT_GT(lumaBefore, 0);

    // Edit and refresh: the stage and the histogram change, the untouched preview stays.
    auto edit = m.adjustments();
    edit.exposure = 1.5;
    m.setAdjustments(edit);
    m.refreshPreview();
    EXPECT_TRUE(m.hasUnsavedEdits());
    EXPECT_NE(m.renderedDisplayImage().cacheKey(), m.originalDisplayImage().cacheKey());
    EXPECT_GT(TestImages::pixelAt(m.renderedDisplayImage(), 900, 600).lightness(),
              TestImages::pixelAt(m.originalDisplayImage(), 900, 600).lightness());
    const auto full = m.renderFullResolutionOutput();
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), QSize(2400, 1600));

    // Navigate: the portrait comes upright; the edits of the wide one are kept for the session.
    m.navigateNext();
    settle();
    EXPECT_EQ(current(), "2-portrait.jpg");
    EXPECT_EQ(m.previewBaseCG().size(), QSize(200, 300));
    EXPECT_FALSE(m.hasUnsavedEdits());
    m.navigatePrevious();
    EXPECT_EQ(m.adjustments().exposure, 1.5);
    m.navigateNext();
    settle();

    // Trash the portrait: it is in the private Trash and the next image is in view.
    m.moveCurrentToTrash();
    EXPECT_EQ(m.toastMessage(), "Moved to Trash");
    EXPECT_FALSE(QFile::exists(portrait));
    EXPECT_TRUE(QFile::exists(scratch.filePath("data/Trash/files/2-portrait.jpg")));
    EXPECT_EQ(current(), "3-alpha.png");
    settle();
    EXPECT_TRUE(m.hasImage());
    EXPECT_FALSE(m.thumbnails().contains(portrait));
    scheduler->advance(3000);
    EXPECT_FALSE(m.toastMessage());

    // The broken one: an empty stage, no message.
    m.navigateNext();
    settle();
    EXPECT_FALSE(m.hasImage());
    EXPECT_FALSE(m.toastMessage());
}

}  // namespace

namespace {

// The window closes while the pools still decode: the work finishes on services it keeps alive, and
// its hops find the view model gone.
TEST_F(EditorWorkflow, ClosingWhileThePoolsDecodeIsSafe) {
    for (int i = 0; i < 12; ++i)
        writePhoto(QString("p%1.jpg").arg(i), 900, 600);
    auto real = std::make_shared<QtScheduler>();
    {
        EditorSeams seams;
        seams.scheduler = real;
        EditorViewModel m(seams);
        m.openURLs({scratch.filePath("photos")});
        // The preview lands from its worker; the full-size decode and the reading ahead are still running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return m.hasImage(); }, 60000));
    }
    real->waitForDetached();
    QCoreApplication::processEvents();  // the queued hops run against a guard that is gone
    {
        // A view model that made its own scheduler waits for its work as it goes.
        EditorViewModel m;
        m.openURLs({scratch.filePath("photos")});
    }
    QCoreApplication::processEvents();
    SUCCEED();
}

}  // namespace

namespace {

int niceOfThisThread() {
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

// Thumbnails and read-ahead run below the GUI thread; the work a person waits for does not. Linux gives no
// effect to a pool's QThread priority, so the priority is the thread's own.
TEST(QtSchedulerPriority, BackgroundWorkRunsBelowNormalPriorityAndTheUsersWorkDoesNot) {
    QtScheduler scheduler;
    std::atomic<int> background{-100}, user{-100};
    scheduler.runDetached(TaskPriority::utility, [&](const TaskHandle&) { background = niceOfThisThread(); });
    scheduler.runDetached(TaskPriority::userInitiated, [&](const TaskHandle&) { user = niceOfThisThread(); });
    scheduler.waitForDetached();
    const int caller = niceOfThisThread();
    EXPECT_GE(background.load(), std::max(10, caller));
    EXPECT_EQ(user.load(), caller);
}

}  // namespace
