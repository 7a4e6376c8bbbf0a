import QtQuick
import QtQuick.Layouts
import KestKit.Design

// The outcome of a sheet's last job: semibold caption text on a rounded fill, both in the tint ("green", "orange"
// or "red", chosen by the sheet's presenter), the fill at `fillOpacity`. `accessory` (optional) sits at the
// trailing end, e.g. a button that shows the written file; `fillTinted` false fills with the primary colour
// instead, for sheets whose box is neutral behind a tinted text.
Rectangle {
    id: box
    property string text
    property string tint: "green"
    property real fillOpacity: 0.12
    property bool fillTinted: true
    property Component accessory
    readonly property color tintColor: tint === "red" ? Tokens.danger : tint === "orange" ? Tokens.warning
                                                                                       : Tokens.success

    Layout.fillWidth: true
    implicitHeight: row.implicitHeight + 16
    radius: 8
    color: fillTinted ? Qt.rgba(tintColor.r, tintColor.g, tintColor.b, fillOpacity)
                      : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, fillOpacity)
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Text {
            objectName: "outcomeText"
            Layout.fillWidth: true
            text: box.text
            color: box.tintColor
            wrapMode: Text.Wrap
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.caption
            font.weight: Font.DemiBold
        }
        Loader {
            active: box.accessory !== null
            visible: active
            sourceComponent: box.accessory
        }
    }
}
