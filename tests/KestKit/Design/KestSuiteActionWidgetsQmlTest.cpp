// The quick-actions strip and the gauge card offscreen: every chip and button pressed in the view,
// then the command files and tool calls read back.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestSuiteQuickActionsStrip.h"
#include "KestKit/Design/KestVirtualMemoryGaugeCard.h"
#include "KestKit/Design/SuiteActionsWorld.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>
#include <QTest>

using namespace SuiteActionsTest;

namespace {

constexpr KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
constexpr KestSuiteApp reaper = KestSuiteApp::of(KestAppIdentity::kestReaper);
constexpr KestSuiteApp sensors = KestSuiteApp::of(KestAppIdentity::kestSensors);

// By the visual tree, so a popup's content (shown in the window's overlay) is found too.
QQuickItem* find(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* item : root->childItems())
        if (QQuickItem* found = find(item, name)) return found;
    return nullptr;
}

// A failed ASSERT_TRUE returns from this helper only. The calling test records the failure and
// carries on with its next step.
void press(QQuickView& view, QQuickItem* item) {
    ASSERT_TRUE(item);
    QTest::mouseClick(&view, Qt::LeftButton, {},
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// No value means that no command file could be opened for the member.
std::optional<KestSuiteCommandEnvelope> command(const World& w, KestSuiteApp member) {
    QFile file(w.commandFile(member));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return KestSuiteCommandEnvelope::fromJson(file.readAll());
}

// A tool that has not run leaves no log, which reads as empty bytes here and so fails a comparison
// with expected calls.
QByteArray calls(const World& w, const char* name) {
    QFile file(w.tools.filePath(QString::fromLatin1(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(KestSuiteActionWidgetsQml, EveryChipOfTheStripSendsItsCommand) {
    World w;
    for (KestSuiteApp member : {memory, reaper, sensors})
        w.install(member);
    w.tool(memory, "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/memory-calls\"");
    w.tool(reaper, "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/reaper-calls\"");
    KestSuiteQuickActionsStrip strip(nullptr, w.context);
    QStringList feedback;
    strip.setOnFeedback([&](const QString& text) { feedback << text; });
    KestVirtualMemorySummary summary;
    summary.frozenAppCount = 2;
    strip.setSummary(summary);
    strip.setCurrentApp(KestSuiteApp::of(KestAppIdentity::kestGallery));
    w.scheduler.runUntilIdle();
    ASSERT_EQ(strip.chips().size(), 9);

    QmlScene qml(
        "import QtQuick\nimport KestKit.Design\nItem { width: 1400; height: 200\n"
        "  required property SuiteQuickActionsStripModel stripModel\n"
        "  SuiteQuickActionsStrip { width: 1400; model: stripModel } }\n",
        kestQmlImportPath(), {{"stripModel", QVariant::fromValue<QObject*>(&strip)}});
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    EXPECT_TRUE(find(qml.view.contentItem(), "stripHeader"));
    // The chips are numbered from 1. The search starts at the window's content item because the
    // confirmation lives in a popup outside the strip's own items.
    for (int number = 1; number <= 9; ++number) {
        press(qml.view, find(qml.view.contentItem(), QStringLiteral("chip%1").arg(number)));
        // Chip 4 only opens a confirmation. The press on confirmKill is what leads to kill-frozen,
        // and the popup has to become visible before it can be found.
        if (number == 4) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return find(qml.view.contentItem(), "confirmKill") != nullptr; }, 10000));
            press(qml.view, find(qml.view.contentItem(), "confirmKill"));
        }
        // Draining the scheduler after each press lets one chip finish before the next is pressed,
        // which gives the logs a fixed order.
        w.scheduler.runUntilIdle();
    }
    // Each press must report once, although only three of the nine run a tool: two for memory and
    // one for reaper.
    EXPECT_EQ(feedback.size(), 9) << feedback.join(u'|').toStdString();
    EXPECT_EQ(calls(w, "memory-calls"), "offload --mode gentle --json\nthaw --all --json\n");
    EXPECT_EQ(calls(w, "reaper-calls"), "kill-frozen --json\n");
    // One pending command per member: the last file chip pressed for it.
    EXPECT_EQ(command(w, memory)->kind, KestSuiteCommandKind::memoryOpenDiskLab);
    EXPECT_EQ(command(w, reaper)->kind, KestSuiteCommandKind::reaperOpenAnalytics24h);
    EXPECT_EQ(command(w, sensors)->kind, KestSuiteCommandKind::sensorsOpenThermalsPower);

    // Compact: no header, chips 3, 7 and 9 gone.
    strip.setCompact(true);
    // Gives the view a chance to react to the changed property before its items are searched.
    QCoreApplication::processEvents();
    EXPECT_FALSE(find(qml.view.contentItem(), "stripHeader"));
    for (int number : {3, 7, 9})
        EXPECT_FALSE(find(qml.view.contentItem(), QStringLiteral("chip%1").arg(number))) << number;
}

TEST(KestSuiteActionWidgetsQml, TheCardsButtonsSendTheirCommands) {
    World w;
    w.install(memory);
    w.tool(memory, "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/memory-calls\"");
    KestVirtualMemoryGaugeCard card(nullptr, w.context);
    QStringList feedback;
    card.setOnFeedback([&](const QString& text) { feedback << text; });
    KestVirtualMemorySummary summary;
    summary.frozenAppCount = 1;
    // The summary is set first, then refresh is called and its queued work drained, so the card is
    // settled before the view binds to it.
    card.setSummary(summary);
    card.refresh();
    w.scheduler.runUntilIdle();

    QmlScene qml(
        "import QtQuick\nimport KestKit.Design\nItem { width: 800; height: 400\n"
        "  required property VirtualMemoryGaugeCardModel cardModel\n"
        "  VirtualMemoryGaugeCard { width: 800; model: cardModel } }\n",
        kestQmlImportPath(), {{"cardModel", QVariant::fromValue<QObject*>(&card)}});
    ASSERT_TRUE(qml.ready()) << qml.error();
    ASSERT_TRUE(qml.show());
    // The test sets no width on the card object itself. The 800 has to arrive from the QML item,
    // and the side-by-side arrangement is checked at that width.
    EXPECT_EQ(card.availableWidth(), 800);
    EXPECT_TRUE(card.barsSideBySide());
    for (const char* button : {"smartOffloadButton", "thawButton", "diskLabButton"}) {
        press(qml.view, find(qml.view.contentItem(), QString::fromLatin1(button)));
        w.scheduler.runUntilIdle();
    }
    // Three presses give two feedback texts, unlike the strip, where every press gave one. The log
    // and the command file below show that all three buttons still took effect.
    EXPECT_EQ(feedback.size(), 2);
    EXPECT_EQ(calls(w, "memory-calls"), "offload --mode gentle --json\nthaw --all --json\n");
    EXPECT_EQ(command(w, memory)->kind, KestSuiteCommandKind::memoryOpenDiskLab);
}
