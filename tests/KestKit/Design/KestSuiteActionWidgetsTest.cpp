// The quick-actions strip and the memory gauge card as models: tables of what a state shows, the width
// rules, and presses carried out against fake tools and fake desktop entries on the fake clock.
#include "KestKit/Design/KestSuiteQuickActionsStrip.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Design/KestVirtualMemoryGaugeCard.h"
#include "KestKit/Design/SuiteActionsWorld.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SuiteActionsTest;

namespace {

using Kind = KestSuiteCommandKind;
// Decimal gigabyte, as the expected texts are: 3 * GB must read "3.00 GB", while three times 1024³
// would come out as 3.22.
constexpr qint64 GB = 1'000'000'000;
constexpr KestSuiteApp memory = KestSuiteApp::of(KestAppIdentity::kestMemory);
constexpr KestSuiteApp reaper = KestSuiteApp::of(KestAppIdentity::kestReaper);
constexpr KestSuiteApp sensors = KestSuiteApp::of(KestAppIdentity::kestSensors);
constexpr KestSuiteApp gallery = KestSuiteApp::of(KestAppIdentity::kestGallery);

// Reduces the chips to their numbers in list order, so one comparison checks which chips are there
// and how they are sorted.
QList<int> numbers(const QList<KestSuiteQuickActionsStrip::Chip>& chips) {
    QList<int> list;
    for (const auto& chip : chips)
        list << chip.number;
    return list;
}

}  // namespace

// chipsFor is static and gets everything as arguments, so this test needs neither a World nor a
// strip. Across the rows, memory brings chips 1 and 3, plus 2 when apps are frozen; reaper brings
// 4 to 7; sensors brings 8 and 9.
TEST(KestSuiteQuickActionsStrip, ChipsFollowReachabilityCountsAndLayout) {
    struct Row {
        const char* what;
        QList<KestSuiteApp> reachable;
        // An unknown count and a count of 0 both hide chip 2. Chip 4 does not depend on its count:
        // it is listed with problematic unset, with 0 and with 2.
        std::optional<qint64> frozen, problematic;
        bool compact;
        QList<int> chips;
    };
    // In the first row the counts are 3 and 2, yet no chip appears: a count alone brings nothing
    // when its member is not reachable. The compact row starts from the full nine and loses 3, 7
    // and 9, which leaves 1, 2, 4, 5, 6, 8.
    const Row rows[] = {
        {"nothing reachable", {}, 3, 2, false, {}},
        {"all, no counts", {memory, reaper, sensors}, std::nullopt, std::nullopt, false, {1, 3, 4, 5, 6, 7, 8, 9}},
        {"all, frozen apps", {memory, reaper, sensors}, 3, 0, false, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"frozen count 0", {memory}, 0, std::nullopt, false, {1, 3}},
        {"compact drops 3, 7, 9", {memory, reaper, sensors}, 3, 2, true, {1, 2, 4, 5, 6, 8}},
        {"reaper only", {reaper}, 3, 2, false, {4, 5, 6, 7}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(numbers(KestSuiteQuickActionsStrip::chipsFor(row.reachable, row.frozen, row.problematic, row.compact,
                                                               KestLanguage::en)),
                  row.chips)
            << row.what;

    // The indexes below are list positions, not chip numbers. With memory, reaper and a frozen
    // count of 3 the list is 1 to 7, so en[1] is chip 2 and en[3] is chip 4. With a frozen count
    // of 0, chip 2 would drop out and en[3] would be chip 5.
    const auto en = KestSuiteQuickActionsStrip::chipsFor({memory, reaper}, 3, 2, false, KestLanguage::en);
    EXPECT_EQ(en[1].title, "Thaw Apps (3)");
    EXPECT_FALSE(en[1].emphasized);
    EXPECT_EQ(en[3].title, "Kill Frozen (2)");
    EXPECT_TRUE(en[3].emphasized);
    EXPECT_EQ(en[3].tint, KestGlassTokens::danger());
    EXPECT_EQ(en[0].helpText, "Trigger KestMemory smart memory offload in the background");
    // The frozen count stays at 3 so that the positions still match the English list. The
    // problematic count is now 0: chip 4 remains but loses its number and its emphasis.
    const auto tr = KestSuiteQuickActionsStrip::chipsFor({memory, reaper}, 3, 0, false, KestLanguage::tr);
    EXPECT_EQ(tr[1].title, "Donukları Uyandır (3)");
    EXPECT_EQ(tr[3].title, "Donmuşları Öldür");
    EXPECT_FALSE(tr[3].emphasized);
}

// The two members are reachable in different ways, reaper through a desktop entry and sensors
// through a tool, and either way is enough to bring a member's chips.
TEST(KestSuiteQuickActionsStrip, ReachabilityIsAskedOnAWorkerAndNeverIncludesTheHost) {
    World w;
    w.install(reaper);
    w.tool(sensors, "exit 0");
    KestSuiteQuickActionsStrip strip(nullptr, w.context);
    strip.setCurrentApp(reaper);
    EXPECT_TRUE(strip.isEmpty());  // nothing known before the look-up has run
    // Exactly one utility-priority job is waiting after construction and setCurrentApp, so the
    // look-up has not been done inline on the calling thread.
    EXPECT_EQ(w.scheduler.detachedOfPriority(TaskPriority::utility), 1);
    w.scheduler.runUntilIdle();
    // Reaper is installed but is the host here, so its chips 4 to 7 are left out and only those of
    // sensors remain.
    EXPECT_EQ(numbers(strip.chips()), (QList<int>{8, 9}));

    // Swapping the host swaps the result: sensors loses 8 and 9 although its tool is still there,
    // and reaper's 4 to 7 appear. The new list is read after the queue has been drained, as the
    // first one was.
    strip.setCurrentApp(sensors);
    w.scheduler.runUntilIdle();
    EXPECT_EQ(numbers(strip.chips()), (QList<int>{4, 5, 6, 7}));
    // The chip of a member the host does not show does nothing.
    strip.press(1);
    // The queue was emptied by runUntilIdle before the press, so a count of zero proves that the
    // press itself scheduled nothing.
    EXPECT_EQ(w.scheduler.detachedWaiting(), 0u);
}

// These chips hand their command over as a file that the started member is to read, so each case
// checks both the feedback and whether the file exists.
TEST(KestSuiteQuickActionsStrip, FileChipsWriteTheEnvelopeAndStartTheMemberOrSayItIsNotInstalled) {
    World w;
    // install returns the path of a file that turns up once the member has been started; it is the
    // proof of the start further down.
    const QString started = w.install(reaper);
    w.tool(memory, "exit 0");  // memory reachable through its tool only
    KestSuiteQuickActionsStrip strip(nullptr, w.context);
    QStringList feedback;
    strip.setOnFeedback([&](const QString& text) { feedback << text; });
    strip.setCurrentApp(gallery);
    w.scheduler.runUntilIdle();

    strip.press(5);  // Target Window: reaper installed, not running
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback, QStringList{"KestReaper window targeter activated"});
    QFile file(w.commandFile(reaper));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads the file back through the envelope's own parser, so the test checks the fields and
    // does not depend on the order or spacing of the JSON.
    const auto envelope = KestSuiteCommandEnvelope::fromJson(file.readAll());
    ASSERT_TRUE(envelope.has_value());
    EXPECT_EQ(envelope->kind, Kind::reaperOpenCrosshair);
    EXPECT_EQ(envelope->sourceApp, gallery);
    EXPECT_EQ(envelope->targetApp, reaper);
    // One check for three optional fields: the expression is true as soon as any of them is set,
    // so all three must be unset.
    EXPECT_FALSE(envelope->targetPID || envelope->targetName || envelope->payload);
    // The started process does not run on the fake scheduler, so this waits in real time, for up
    // to 20 seconds, and returns as soon as the file appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 20000));

    // The tool makes memory reachable, so chip 3 is offered, but a command file needs a program
    // that can be started to read it. The press therefore ends in a message.
    strip.press(3);  // Virtual Disk Lab: memory has a tool but no desktop entry
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback.last(), "KestMemory is not installed");
    EXPECT_FALSE(QFile::exists(w.commandFile(memory)));

    // A start that fails takes its file back and says so.
    writeFile(w.data.filePath("applications/" + reaper.desktopEntryName()), "[Desktop Entry]\nExec=/nonexistent/x\n");
    // The rewritten entry still exists, so reaper counts as installed and the press gets past that
    // check, then fails because the Exec program is not there. The language is changed on the
    // living strip, and the next feedback is already Turkish.
    strip.setLanguage(KestLanguage::tr);
    strip.press(7);
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback.last(), "KestReaper başlatılamadı.");
    // This is the same path the envelope was read from after press(5), so no command file of
    // either press may be left behind.
    EXPECT_FALSE(QFile::exists(w.commandFile(reaper)));
}

// Headless chips run a member's tool and report what it prints. Each fake tool is a short shell
// script, and reaper's also writes its arguments to a file beside itself, so the test can read
// back what was asked of it.
TEST(KestSuiteQuickActionsStrip, HeadlessChipsReportTheBusAndKillFrozenAsksFirst) {
    World w;
    w.tool(memory, "echo '{\"summary\":\"Offloaded 1.2 GB\"}'");
    w.tool(reaper, "printf 'kill %s\\n' \"$*\" > \"$(dirname \"$0\")/reaper-args\"\necho '{}'");
    KestSuiteQuickActionsStrip strip(nullptr, w.context);
    QStringList feedback;
    strip.setOnFeedback([&](const QString& text) { feedback << text; });
    KestReaperLiveStatus status;
    status.problematicCount = 2;
    // The \x01 stands for a control character inside a program name; it must be gone from the
    // question, which says "Editor". A hex escape swallows every hex digit that follows, so the
    // letter after it must not be one of a to f.
    status.unresponsiveAppNames = {"Browser", "Edit\x01or"};
    strip.setReaperStatus(status);
    strip.setCurrentApp(gallery);
    w.scheduler.runUntilIdle();

    strip.press(1);
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback, QStringList{"Offloaded 1.2 GB"});

    // Asks, names the count and the programs, and sends nothing on Cancel.
    strip.press(4);
    EXPECT_TRUE(strip.confirmationPending());
    EXPECT_EQ(strip.confirmationText(), "Kill 2 frozen apps? Browser, Editor");
    // Opening the question must not queue the command already; otherwise Cancel would come too
    // late.
    EXPECT_EQ(w.scheduler.detachedWaiting(), 0u);
    strip.answerConfirmation(false);
    EXPECT_FALSE(strip.confirmationPending());
    EXPECT_EQ(w.scheduler.detachedWaiting(), 0u);
    // A cancelled question leaves nothing behind: the next press asks again, and this time the
    // answer lets the command through.
    strip.press(4);
    strip.answerConfirmation(true);
    w.scheduler.runUntilIdle();
    // The tool printed an object without a text: its first line is the summary.
    EXPECT_EQ(feedback.last(), "{}");
    QFile args(w.tools.filePath("reaper-args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The leading "kill" is text from the script's own printf format. The arguments the tool
    // received are only "kill-frozen --json".
    EXPECT_EQ(args.readAll(), "kill kill-frozen --json\n");

    // A host's own confirmation replaces the popup.
    QString asked;
    // The host gets the question and a function to answer with. Here it answers at once, inside
    // the call, so the strip must cope with a reply that arrives before the press has returned.
    strip.setConfirm([&](const QString& question, std::function<void(bool)> answer) {
        asked = question;
        answer(false);
    });
    strip.press(4);
    // With a host confirmation in place the strip's own question never opens, and the refusal
    // given through the callback stops the command just as Cancel does.
    EXPECT_FALSE(strip.confirmationPending());
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(w.scheduler.detachedWaiting(), 0u);

    // No tool and nothing running: the bus's own summary.
    QFile::remove(w.tools.filePath("kestmemory-cli"));
    // A desktop entry alone does not carry a headless command. The failure text comes from the bus
    // and reaches the host unchanged, because the strip uses its own wording only when the summary
    // is empty.
    w.install(memory);
    strip.press(1);
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback.last(), "KestMemory CLI not found and app is not running in background.");
}

// look is a static function of the summary, the language and one colour, so whole states are
// compared without building a card. Three states follow: all zero, swap only, and everything at
// once.
TEST(KestVirtualMemoryGaugeCard, LookFollowsTheSummary) {
    KestVirtualMemorySummary zero;
    // The colour passed in reaches the first bar as its tint. The status colour and the tiles
    // checked below come from fixed tokens instead.
    auto look = KestVirtualMemoryGaugeCard::look(zero, KestLanguage::en, Qt::red);
    EXPECT_EQ(look.statusColor, KestGlassTokens::success());
    EXPECT_EQ(look.statusBadge, "STANDBY");
    EXPECT_FALSE(look.showLiveBadge);
    EXPECT_TRUE(look.effectiveBadge.isEmpty());
    EXPECT_EQ(look.bars[0].valueText, "0 B / 0 B (0%)");
    // Used and total are both 0, so a plain division would give NaN. The fraction must be 0 and
    // the text "0%".
    EXPECT_EQ(look.bars[0].fraction, 0);
    EXPECT_EQ(look.bars[0].tint, QColor(Qt::red));
    EXPECT_EQ(look.bars[1].valueText, "0 B (Standby)");
    EXPECT_EQ(look.tiles[0],
              (KestVirtualMemoryGaugeCard::Tile{"Swap", "0 B / 0 B", "", KestGlassTokens::textSecondary()}));
    EXPECT_EQ(look.tiles[1].value, "Off");
    EXPECT_EQ(look.tiles[1].tint, KestGlassTokens::textMuted());
    EXPECT_EQ(look.tiles[2].label, "Virtual Disk");
    EXPECT_EQ(look.tiles[3].value, "0 frozen");
    EXPECT_EQ(look.tiles[3].tint, KestGlassTokens::textMuted());

    // Swap in use, more than its total: active, cyan, effective badge, 100%.
    KestVirtualMemorySummary swap;
    swap.physicalTotalBytes = 16 * GB;
    swap.swapTotalBytes = 2 * GB;
    // More used than the total, 3 GB of 2 GB, is 150 % by plain division. The tile caps the
    // percentage at 100 but still prints both byte figures as they are.
    swap.swapUsedBytes = 3 * GB;
    swap.swapFileCount = 2;
    swap.swapEncrypted = true;
    look = KestVirtualMemoryGaugeCard::look(swap, KestLanguage::en, Qt::red);
    EXPECT_EQ(look.statusBadge, "ACTIVE");
    EXPECT_EQ(look.statusColor, QColor(56, 232, 255));
    EXPECT_EQ(look.bars[1].tint, QColor(56, 232, 255));
    // 16 GB of physical memory plus the 3 GB of swap in use gives 19.00; adding the swap total of
    // 2 GB would give 18.00.
    EXPECT_EQ(look.effectiveBadge, "Effective: 19.00 GB");
    EXPECT_EQ(look.tiles[0], (KestVirtualMemoryGaugeCard::Tile{"Swap (2)", "3.00 GB / 2.00 GB", "100% • Encrypted",
                                                               QColor(56, 232, 255)}));

    // Critical pressure wins over everything; frozen apps and reclaimed bytes in the last tile; Turkish.
    KestVirtualMemorySummary busy = swap;
    busy.pressureLevel = "critical";
    busy.activeDiskPoolCount = 1;
    // Two names against an active count of 1: the tile's detail is built from the names, "a, b",
    // and is not cut to the count.
    busy.diskPoolNames = {"a", "b"};
    busy.frozenAppCount = 3;
    busy.ramDiskNames = {"ram"};
    // The summary now holds both a RAM disk name and reclaimed bytes. The last tile has room for
    // one detail, and the reclaimed bytes take it.
    busy.reclaimedFromFrozenBytes = GB;
    look = KestVirtualMemoryGaugeCard::look(busy, KestLanguage::tr, Qt::red);
    EXPECT_EQ(look.statusColor, KestGlassTokens::danger());
    EXPECT_EQ(look.statusBadge, "AÇIK");
    EXPECT_EQ(look.tiles[1].detail, "a, b");
    EXPECT_EQ(look.tiles[3], (KestVirtualMemoryGaugeCard::Tile{"RAM-Disk / Donuk", "3 donuk", "↓ 1.00 GB",
                                                               KestGlassTokens::warning()}));
    // Only the pressure changes. With a pool active, "warning" gives violet here, neither the
    // warning token nor the cyan of the swap-only case.
    busy.pressureLevel = "warning";
    EXPECT_EQ(KestVirtualMemoryGaugeCard::look(busy, KestLanguage::en, Qt::red).statusColor, QColor(169, 139, 255));
}

// All widths are plain numbers, so the rules can be tried at their exact borders, one point below
// and on the limit, and with values no layout should give.
TEST(KestVirtualMemoryGaugeCard, WidthRules) {
    // Every ordered comparison with NaN is false, so it slips through a simple "less than zero"
    // guard. The rules must still answer with the narrowest layout.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double width;
        bool sideBySide;
        int columns;
    };
    // Inner width is the card's less 2 × 14; bars need 2 × 260 + 14; tiles 155 each, 8 apart.
    const Row rows[] = {{0, false, 1},
                        {-50, false, 1},
                        {nan, false, 1},
                        {1e300, true, 4},
                        {561, false, 3},
                        {562, true, 3},
                        {28 + 155 * 2 + 8 - 1, false, 1},
                        {28 + 155 * 2 + 8, false, 2},
                        {28 + 155 * 4 + 24, true, 4}};
    // At 562 the inner width is 534, exactly 2 × 260 + 14, so the bars go side by side; at 561
    // they do not. Three tiles need 481 and four need 644, so both widths give three columns. The
    // column count stays between 1 and 4, even for 1e300.
    for (const Row& row : rows) {
        EXPECT_EQ(KestVirtualMemoryGaugeCard::barsSideBySideFor(row.width), row.sideBySide) << row.width;
        EXPECT_EQ(KestVirtualMemoryGaugeCard::tileColumnsFor(row.width), row.columns) << row.width;
    }
    struct Fill {
        double fraction, width, fill;
    };
    // A fraction of 0.001 of 200 would be 0.2 points, too thin to see, so it is raised to 4, while
    // exactly 0 stays empty. Fractions above 1 fill the bar, and negative or NaN input gives 0.
    const Fill fills[] = {{0, 200, 0},  {0.001, 200, 4}, {0.5, 200, 100}, {1.7, 200, 200},
                          {-1, 200, 0}, {nan, 200, 0},   {0.5, nan, 0}};
    for (const Fill& f : fills)
        EXPECT_EQ(KestVirtualMemoryGaugeCard::fillWidth(f.fraction, f.width), f.fill) << f.fraction;

    World w;
    KestVirtualMemoryGaugeCard card(nullptr, w.context);
    // The header may use the card's width less the padding: 600 − 28 = 572. A natural width of 600
    // is too wide and stacks; 572 fits exactly and does not.
    card.setAvailableWidth(600);
    card.setHeaderNaturalWidth(600);
    EXPECT_TRUE(card.headerStacked());
    card.setHeaderNaturalWidth(572);
    EXPECT_FALSE(card.headerStacked());
    // NaN is stored as 0, so it cannot spread into later sums. No inner width is left then, and
    // the header stacks.
    card.setAvailableWidth(nan);
    EXPECT_EQ(card.availableWidth(), 0);
    EXPECT_TRUE(card.headerStacked());
}

// The card goes through three worlds: no member, a tool only, then tool and desktop entry. Each
// change is followed by refresh() and a drained queue before the buttons are checked.
TEST(KestVirtualMemoryGaugeCard, ActionsFollowTheMemberAndReportTheirResult) {
    World w;
    KestVirtualMemoryGaugeCard card(nullptr, w.context);
    KestVirtualMemorySummary s;
    s.frozenAppCount = 3;
    card.setSummary(s);
    card.setSourceApp(gallery);
    QStringList feedback;
    card.setOnFeedback([&](const QString& text) { feedback << text; });
    card.refresh();
    w.scheduler.runUntilIdle();
    EXPECT_FALSE(card.showActions());
    // The action is called directly although its button is hidden: the method itself must refuse
    // and queue nothing.
    card.smartOffload();
    EXPECT_EQ(w.scheduler.detachedWaiting(), 0u);

    // A tool only: Smart Offload and Thaw, no Disk Lab.
    w.tool(memory, "printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/args\"\nexit 0");
    card.refresh();
    w.scheduler.runUntilIdle();
    EXPECT_TRUE(card.showActions());
    EXPECT_TRUE(card.showThaw());
    EXPECT_EQ(card.thawLabel(), "Thaw (3)");
    EXPECT_FALSE(card.showDiskLab());
    card.smartOffload();
    w.scheduler.runUntilIdle();
    // The bus's summary of a silent tool ("… completed.") is what the host hears.
    EXPECT_EQ(feedback, QStringList{"kestmemory-cli completed."});
    // The label follows the language at once; no new look-up is needed, and the count of 3 comes
    // from the summary.
    card.setLanguage(KestLanguage::tr);
    EXPECT_EQ(card.thawLabel(), "Uyandır (3)");
    card.thaw();
    w.scheduler.runUntilIdle();
    EXPECT_EQ(feedback.size(), 2);
    QFile args(w.tools.filePath("args"));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // The script appends, so both calls are in the file in the order in which they were made, one
    // line for each button.
    EXPECT_EQ(args.readAll(), "offload --mode gentle --json\nthaw --all --json\n");

    // Installed: Disk Lab hands over a command file and starts the member, silently.
    const QString started = w.install(memory);
    card.refresh();
    w.scheduler.runUntilIdle();
    // The desktop entry is what adds Disk Lab. The test stops here if it is missing, since the
    // file and start checks below depend on it.
    ASSERT_TRUE(card.showDiskLab());
    card.openDiskLab();
    w.scheduler.runUntilIdle();
    // Still the two messages from before: a successful hand-over says nothing, unlike the strip,
    // which reports its file chips.
    EXPECT_EQ(feedback.size(), 2);
    QFile file(w.commandFile(memory));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto envelope = KestSuiteCommandEnvelope::fromJson(file.readAll());
    ASSERT_TRUE(envelope.has_value());
    EXPECT_EQ(envelope->kind, Kind::memoryOpenDiskLab);
    EXPECT_EQ(envelope->sourceApp, gallery);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(started); }, 20000));
}

// The same results go to both widgets' functions. A summary from the bus wins in both, whether the
// command succeeded or not; only an empty one brings in the differing fallbacks.
TEST(KestSuiteActionWidgets, HeadlessFeedbackFallsBackOnlyWhenTheBusGaveNoSummary) {
    const auto result = [](bool ok, const char* summary) {
        KestSuiteCommandResult r;
        r.succeeded = ok;
        r.summary = QString::fromUtf8(summary);
        return r;
    };
    struct Row {
        bool ok;
        const char* summary;
        KestLanguage language;
        const char *strip, *card;
    };
    // With no summary, success gives the text passed in: "own" for the strip, "done" for the card.
    // On failure the strip names the member's missing tool in the chosen language, while the card
    // returns an empty text.
    const Row rows[] = {
        {true, "Freed 2 GB", KestLanguage::en, "Freed 2 GB", "Freed 2 GB"},
        {false, "boom", KestLanguage::en, "boom", "boom"},
        {true, "", KestLanguage::en, "own", "done"},
        {false, "", KestLanguage::en, "KestMemory CLI is unavailable", ""},
        {false, "", KestLanguage::tr, "KestMemory CLI bulunamadı", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(
            KestSuiteQuickActionsStrip::headlessFeedback(result(row.ok, row.summary), "own", memory, row.language),
            QString::fromUtf8(row.strip));
        EXPECT_EQ(KestVirtualMemoryGaugeCard::headlessFeedback(result(row.ok, row.summary), "done"),
                  QString::fromUtf8(row.card));
    }
}
