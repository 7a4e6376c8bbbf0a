import QtQuick
import QtQuick.Controls
import KestKit.Design

// A capsule with a globe and the short code of the language in use; a tap opens the language menu.
// The host passes `language` in and answers `selected` (the language in effect after a choice).
Item {
    id: button
    property string language: "en"
    signal selected(string code)
    readonly property alias model: pickerModel
    readonly property alias menu: languageMenu

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    LayoutMirroring.enabled: pickerModel.rightToLeft
    LayoutMirroring.childrenInherit: true

    KestLanguagePickerModel {
        id: pickerModel
        languageCode: button.language
        onLanguageSelected: (code) => button.selected(code)
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Tokens.surface2
        border.color: Tokens.borderSubtle
        border.width: 1
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol("globe")
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Tokens.textPrimary
        }
        Text {
            objectName: "shortCode"
            anchors.verticalCenter: parent.verticalCenter
            text: pickerModel.shortCode
            font.family: Tokens.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Tokens.textPrimary
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && !languageMenu.visible
    ToolTip.text: pickerModel.tooltip
    TapHandler {
        onTapped: {
            pickerModel.syncFromDefaults()
            languageMenu.popup(button, 0, button.height + 4)
        }
    }
    KestLanguageMenu { id: languageMenu; model: pickerModel }
}
