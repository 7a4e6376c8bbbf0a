/*
 * Checks the language menu: one entry for following the system, then the languages sorted by their
 * English names, plus the code and tooltip of its button. The system entry names the language the
 * system uses, while its own wording follows the interface language.
 */
#include "LensmereApp/Presenters/Shell/LanguageMenuPresenter.h"

#include <gtest/gtest.h>

using namespace LanguageMenuPresenter;

TEST(LanguageMenuPresenterTest, SystemEntryThenEveryLanguageByEnglishName) {
    const QList<LanguageEntry> list =
        entries(AppLanguage::en, true, AppLanguage::tr, AppLanguage::en, QLocale(QLocale::English));
    // One system entry plus 37 languages. Separator and mark belong to entry 0 here, and English
    // stays unmarked although it is passed as the language, because the system is being followed.
    ASSERT_EQ(list.size(), 38);
    EXPECT_EQ(list[0].label, QString::fromUtf8("System Language (Türkçe)"));
    EXPECT_TRUE(list[0].checked);
    EXPECT_TRUE(list[0].separatorAfter);
    for (int i = 1; i < list.size(); ++i)
        EXPECT_FALSE(list[i].checked) << i;
    EXPECT_EQ(list[1].label, QString::fromUtf8("العربية (Arabic)"));
    EXPECT_EQ(list[5].label, QString::fromUtf8("简体中文 (Chinese (Simplified))"));
    // The native and the English name are the same, so no second name is added in brackets.
    EXPECT_EQ(list[11].label, QStringLiteral("English"));
    EXPECT_EQ(list[27].label, QString::fromUtf8("Português (Brasil) (Portuguese (Brazil))"));
    EXPECT_EQ(list[37].label, QString::fromUtf8("Tiếng Việt (Vietnamese)"));
}

TEST(LanguageMenuPresenterTest, AChosenLanguageCarriesTheMarkAndTheButtonShowsItsCode) {
    const QList<LanguageEntry> list =
        entries(AppLanguage::ptPT, false, AppLanguage::en, AppLanguage::tr, QLocale(QLocale::Turkish));
    EXPECT_EQ(list[0].label, QString::fromUtf8("Sistem Dili (English)"));
    EXPECT_FALSE(list[0].checked);
    // Counting catches a second mark, which checking the Portuguese entry alone would miss.
    int checked = 0;
    for (const LanguageEntry& entry : list) {
        if (entry.checked) {
            ++checked;
            EXPECT_EQ(entry.language, AppLanguage::ptPT);
        }
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(buttonCode(AppLanguage::ptPT), QStringLiteral("PT-PT"));
    // The code is not always built from the enumerator: traditional Chinese shows ZH-TW.
    EXPECT_EQ(buttonCode(AppLanguage::zhHant), QStringLiteral("ZH-TW"));
    EXPECT_EQ(buttonCode(AppLanguage::nb), QStringLiteral("NB"));
    EXPECT_EQ(buttonTooltip(AppLanguage::tr), QStringLiteral("Dil"));
}
