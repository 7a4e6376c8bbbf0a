#pragma once
// A Qt Quick text item made from QML and holding the keyboard focus in a window, as the inspector's values and the
// sheets' fields hold it, for tests of where the edit and menu keys go.
#include <gtest/gtest.h>
#include <QByteArray>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

struct FocusedText {
    // The item, or none when it could not be made or did not take the focus.
    QQuickItem* make(QQuickWindow& window, const QByteArray& qml) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n" + qml, QUrl());
        object.reset(component.create());
        auto* item = qobject_cast<QQuickItem*>(object.get());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item) return nullptr;
        item->setParentItem(window.contentItem());
        item->forceActiveFocus();
        return QGuiApplication::focusObject() == item ? item : nullptr;
    }

    QQmlEngine engine;
    std::unique_ptr<QObject> object;
};
