import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The EXIF tab: rating and colour label, the file's details, the filtered metadata list with its strip pill,
// the metadata editor with its time shift and save, and for a photo with a position the GPS block with its link
// and, where the program has a web engine, the live map. Everything is read from and written to the view model
// through the controller; the tab keeps nothing.
ColumnLayout {
    id: tab
    required property var vm
    required property var shell
    property int contentWidth: 292
    width: contentWidth
    Layout.preferredWidth: contentWidth
    spacing: 13

    SystemPalette { id: system; colorGroup: SystemPalette.Active }
    readonly property color accent: system.highlight
    readonly property color starYellow: "#ffd60a"

    InfoTabController {
        id: ctl
        objectName: "infoTabController"
        viewModel: tab.vm
    }

    // --- The tab's own pieces: cards, link buttons, text fields, dividers ---
    component Card: Rectangle {
        default property alias content: cardColumn.data
        property alias spacing: cardColumn.spacing
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 20
        radius: 10
        color: Qt.rgba(1, 1, 1, 0.05)
        ColumnLayout {
            id: cardColumn
            x: 10
            y: 10
            width: parent.width - 20
        }
    }
    component LinkButton: AbstractButton {
        id: link
        property int pixelSize: Tokens.caption2
        implicitWidth: linkLabel.implicitWidth
        implicitHeight: linkLabel.implicitHeight
        contentItem: Label {
            id: linkLabel
            text: link.text
            font.pixelSize: link.pixelSize
            font.underline: link.hovered
            color: tab.accent
        }
    }
    component Field: TextField {
        property string field
        Layout.fillWidth: true
        font.pixelSize: 11
        implicitHeight: 24
        selectByMouse: true
        onTextEdited: ctl.setField(field, text)
    }
    component Divider: Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

    // --- Rating and colour label ---
    InspectorSectionHeader { visible: ctl.hasImage; title: ctl.texts.ratingTitle; symbol: "star.fill" }
    Card {
        objectName: "ratingCard"
        visible: ctl.hasImage
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: ctl.stars.filled || []
                delegate: AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "star" + (index + 1)
                    implicitWidth: 20
                    implicitHeight: 20
                    contentItem: Label {
                        text: Tokens.symbol(modelData ? "star.fill" : "star")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 16
                        color: modelData ? tab.starYellow : Tokens.textSecondary
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: ctl.rate(index + 1)
                }
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "clearRating"
                visible: ctl.stars.showsClear === true
                text: ctl.texts.clear
                onClicked: ctl.rate(0)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: ctl.labels.dots || []
                delegate: AbstractButton {
                    id: dot
                    required property var modelData
                    required property int index
                    objectName: "labelDot" + index
                    implicitWidth: 18
                    implicitHeight: 18
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.help
                    contentItem: Item {}
                    background: Rectangle {
                        radius: 9
                        color: dot.modelData.colour
                        border.width: dot.modelData.selected ? 2.5 : 1
                        border.color: dot.modelData.selected ? "white" : Qt.rgba(1, 1, 1, 0.25)
                    }
                    onClicked: ctl.chooseLabel(modelData.label)
                }
            }
            Item { Layout.fillWidth: true }
            LinkButton {
                objectName: "clearLabel"
                visible: ctl.labels.showsNone === true
                text: ctl.texts.none
                onClicked: ctl.chooseLabel(0)
            }
        }
    }

    // --- File details ---
    InspectorSectionHeader { visible: fileRepeater.count > 0; title: ctl.texts.fileTitle; symbol: "doc.text.image" }
    Card {
        objectName: "fileCard"
        visible: fileRepeater.count > 0
        spacing: 6
        Repeater {
            id: fileRepeater
            model: ctl.fileRows
            delegate: InspectorInfoRow {
                Layout.fillWidth: true
                required property var modelData
                label: modelData.label
                value: modelData.value
            }
        }
    }

    Divider {}

    // --- Camera and EXIF ---
    InspectorSectionHeader { title: ctl.texts.cameraTitle; symbol: "camera.aperture" }
    TextField {
        objectName: "exifSearch"
        visible: ctl.hasEntries
        Layout.fillWidth: true
        implicitHeight: 24
        font.pixelSize: 11
        selectByMouse: true
        placeholderText: ctl.texts.searchPlaceholder
        text: ctl.searchText
        onTextEdited: ctl.setSearchText(text)
    }
    Card {
        objectName: "entriesCard"
        visible: ctl.hasEntries
        spacing: 6
        Repeater {
            objectName: "entryRepeater"
            model: ctl.entries
            delegate: InspectorInfoRow {
                Layout.fillWidth: true
                required property var modelData
                label: modelData.label
                value: modelData.value
            }
        }
    }
    InspectorPill {
        objectName: "stripPill"
        Layout.fillWidth: true
        visible: ctl.showsStripPill
        text: ctl.texts.strip
        symbol: "eye.slash.fill"
        accent: "red"
        prominent: true
        onClicked: ctl.stripMetadata()
    }
    Label {
        objectName: "noExifData"
        visible: !ctl.hasEntries
        Layout.fillWidth: true
        text: ctl.texts.noData
        wrapMode: Text.Wrap
        font.pixelSize: Tokens.caption
        color: Tokens.textSecondary
    }
    OutcomeLineView {
        objectName: "stripOutcome"
        Layout.fillWidth: true
        outcome: ctl.stripOutcome
    }

    Divider {}

    // --- Metadata editor ---
    ColumnLayout {
        objectName: "metadataEditor"
        visible: ctl.hasImage
        Layout.fillWidth: true
        spacing: 8
        InspectorSectionHeader { title: ctl.texts.editorTitle; symbol: "square.and.pencil" }
        Field { objectName: "titleField"; field: "title"; placeholderText: ctl.texts.titleField; text: ctl.editor.title || "" }
        Field { objectName: "captionField"; field: "caption"; placeholderText: ctl.texts.captionField; text: ctl.editor.caption || "" }
        Field { objectName: "authorField"; field: "author"; placeholderText: ctl.texts.authorField; text: ctl.editor.author || "" }
        Field { objectName: "copyrightField"; field: "copyright"; placeholderText: ctl.texts.copyrightField; text: ctl.editor.copyright || "" }
        Field { objectName: "keywordsField"; field: "keywords"; placeholderText: ctl.texts.keywordsField; text: ctl.editor.keywords || "" }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Label {
                text: ctl.texts.timeShift
                font.pixelSize: Tokens.caption2
                color: Tokens.textSecondary
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "shiftText"
                text: ctl.shift.text || ""
                font.pixelSize: Tokens.caption2
                color: Tokens.textPrimary
            }
            ToolButton {
                objectName: "shiftDown"
                text: "−"
                implicitWidth: 20
                implicitHeight: 20
                enabled: ctl.shift.canDecrease === true
                autoRepeat: true
                onClicked: ctl.stepShift(-1)
            }
            ToolButton {
                objectName: "shiftUp"
                text: "+"
                implicitWidth: 20
                implicitHeight: 20
                enabled: ctl.shift.canIncrease === true
                autoRepeat: true
                onClicked: ctl.stepShift(1)
            }
        }
        InspectorPill {
            objectName: "savePill"
            Layout.fillWidth: true
            text: ctl.savePill.title || ""
            symbol: "checkmark.seal.fill"
            prominent: true
            disabled: ctl.savePill.enabled !== true
            onClicked: ctl.saveMetadata()
        }
        OutcomeLineView {
            objectName: "saveOutcome"
            Layout.fillWidth: true
            outcome: ctl.saveOutcome
        }
    }

    // --- GPS position ---
    Divider { visible: ctl.gps.visible === true }
    RowLayout {
        objectName: "gpsHeader"
        visible: ctl.gps.visible === true
        Layout.fillWidth: true
        InspectorSectionHeader { title: ctl.texts.gpsTitle; symbol: "mappin.and.ellipse" }
        Item { Layout.fillWidth: true }
        LinkButton {
            objectName: "openInMaps"
            text: ctl.texts.openInMaps
            pixelSize: Tokens.caption
            onClicked: ctl.openMapsLink()
        }
    }
    // The web view is made only while a GPS block shows and the program has a web engine, once its plugin is open.
    Rectangle {
        objectName: "mapFrame"
        visible: ctl.gps.visible === true && ctl.gps.showsMap === true
        Layout.preferredWidth: tab.contentWidth
        Layout.preferredHeight: 175
        radius: 10
        color: "#14161a"
        clip: true
        Label {
            objectName: "mapOpening"
            anchors.centerIn: parent
            visible: mapLoader.status !== Loader.Ready
            text: ctl.texts.loadingMap
            font.pixelSize: 11
            font.weight: Font.Medium
            color: system.placeholderText
        }
        Loader {
            id: mapLoader
            objectName: "mapLoader"
            anchors.fill: parent
            active: ctl.gps.visible === true && ctl.gps.showsMap === true && ctl.gps.mapReady === true
            onActiveChanged: load()
            Component.onCompleted: load()
            function load() {
                if (active)
                    setSource(ctl.mapViewSource, { latitude: ctl.gps.latitude, longitude: ctl.gps.longitude })
                else
                    source = ""
            }
        }
        Binding { target: mapLoader.item; property: "latitude"; value: ctl.gps.latitude; when: mapLoader.status === Loader.Ready }
        Binding { target: mapLoader.item; property: "longitude"; value: ctl.gps.longitude; when: mapLoader.status === Loader.Ready }
        Rectangle {
            anchors.fill: parent
            radius: 10
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.14)
        }
    }
}
