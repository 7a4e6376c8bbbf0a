import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// The banner of one offload run: header row, bar, detail line and (regular layout) the four step pills.
// Every text, colour, size and action comes from its model.
Item {
    id: banner
    required property OffloadProgressBannerModel model
    readonly property var m: model.metrics

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 2 * m.verticalPadding

    Rectangle {
        anchors.fill: parent
        radius: banner.m.cornerRadius
        color: Qt.rgba(banner.model.accentColor.r, banner.model.accentColor.g, banner.model.accentColor.b, 0.12)
        border.color: Qt.rgba(banner.model.accentColor.r, banner.model.accentColor.g, banner.model.accentColor.b, 0.4)
        border.width: 1
    }
    ColumnLayout {
        id: column
        x: banner.m.horizontalPadding
        y: banner.m.verticalPadding
        width: banner.width - 2 * banner.m.horizontalPadding
        spacing: banner.m.spacing

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            KestBusyIndicator {
                objectName: "activity"
                visible: banner.model.showsActivity
                running: visible
                Layout.preferredWidth: 16; Layout.preferredHeight: 16
            }
            Text {
                objectName: "seal"
                visible: !banner.model.showsActivity
                text: banner.model.stateGlyph
                font.family: Tokens.symbolFontFamily
                font.pixelSize: banner.m.stateSymbolSize
                color: Tokens.success
            }
            Rectangle {
                implicitWidth: badge.implicitWidth + 12
                implicitHeight: badge.implicitHeight + 4
                radius: height / 2
                color: Qt.rgba(banner.model.accentColor.r, banner.model.accentColor.g, banner.model.accentColor.b, 0.24)
                Text {
                    id: badge
                    objectName: "badge"
                    anchors.centerIn: parent
                    text: banner.model.badgeText
                    font.family: "DejaVu Sans Mono"
                    font.pixelSize: Math.round(banner.m.badgeFont)
                    font.bold: true
                    color: banner.model.accentColor
                }
            }
            Text {
                objectName: "phaseTitle"
                text: banner.model.phaseTitle
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                font.family: Tokens.fontFamily
                font.pixelSize: Math.round(banner.m.titleFont)
                font.weight: Font.DemiBold
                color: Tokens.textPrimary
            }
            Text {
                objectName: "bytes"
                visible: text.length > 0
                text: banner.model.bytesText
                font.family: "DejaVu Sans Mono"
                font.pixelSize: Math.round(banner.m.bytesFont)
                font.weight: Font.DemiBold
                color: Tokens.textSecondary
            }
            Text {
                objectName: "percent"
                text: banner.model.percentText
                font.family: "DejaVu Sans Mono"
                font.pixelSize: Math.round(banner.m.percentFont)
                font.bold: true
                color: banner.model.accentColor
            }
            GlassButton {
                objectName: "cancel"
                visible: banner.model.action === "cancel"
                text: banner.model.cancelText
                onClicked: banner.model.cancel()
            }
            Text {
                objectName: "dismiss"
                visible: banner.model.action === "dismiss"
                text: banner.model.dismissGlyph
                font.family: Tokens.symbolFontFamily
                font.pixelSize: 10
                color: Tokens.textMuted
                TapHandler { onTapped: banner.model.dismiss() }
            }
        }
        Item {
            id: bar
            Layout.fillWidth: true
            implicitHeight: banner.m.barHeight
            Rectangle { anchors.fill: parent; radius: height / 2; color: Qt.rgba(1, 1, 1, 0.1) }
            Rectangle {
                objectName: "fill"
                height: parent.height
                width: banner.model.barFillWidth(banner.model.fraction, bar.width)
                radius: height / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop {
                        position: 0
                        color: Qt.rgba(banner.model.accentColor.r, banner.model.accentColor.g, banner.model.accentColor.b, 0.75)
                    }
                    GradientStop { position: 1; color: banner.model.accentColor }
                }
            }
        }
        Text {
            objectName: "detail"
            visible: text.length > 0
            Layout.fillWidth: true
            text: banner.model.detailText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: banner.model.detailLines
            elide: Text.ElideRight
            font.family: "DejaVu Sans Mono"
            font.pixelSize: Math.round(banner.m.detailFont)
            color: Tokens.textSecondary
        }
        GridLayout {
            objectName: "steps"
            visible: banner.model.steps.length > 0
            Layout.fillWidth: true
            columns: Math.max(1, Math.floor((width + 6) / (135 + 6)))
            columnSpacing: 6
            rowSpacing: 6
            Repeater {
                model: banner.model.steps
                delegate: Rectangle {
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: stepRow.implicitHeight + 6
                    implicitWidth: stepRow.implicitWidth + 14
                    radius: height / 2
                    color: modelData.backgroundColor
                    Row {
                        id: stepRow
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            text: modelData.glyph
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 10
                            color: modelData.color
                        }
                        Text {
                            text: modelData.title
                            font.family: Tokens.fontFamily
                            font.pixelSize: 10
                            font.weight: modelData.bold ? Font.DemiBold : Font.Normal
                            color: modelData.color
                        }
                    }
                }
            }
        }
    }
}
