#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"

#include <gtest/gtest.h>

using namespace BatchSheetsPresenter;

TEST(BatchSheetsPresenterTest, OutcomeTintsAndButtons) {
    EXPECT_EQ(batchOutcomeTint(QString::fromUtf8("⚠ No images match the selected batch filters.")), OutcomeTint::orange);
    EXPECT_EQ(batchOutcomeTint(QString::fromUtf8("✓ Exported 3 / 3 images to out (1.2s)")), OutcomeTint::green);
    EXPECT_EQ(duplicateOutcomeTint(QString::fromUtf8("✕ failed")), OutcomeTint::red);
    EXPECT_EQ(duplicateOutcomeTint(QString::fromUtf8("⚠ partial")), OutcomeTint::green);
    EXPECT_FALSE(batchButtons(true, 5).closeEnabled);
    EXPECT_FALSE(batchButtons(true, 5).exportEnabled);
    EXPECT_FALSE(batchButtons(false, 0).exportEnabled);
    EXPECT_TRUE(batchButtons(false, 0).closeEnabled);
    EXPECT_EQ(effectiveMaxEdge(10), 64);
    EXPECT_EQ(effectiveMaxEdge(1920), 1920);
}

TEST(BatchSheetsPresenterTest, BatchTexts) {
    EXPECT_EQ(imagesCapsule(0, AppLanguage::en), QStringLiteral("0 images"));
    EXPECT_EQ(imagesCapsule(12, AppLanguage::tr), QString::fromUtf8("12 görsel"));
    EXPECT_EQ(favouritesToggleText(0, AppLanguage::en), QString::fromUtf8("Favorites Only ♥ (0)"));
    EXPECT_FALSE(favouritesToggleEnabled(0));
    EXPECT_EQ(minimumRatingChoices(AppLanguage::tr),
              (QList<QString>{QString::fromUtf8("Tümü"), QString::fromUtf8("1★+"), QString::fromUtf8("2★+"),
                              QString::fromUtf8("3★+"), QString::fromUtf8("4★+"), QString::fromUtf8("5★+")}));
}

TEST(BatchSheetsPresenterTest, DuplicateFinderTexts) {
    EXPECT_EQ(thresholdCaption(0, AppLanguage::en), QStringLiteral("0 = Exact visual duplicates only"));
    EXPECT_EQ(thresholdCaption(1, AppLanguage::en), QString::fromUtf8("≤ 1 bits = Exact + similar burst shots"));
    EXPECT_EQ(thresholdCaption(1, AppLanguage::tr), QString::fromUtf8("≤ 1 bit = Birebir + seri benzer çekimler"));
    EXPECT_EQ(clampedThreshold(-3), 0);
    EXPECT_EQ(clampedThreshold(40), 16);
    EXPECT_FALSE(scanEnabled(false, 1));
    EXPECT_FALSE(scanEnabled(true, 9));
    EXPECT_TRUE(scanEnabled(false, 2));
    EXPECT_FALSE(progressRowShown(true, {}));
    EXPECT_EQ(groupTitle(0, true, 0, AppLanguage::en), QString::fromUtf8("Group #1 · Exact Duplicate"));
    EXPECT_EQ(groupTitle(1, false, 5, AppLanguage::en), QString::fromUtf8("Group #2 · Similar (d ≤ 5)"));
    EXPECT_EQ(groupTitle(1, false, 5, AppLanguage::tr), QString::fromUtf8("Grup #2 · Benzer (d ≤ 5)"));
    EXPECT_EQ(fileCount(3, AppLanguage::tr), QStringLiteral("3 dosya"));
    EXPECT_EQ(focusLine(64), QStringLiteral("Focus 64/100"));
    EXPECT_FALSE(focusLine(std::nullopt).has_value());
}
