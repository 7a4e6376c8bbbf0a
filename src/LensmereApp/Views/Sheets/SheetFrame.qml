import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// One work sheet: a modal popup open while the view model's flag is true; closing it writes the flag back to
// false. The frame draws the header (symbol, title, count capsule), the sheet's body, the outcome box, and the
// footer row of buttons at the trailing end; the height follows what the body shows. Body and footer are made only
// while the sheet is open, so a closed sheet binds nothing.
//
// A sheet closes only through its own buttons, or Escape where `escapeCloses` says so; never by a click outside,
// and never while `busy` (a job of the sheet runs). Return runs `defaultAction` where `hasDefaultAction` says so,
// after the field being edited has committed its text.
Popup {
    id: frame
    required property var vm
    required property var shell
    // The view model's flag that opens this sheet, e.g. "showExportSheet".
    required property string flag
    property Component body
    property Component footer
    property int sheetWidth: 560
    property string title
    property string symbol
    // The header capsule's text; no capsule while empty.
    property string countText
    // The outcome box under the body; no box while empty.
    property string outcomeText
    property string outcomeTint: "green"
    property real outcomeFillOpacity: 0.12
    property bool outcomeFillTinted: true
    property Component outcomeAccessory
    property bool escapeCloses: false
    property bool busy: false
    property bool hasDefaultAction: false
    signal defaultAction()

    // Writes the flag false; the popup follows it.
    function dismiss() { if (frame.vm[frame.flag]) frame.vm[frame.flag] = false }

    objectName: flag
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: sheetWidth
    padding: 20
    modal: true
    focus: true
    closePolicy: frame.escapeCloses && !frame.busy ? Popup.CloseOnEscape : Popup.NoAutoClose
    visible: vm[flag] === true
    onClosed: dismiss()
    background: Rectangle { color: "#1c1d24"; radius: 14; border.color: Tokens.borderStrong }

    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: frame.opened && frame.hasDefaultAction && !frame.busy
        onActivated: {
            // Taking the focus first lets a field that is being edited commit what was typed.
            frame.contentItem.forceActiveFocus();
            frame.defaultAction();
        }
    }

    contentItem: ColumnLayout {
        spacing: 14
        focus: true

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                visible: frame.symbol !== ""
                text: Tokens.symbol(frame.symbol)
                color: Tokens.textPrimary
                font.family: Tokens.symbolFontFamily
                font.pixelSize: Tokens.headline + 2
            }
            Text {
                objectName: "sheetTitle"
                Layout.fillWidth: true
                text: frame.title
                elide: Text.ElideRight
                color: Tokens.textPrimary
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.headline
                font.weight: Font.DemiBold
            }
            SheetCapsule {
                objectName: "sheetCapsule"
                visible: frame.countText !== ""
                text: frame.countText
            }
        }
        SheetDivider {}
        Loader {
            objectName: "sheetBody"
            Layout.fillWidth: true
            active: frame.visible
            sourceComponent: frame.body
        }
        SheetOutcomeBox {
            objectName: "sheetOutcome"
            visible: frame.outcomeText !== ""
            text: frame.outcomeText
            tint: frame.outcomeTint
            fillOpacity: frame.outcomeFillOpacity
            fillTinted: frame.outcomeFillTinted
            accessory: frame.outcomeAccessory
        }
        SheetDivider {}
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Loader {
                objectName: "sheetFooter"
                active: frame.visible
                sourceComponent: frame.footer
            }
        }
    }
}
