import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The inspector column: the tab strip, a divider and the selected tab's scrolling content.
Item {
    id: panel
    required property var vm
    required property var shell
    property int panelWidth: 320
    property int contentWidth: 292
}
