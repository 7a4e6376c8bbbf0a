import QtQuick
import KestKit.Design

// The collapsible frame of the AI settings card's last three sections: a header row with a chevron and
// the title that toggles the section, and the content below it only while open (made when it opens,
// dropped when it closes). No icon, subtitle or count of its own; no animation.
Item {
    id: frame
    property string title
    property bool expanded: false
    property Component content
    signal toggled()

    implicitHeight: stack.implicitHeight + 24

    GlassCard { anchors.fill: parent; padding: 12; cornerRadius: 14 }
    Column {
        id: stack
        x: 12
        y: 12
        width: frame.width - 24
        spacing: frame.expanded ? 12 : 0
        Item {
            objectName: "disclosureHeader"
            width: parent.width
            height: headerRow.implicitHeight
            Row {
                id: headerRow
                spacing: 7
                width: parent.width
                Text {
                    width: 12
                    horizontalAlignment: Text.AlignHCenter
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tokens.symbol(frame.expanded ? "chevron.down" : "chevron.right")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 12
                    color: Tokens.textSecondary
                }
                Text {
                    width: parent.width - 19
                    anchors.verticalCenter: parent.verticalCenter
                    text: frame.title
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: Tokens.fontFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    color: frame.expanded ? Tokens.textPrimary : Tokens.textSecondary
                }
            }
            TapHandler { onTapped: frame.toggled() }
        }
        Loader {
            width: parent.width
            active: frame.expanded
            visible: active
            sourceComponent: frame.content
        }
    }
}
