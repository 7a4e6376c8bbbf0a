/*
 * Renders small QML scenes offscreen and checks the result by pixel, item geometry and click. Each
 * test picks the software backend, registers the QML module, writes its scene to a temporary file,
 * loads it in a view, waits for exposure and only then grabs the window. The first test reads
 * single pixels at positions worked out from the layout; the second compares whole shadows with a
 * reference made by kestBakeShadow. The emblem lookup is shared by the whole process, so the test
 * that installs it also clears it.
 */
#include "KestKit/Design/KestBakedShadowItem.h"
#include "KestKit/Design/KestBrandMarkItem.h"
#include "KestKit/Design/KestDesignQmlModule.h"
#include "KestKit/Design/KestGlassComponents.h"
#include "KestKit/Design/KestTheme.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>

namespace {

// The pixel checks depend on these positions and sizes, so moving an item here means moving its
// samples too. The MouseArea comes first and therefore lies under the later siblings: a press on
// the toast counts only if the toast lets it through.
const char* kScene = R"(
import QtQuick
import KestKit.Design

Rectangle {
    width: 400; height: 200
    color: "#142a5a"
    property int presses: 0
    MouseArea { anchors.fill: parent; onPressed: parent.presses++ }
    BrandMark { objectName: "mark"; x: 10; y: 10; markSize: 40; style: BrandMarkCanvas.CurrentApp }
    Toast { objectName: "toast"; x: 10; y: 100; message: "Saved to Pictures"; isError: true }
    Toast { objectName: "narrow"; x: 250; y: 100; width: 130; message: "A much longer message that has to wrap" }
    Rectangle { objectName: "swatch"; x: 380; y: 0; width: Tokens.callout; height: 4; color: Tokens.warning }
}
)";

// Compares channel by channel and ignores alpha. With tolerance 2, (22, 42, 90) is near (20, 42,
// 90) but (23, 42, 90) is not.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

TEST(KestDesignQmlTest, BrandMarkAndToastRenderOffscreenAndPassClicksThrough) {
    // The backend is chosen before the view exists, because Qt Quick takes the setting when it
    // sets up its scene graph. The software one needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    kestRegisterDesignQmlModule();
    // The running program's emblem, standing in for the renderer: a red square.
    KestBrandMarkItem::setEmblemLookup([](const QString& member) -> KestEmblemSource {
        // The scene names no member for its mark, so the lookup is expected to be asked with an
        // empty string; a named member gets an empty source instead of the red square.
        if (!member.isEmpty()) return {};
        return [](int side, bool) {
            QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::red);
            return image;
        };
    });

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Scene.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kScene);
    // Closing flushes the buffered text to disk, so the view reads the complete scene.
    file.close();

    QQuickView view;
    // The path is added before setSource, since the engine resolves the scene's imports while
    // loading it.
    view.engine()->addImportPath(kestQmlImportPath());
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    // Stops here because a scene that failed to load has no root object to search. value(0) gives
    // a default error when the list is empty, so building the message is fine either way.
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    // The platform exposes the window through a posted event; input is delivered only after it.
    for (int i = 0; i < 100 && !view.isExposed(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view.isExposed());
    QQuickItem* root = view.rootObject();
    QQuickItem* mark = root->findChild<QQuickItem*>(QStringLiteral("mark"));
    QQuickItem* toast = root->findChild<QQuickItem*>(QStringLiteral("toast"));
    QQuickItem* narrow = root->findChild<QQuickItem*>(QStringLiteral("narrow"));
    QQuickItem* swatch = root->findChild<QQuickItem*>(QStringLiteral("swatch"));
    ASSERT_TRUE(mark && toast && narrow && swatch);
    // The token singleton reaches QML.
    EXPECT_EQ(swatch->width(), 12);
    EXPECT_EQ(swatch->property("color").value<QColor>(), KestGlassTokens::warning());

    // Lockup at 40: suite mark 48, spacing 10, divider, emblem 40.
    EXPECT_EQ(mark->width(), 48 + 10 + 1 + 10 + 40);
    // The row is as high as its tallest part, the 48 of the suite mark against the emblem's 40.
    EXPECT_EQ(mark->height(), 48);
    EXPECT_GT(narrow->height(), toast->height());  // the long message wraps
    // A short message keeps one line and the capsule grows around it.
    for (QQuickItem* banner : {toast, narrow}) {
        const QQuickItem* label = banner->findChild<QQuickItem*>(QStringLiteral("message"));
        ASSERT_TRUE(label);
        // The label's right edge in the banner's own coordinates. It must end at least 16 short of
        // the banner's edge, with half a unit allowed for rounding.
        const double right = label->mapToItem(banner, QPointF(label->width(), 0)).x();
        EXPECT_LE(right, banner->width() - 16 + 0.5);
    }
    const QQuickItem* shortLabel = toast->findChild<QQuickItem*>(QStringLiteral("message"));
    // implicitWidth is what the text needs on one line, so a label at least that wide has not been
    // forced to wrap.
    EXPECT_GE(shortLabel->width(), shortLabel->implicitWidth() - 0.5);

    const QImage frame = view.grabWindow();
    // A size equal to the scene's means one image pixel per scene unit, which lets the checks
    // below use scene coordinates directly. A pixel ratio of 2 would give 800 by 400 and stop the
    // test here.
    ASSERT_EQ(frame.size(), QSize(400, 200));
    frame.save(QStringLiteral(LENSMERE_TEST_OUTPUT_DIR "/design-smoke.png"));
    const QColor ground(0x14, 0x2a, 0x5a);

    // The emblem starts 48 + 10 + 1 + 10 = 69 from the mark's left edge. Adding the mark's x of 10
    // and half the emblem, 20, gives x = 99; y = 34 is half the mark's height below its top.
    EXPECT_EQ(frame.pixelColor(10 + 69 + 20, 10 + 24), QColor(Qt::red));  // the emblem
    const QColor suite = frame.pixelColor(10 + 30, 10 + 15);              // inside the top-right panel
    EXPECT_GT(std::min({suite.red(), suite.green(), suite.blue()}), 200);
    // The first gap covers offsets 48 to 57, so 53 is bare ground, and the divider is the single
    // column at offset 58. A layout shifted by one pixel would miss it.
    EXPECT_TRUE(near(frame.pixelColor(10 + 53, 10 + 24), ground, 2));    // spacing before the divider
    EXPECT_FALSE(near(frame.pixelColor(10 + 58, 10 + 24), ground, 10));  // the hairline divider

    const int capsuleTop = int(toast->y());
    // Half the height in from the left is where a capsule's round end has reached its full height,
    // so a point 4 below the top is already inside the fill.
    const QColor capsule = frame.pixelColor(int(toast->x() + toast->height() / 2), capsuleTop + 4);
    EXPECT_LT(std::max({capsule.red(), capsule.green(), capsule.blue()}), 30);
    bool warningIcon = false;
    // Scans a strip 30 columns wide over the whole height and accepts one matching pixel, so the
    // check does not depend on the exact place or shape of the glyph.
    for (int x = int(toast->x()) + 10; x < int(toast->x()) + 40; ++x)
        for (int y = capsuleTop; y < capsuleTop + int(toast->height()); ++y)
            warningIcon = warningIcon || near(frame.pixelColor(x, y), KestGlassTokens::warning(), 12);
    EXPECT_TRUE(warningIcon);
    // The shadow darkens the ground just below the capsule, softly.
    const QColor shade = frame.pixelColor(int(toast->x() + toast->width() / 2), int(toast->y() + toast->height()) + 3);
    // Blue is the ground's strongest channel, 0x5a = 90, and shows darkening best. The two limits
    // accept 21 to 79: darker than the ground, but not a solid black edge.
    EXPECT_LT(shade.blue(), ground.blue() - 10);
    EXPECT_GT(shade.blue(), 20);

    // A click on the banner reaches what lies beneath it.
    const QPointF centre = toast->mapToScene(QPointF(toast->width() / 2, toast->height() / 2));
    // The first button is the one that changed, the second the set still held: left during the
    // press, none after the release.
    QMouseEvent press(QEvent::MouseButtonPress, centre, view.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, view.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QGuiApplication::sendEvent(&view, &press);
    QGuiApplication::sendEvent(&view, &release);
    EXPECT_EQ(root->property("presses").toInt(), 1);
    // The lookup would otherwise outlive this test and put the red square into marks drawn by
    // later ones.
    KestBrandMarkItem::setEmblemLookup({});
}

// A large shadow is drawn from a small bake in nine pieces: it must look like the shadow baked whole at its size,
// and a new size must not bake again.
TEST(KestDesignQmlTest, BakedShadowDrawnInPiecesMatchesTheWholeBakeAndSurvivesResizes) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    kestRegisterDesignQmlModule();
    // The three shadows vary what a pieced drawing depends on: square against rounded corners,
    // blur, tint, and a size from 640 by 460 down to 90 by 60.
    const char* scene = R"(
import QtQuick
import KestKit.Design

Rectangle {
    width: 900; height: 700
    color: "white"
    BakedShadow { objectName: "s0"; x: 10; y: 10; width: 640; height: 460; cornerRadius: 0; blurRadius: 18; color: Qt.rgba(0, 0, 0, 0.45) }
    BakedShadow { objectName: "s1"; x: 660; y: 10; width: 230; height: 300; cornerRadius: 22; blurRadius: 16; color: Qt.rgba(0.4, 0.3, 0.9, 0.35) }
    BakedShadow { objectName: "s2"; x: 660; y: 400; width: 90; height: 60; cornerRadius: 20; blurRadius: 12; color: Qt.rgba(0, 0, 0, 0.3) }
}
)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("Shadows.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(scene);
    file.close();
    QQuickView view;
    view.engine()->addImportPath(kestQmlImportPath());
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    ASSERT_EQ(view.status(), QQuickView::Ready) << view.errors().value(0).toString().toStdString();
    view.show();
    for (int i = 0; i < 100 && !view.isExposed(); ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(view.isExposed());

    // Each shadow against its whole bake laid over the same white ground.
    const auto largestDifference = [&](const QImage& frame, const KestBakedShadowItem* item) {
        const double m = item->margin();
        // The item's box includes the margin on both sides, while the bake takes the size of the
        // shape that casts the shadow, so the margin comes off twice in each direction.
        const KestBakedShadow whole = kestBakeShadow(QSizeF(item->width() - 2 * m, item->height() - 2 * m),
                                                     item->cornerRadius(), item->blurRadius(), item->color(), 1);
        QImage expected(whole.image.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::white);
        // The temporary painter ends with this statement, so the image is complete before its
        // pixels are read.
        QPainter(&expected).drawImage(0, 0, whole.image);
        int worst = 0;
        for (int y = 0; y < int(item->height()); ++y)
            for (int x = 0; x < int(item->width()); ++x) {
                const QColor seen = frame.pixelColor(int(item->x()) + x, int(item->y()) + y);
                const QColor want = expected.pixelColor(x, y);
                // Keeps the largest difference in a single channel over the whole item, so one bad
                // seam pixel is enough to fail. Differences of 1, 4 and 2 give 4, above the limit
                // of 3 used below.
                worst = std::max({worst, std::abs(seen.red() - want.red()), std::abs(seen.green() - want.green()),
                                  std::abs(seen.blue() - want.blue())});
            }
        return worst;
    };
    QQuickItem* root = view.rootObject();
    std::vector<KestBakedShadowItem*> shadows;
    for (const char* name : {"s0", "s1", "s2"}) {
        shadows.push_back(root->findChild<KestBakedShadowItem*>(QString::fromLatin1(name)));
        ASSERT_TRUE(shadows.back()) << name;
    }
    const QImage frame = view.grabWindow();
    for (const KestBakedShadowItem* shadow : shadows)
        EXPECT_LE(largestDifference(frame, shadow), 3) << shadow->objectName().toStdString();

    // A photo turned upright: the large shadow takes its new size without a bake, and still matches.
    const int bakes = shadows[0]->bakes();
    EXPECT_EQ(bakes, 1);
    // From its corner at (10, 10) the new size reaches x = 370 and y = 570, still inside the scene
    // and clear of the shadow that starts at x = 660.
    shadows[0]->setSize(QSizeF(360, 560));
    // The grab renders the new size first, so a bake made while drawing would already be in the
    // count read next.
    const QImage resized = view.grabWindow();
    EXPECT_EQ(shadows[0]->bakes(), bakes);
    EXPECT_LE(largestDifference(resized, shadows[0]), 3);
}
