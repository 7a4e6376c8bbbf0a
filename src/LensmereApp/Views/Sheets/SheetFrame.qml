import QtQuick
import QtQuick.Controls
import KestKit.Design

// One work sheet: a modal popup open while the view model's flag is true; closing it writes the flag back to
// false. The body is made only while the sheet is open, so a closed sheet binds nothing.
Popup {
    id: frame
    required property var vm
    required property var shell
    // The view model's flag that opens this sheet, e.g. "showExportSheet".
    required property string flag
    property Component body

    objectName: flag
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    height: 420
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: vm[flag] === true
    onClosed: if (vm[flag]) vm[flag] = false
    background: Rectangle { color: "#1c1d24"; radius: 14; border.color: Tokens.borderStrong }

    contentItem: Loader {
        active: frame.visible
        sourceComponent: frame.body
    }
}
