#include "LensmereApp/Presenters/Inspector/AdjustTabPresenter.h"

#include <gtest/gtest.h>

using namespace AdjustTabPresenter;

namespace {
NormalizedCropRect rect(double x, double y, double w, double h) {
    NormalizedCropRect r;
    r.x = x, r.y = y, r.width = w, r.height = h;
    return r;
}
}  // namespace

TEST(AdjustTabPresenterTest, ResetCropShowsFromAThousandthAway) {
    EXPECT_FALSE(resetCropVisible(NormalizedCropRect::full));
    EXPECT_TRUE(resetCropVisible(rect(0.001, 0, 1, 1)));
    EXPECT_FALSE(resetCropVisible(rect(0.0009, 0, 0.9995, 1)));
    EXPECT_TRUE(resetCropVisible(rect(0.1625, 0.05, 0.675, 0.9)));
}

TEST(AdjustTabPresenterTest, PillsFollowCropModeAndTheCopiedEdits) {
    const Pill cropping = cropPill(true, AppLanguage::en);
    EXPECT_EQ(cropping.title, QStringLiteral("Apply Crop"));
    EXPECT_EQ(cropping.accent, PillAccent::green);
    EXPECT_TRUE(cropping.prominent);
    EXPECT_EQ(cropPill(false, AppLanguage::en).title, QStringLiteral("Crop"));
    EXPECT_FALSE(copyEditsPill(false, AppLanguage::en).enabled);
    const Pill paste = pasteEditsPill(true, AppLanguage::en);
    EXPECT_TRUE(paste.prominent);
    EXPECT_TRUE(paste.enabled);
    EXPECT_FALSE(pasteEditsPill(false, AppLanguage::en).enabled);
}

TEST(AdjustTabPresenterTest, ChipsInCaseOrderWithTheSelectedOne) {
    const QList<Chip> ratios = ratioChips(CropAspectRatio::square1x1);
    ASSERT_EQ(ratios.size(), 8);
    EXPECT_EQ(ratios[0].title, QStringLiteral("Free"));
    EXPECT_EQ(ratios[1].title, QStringLiteral("Orig"));
    EXPECT_TRUE(ratios[2].selected);
    const QList<Chip> filters = filterChips(PhotoFilterPreset::noirBW, AppLanguage::tr);
    ASSERT_EQ(filters.size(), 12);
    EXPECT_EQ(filters[4].title, QStringLiteral("Portra"));
    EXPECT_TRUE(filters[8].selected);
    EXPECT_EQ(presetNamePlaceholder(AppLanguage::tr), QString::fromUtf8("Ön ayar adı…"));
}
