import QtQuick
import QtQuick.Controls
import KestKit.Design

// A job's progress or outcome under its button: red on a failure, green otherwise, on a faint card of the same
// colour. The controller decides the colour and the fill; this only draws them.
Rectangle {
    id: line
    property var outcome: ({})
    visible: outcome.shown === true
    implicitHeight: visible ? label.implicitHeight + 14 : 0
    radius: 7
    readonly property color tone: outcome.red === true ? Tokens.danger : Tokens.success
    color: Qt.rgba(tone.r, tone.g, tone.b, outcome.fillOpacity !== undefined ? outcome.fillOpacity : 0.1)
    Label {
        id: label
        objectName: "outcomeText"
        x: 7
        y: 7
        width: line.width - 14
        text: line.outcome.text || ""
        color: line.tone
        font.pixelSize: Tokens.caption2
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
}
