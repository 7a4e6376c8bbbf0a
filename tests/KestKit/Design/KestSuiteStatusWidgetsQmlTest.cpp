// The memory pill and the offload banner in an offscreen window, in both languages: the views show
// their models' texts, a click reaches the model, and the grabs land in the build folder.
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestOffloadProgressBanner.h"
#include "KestKit/Design/KestVirtualMemoryHeaderPill.h"
#include "support/QmlScene.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace {

// The object names are how the test finds the models and views from C++. handlesTap makes a click
// on the pill end in a signal instead of a launch, and hasCancel gives the running banner its
// cancel control.
const char* kScene = R"(
import QtQuick
import KestKit.Design

Rectangle {
    width: 480; height: 300
    color: "#14182a"
    VirtualMemoryHeaderPillModel { id: pillModel; objectName: "pillModel"; handlesTap: true }
    OffloadProgressBannerModel { id: bannerModel; objectName: "bannerModel"; hasCancel: true }
    VirtualMemoryHeaderPill { objectName: "pill"; x: 12; y: 12; model: pillModel }
    OffloadProgressBanner { objectName: "banner"; x: 12; y: 60; width: 456; model: bannerModel }
}
)";

// A missing item gives the text "<missing>", so a renamed object shows up as a readable mismatch
// instead of a null pointer crash.
QString textOf(QQuickItem* root, const char* name) {
    QObject* item = root->findChild<QObject*>(QString::fromLatin1(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

}  // namespace

TEST(KestSuiteStatusWidgetsQml, PillAndBannerOffscreenInBothLanguages) {
    kestRegisterDesignQmlModule();
    QmlScene scene(kScene, kestQmlImportPath());
    ASSERT_TRUE(scene.ready()) << scene.error();
    ASSERT_TRUE(scene.show());
    QQuickItem* root = scene.root();
    auto* pill = root->findChild<KestVirtualMemoryHeaderPill*>(QStringLiteral("pillModel"));
    auto* banner = root->findChild<KestOffloadProgressBanner*>(QStringLiteral("bannerModel"));
    // Both models are used without further checks from here on, so the test stops if either was
    // not found.
    ASSERT_TRUE(pill && banner);

    KestVirtualMemorySummary summary;
    summary.activeDiskPoolCount = 1;
    summary.diskPoolVirtualBytes = 64'000'000'000;
    summary.swapUsedBytes = 500'000'000;
    pill->setSummary(summary);
    KestMemoryOffloadLiveProgress progress;
    progress.isRunning = true;
    progress.stepIndex = 2;
    progress.totalSteps = 4;
    progress.fractionCompleted = 0.42;
    progress.phaseTitleEN = QStringLiteral("Freezing idle apps");
    progress.phaseTitleTR = QStringLiteral("Pasif uygulamalar donduruluyor");
    // No Turkish detail is set, so the English one must appear in both rounds.
    progress.detailEN = QStringLiteral("3 apps frozen, 1.2 GB reclaimed");
    progress.allocatedBytes = 1'200'000'000;
    progress.targetBytes = 4'000'000'000;
    progress.livePressure = QStringLiteral("warning");
    banner->setProgress(progress);

    for (const char* language : {"en", "tr"}) {
        pill->setLanguageCode(QString::fromLatin1(language));
        banner->setLanguageCode(QString::fromLatin1(language));
        // The view compares the characters; comparing the two char pointers directly would compare
        // addresses.
        const bool tr = QByteArrayView(language) == "tr";
        // Polls for up to five seconds until the pill shows the new title. The banner's texts
        // below are then read once, without a wait of their own.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return textOf(root, "pillTitle") == (tr ? QStringLiteral("Sanal Bellek: Pool 64.00 GB + Swap 500.0 MB")
                                                        : QStringLiteral("VM: Pool 64.00 GB + Swap 500.0 MB"));
            },
            5000))
            << textOf(root, "pillTitle").toStdString();
        EXPECT_EQ(textOf(root, "badge"), tr ? QStringLiteral("ADIM 2/4") : QStringLiteral("STEP 2/4"));
        EXPECT_EQ(textOf(root, "percent"), QStringLiteral("42%"));
        EXPECT_EQ(textOf(root, "detail"), QStringLiteral("3 apps frozen, 1.2 GB reclaimed"));  // English in Turkish
        EXPECT_EQ(textOf(root, "cancel"), tr ? QStringLiteral("İptal") : QStringLiteral("Cancel"));
        scene.view.grabWindow().save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/kest-suite-status-") +
                                     QString::fromLatin1(language) + QStringLiteral(".png"));
    }

    QQuickItem* fill = root->findChild<QQuickItem*>(QStringLiteral("fill"));
    ASSERT_TRUE(fill);
    // The bar is measured against its parent, so the check does not depend on the layout's width;
    // half a pixel is allowed for rounding.
    EXPECT_NEAR(fill->width(), 0.42 * fill->parentItem()->width(), 0.5);

    QSignalSpy tapped(pill, &KestVirtualMemoryHeaderPill::tapped);
    QQuickItem* pillView = root->findChild<QQuickItem*>(QStringLiteral("pill"));
    // The click is given in window coordinates, so the local point is mapped first: the pill
    // starts at x 12, and 10 points inside it is x 22.
    QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                      pillView->mapToScene(QPointF(10, pillView->height() / 2)).toPoint());
    EXPECT_EQ(tapped.count(), 1);

    // The spy is attached just before the click, so its count covers this click alone.
    QSignalSpy cancelled(banner, &KestOffloadProgressBanner::cancelRequested);
    QQuickItem* cancel = root->findChild<QQuickItem*>(QStringLiteral("cancel"));
    QTest::mouseClick(&scene.view, Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    EXPECT_EQ(cancelled.count(), 1);
}
