import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A labelled pop-up picker row: the label leading, the picker trailing. `picker` is the ComboBox itself, so a
// sheet names it and tests find it.
RowLayout {
    id: row
    property alias label: caption.text
    property alias model: box.model
    property alias currentIndex: box.currentIndex
    property alias pickerName: box.objectName
    readonly property alias picker: box
    signal activated(int index)

    Layout.fillWidth: true
    SheetLabel { id: caption }
    Item { Layout.fillWidth: true }
    ComboBox {
        id: box
        Layout.preferredWidth: 220
        onActivated: (index) => row.activated(index)
    }
}
