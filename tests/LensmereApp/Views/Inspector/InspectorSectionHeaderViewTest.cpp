/*
 * Checks that a section header already on hand re-cases its title when the engine's UI language
 * changes. One header is created under English, then the language goes to Turkish and back while
 * the same title item is read.
 */
#include "KestKit/Design/KestDesignQmlModule.h"
#include "LensmereApp/Views/Shell/ShellQmlModule.h"

#include <gtest/gtest.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

// The title reads the same in English and Turkish, so only the language switch itself can re-case it.
TEST(InspectorSectionHeaderView, TitleIsCasedAgainWhenTheInterfaceLanguageChanges) {
    kestRegisterDesignQmlModule();
    lensmereRegisterShellQmlModule();
    QQmlEngine engine;
    engine.addImportPath(kestQmlImportPath());
    // Set before the header exists, so the first result does not depend on the language of the
    // machine.
    engine.setUiLanguage(QStringLiteral("en"));
    QQmlComponent component(&engine);
    component.setData(
        "import Lensmere.Inspector\nInspectorSectionHeader { title: \"RGB Histogram\"; symbol: \"scope\" }",
        QUrl::fromLocalFile(QStringLiteral("/inspector-header/Header.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // Declared after the engine and therefore destroyed before it, as QML objects must be.
    std::unique_ptr<QObject> header(component.create());
    ASSERT_TRUE(header);
    auto* title = header->findChild<QQuickItem*>(QStringLiteral("sectionTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("RGB HISTOGRAM"));
    // Turkish capitalises i as a dotted İ, so only that letter differs. No events are run before
    // the check: the title has to follow at once.
    engine.setUiLanguage(QStringLiteral("tr"));
    EXPECT_EQ(title->property("text").toString(), QString::fromUtf8("RGB HİSTOGRAM"));
    engine.setUiLanguage(QStringLiteral("en"));
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("RGB HISTOGRAM"));
}
