import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Sheets

// Renames the open folder by a token pattern. The rule, the preview, the undo list and the result line live in the
// view model; every edit here writes the rule and recomputes the preview at once.
SheetFrame {
    id: sheet
    flag: "showBatchRenameSheet"
    sheetWidth: 600
    symbol: "textformat.abc.dottedunderline"
    title: c.texts.title
    countText: c.capsuleText
    outcomeText: c.summaryShown ? c.summary : ""
    outcomeTint: c.summaryTint
    outcomeFillOpacity: 0.11
    busy: c.running

    // Bound only while the sheet is open, so a closed sheet follows nothing.
    BatchRenameSheetController { id: c; viewModel: sheet.visible ? sheet.vm : null }

    footer: Component {
        Row {
            spacing: 8
            SheetButton {
                objectName: "undoRenameButton"
                visible: c.undoVisible
                enabled: c.undoEnabled
                text: c.texts.undo
                onClicked: c.undo()
                contentItem: Row {
                    spacing: 6
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Tokens.symbol("arrow.uturn.backward")
                        font.family: Tokens.symbolFontFamily
                        font.pixelSize: 14
                        color: undoLabel.color
                    }
                    Label { id: undoLabel; anchors.verticalCenter: parent.verticalCenter; text: c.texts.undo }
                }
            }
            SheetButton {
                objectName: "renameCloseButton"
                text: c.texts.close
                enabled: c.closeEnabled
                onClicked: c.close()
            }
            SheetButton {
                objectName: "renameButton"
                text: c.texts.rename
                highlighted: true
                enabled: c.renameEnabled
                onClicked: c.rename()
            }
        }
    }

    body: Component {
        ColumnLayout {
            spacing: 12

            ColumnLayout {
                spacing: 6
                Layout.fillWidth: true
                Label {
                    text: c.texts.patternCaption
                    font.pixelSize: Tokens.caption
                    font.weight: Font.DemiBold
                    color: Tokens.textSecondary
                }
                TextField {
                    objectName: "patternField"
                    Layout.fillWidth: true
                    text: c.pattern
                    placeholderText: "{name}_{index:03}"
                    font.family: "monospace"
                    onTextEdited: c.setPattern(text)
                }
                Row {
                    spacing: 6
                    Repeater {
                        model: c.tokens
                        SheetButton {
                            objectName: "tokenButton-" + index
                            required property int index
                            required property string modelData
                            text: modelData
                            font.pixelSize: Tokens.caption2
                            onClicked: c.appendToken(index)
                        }
                    }
                }
            }

            RowLayout {
                spacing: 10
                Layout.fillWidth: true
                TextField {
                    objectName: "findField"
                    Layout.fillWidth: true
                    text: c.findText
                    placeholderText: c.texts.findPlaceholder
                    onTextEdited: c.setFindText(text)
                }
                TextField {
                    objectName: "replaceField"
                    Layout.fillWidth: true
                    text: c.replaceText
                    placeholderText: c.texts.replacePlaceholder
                    onTextEdited: c.setReplaceText(text)
                }
                RowLayout {
                    Layout.preferredWidth: 120
                    spacing: 4
                    Label { objectName: "startLabel"; Layout.fillWidth: true; text: c.startText }
                    Button { objectName: "startDown"; text: "−"; implicitWidth: 26; autoRepeat: true; onClicked: c.stepStart(-1) }
                    Button { objectName: "startUp"; text: "+"; implicitWidth: 26; autoRepeat: true; onClicked: c.stepStart(1) }
                }
            }

            RowLayout {
                spacing: 8
                Label { text: c.texts["case"] }
                Row {
                    Repeater {
                        model: c.caseSegments
                        SheetButton {
                            objectName: "caseSegment-" + index
                            required property int index
                            required property string modelData
                            text: modelData
                            highlighted: index === c.caseTransform
                            onClicked: c.chooseCase(index)
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 185
                radius: 8
                color: Qt.rgba(1, 1, 1, 0.03)
                ScrollView {
                    id: previewScroll
                    anchors.fill: parent
                    anchors.margins: 4
                    clip: true
                    ScrollBar.vertical.policy: ScrollBar.AlwaysOn
                    Column {
                        width: previewScroll.availableWidth
                        spacing: 4
                        Repeater {
                            objectName: "previewRepeater"
                            model: c.previewRows
                            Rectangle {
                                id: row
                                required property var modelData
                                required property int index
                                objectName: "previewRow-" + index
                                readonly property bool conflict: modelData.conflict
                                width: previewScroll.availableWidth
                                implicitHeight: rowContent.implicitHeight + 6
                                radius: 4
                                color: conflict ? Qt.rgba(Tokens.danger.r, Tokens.danger.g, Tokens.danger.b, 0.08)
                                                : Qt.rgba(1, 1, 1, 0.03)
                                RowLayout {
                                    id: rowContent
                                    anchors.fill: parent
                                    anchors.leftMargin: 6
                                    anchors.rightMargin: 6
                                    spacing: 8
                                    Label {
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        elide: Text.ElideRight
                                        text: row.modelData.current
                                        font.family: "monospace"
                                        font.pixelSize: Tokens.caption2
                                        color: Tokens.textSecondary
                                    }
                                    Text {
                                        text: Tokens.symbol("arrow.right")
                                        font.family: Tokens.symbolFontFamily
                                        font.pixelSize: 9
                                        color: Tokens.textSecondary
                                    }
                                    Label {
                                        objectName: "proposedName-" + row.index
                                        Layout.fillWidth: true
                                        Layout.preferredWidth: 1
                                        elide: Text.ElideRight
                                        text: row.modelData.proposed
                                        font.family: "monospace"
                                        font.pixelSize: Tokens.caption2
                                        font.weight: Font.DemiBold
                                        color: row.conflict ? Tokens.danger : Tokens.textPrimary
                                    }
                                    Text {
                                        objectName: "conflictMark-" + row.index
                                        visible: row.conflict
                                        text: Tokens.symbol("exclamationmark.triangle.fill")
                                        font.family: Tokens.symbolFontFamily
                                        font.pixelSize: Tokens.caption2
                                        color: Tokens.danger
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
