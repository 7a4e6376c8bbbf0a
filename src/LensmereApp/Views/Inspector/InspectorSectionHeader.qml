import QtQuick
import KestKit.Design
import Lensmere.Inspector

// A section's small title: the icon, then the title in upper case, 11 px bold (10.5 rounded to whole pixels),
// secondary colour, one line. No padding or background of its own; the tab's column spaces it.
//   title: string   the title as written; shown in upper case
//   symbol: string  symbol name (Tokens.symbol)
Row {
    id: header
    property string title
    property string symbol
    spacing: 4
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: Tokens.symbol(header.symbol)
        font.family: Tokens.symbolFontFamily
        font.pixelSize: 11
        color: Tokens.textSecondary
    }
    Text {
        objectName: "sectionTitle"
        anchors.verticalCenter: parent.verticalCenter
        // The engine's uiLanguage follows the interface language, so a title that reads the same in two
        // languages ("RGB Histogram") is cased again when the language changes.
        text: InspectorKit.upperCased(header.title, Qt.uiLanguage)
        font.pixelSize: 11
        font.bold: true
        color: Tokens.textSecondary
        maximumLineCount: 1
        elide: Text.ElideRight
    }
}
