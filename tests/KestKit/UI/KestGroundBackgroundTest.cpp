// The moving ground: its rules as tables, and the item offscreen (layout tolerance, every stop source, clicks
// passing through).
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/UI/KestGroundBackground.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>

using namespace KestGroundMotion;

TEST(KestGroundMotion, EveryStopSourceStopsAndAnAbsentOneAllows) {
    StopSources running;
    // Motion needs all three window conditions, so the baseline sets them by hand. Each case below
    // changes one thing from here.
    running.hasWindow = running.windowVisible = running.windowExposed = true;
    EXPECT_TRUE(shouldRunMotion(running));
    // Power saving may be unknown. Unset and false both allow motion, and only true stops it.
    running.powerSaving = false;
    EXPECT_TRUE(shouldRunMotion(running));
    const std::vector<std::function<void(StopSources&)>> stops{
        [](StopSources& s) { s.staticMotion = true; },   [](StopSources& s) { s.reduceMotion = true; },
        [](StopSources& s) { s.screenAsleep = true; },   [](StopSources& s) { s.applicationHidden = true; },
        [](StopSources& s) { s.powerSaving = true; },    [](StopSources& s) { s.hasWindow = false; },
        [](StopSources& s) { s.windowVisible = false; }, [](StopSources& s) { s.windowMinimised = true; },
        [](StopSources& s) { s.windowExposed = false; }, [](StopSources& s) { s.covered = true; },
    };
    for (size_t i = 0; i < stops.size(); ++i) {
        // A fresh copy for each source keeps the stops from adding up, so each one is shown to be
        // enough alone.
        StopSources s = running;
        stops[i](s);
        EXPECT_FALSE(shouldRunMotion(s)) << "source " << i;
    }
}

TEST(KestGroundMotion, IntensityPeaksFocalShiftAndTolerance) {
    // Intensity is held between 0 and 1.35, and a value that is not a number counts as 0.
    EXPECT_EQ(clampedIntensity(2.0), 1.35);
    EXPECT_EQ(clampedIntensity(-1), 0);
    EXPECT_EQ(clampedIntensity(std::nan("")), 0);
    const KestRegionalGlowLobe bloom{KestGlowColorRole::primaryBloom, {0.5, 0.4}, 0.3, 0.2, 0.70, true};
    const KestRegionalGlowLobe shadow{KestGlowColorRole::abyssShadow, {0.5, 0.9}, 0.4, 0.3, 0.5, false};
    EXPECT_DOUBLE_EQ(lobePeak(bloom, 2.0), 0.92);  // 0.70 × 1.35 = 0.945, capped
    EXPECT_DOUBLE_EQ(lobePeak(bloom, 0), 0);
    // The shadow lobe ignores intensity: its peak is 0.5 at 2.0 and at 0 alike, so turning the
    // glow down does not remove the shading.
    EXPECT_DOUBLE_EQ(lobePeak(shadow, 2.0), 0.5);
    EXPECT_DOUBLE_EQ(lobePeak(shadow, 0), 0.5);

    const LobeGeometry moved = layoutLobe(bloom, 1000, 500, {0.1, 0.2});
    // The shift is added to the centre as a fraction of the size: (0.5 + 0.1) × 1000 = 600 and
    // (0.4 + 0.2) × 500 = 300. The radii are fractions too, so the width is 2 × 0.3 × 1000 = 600.
    EXPECT_DOUBLE_EQ(moved.position.x(), 600);
    EXPECT_DOUBLE_EQ(moved.position.y(), 300);
    EXPECT_EQ(moved.size, QSizeF(600, 200));
    const LobeGeometry quarter = layoutLobe(shadow, 1000, 500, {0.1, 0.2});
    // The shadow follows a quarter of the shift: (0.5 + 0.025) × 1000 = 525 and (0.9 + 0.05) × 500
    // = 475.
    EXPECT_DOUBLE_EQ(quarter.position.x(), 525);
    EXPECT_DOUBLE_EQ(quarter.position.y(), 475);
    EXPECT_EQ(layoutLobe(bloom, 2, 2, {std::nan(""), 0}).size,
              QSizeF(2, 2));  // never below 1 px radii, NaN shift is none

    // A change of 0.4 on both axes is tolerated, while 0.6 on either axis alone is enough for a
    // new layout.
    EXPECT_FALSE(needsRelayout({400, 300}, {400.4, 300.4}));
    EXPECT_TRUE(needsRelayout({400, 300}, {400.6, 300}));
    EXPECT_TRUE(needsRelayout({400, 300}, {400, 299.4}));
}

TEST(KestGroundMotion, ClosedPacedPathAndKeyFramedLoops) {
    const KestRegionalGlowLobe centre{KestGlowColorRole::ambientLift, {0.5, 0.5}, 0.3, 0.3, 0.4, true};
    const QList<QPointF> path = driftPath({200, 100}, 400, 200, centre, 1);
    // The last point repeats the first, so 57 points make 56 steps and the loop closes without a
    // jump.
    ASSERT_EQ(path.size(), 57);
    EXPECT_NEAR(path.first().x(), path.last().x(), 1e-9);
    EXPECT_NEAR(path.first().y(), path.last().y(), 1e-9);
    const double D = period(1);
    EXPECT_EQ(D, 11.5);
    EXPECT_EQ(pacedPosition(path, 0, D), path.first());
    EXPECT_NEAR(pacedPosition(path, D, D).x(), path.first().x(), 1e-6);
    EXPECT_NE(pacedPosition(path, D / 3, D), path.first());
    // A time that is not a number falls back to the start of the path, and an empty path gives the
    // origin.
    EXPECT_EQ(pacedPosition(path, std::nan(""), D), path.first());
    EXPECT_EQ(pacedPosition({}, 1, D), QPointF());

    // The loops start and end at rest, and stay inside their key values.
    EXPECT_EQ(scaleAt(centre, 1, 0), QSizeF(1, 1));
    EXPECT_DOUBLE_EQ(breathAt(centre, 1, 0), 1);
    // Both extremes start from the resting value 1 and are found by sampling every 0.05. A sample
    // can miss the exact turning point, hence the tolerance of 0.01 below.
    double lowest = 1, widest = 1;
    for (double t = 0; t < 0.82 * D; t += 0.05) {
        lowest = std::min(lowest, breathAt(centre, 1, t));
        widest = std::max(widest, scaleAt(centre, 1, t).width());
    }
    EXPECT_NEAR(lowest, 1 - 0.34, 0.01);  // ambient lift breathes by 0.34
    EXPECT_NEAR(widest, 1.18, 0.01);
    const KestRegionalGlowLobe shadow{KestGlowColorRole::abyssShadow, {0.5, 0.9}, 0.4, 0.3, 0.5, false};
    // The shadow lobe does not breathe: in the middle of the loop its factor is still 1.
    EXPECT_DOUBLE_EQ(breathAt(shadow, 0, 3), 1);
}

namespace {

// The MouseArea is declared first and so lies beneath the ground. Its counter rises only if the
// ground lets the click through.
const char* kGroundScene = R"(
import QtQuick
import KestKit.Design

Item {
    width: 400; height: 300
    property int clicks: 0
    MouseArea { anchors.fill: parent; onClicked: parent.clicks++ }
    GroundBackground { objectName: "ground"; anchors.fill: parent; palette: "deepIndigo" }
}
)";

}  // namespace

TEST(KestGroundBackground, LaysOutPastTheToleranceStopsForEverySourceAndPassesClicks) {
    kestRegisterDesignQmlModule();
    QmlScene scene(kGroundScene, kestQmlImportPath());
    ASSERT_TRUE(scene.ready()) << scene.error();
    QQuickView& view = scene.view;
    auto* ground = view.rootObject()->findChild<KestGroundBackground*>(QStringLiteral("ground"));
    ASSERT_TRUE(ground);
    ASSERT_TRUE(scene.show());
    // The test desktop's own animation setting must not decide this test.
    ground->setReduceMotion(false);
    ground->updateAnimationPlayback();
    // The window becomes exposed through the event loop, so running is waited for, not read at
    // once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ground->running(); }, 5000));

    const int layouts = ground->layoutCount();
    ground->setSize({400.4, 300.4});
    EXPECT_EQ(ground->layoutCount(), layouts);
    // This is only 0.2 wider than the size just set, but 0.6 wider than the one last laid out.
    // Sizes are compared with the last layout; otherwise many small steps could add up with no new
    // layout.
    ground->setSize({400.6, 300});
    EXPECT_EQ(ground->layoutCount(), layouts + 1);

    // The lobes move while running and rest at their laid-out places when stopped.
    const QList<LobeGeometry> start = ground->lobeGeometry();
    // Time is moved on by hand, so the test need not wait for real frames.
    ground->advance(2.0);
    EXPECT_NE(ground->lobeGeometry()[1].position, start[1].position);

    // Each pair is a stop and its undo. Power saving is undone by making it unknown, and the last
    // pair hides the window itself, without touching the ground.
    const std::vector<std::pair<std::function<void()>, std::function<void()>>> sources{
        {[&] { ground->setMotion("static"); }, [&] { ground->setMotion("oceanDrift"); }},
        {[&] { ground->setReduceMotion(true); }, [&] { ground->setReduceMotion(false); }},
        {[&] { ground->setCovered(true); }, [&] { ground->setCovered(false); }},
        {[&] { ground->setPowerSaving(true); }, [&] { ground->setPowerSaving(std::nullopt); }},
        {[&] { ground->setScreenAsleep(true); }, [&] { ground->setScreenAsleep(false); }},
        {[&] { view.hide(); }, [&] { view.show(); }},
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        sources[i].first();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ground->running(); }, 5000)) << "source " << i;
        sources[i].second();
        // Motion must be back before the next source is tried, or that one would seem to work
        // because of the stop before it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return ground->running(); }, 5000)) << "source " << i;
    }

    // Only the grain flag changed: the picture and the layout stay.
    const int before = ground->layoutCount();
    ground->setShowGrain(true);
    EXPECT_EQ(ground->layoutCount(), before);
    ground->setIntensity(0);
    EXPECT_EQ(ground->lobePeaks()[1], 0);
    EXPECT_GT(ground->lobePeaks()[0], 0);  // the shadow lobe keeps its peak
    // Intensity is put back so that the saved picture shows the glow.
    ground->setIntensity(1);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_EQ(view.rootObject()->property("clicks").toInt(), 1);
    view.grabWindow().save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-ground.png"));
}
