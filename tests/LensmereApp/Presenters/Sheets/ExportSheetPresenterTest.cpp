/*
 * Covers the export sheet's decisions: which groups are visible, how quality, budget and
 * resolution are limited, how a typed width or height pulls the other side along, and which file
 * name is proposed. WholeNumberField turns typed text into a number within a range, or into
 * nullopt when the text is no whole number. The size functions then work on numbers and clamp
 * again on their own, so they hold their range without relying on the field.
 */
#include "LensmereApp/Presenters/Sheets/ExportSheetPresenter.h"
#include "LensmereApp/Presenters/Sheets/WholeNumberField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ExportSheetPresenter;

TEST(ExportSheetPresenterTest, GroupsShowForTheirFormatAndSwitches) {
    EXPECT_EQ(visibility(false, true, false).qualityGroup, false);
    // The second flag is on, yet the budget row stays hidden because the first one is off; the row
    // needs both.
    EXPECT_EQ(visibility(false, true, false).budgetRow, false);
    EXPECT_EQ(visibility(true, true, false).budgetRow, true);
    EXPECT_EQ(visibility(true, false, true).sizeRow, true);
}

TEST(ExportSheetPresenterTest, QualityBudgetAndResolutionPresets) {
    EXPECT_EQ(qualityPercent(0.88), QStringLiteral("88%"));
    EXPECT_EQ(qualityPercent(0.15), QStringLiteral("15%"));
    // 92.5 rounds up to 93, so the percentage is neither truncated nor rounded half to even.
    EXPECT_EQ(qualityPercent(0.925), QStringLiteral("93%"));
    EXPECT_EQ(clampedBudgetKB(5), 16);
    EXPECT_EQ(clampedBudgetKB(90000), 50000);
    EXPECT_EQ(clampedBudgetKB(-5), 16);
    // No resolution at all stands for the automatic preset, which is the first entry and carries
    // the highlight; 300 moves it to the fourth.
    const QList<DpiPreset> automatic = dpiPresets(std::nullopt, AppLanguage::tr);
    ASSERT_EQ(automatic.size(), 4);
    EXPECT_EQ(automatic[0].title, QStringLiteral("Oto"));
    EXPECT_TRUE(automatic[0].highlighted);
    const QList<DpiPreset> print = dpiPresets(300, AppLanguage::en);
    EXPECT_FALSE(print[0].highlighted);
    EXPECT_TRUE(print[3].highlighted);
    EXPECT_EQ(estimateCapsule(QString::fromUtf8("…"), AppLanguage::en), QString::fromUtf8("Estimated Size: …"));
}

TEST(ExportSheetPresenterTest, LockedSizesFollowTheRenderAndStayInRange) {
    const QSize render(4000, 3000);
    EXPECT_EQ(sizeAfterTypedWidth(2000, 3000, true, render), QSize(2000, 1500));
    // The typed side is clamped before the other is derived: 20000 becomes 16000, and 16000 × 3000
    // / 4000 gives 12000. Deriving from the raw 20000 would give 15000.
    EXPECT_EQ(sizeAfterTypedWidth(20000, 3000, true, render), QSize(16000, 12000));
    EXPECT_EQ(sizeAfterTypedWidth(2000, 3000, false, render), QSize(2000, 3000));
    // An invalid render size offers no ratio, so the lock has no effect and the height stays at
    // 3000.
    EXPECT_EQ(sizeAfterTypedWidth(2000, 3000, true, QSize()), QSize(2000, 3000));
    // A 4000 × 100 render: the derived side stays within 16…16000 too.
    EXPECT_EQ(sizeAfterTypedHeight(16000, 1920, true, QSize(4000, 100)), QSize(16000, 16000));
    // The ratio gives 16 × 100 / 4000 = 0.4, which is raised to 16. At the edges of the range the
    // result may thus depart from the ratio of the render.
    EXPECT_EQ(sizeAfterTypedWidth(16, 1080, true, QSize(4000, 100)), QSize(16, 16));
    // Without the lock only the typed side is clamped: the width of 10 comes back untouched
    // although it lies below 16. The huge height also shows that the limit is applied before
    // narrowing to int.
    EXPECT_EQ(sizeAfterTypedHeight(std::numeric_limits<qint64>::max(), 10, false, render), QSize(10, 16000));
}

TEST(ExportSheetPresenterTest, TheSavePanelProposesTheEditedName) {
    EXPECT_EQ(proposedFileName(QStringLiteral("/photos/IMG_0001.CR3"), QStringLiteral("jpg")),
              QStringLiteral("IMG_0001-edited.jpg"));
    // Only the last extension is removed, so the dot inside the name survives. An empty source
    // path, as below, falls back to a fixed base name.
    EXPECT_EQ(proposedFileName(QStringLiteral("/photos/trip.2024.png"), QStringLiteral("webp")),
              QStringLiteral("trip.2024-edited.webp"));
    EXPECT_EQ(proposedFileName({}, QStringLiteral("png")), QStringLiteral("Lensmere-Export-edited.png"));
}

TEST(WholeNumberFieldTest, TypedTextIsReadInTheInterfaceLocaleOrRestored) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The locale is held by reference, so both QLocale objects must outlive the table.
    struct Row {
        const char* text;
        const QLocale& locale;
        std::optional<int> committed;
    };
    // The same dot groups thousands in German but marks a decimal in English, which is why “1.920”
    // is read as 1920 and “1.5” is refused. A readable number outside the range is clamped (-5 to
    // 16, 99999999 to 16000), while text that is no number, or has too many digits for a signed
    // 64-bit integer, gives nullopt.
    const Row rows[] = {
        {"1,920", english, 1920},
        {"1.920", german, 1920},
        {" 640 ", english, 640},
        {"-5", english, 16},
        {"", english, std::nullopt},
        {"abc", english, std::nullopt},
        {"12345678901234567890", english, std::nullopt},
        {"1\n920", english, std::nullopt},
        {"1.5", english, std::nullopt},
        {"99999999", english, 16000},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WholeNumberField::commit(QString::fromUtf8(row.text), row.locale, 16, 16000), row.committed)
            << row.text;
    }
    EXPECT_EQ(WholeNumberField::display(1920, english), QStringLiteral("1,920"));
}

TEST(ExportSheetPresenterTest, PickersListWhatTheMachineWritesAndKeepTheQualityInRange) {
    const std::vector<ImageExportFormat> writable{ImageExportFormat::jpeg, ImageExportFormat::png,
                                                  ImageExportFormat::pdf};
    EXPECT_EQ(formatNames(writable),
              (QStringList{QStringLiteral("JPEG (.jpg)"), QStringLiteral("PNG (.png)"), QStringLiteral("PDF (.pdf)")}));
    EXPECT_EQ(formatIndex(writable, ImageExportFormat::pdf), 2);
    // The index refers to the writable list and not to the enum, so the same format can sit in a
    // different row on another machine.
    EXPECT_EQ(formatIndex(writable, ImageExportFormat::avif), -1) << "a format this machine cannot write is no row";
    EXPECT_EQ(colorProfileNames().size(), 4);
    EXPECT_EQ(colorProfileNames().first(), QStringLiteral("Preserve Original"));
    EXPECT_DOUBLE_EQ(clampedQuality(0.01, kMinimumQuality, 0.5), kMinimumQuality);
    EXPECT_DOUBLE_EQ(clampedQuality(3, kMinimumQuality, 0.5), 1.0);
    // NaN compares false with both limits and would slip through a plain clamp, so it is replaced
    // by the fallback in the third argument.
    EXPECT_DOUBLE_EQ(clampedQuality(std::nan(""), kMinimumQuality, 0.5), 0.5);
    EXPECT_EQ(lockSymbol(true), QStringLiteral("lock.fill"));
    EXPECT_EQ(lockSymbol(false), QStringLiteral("lock.open"));
}

TEST(ExportSheetPresenterTest, TextsInBothLanguages) {
    struct Row {
        const char* key;
        const char* english;
        const char* turkish;
    };
    // The literal pairs of the sheet; the string-table entries come from that table.
    const Row rows[] = {
        {"budgetCaption", "Max Budget (KB)", "Maks. Bütçe (KB)"},
        {"cancel", "Cancel", "Vazgeç"},
        {"save", "Save…", "Kaydet…"},
        {"widthLabel", "Width", "Genişlik"},
    };
    const QVariantMap english = texts(AppLanguage::en);
    const QVariantMap turkish = texts(AppLanguage::tr);
    EXPECT_EQ(english.size(), 12);
    // QMap returns its keys sorted, so this comparison shows that both languages define the same
    // set of texts.
    EXPECT_EQ(turkish.keys(), english.keys());
    for (const Row& row : rows) {
        EXPECT_EQ(english.value(QString::fromLatin1(row.key)).toString(), QString::fromUtf8(row.english)) << row.key;
        EXPECT_EQ(turkish.value(QString::fromLatin1(row.key)).toString(), QString::fromUtf8(row.turkish)) << row.key;
    }
    for (const QString& key : english.keys())
        EXPECT_FALSE(english.value(key).toString().isEmpty()) << key.toStdString();
}
