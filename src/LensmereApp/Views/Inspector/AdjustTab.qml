import QtQuick
import QtQuick.Layouts

ColumnLayout {
    required property var vm
    required property var shell
    property int contentWidth: 292
    spacing: 13
}
