// Every tab of the inspector keeps its rows inside the content column, in the longest language too: a row that
// asks for more than the column widens the whole tab, and the panel then cuts every row's right edge off.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>

namespace {

using Tab = EditorViewModel::InspectorTab;

class InspectorFitView : public EditorFixture {
protected:
    // The visible items whose right edge passes the content column's, named by type and text.
    static QStringList overflowing(QQuickItem* content, QQuickItem* from, qreal limit) {
        QStringList out;
        for (QQuickItem* child : from->childItems()) {
            if (!child->isVisible() || child->width() <= 0) continue;
            const qreal right = child->mapToItem(content, QPointF(child->width(), 0)).x();
            if (right > limit + 0.5) {
                const QString text = child->property("text").toString();
                out << QStringLiteral("%1 '%2' ends at %3")
                           .arg(QString::fromLatin1(child->metaObject()->className()), text.left(30))
                           .arg(right);
            }
            out << overflowing(content, child, limit);
        }
        return out;
    }
};

}  // namespace

TEST_F(InspectorFitView, EveryTabStaysInsideTheContentColumnInEveryLanguage) {
    writePhoto("a.png", 300, 200);
    vm().openURLs({photo("a.png")});
    settle();
    ViewHarness h(vm(), QStringLiteral("Workspace"), QSize(1280, 820));
    // Every optional block open too, so the rows that appear only on demand are measured as well.
    EditAdjustments adjustments = vm().adjustments();
    adjustments.customLUTPath = QStringLiteral("/looks/a very long lookup table file name for film.cube");
    adjustments.beautify.enabled = true;
    adjustments.watermark.enabled = true;
    BackgroundStudioSettings background = vm().bgSettings();
    background.enabled = true;
    background.engine = BackgroundCutoutEngine::colorKeyMagic;
    for (AppLanguage language : {AppLanguage(AppLanguage::en), AppLanguage(AppLanguage::tr)})
        for (bool everythingOpen : {false, true}) {
            if (everythingOpen) {
                vm().setAdjustments(adjustments);
                vm().setBgSettings(background);
                vm().setIsCropMode(true);
            } else {
                vm().setAdjustments(EditAdjustments());
                vm().setBgSettings(BackgroundStudioSettings());
                vm().setIsCropMode(false);
            }
            vm().setLanguage(language);
            for (Tab tab : {Tab::adjust, Tab::annotate, Tab::aiColor, Tab::studio, Tab::info}) {
                vm().setSelectedTab(tab);
                QCoreApplication::processEvents();
                QQuickItem* content = h.item("inspectorTabContent");
                ASSERT_TRUE(ViewHarness::shown(content));
                QQuickItem* shown = content->childItems().value(0);
                ASSERT_TRUE(shown);
                EXPECT_LE(shown->width(), 292) << "tab " << int(tab) << " language " << int(language);
                const QStringList wide = overflowing(content, shown, 292);
                EXPECT_TRUE(wide.isEmpty())
                    << "tab " << int(tab) << " language " << int(language) << " open " << everythingOpen << ":\n"
                    << wide.join('\n').toStdString();
            }
        }
    vm().setLanguage(AppLanguage::en);
}
