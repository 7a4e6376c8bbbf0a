import QtQuick
import KestKit.Design

// The brand mark as a view: sized by its content; every rule lives in BrandMarkCanvas.
Item {
    id: root
    property alias markSize: canvas.markSize
    property alias style: canvas.style
    property alias member: canvas.member
    property alias showSuiteMark: canvas.showSuiteMark

    implicitWidth: canvas.implicitWidth
    implicitHeight: canvas.implicitHeight

    BrandMarkCanvas {
        id: canvas
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
    }
}
