/*
 * Exercises the plain functions behind the batch export sheet and the duplicate finder sheet:
 * status tints, button states, captions in English and Turkish, and the geometry of thumbnail
 * rows. The tests pass values in and compare what comes back, so they need no window and share no
 * state. Outcome messages start with a symbol such as ✓ or ⚠, and the expected tint follows it. A
 * lookup that can come up empty returns an optional, which the tests query with has_value().
 */
#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"

#include <gtest/gtest.h>

using namespace BatchSheetsPresenter;

TEST(BatchSheetsPresenterTest, OutcomeTintsAndButtons) {
    EXPECT_EQ(batchOutcomeTint(QString::fromUtf8("⚠ No images match the selected batch filters.")),
              OutcomeTint::orange);
    EXPECT_EQ(batchOutcomeTint(QString::fromUtf8("✓ Exported 3 / 3 images to out (1.2s)")), OutcomeTint::green);
    EXPECT_EQ(duplicateOutcomeTint(QString::fromUtf8("✕ failed")), OutcomeTint::red);
    // The same ⚠ that is orange for a batch export stays green in the duplicate finder, so the two
    // tint functions cannot be merged.
    EXPECT_EQ(duplicateOutcomeTint(QString::fromUtf8("⚠ partial")), OutcomeTint::green);
    // A run in progress locks both buttons even with 5 images; with no run and 0 images, only
    // exporting is blocked and the sheet can still be closed.
    EXPECT_FALSE(batchButtons(true, 5).closeEnabled);
    EXPECT_FALSE(batchButtons(true, 5).exportEnabled);
    EXPECT_FALSE(batchButtons(false, 0).exportEnabled);
    EXPECT_TRUE(batchButtons(false, 0).closeEnabled);
    // 64 is the floor: 10 is raised to it, while 1920 passes through unchanged.
    EXPECT_EQ(effectiveMaxEdge(10), 64);
    EXPECT_EQ(effectiveMaxEdge(1920), 1920);
}

TEST(BatchSheetsPresenterTest, BatchTexts) {
    EXPECT_EQ(imagesCapsule(0, AppLanguage::en), QStringLiteral("0 images"));
    EXPECT_EQ(imagesCapsule(12, AppLanguage::tr), QString::fromUtf8("12 görsel"));
    EXPECT_EQ(favouritesToggleText(0, AppLanguage::en), QString::fromUtf8("Favorites Only ♥ (0)"));
    EXPECT_FALSE(favouritesToggleEnabled(0));
    // The position in the list equals the star count, with the no-minimum entry at 0, so the order
    // matters as much as the texts.
    EXPECT_EQ(minimumRatingChoices(AppLanguage::tr),
              (QList<QString>{QString::fromUtf8("Tümü"), QString::fromUtf8("1★+"), QString::fromUtf8("2★+"),
                              QString::fromUtf8("3★+"), QString::fromUtf8("4★+"), QString::fromUtf8("5★+")}));
}

TEST(BatchSheetsPresenterTest, DuplicateFinderTexts) {
    EXPECT_EQ(thresholdCaption(0, AppLanguage::en), QStringLiteral("0 = Exact visual duplicates only"));
    EXPECT_EQ(thresholdCaption(1, AppLanguage::en), QString::fromUtf8("≤ 1 bits = Exact + similar burst shots"));
    EXPECT_EQ(thresholdCaption(1, AppLanguage::tr), QString::fromUtf8("≤ 1 bit = Birebir + seri benzer çekimler"));
    // The threshold is held to 0…16, so -3 becomes 0 and 40 becomes 16.
    EXPECT_EQ(clampedThreshold(-3), 0);
    EXPECT_EQ(clampedThreshold(40), 16);
    // One file has nothing to be compared with, so scanning starts at 2; a scan already running
    // blocks it even with 9.
    EXPECT_FALSE(scanEnabled(false, 1));
    EXPECT_FALSE(scanEnabled(true, 9));
    EXPECT_TRUE(scanEnabled(false, 2));
    EXPECT_FALSE(progressRowShown(true, {}));
    // The group index counts from 0 but the title from 1. An exact group leaves the distance out
    // of its title.
    EXPECT_EQ(groupTitle(0, true, 0, AppLanguage::en), QString::fromUtf8("Group #1 · Exact Duplicate"));
    EXPECT_EQ(groupTitle(1, false, 5, AppLanguage::en), QString::fromUtf8("Group #2 · Similar (d ≤ 5)"));
    EXPECT_EQ(groupTitle(1, false, 5, AppLanguage::tr), QString::fromUtf8("Grup #2 · Benzer (d ≤ 5)"));
    EXPECT_EQ(fileCount(3, AppLanguage::tr), QStringLiteral("3 dosya"));
    EXPECT_EQ(focusLine(64), QStringLiteral("Focus 64/100"));
    EXPECT_FALSE(focusLine(std::nullopt).has_value());
}

TEST(BatchSheetsPresenterTest, ColourFilterTintNamesAndTexts) {
    EXPECT_EQ(colorFilterChoices(AppLanguage::en),
              (QStringList{"None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple"}));
    EXPECT_EQ(colorFilterChoices(AppLanguage::tr).first(), QStringLiteral("Yok"));
    EXPECT_EQ(colorFilters().size(), 7);
    EXPECT_EQ(tintName(OutcomeTint::green), QStringLiteral("green"));
    EXPECT_EQ(tintName(OutcomeTint::orange), QStringLiteral("orange"));
    EXPECT_EQ(tintName(OutcomeTint::red), QStringLiteral("red"));
    // The function pointer lets one table cover the texts of both sheets. A key absent from the
    // map yields an empty string, which then fails the comparison.
    struct Row {
        QVariantMap (*texts)(AppLanguage);
        const char* key;
        const char* english;
        const char* turkish;
    };
    const Row rows[] = {
        {batchTexts, "minRatingLabel", "Min Rating", "Min. Yıldız"},
        {batchTexts, "colorLabel", "Color Label", "Renk Etiketi"},
        {batchTexts, "close", "Close", "Kapat"},
        {duplicateTexts, "thresholdTitle", "Similarity Threshold (Hamming Distance)",
         "Benzerlik Eşiği (Hamming Mesafesi)"},
        {duplicateTexts, "view", "View", "Aç"},
        {duplicateTexts, "close", "Close", "Kapat"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.texts(AppLanguage::en).value(row.key).toString(), QString::fromUtf8(row.english)) << row.key;
        EXPECT_EQ(row.texts(AppLanguage::tr).value(row.key).toString(), QString::fromUtf8(row.turkish)) << row.key;
    }
}

TEST(BatchSheetsPresenterTest, FileRowsFindTheirFileAndCropTheirThumbnail) {
    const QStringList folder{"/p/a.jpg", "/p/b.jpg"};
    EXPECT_EQ(viewIndex("/p/b.jpg", folder), 1);
    // The doubled slash still finds the file, so paths are matched in normalised form and not
    // character by character.
    EXPECT_EQ(viewIndex("/p//b.jpg", folder), 1);
    EXPECT_FALSE(viewIndex("/p/gone.jpg", folder).has_value()) << "a file that left the folder has no place to view";
    EXPECT_EQ(fileName("/p/IMG 1.jpg"), QStringLiteral("IMG 1.jpg"));
    // A wide thumbnail fills the height and is cut left and right; a tall one fills the width.
    EXPECT_EQ(thumbnailFill(QSize(160, 90)), QRectF(-8.222222222222221, 0, 60.44444444444444, 34));
    // The target cell is 44 × 34 and the larger of the two scales wins. For 90 × 160 that is
    // 44/90, giving a height of about 78.2 and y = (34 - 78.2) / 2, about -22.1. For 160 × 90 it
    // is 34/90, giving the width 60.44 and x = -8.22 above.
    const QRectF tall = thumbnailFill(QSize(90, 160));
    EXPECT_DOUBLE_EQ(tall.width(), 44);
    EXPECT_LT(tall.y(), 0);
    // A default QSize is invalid (-1 × -1) and has no ratio to scale by, so the result is an empty
    // rectangle.
    EXPECT_TRUE(thumbnailFill(QSize()).isEmpty());
}
