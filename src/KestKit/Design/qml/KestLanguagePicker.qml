import QtQuick
import QtQuick.Controls
import KestKit.Design

// A menu-style language picker with an optional caption, for settings forms. Without its caption it
// is 190 to 260 wide.
Item {
    id: picker
    property string language: "en"
    property string title: ""
    property bool showTitle: true
    signal selected(string code)
    readonly property alias model: pickerModel
    readonly property alias menu: languageMenu

    implicitWidth: showTitle ? caption.implicitWidth + 10 + field.implicitWidth
                             : Math.max(190, Math.min(260, field.implicitWidth))
    implicitHeight: Math.max(caption.implicitHeight, field.implicitHeight)
    LayoutMirroring.enabled: pickerModel.rightToLeft
    LayoutMirroring.childrenInherit: true
    Component.onCompleted: pickerModel.syncFromDefaults()

    KestLanguagePickerModel {
        id: pickerModel
        languageCode: picker.language
        title: picker.title
        onLanguageSelected: (code) => picker.selected(code)
    }
    Text {
        id: caption
        objectName: "caption"
        visible: picker.showTitle
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: pickerModel.title
        color: Tokens.textSecondary
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.callout
    }
    Item {
        id: field
        objectName: "field"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: picker.showTitle ? implicitWidth : picker.width
        implicitWidth: Math.min(260, selection.implicitWidth + chevron.implicitWidth + 28)
        implicitHeight: selection.implicitHeight + 12
        Rectangle {
            anchors.fill: parent
            radius: 7
            color: Tokens.surface2
            border.color: Tokens.borderSubtle
            border.width: 1
        }
        Text {
            id: selection
            objectName: "selection"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: chevron.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: pickerModel.selectedText
            elide: Text.ElideRight
            color: Tokens.textPrimary
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.callout
        }
        Text {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol("chevron.down")
            font.family: Tokens.symbolFontFamily
            font.pixelSize: 12
            color: Tokens.textSecondary
        }
        TapHandler {
            onTapped: {
                pickerModel.syncFromDefaults()
                languageMenu.popup(field, 0, field.height + 2)
            }
        }
    }
    KestLanguageMenu { id: languageMenu; model: pickerModel }
}
