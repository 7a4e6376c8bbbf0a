import QtQuick
import QtQuick.Layouts
import KestKit.Design

// A hairline between a sheet's rows.
Rectangle {
    Layout.fillWidth: true
    implicitHeight: 1
    color: Tokens.borderSubtle
}
