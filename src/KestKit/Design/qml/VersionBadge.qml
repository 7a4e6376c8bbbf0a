import QtQuick
import KestKit.Design

// "v1.4.2" (and " (87)" with the build) in small semibold monospaced type on a capsule.
Rectangle {
    id: badge
    property alias shortVersion: model.shortVersion
    property alias buildNumber: model.buildNumber
    property alias showBuild: model.showBuild
    property alias language: model.language
    readonly property alias model: model

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 5
    radius: height / 2
    color: Tokens.surface2
    border.color: Tokens.borderSubtle
    border.width: 1

    VersionBadgeModel { id: model }
    Text {
        id: label
        anchors.centerIn: parent
        text: model.badgeText
        textFormat: Text.PlainText
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: Tokens.textSecondary
    }
}
