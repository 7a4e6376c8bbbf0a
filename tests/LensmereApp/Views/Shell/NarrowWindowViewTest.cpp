// The title row holds the window buttons, the menu bar and the whole toolbar: at the narrowest window and in the
// longest language the last toolbar button must still be on screen, and the inspector column must still fit.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

namespace {

class NarrowWindowView : public EditorFixture {};

}  // namespace

TEST_F(NarrowWindowView, TheTitleRowKeepsEveryButtonOnScreen) {
    {
        // The short toolbar of an empty window leaves the menu titles their room.
        ViewHarness empty(vm(), QStringLiteral("Workspace"), QSize(1080, 680));
        QObject* folded = empty.object("foldedMenu");
        ASSERT_TRUE(folded);
        EXPECT_EQ(folded->property("count").toInt(), 0);
    }
    writePhoto("a.png", 300, 200);
    writePhoto("b.png", 200, 300);
    vm().openURLs({photo("a.png"), photo("b.png")});
    settle();
    struct Case {
        int width;
        bool folded;
    };
    for (const Case& c : {Case{1080, true}, Case{1199, true}, Case{1200, false}, Case{1440, false}}) {
        ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(c.width, 680));
        for (AppLanguage language : {AppLanguage(AppLanguage::en), AppLanguage(AppLanguage::tr)}) {
            vm().setLanguage(language);
            QCoreApplication::processEvents();
            QQuickItem* last = h.item("languageButton");
            ASSERT_TRUE(ViewHarness::shown(last));
            const qreal right = last->mapToScene(QPointF(last->width(), 0)).x();
            EXPECT_LE(right, c.width) << c.width << " wide, language " << int(language);
            QQuickItem* brand = h.item("toolbarBrand");
            ASSERT_TRUE(brand);
            EXPECT_GT(brand->mapToScene(QPointF(0, 0)).x(), 60) << "the toolbar never slides under the window buttons";
        }
        QObject* folded = h.object("foldedMenu");
        ASSERT_TRUE(folded);
        // The folded menu holds the four blocks exactly while it is in use.
        EXPECT_EQ(folded->property("count").toInt(), c.folded ? 4 : 0) << c.width;
    }
    vm().setLanguage(AppLanguage::en);
}
