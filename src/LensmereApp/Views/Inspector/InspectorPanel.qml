import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design
import Lensmere.Inspector

// The inspector column: the strip of five tab buttons, a divider and, below it, the selected tab's content in a
// vertical scroll area. The selected tab is the view model's; a tab click writes only that.
Item {
    id: panel
    required property var vm
    required property var shell
    property int panelWidth: 320
    property int contentWidth: 292
    width: panelWidth
    clip: true

    InspectorController { id: inspector; viewModel: panel.vm }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            objectName: "inspectorTabStrip"
            Layout.preferredWidth: panel.panelWidth - 20
            Layout.maximumWidth: panel.panelWidth - 20
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            spacing: 4
            Repeater {
                // By count, so a change of tab rebinds the five buttons instead of making them anew.
                model: 5
                delegate: AbstractButton {
                    id: tabButton
                    required property int index
                    readonly property var tab: inspector.tabs[index]
                    readonly property bool selected: tab ? tab.selected : false
                    objectName: "inspectorTab-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    focusPolicy: Qt.NoFocus
                    topPadding: 6
                    bottomPadding: 6
                    implicitHeight: tabLabel.implicitHeight + 12
                    background: Rectangle {
                        radius: 7
                        color: tabButton.selected ? tabButton.palette.highlight
                                                  : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.06)
                    }
                    contentItem: Column {
                        id: tabLabel
                        readonly property color foreground: tabButton.selected
                            ? "white" : Qt.rgba(Tokens.textPrimary.r, Tokens.textPrimary.g, Tokens.textPrimary.b, 0.82)
                        spacing: 3
                        Text {
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: Tokens.symbol(tabButton.tab ? tabButton.tab.symbol : "")
                            font.family: Tokens.symbolFontFamily
                            font.pixelSize: 13
                            font.weight: tabButton.selected ? Font.DemiBold : Font.Normal
                            color: tabLabel.foreground
                        }
                        Text {
                            objectName: "tabCaption"
                            width: parent.width
                            horizontalAlignment: Text.AlignHCenter
                            text: tabButton.tab ? tabButton.tab.caption : ""
                            // 9.5 in whole pixels; shrinks to 80 % before it is cut, never wraps.
                            font.pixelSize: 10
                            font.weight: tabButton.selected ? Font.DemiBold : Font.Medium
                            color: tabLabel.foreground
                            maximumLineCount: 1
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: Math.floor(10 * InspectorKit.captionMinimumScale)
                            elide: Text.ElideRight
                        }
                    }
                    onClicked: inspector.selectTab(index)
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Tokens.borderSubtle
        }

        ScrollView {
            id: scroller
            objectName: "inspectorScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: panel.panelWidth
            contentHeight: content.height + 28
            ScrollBar.vertical.policy: ScrollBar.AsNeeded
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            clip: true

            Loader {
                id: content
                objectName: "inspectorTabContent"
                x: 14
                y: 14
                width: panel.contentWidth
                height: item ? item.implicitHeight : 0
                sourceComponent: {
                    switch (inspector.selectedTab) {
                    case 1: return markupTab
                    case 2: return aiTab
                    case 3: return studioTab
                    case 4: return infoTab
                    }
                    return adjustTab
                }
            }
        }
    }

    Component { id: adjustTab; AdjustTab { vm: panel.vm; shell: panel.shell; contentWidth: panel.contentWidth } }
    Component { id: markupTab; MarkupTab { vm: panel.vm; shell: panel.shell; contentWidth: panel.contentWidth } }
    Component { id: aiTab; AITab { vm: panel.vm; shell: panel.shell; contentWidth: panel.contentWidth } }
    Component { id: studioTab; StudioTab { vm: panel.vm; shell: panel.shell; contentWidth: panel.contentWidth } }
    Component { id: infoTab; InfoTab { vm: panel.vm; shell: panel.shell; contentWidth: panel.contentWidth } }
}
