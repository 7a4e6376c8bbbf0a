import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.App

// Renames the open folder by a token pattern. The rule, the preview, the undo list and the result line live in the
// view model; every edit here writes the rule and recomputes the preview at once.
SheetFrame {
    id: sheet
    flag: "showBatchRenameSheet"
    width: 600
    height: implicitHeight
    padding: 20
    body: Component {
        ColumnLayout {
            spacing: 12
            BatchRenameSheetController { id: c; viewModel: sheet.vm }

            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: Tokens.symbol("textformat.abc.dottedunderline")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: Tokens.headline
                    color: Tokens.textPrimary
                }
                Text {
                    objectName: "renameTitle"
                    text: c.texts.title
                    font.family: Tokens.fontFamily
                    font.pixelSize: Tokens.headline
                    font.weight: Font.DemiBold
                    color: Tokens.textPrimary
                }
                Item { Layout.fillWidth: true }
                Rectangle {
                    implicitWidth: capsule.implicitWidth + 20
                    implicitHeight: capsule.implicitHeight + 8
                    radius: height / 2
                    color: Qt.rgba(Tokens.accentViolet.r, Tokens.accentViolet.g, Tokens.accentViolet.b, 0.16)
                    Text {
                        id: capsule
                        objectName: "renameCapsule"
                        anchors.centerIn: parent
                        text: c.capsuleText
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                        font.weight: Font.DemiBold
                        color: Tokens.accentViolet
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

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
                        Button {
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
                        Button {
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

            Rectangle {
                objectName: "renameResultLine"
                visible: c.summaryShown
                Layout.fillWidth: true
                implicitHeight: summaryText.implicitHeight + 16
                radius: 8
                readonly property color tint: c.summaryRed ? Tokens.danger : Tokens.success
                color: Qt.rgba(tint.r, tint.g, tint.b, 0.11)
                Label {
                    id: summaryText
                    objectName: "renameSummary"
                    anchors.fill: parent
                    anchors.margins: 8
                    elide: Text.ElideRight
                    text: c.summary
                    font.pixelSize: Tokens.caption
                    font.weight: Font.DemiBold
                    color: parent.tint
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Tokens.borderSubtle }

            RowLayout {
                Layout.fillWidth: true
                Button {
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
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "renameCloseButton"
                    text: c.texts.close
                    enabled: c.closeEnabled
                    onClicked: c.close()
                }
                Button {
                    objectName: "renameButton"
                    text: c.texts.rename
                    highlighted: true
                    enabled: c.renameEnabled
                    onClicked: c.rename()
                }
            }
        }
    }
}
