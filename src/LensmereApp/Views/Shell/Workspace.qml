import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import KestKit.Design
import Lensmere.Browser
import Lensmere.Compare
import Lensmere.Inspector
import Lensmere.Sheets
import Lensmere.Stage
import Lensmere.Toolbar

// The window's content: the ground, the title bar (window buttons, menus, the toolbar's place), the welcome state
// or the work area, the toast and the five sheets. Every choice comes from the shell controller.
Item {
    id: root
    required property var vm
    required property var shell
    required property var stage

    readonly property real titleBarHeight: 52

    // The moving ground of the product palette; it takes no clicks. Its motion pauses while the work area covers
    // all of it but the title bar: an idle window with a photo open draws nothing.
    GroundBackground {
        objectName: "ground"
        covered: root.shell.showsWorkArea
        anchors.fill: parent
        palette: "deepIndigo"
        atmosphere: "automatic"
        motion: "oceanDrift"
        intensity: 1
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The title bar: drag to move the window, double click as the desktop says.
        Item {
            id: titleBar
            objectName: "titleBar"
            Layout.fillWidth: true
            Layout.preferredHeight: root.titleBarHeight

            DragHandler {
                target: null
                onActiveChanged: if (active && Window.window) Window.window.startSystemMove()
            }
            TapHandler {
                onDoubleTapped: root.shell.titlebarDoubleClicked(Window.window)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                spacing: 14
                WindowButtons { Layout.alignment: Qt.AlignVCenter }
                AppMenuBar {
                    shell: root.shell
                    Layout.alignment: Qt.AlignVCenter
                    // Below this width the menu titles and the full toolbar together would pass the window's edge;
                    // the short toolbar of an empty window leaves them room.
                    collapsed: root.width < 1200 && root.shell.showsWorkArea
                }
                StudioToolbar {
                    objectName: "toolbarSlot"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    Layout.rightMargin: 12
                    toolbar: root.shell.toolbar
                    compact: root.width < 1560
                }
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Tokens.borderSubtle }

        // Made only while no image is open: a launch with a file never builds it.
        Loader {
            objectName: "welcomeSlot"
            active: !root.shell.showsWorkArea
            visible: active
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: Welcome { shell: root.shell }
        }

        RowLayout {
            id: workArea
            objectName: "workArea"
            visible: root.shell.showsWorkArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0
                CanvasStage {
                    id: stageView
                    objectName: "stage"
                    visible: root.shell.centreView === 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    vm: root.vm
                    stage: root.stage
                }
                Loader {
                    objectName: "gridSlot"
                    // Made only while the grid shows, so thousands of cards cost nothing in the other modes.
                    active: root.shell.centreView === 1
                    visible: active
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: GridGallery { vm: root.vm }
                }
                Loader {
                    objectName: "compareSlot"
                    // Made only while the compare view shows, so its panes hold no pictures in the other modes.
                    active: root.shell.centreView === 2
                    visible: active
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: CompareView { vm: root.vm }
                }
                // The filmstrip's place along the bottom: a divider and its 76-pixel bar.
                Rectangle {
                    objectName: "filmstripArea"
                    visible: root.shell.filmstripShown
                    Layout.fillWidth: true
                    Layout.preferredHeight: 77
                    color: "#1b1d29"
                    Rectangle { width: parent.width; height: 1; color: Tokens.borderSubtle }
                    Loader {
                        objectName: "filmstripSlot"
                        y: 1
                        width: parent.width
                        height: 76
                        active: root.shell.filmstripShown
                        // The bar draws its own divider; it sits over the area's.
                        sourceComponent: FilmstripBar { vm: root.vm; y: -1; height: 77 }
                    }
                }
            }
            // The inspector column: a divider and the 320-pixel panel.
            Rectangle {
                objectName: "inspectorArea"
                visible: root.shell.inspectorShown
                Layout.fillHeight: true
                Layout.preferredWidth: root.shell.inspectorWidth + 1
                color: "#181a25"
                Rectangle { width: 1; height: parent.height; color: Tokens.borderSubtle }
                Loader {
                    objectName: "inspectorSlot"
                    x: 1
                    width: root.shell.inspectorWidth
                    height: parent.height
                    // Made only while the column shows, so a hidden inspector binds nothing.
                    active: root.shell.inspectorShown
                    sourceComponent: InspectorPanel {
                        vm: root.vm
                        shell: root.shell
                        panelWidth: root.shell.inspectorWidth
                        contentWidth: root.shell.inspectorWidth - 28
                    }
                }
            }
        }
    }

    // The toast: centred, 60 below the top, or below the stage's top hint so it never hides the hint's
    // instruction; it has no handler, so clicks and drags reach what lies beneath.
    Toast {
        objectName: "toast"
        visible: root.shell.toastShown
        anchors.horizontalCenter: parent.horizontalCenter
        y: stageView.visible && workArea.visible && stageView.topHintBottom > 0
           ? Math.max(root.shell.toastTopSpace, workArea.y + stageView.y + stageView.topHintBottom + 8)
           : root.shell.toastTopSpace
        width: Math.min(implicitWidth, root.width - 40)
        message: root.shell.toastText
        isError: root.shell.toastIsError
    }

    // The menu commands' keys, active while the menus are closed and no work sheet is open (enabledCommands says
    // so); a focused text field keeps its own, a read-only one only the copy of its selection. Made once from a
    // list that never changes: shortcuts remade on a language switch stopped answering.
    Instantiator {
        objectName: "windowShortcuts"
        model: root.shell.shortcuts
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.sequence
            enabled: root.shell.enabledCommands[modelData.command] === true
            onActivated: root.shell.trigger(modelData.command)
        }
    }

    // The five sheets: each open while its flag is true; closing one writes its flag back to false. Each is made
    // when its flag first turns true (the sheet then opens as it is made) and kept, so the window's first frame
    // builds none of them.
    component SheetSlot: Loader {
        required property string flag
        property bool made: false
        active: made || root.vm[flag] === true
        onLoaded: made = true
    }
    SheetSlot { flag: "showExportSheet"; sourceComponent: ExportSheet { vm: root.vm; shell: root.shell } }
    SheetSlot { flag: "showBatchSheet"; sourceComponent: BatchExportSheet { vm: root.vm; shell: root.shell } }
    SheetSlot { flag: "showDuplicatesSheet"; sourceComponent: DuplicatesSheet { vm: root.vm; shell: root.shell } }
    SheetSlot { flag: "showCreativeSheet"; sourceComponent: CreativeSheet { vm: root.vm; shell: root.shell } }
    SheetSlot { flag: "showBatchRenameSheet"; sourceComponent: BatchRenameSheet { vm: root.vm; shell: root.shell } }
}
