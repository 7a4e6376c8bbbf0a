/*
 * Checks the functions that lay out and label the photo comparison: picker and gain texts, the
 * image frame in a viewport, pane headers, four-up slots and the blink bar. Panes refer to photos
 * by index into a name list, and much of the test is about indices that no longer point at one.
 */
#include "LensmereApp/Presenters/Compare/ComparePresenter.h"

#include <gtest/gtest.h>

#include <limits>

using namespace ComparePresenter;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QStringList kNames{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
}  // namespace

TEST(ComparePresenterTest, PickerAndGainTexts) {
    EXPECT_EQ(layoutTitles(AppLanguage::tr),
              (QStringList{"2-Up", "4-Up", QString::fromUtf8("Piksel Farkı"), QString::fromUtf8("Göz Kırp A/B")}));
    EXPECT_EQ(gainText(3.5), QString::fromUtf8("3.5×"));
    // The gain is capped at 10 and NaN becomes the neutral 1, so the text stays a readable number.
    EXPECT_EQ(gainText(40), QString::fromUtf8("10.0×"));
    EXPECT_EQ(gainText(kNaN), QString::fromUtf8("1.0×"));
    EXPECT_EQ(autoBlinkTitle(true, AppLanguage::tr), QStringLiteral("Durdur"));
    EXPECT_EQ(autoBlinkTitle(false, AppLanguage::en), QStringLiteral("Auto Blink"));
}

TEST(ComparePresenterTest, TheViewportFitsWithItsMarginAndSharesZoomAndPan) {
    // A margin of 10 on each side leaves 400 × 300, into which 800 × 600 fits at half size.
    EXPECT_EQ(viewportImageFrame({420, 320}, {800, 600}, 1, QSizeF(0, 0)), QRectF(10, 10, 400, 300));
    // Zoom grows the fitted 400 × 300 about the centre, and pan is added unscaled: centre (210 +
    // 5, 160 - 5), less half of 800 × 600, gives (-185, -145).
    EXPECT_EQ(viewportImageFrame({420, 320}, {800, 600}, 2, {5, -5}), QRectF(-185, -145, 800, 600));
    // The two margins use up the whole width of 20, so there is no room for an image.
    EXPECT_TRUE(viewportImageFrame({20, 300}, {800, 600}, 1, QSizeF(0, 0)).isEmpty());
    EXPECT_TRUE(viewportImageFrame({420, 320}, {800, 600}, kNaN, {kNaN, 0}).isValid());
    EXPECT_FALSE(panAllowed(1.01));
    EXPECT_TRUE(panAllowed(1.02));
}

TEST(ComparePresenterTest, PaneHeadersSlotsAndBlink) {
    const PaneHeader header = paneHeader(1, kNames, 3, 51);
    EXPECT_TRUE(header.hasFile);
    EXPECT_EQ(header.name, QStringLiteral("b.jpg"));
    EXPECT_EQ(header.filledStars, (std::array<bool, 5>{true, true, true, false, false}));
    EXPECT_EQ(focusBadgeText(*header.focusScore), QStringLiteral("F51"));
    EXPECT_FALSE(focusBadgeIsGreen(51));
    EXPECT_TRUE(focusBadgeIsGreen(52));

    // An index past the names drops the rating and score passed with it, so a removed photo does
    // not show another one's stars or badge.
    const PaneHeader gone = paneHeader(5, kNames, 3, 80);
    EXPECT_FALSE(gone.hasFile);
    EXPECT_EQ(gone.name, QString::fromUtf8("—"));
    EXPECT_FALSE(gone.focusScore.has_value());
    EXPECT_EQ(gone.filledStars, (std::array<bool, 5>{}));
    EXPECT_FALSE(paneHeader(-1, kNames, 0, std::nullopt).hasFile);

    EXPECT_EQ(fourUpSlotIndex(1, {0, 1}), 1);
    // Only two photos are selected, so the third slot stays empty.
    EXPECT_FALSE(fourUpSlotIndex(2, {0, 1}).has_value());
    EXPECT_FALSE(fourUpSlotIndex(-1, {0, 1}).has_value());

    const BlinkBar a = blinkBar(false, 0, 1, kNames);
    EXPECT_EQ(a.badge, QStringLiteral("A"));
    EXPECT_EQ(a.name, QStringLiteral("a.jpg"));
    // The badge follows which side is showing, even when its index, 7, has no name.
    const BlinkBar b = blinkBar(true, 0, 7, kNames);
    EXPECT_EQ(b.badge, QStringLiteral("B"));
    EXPECT_TRUE(b.name.isEmpty());
}
