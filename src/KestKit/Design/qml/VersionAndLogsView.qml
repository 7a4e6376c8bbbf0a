import QtQuick
import QtQuick.Controls
import KestKit.Design

// The version and logs page: the version summary, the release history and the newest runtime log
// entries with their level filter, Refresh, Copy, Folder and Clear. With `closable` the page draws its
// own header (brand mark, title, close button bound to Escape) and background. Every rule is the
// state object's (VersionLogsViewState); log and release texts are shown as plain text.
Item {
    id: page
    property string appName: ""
    property string shortVersion: ""
    property string buildNumber: ""
    property string palette: "deepIndigo"
    property string language: "en"
    property bool closable: false
    signal closeRequested()
    readonly property alias uiState: viewer

    implicitWidth: 720
    implicitHeight: 560
    LayoutMirroring.enabled: viewer.isRTL
    LayoutMirroring.childrenInherit: true

    VersionLogsViewState {
        id: viewer
        objectName: "versionLogsState"
        appName: page.appName
        shortVersion: page.shortVersion
        buildNumber: page.buildNumber
        language: page.language
    }
    function t(en, tr) { viewer.language; return viewer.text(en, tr) }
    readonly property color accent: Tokens.accentColor(page.palette)
    Component.onCompleted: viewer.reloadAll()

    GroundBackground {
        visible: page.closable
        anchors.fill: parent
        palette: page.palette
        atmosphere: "automatic"
        motion: "oceanDrift"
        intensity: 1
        showGrain: false
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: page.closable
        onActivated: page.closeRequested()
    }

    component Label_: Text {
        font.family: Tokens.fontFamily
        color: Tokens.textPrimary
        textFormat: Text.PlainText
    }
    component Mono: Text {
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        color: Tokens.textMuted
        textFormat: Text.PlainText
    }
    component Heading: Row {
        property string symbol
        property string title
        property color tint: Tokens.textPrimary
        spacing: 6
        Text { text: Tokens.symbol(parent.symbol); font.family: Tokens.symbolFontFamily; font.pixelSize: Tokens.headline; color: parent.tint; anchors.verticalCenter: parent.verticalCenter }
        Label_ { text: parent.title; font.pixelSize: Tokens.headline; font.weight: Font.DemiBold; color: parent.tint; anchors.verticalCenter: parent.verticalCenter }
    }
    component InfoChip: Rectangle {
        property string title
        property string value
        width: chipRow.implicitWidth + 16
        height: chipRow.implicitHeight + 8
        radius: 6
        color: Tokens.surface2
        Row {
            id: chipRow
            anchors.centerIn: parent
            spacing: 4
            Label_ { text: parent.parent.title + ":"; font.pixelSize: Tokens.caption2; color: Tokens.textMuted }
            Mono { text: parent.parent.value; font.bold: true; font.pixelSize: Tokens.caption2; color: Tokens.textPrimary }
        }
    }
    component ActionButton: Item {
        id: action
        property string symbol
        property string label
        property string tip
        signal clicked()
        implicitWidth: actionRow.implicitWidth + 22
        implicitHeight: actionRow.implicitHeight + 12
        opacity: actionTap.pressed ? 0.78 : 1
        Accessible.role: Accessible.Button
        Accessible.name: label !== "" ? label : tip
        Accessible.onPressAction: clicked()
        ToolTip.visible: tip !== "" && actionHover.hovered
        ToolTip.text: tip
        Rectangle { anchors.fill: parent; radius: 8; color: Tokens.surface2; border.color: Tokens.borderSubtle; border.width: 1 }
        Row {
            id: actionRow
            anchors.centerIn: parent
            spacing: 5
            Text { text: Tokens.symbol(action.symbol); font.family: Tokens.symbolFontFamily; font.pixelSize: Tokens.caption; color: Tokens.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            Label_ { visible: action.label !== ""; text: action.label; font.pixelSize: Tokens.caption; font.weight: Font.Medium; anchors.verticalCenter: parent.verticalCenter }
        }
        TapHandler { id: actionTap; onTapped: action.clicked() }
        HoverHandler { id: actionHover }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 36
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 18
            y: 18
            width: scroller.width - 36
            spacing: 16

            Item {
                visible: page.closable
                width: parent.width
                height: 28
                Row {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    BrandMark {
                        markSize: 24
                        style: viewer.brandMember !== "" ? BrandMarkCanvas.App : BrandMarkCanvas.CurrentApp
                        member: viewer.brandMember
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label_ {
                        objectName: "viewerTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.appName + " · " + page.t("Version & Logs", "Sürüm & Loglar")
                        font.bold: true
                        font.pixelSize: 16
                        color: "white"
                    }
                }
                Text {
                    objectName: "viewerClose"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: Tokens.symbol("xmark.circle.fill")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 18
                    color: Tokens.textSecondary
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close"
                    TapHandler { onTapped: page.closeRequested() }
                }
            }

            GlassCard {
                width: parent.width
                padding: 16
                Column {
                    width: parent.width
                    spacing: 10
                    Item {
                        width: parent.width
                        height: Math.max(summaryHeading.implicitHeight, badge.implicitHeight)
                        Heading { id: summaryHeading; symbol: "tag.fill"; title: page.t("Version & Release Info", "Sürüm Bilgileri"); tint: page.accent; anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter }
                        VersionBadge {
                            id: badge
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            shortVersion: page.shortVersion
                            buildNumber: page.buildNumber
                            showBuild: true
                            language: page.language
                        }
                    }
                    Label_ {
                        width: parent.width
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        text: page.t("Application version details, full release changelog from initial release to latest, and runtime logs.",
                                     "Uygulama sürüm bilgileri, ilk sürümden son sürüme kadar tüm değişiklik geçmişi ve çalışma logları.")
                        font.pixelSize: Tokens.caption
                        color: Tokens.textSecondary
                    }
                    Item {
                        width: parent.width
                        height: Math.max(chips.implicitHeight, feedback.implicitHeight)
                        Row {
                            id: chips
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            InfoChip { title: page.t("Version", "Sürüm"); value: "v" + page.shortVersion }
                            InfoChip { title: "Build"; value: "#" + page.buildNumber }
                        }
                        Row {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 12
                            FeedbackButton {
                                id: feedback
                                anchors.verticalCenter: parent.verticalCenter
                                appName: page.appName
                                shortVersion: page.shortVersion
                                kind: "feature"
                                language: page.language
                                buttonStyle: "labeledPill"
                            }
                            Mono { objectName: "logFileName"; anchors.verticalCenter: parent.verticalCenter; text: viewer.logFileName }
                        }
                    }
                }
            }

            GlassCard {
                width: parent.width
                padding: 16
                Column {
                    width: parent.width
                    spacing: 12
                    Heading { anchors.left: parent.left; symbol: "clock.arrow.circlepath"; title: page.t("Release History (CHANGELOG)", "Sürüm Geçmişi (Değişiklik Logu)") }
                    Label_ {
                        objectName: "noReleases"
                        anchors.left: parent.left
                        visible: viewer.releases.length === 0
                        text: page.t("No release log records found for this build.", "Bu derleme için sürüm geçmişi kaydı bulunamadı.")
                        font.pixelSize: Tokens.caption
                        color: Tokens.textSecondary
                    }
                    Repeater {
                        model: viewer.releases
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "release"
                            width: column.width - 32
                            height: releaseColumn.implicitHeight + 20
                            radius: 10
                            color: Tokens.surface1
                            Column {
                                id: releaseColumn
                                x: 10
                                y: 10
                                width: parent.width - 20
                                spacing: 5
                                Item {
                                    width: parent.width
                                    height: versionText.implicitHeight
                                    Row {
                                        anchors.left: parent.left
                                        spacing: 8
                                        Mono { id: versionText; text: modelData.version; font.bold: true; font.pixelSize: 12; color: page.accent }
                                        Mono { text: modelData.buildLine; color: Tokens.textSecondary; anchors.verticalCenter: parent.verticalCenter }
                                    }
                                    Mono { anchors.right: parent.right; text: modelData.date }
                                }
                                Label_ {
                                    visible: modelData.summary !== ""
                                    width: parent.width
                                    wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                                    text: modelData.summary
                                    font.pixelSize: Tokens.caption
                                    font.weight: Font.Medium
                                }
                                Repeater {
                                    model: modelData.details
                                    delegate: Label_ {
                                        required property string modelData
                                        width: releaseColumn.width
                                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                                        text: "• " + modelData
                                        font.pixelSize: Tokens.caption2
                                        color: Tokens.textSecondary
                                    }
                                }
                            }
                        }
                    }
                }
            }

            GlassCard {
                width: parent.width
                padding: 16
                Column {
                    width: parent.width
                    spacing: 12
                    Item {
                        width: parent.width
                        height: Math.max(logsHeading.implicitHeight, actions.implicitHeight)
                        Heading { id: logsHeading; symbol: "doc.text.magnifyingglass"; title: page.t("Rotating Runtime Logs", "Uygulama Çalışma Logları"); anchors.left: parent.left; anchors.verticalCenter: parent.verticalCenter }
                        Row {
                            id: actions
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Row {
                                objectName: "levelPicker"
                                width: 230
                                anchors.verticalCenter: parent.verticalCenter
                                Repeater {
                                    model: [["debug", page.t("All", "Tümü")], ["info", "INFO+"], ["warn", "WARN+"], ["error", "ERROR"]]
                                    delegate: Rectangle {
                                        required property var modelData
                                        readonly property bool selected: viewer.selectedMinLevel === modelData[0]
                                        objectName: "level_" + modelData[0]
                                        width: 230 / 4
                                        height: 24
                                        radius: 6
                                        color: selected ? Tokens.surface3 : Tokens.surface1
                                        border.color: Tokens.borderSubtle
                                        border.width: 1
                                        Accessible.role: Accessible.RadioButton
                                        Accessible.name: modelData[1]
                                        Accessible.checked: selected
                                        Label_ { anchors.centerIn: parent; text: modelData[1]; font.pixelSize: Tokens.caption2; font.weight: selected ? Font.DemiBold : Font.Normal }
                                        TapHandler { onTapped: viewer.selectedMinLevel = modelData[0] }
                                    }
                                }
                            }
                            ActionButton { objectName: "refreshButton"; symbol: "arrow.clockwise"; tip: page.t("Refresh logs", "Logları yenile"); onClicked: viewer.refresh() }
                            ActionButton {
                                objectName: "copyButton"
                                symbol: "doc.on.doc"
                                label: viewer.copiedToast ? page.t("Copied", "Kopyalandı") : page.t("Copy", "Kopyala")
                                onClicked: viewer.copyLogs()
                            }
                            ActionButton { objectName: "folderButton"; symbol: "folder"; label: page.t("Folder", "Klasör"); onClicked: viewer.revealLogFolder() }
                            ActionButton { objectName: "clearButton"; symbol: "trash"; label: page.t("Clear", "Temizle"); onClicked: viewer.clearLogs() }
                        }
                    }
                    Label_ {
                        objectName: "noEntries"
                        anchors.left: parent.left
                        visible: viewer.entries.length === 0
                        topPadding: 8
                        bottomPadding: 8
                        text: page.t("No runtime log entries match the filter yet.", "Filtreye uyan çalışma logu henüz yok.")
                        font.pixelSize: Tokens.caption
                        color: Tokens.textSecondary
                    }
                    Column {
                        width: parent.width
                        spacing: 4
                        Repeater {
                            objectName: "logRows"
                            model: viewer.entries
                            delegate: Rectangle {
                                required property var modelData
                                objectName: "logRow"
                                width: column.width - 32
                                height: Math.max(messageText.implicitHeight, 14) + 6
                                radius: 6
                                color: Qt.rgba(Tokens.surface1.r, Tokens.surface1.g, Tokens.surface1.b, Tokens.surface1.a * 0.65)
                                Row {
                                    anchors.left: parent.left
                                    anchors.leftMargin: 6
                                    y: 3
                                    spacing: 8
                                    Mono { width: 66; text: modelData.time }
                                    Mono {
                                        width: 42
                                        text: modelData.level
                                        font.bold: true
                                        font.pixelSize: 10  // 9.5: pixel sizes are whole
                                        color: modelData.levelValue === "error" ? Tokens.danger
                                             : modelData.levelValue === "warn" ? Tokens.warning
                                             : modelData.levelValue === "info" ? Tokens.success : Tokens.textMuted
                                    }
                                    Mono { width: 82; elide: Text.ElideRight; text: modelData.category; color: page.accent; opacity: 0.9 }
                                    TextEdit {
                                        id: messageText
                                        width: column.width - 32 - 12 - 66 - 42 - 82 - 24
                                        readOnly: true
                                        selectByMouse: true
                                        wrapMode: TextEdit.Wrap
                                        textFormat: TextEdit.PlainText
                                        text: modelData.message
                                        font.family: Tokens.fontFamily
                                        font.pixelSize: 11
                                        color: Tokens.textPrimary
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
