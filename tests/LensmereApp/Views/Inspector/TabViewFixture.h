#pragma once
// The window with one photo open and the inspector on a chosen tab, tall enough that the whole tab is on screen,
// for the smoke tests of the Markup, Studio and AI & background tabs.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"
#include "LensmereApp/Views/ViewHarness.h"

#include <QCoreApplication>
#include <memory>

class TabViewFixture : public EditorFixture {
protected:
    ViewHarness& show(EditorViewModel::InspectorTab tab) {
        writePhoto("a.png", 300, 200);
        vm().openURLs({photo("a.png")});
        settle();
        vm().setSelectedTab(tab);
        harness = std::make_unique<ViewHarness>(vm(), QStringLiteral("Workspace"), QSize(1280, 1500));
        QCoreApplication::processEvents();
        vm().resetCallCounts();
        return *harness;
    }
    QQuickItem* item(const char* name) const { return harness->item(name); }
    bool shown(const char* name) const { return ViewHarness::shown(item(name)); }
    void click(const char* name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(ViewHarness::shown(target)) << name;
        harness->click(target);
    }
    // A preview render ends with the annotation layer, so it counts there too.
    void expectCounts(int undo, int preview, int annotations, const char* what) const {
        EXPECT_EQ(model->callCounts().undoPushes, undo) << what;
        EXPECT_EQ(model->callCounts().previewRefreshes, preview) << what;
        EXPECT_EQ(model->callCounts().annotationRefreshes, annotations) << what;
    }

    std::unique_ptr<ViewHarness> harness;
};
