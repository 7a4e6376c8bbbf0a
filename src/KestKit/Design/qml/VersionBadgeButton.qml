import QtQuick
import QtQuick.Controls
import QtQuick.Window
import KestKit.Design

// The version badge of a window's header: a click (or the accessibility press) opens the version and
// logs viewer in a sheet of at least 720 × 560; closing it in any way hides it again, and each
// opening makes a new viewer page. A compact feedback button may stand beside the badge. The badge
// never takes keyboard focus.
Row {
    id: root
    property string appName: ""
    property string shortVersion: ""
    property string buildNumber: ""
    property string palette: "deepIndigo"
    property string language: "en"
    property bool showBuild: false
    property bool showFeedbackButton: false
    property bool isPresented: false
    spacing: 5

    VersionBadge {
        id: badge
        objectName: "versionBadge"
        anchors.verticalCenter: parent.verticalCenter
        shortVersion: root.shortVersion
        buildNumber: root.buildNumber
        showBuild: root.showBuild
        language: root.language
        activeFocusOnTab: false
        Accessible.role: Accessible.Button
        Accessible.name: badge.model.tooltip
        Accessible.onPressAction: root.isPresented = true
        ToolTip.visible: badgeHover.hovered
        ToolTip.delay: 600
        ToolTip.text: badge.model.tooltip
        HoverHandler { id: badgeHover }
        TapHandler { onTapped: root.isPresented = true }
    }
    FeedbackButton {
        objectName: "badgeFeedbackButton"
        visible: root.showFeedbackButton
        anchors.verticalCenter: parent.verticalCenter
        appName: root.appName
        shortVersion: root.shortVersion
        kind: "feature"
        language: root.language
        buttonStyle: "compactIcon"
    }

    Window {
        id: sheetWindow
        objectName: "versionSheet"
        visible: root.isPresented
        transientParent: root.Window.window
        modality: Qt.WindowModal
        flags: Qt.Dialog
        title: root.appName
        minimumWidth: 720
        minimumHeight: 560
        width: 760
        height: 640
        color: "#14182a"
        onClosing: root.isPresented = false
        Loader {
            anchors.fill: parent
            active: root.isPresented
            sourceComponent: VersionAndLogsView {
                objectName: "versionAndLogs"
                appName: root.appName
                shortVersion: root.shortVersion
                buildNumber: root.buildNumber
                palette: root.palette
                language: root.language
                closable: true
                onCloseRequested: root.isPresented = false
            }
        }
    }
}
