import QtQuick
import QtQuick.Controls
import KestKit.Design

// The way to the maker's web feedback form, in two looks: "labeledPill" (a glass button with symbol
// and label) or "compactIcon" (the symbol alone in a small capsule that a tap anywhere inside, padding
// included, presses; it never takes keyboard focus). Both open the form with the button's values.
Item {
    id: root
    property string appName: ""
    property string shortVersion: ""
    property string kind: "feature"
    property string language: "en"
    property string baseURL: ""
    property string buttonStyle: "labeledPill"
    readonly property bool compact: buttonStyle === "compactIcon"
    readonly property alias model: model
    readonly property bool pressed: tap.pressed

    implicitWidth: compact ? glyph.implicitWidth + 13 : pillRow.implicitWidth + 22
    implicitHeight: compact ? glyph.implicitHeight + 6 : pillRow.implicitHeight + 12
    activeFocusOnTab: false
    opacity: pressed ? 0.78 : 1

    FeedbackButtonModel {
        id: model
        appName: root.appName
        shortVersion: root.shortVersion
        kind: root.kind
        language: root.language
        baseURL: root.baseURL
    }

    Rectangle {
        anchors.fill: parent
        radius: root.compact ? height / 2 : 8
        color: Tokens.surface2
        border.color: Tokens.borderSubtle
        border.width: 1
    }
    Text {
        id: glyph
        visible: root.compact
        anchors.centerIn: parent
        text: Tokens.symbol("bubble.left.and.exclamationmark.bubble.right")
        font.family: Tokens.symbolFontFamily
        font.pixelSize: 10
        color: Tokens.textSecondary
    }
    Row {
        id: pillRow
        visible: !root.compact
        anchors.centerIn: parent
        spacing: 5
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Tokens.symbol("bubble.left.and.exclamationmark.bubble.right")
            font.family: Tokens.symbolFontFamily
            font.pixelSize: Tokens.caption
            color: Tokens.textPrimary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: model.label
            font.family: Tokens.fontFamily
            font.pixelSize: Tokens.caption
            font.weight: Font.Medium
            color: Tokens.textPrimary
        }
    }

    TapHandler { id: tap; onTapped: model.open() }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 600
    ToolTip.text: model.tooltip

    Accessible.role: Accessible.Button
    Accessible.name: model.tooltip
    Accessible.focusable: !root.compact
    Accessible.onPressAction: model.open()
}
