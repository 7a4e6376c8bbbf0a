/*
 * Checks how a save or open panel maps allowed extensions to filter strings and back, and how the
 * chosen file name is brought to an allowed extension. Spellings of one type, such as jpg and
 * jpeg, share a filter, so filter positions differ from positions in the allowed list.
 */
#include "LensmereApp/Presenters/Shell/FilePanelRules.h"

#include <gtest/gtest.h>

using namespace FilePanelRules;

TEST(FilePanelRulesTest, EachAllowedTypeIsOneFilterInTheRoadsOrder) {
    const QStringList strip{"png", "jpg", "jpeg"};
    EXPECT_EQ(saveFilters(strip), (QStringList{"PNG (*.png)", "JPEG (*.jpg *.jpeg)"}));
    // One extension stands for each filter, in filter order: jpeg has no entry of its own, and so
    // “a.JPEG” below belongs to filter 1.
    EXPECT_EQ(filterExtensions(strip), (QStringList{"png", "jpg"}));
    EXPECT_EQ(saveFilters({"tiff"}), QStringList{"TIFF (*.tiff *.tif)"});
    EXPECT_TRUE(saveFilters({}).isEmpty()) << "any file: no filter";
    EXPECT_EQ(filterIndexFor("Lensmere-Stitch.png", strip), 0);
    EXPECT_EQ(filterIndexFor("a.JPEG", strip), 1);
    EXPECT_EQ(filterIndexFor("a.pdf", strip), -1);
}

TEST(FilePanelRulesTest, TheAnswerAlwaysEndsInAnAllowedExtension) {
    // The typed name wins over the chosen filter when its extension is allowed: sheet.png stays
    // PNG although pdf is chosen. An extension that is not allowed counts as part of the name and
    // gets another one appended, as in my.photo.jpg. With no filter chosen the first allowed
    // extension is used; an empty allowed list or an empty name changes nothing.
    struct Case {
        QString typed;
        QStringList allowed;
        QString chosen;
        QString answer;
    };
    const QList<Case> cases{
        {"/out/photo", {"jpg"}, "jpg", "/out/photo.jpg"},
        {"/out/photo.jpg", {"jpg"}, "jpg", "/out/photo.jpg"},
        {"/out/photo.JPEG", {"jpg"}, "jpg", "/out/photo.JPEG"},
        {"/out/my.photo", {"jpg"}, "jpg", "/out/my.photo.jpg"},
        {"/out/sheet.png", {"pdf", "png"}, "pdf", "/out/sheet.png"},
        {"/out/sheet", {"pdf", "png"}, "png", "/out/sheet.png"},
        {"/out/sheet.txt", {"pdf", "png"}, "", "/out/sheet.txt.pdf"},
        {"/out/50%.v2", {}, "", "/out/50%.v2"},
        {"", {"png"}, "png", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withAllowedExtension(c.typed, c.allowed, c.chosen), c.answer) << c.typed.toStdString();
}

TEST(FilePanelRulesTest, ChoosingAnotherTypeChangesOnlyAnAllowedExtension) {
    const QStringList sheet{"pdf", "png"};
    EXPECT_EQ(switchedExtension("Lensmere-ContactSheet.pdf", sheet, "png"), "Lensmere-ContactSheet.png");
    // txt is not in the allowed list, so it is taken as part of the user's name and left alone, as
    // is a name without an extension.
    EXPECT_EQ(switchedExtension("notes.txt", sheet, "png"), "notes.txt");
    EXPECT_EQ(switchedExtension("Lensmere-ContactSheet", sheet, "png"), "Lensmere-ContactSheet");
}

TEST(FilePanelRulesTest, TheOpenPanelOffersTheReadableImagesInEitherCaseThenAllFiles) {
    // Each extension is written in lower and upper case, so the pattern also matches IMG.JPG where
    // matching is case-sensitive.
    EXPECT_EQ(openFilters("Images", "All files", {"jpg", "heic"}),
              (QStringList{"Images (*.jpg *.JPG *.heic *.HEIC)", "All files (*)"}));
}
