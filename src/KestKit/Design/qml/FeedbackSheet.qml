import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import KestKit.Design

// The in-app feedback form: header, kind chips, contact and note fields, the screenshot tray, the
// error row and the actions; once a note is accepted, the receipt card instead. Every rule is the
// state object's (FeedbackSheetState); this file lays out, binds and forwards. Texts from outside
// (the server's message, its reference) are shown as plain text.
Item {
    id: sheet
    property string appName: ""
    property string shortVersion: ""
    property string buildNumber: ""
    property string palette: "deepIndigo"
    property string language: "en"
    property string baseURL: ""
    // Set by a host that closes the sheet through the sheet's own controls.
    property bool closable: false
    signal closeRequested()
    readonly property alias uiState: form

    implicitWidth: 560
    implicitHeight: 640
    LayoutMirroring.enabled: form.isRTL
    LayoutMirroring.childrenInherit: true

    FeedbackSheetState {
        id: form
        objectName: "feedbackSheetState"
        appName: sheet.appName
        shortVersion: sheet.shortVersion
        buildNumber: sheet.buildNumber
        language: sheet.language
        baseURL: sheet.baseURL
    }
    function t(en, tr) { form.language; return form.text(en, tr) }
    function faded(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    function plain(text) { return String(text).replace(/[\u0000-\u0008\u000b-\u001f\u007f]/g, "") }

    Connections {
        target: form
        function onFilesPanelRequested() { filePanel.open() }
    }
    FileDialog {
        id: filePanel
        fileMode: FileDialog.OpenFiles
        nameFilters: [sheet.t("Images", "Görseller") + " (" + form.panelNameFilters.join(" ") + ")"]
        onAccepted: form.answerFilesPanel(true, selectedFiles)
        onRejected: form.answerFilesPanel(false, [])
    }

    GroundBackground {
        anchors.fill: parent
        palette: sheet.palette
        atmosphere: "automatic"
        motion: "oceanDrift"
        intensity: 1
        showGrain: false
    }
    Shortcut {
        sequence: StandardKey.Cancel
        enabled: sheet.closable
        onActivated: sheet.closeRequested()
    }

    component Caption: Text {
        font.family: Tokens.fontFamily
        font.pixelSize: Tokens.caption
        font.weight: Font.DemiBold
        color: Tokens.textSecondary
        textFormat: Text.PlainText
    }
    component Symbol: Text {
        property string name
        text: Tokens.symbol(name)
        font.family: Tokens.symbolFontFamily
        font.pixelSize: 13
        color: Tokens.textSecondary
    }
    component SymbolButton: Item {
        id: symbolButton
        property string symbol
        property string label
        signal clicked()
        implicitWidth: row.implicitWidth + 22
        implicitHeight: row.implicitHeight + 12
        opacity: buttonTap.pressed ? 0.78 : 1
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: clicked()
        Rectangle { anchors.fill: parent; radius: 8; color: Tokens.surface2; border.color: Tokens.borderSubtle; border.width: 1 }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            Symbol { name: symbolButton.symbol; font.pixelSize: Tokens.caption; color: Tokens.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: symbolButton.label
                font.family: Tokens.fontFamily
                font.pixelSize: Tokens.caption
                font.weight: Font.Medium
                color: Tokens.textPrimary
            }
        }
        TapHandler { id: buttonTap; onTapped: symbolButton.clicked() }
    }
    component Field: Column {
        property alias label: fieldLabel.text
        property alias text: input.text
        property alias placeholder: input.placeholderText
        property alias input: input
        spacing: 4
        Caption { id: fieldLabel; anchors.left: parent.left }
        TextField {
            id: input
            width: parent.width
            font.family: Tokens.fontFamily
            font.pixelSize: 13
            color: Tokens.textPrimary
            placeholderTextColor: Tokens.textMuted
            background: Rectangle { radius: 6; color: Tokens.surface1; border.color: input.activeFocus ? Tokens.borderStrong : Tokens.borderSubtle; border.width: 1 }
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 16

            // Header.
            Row {
                width: parent.width
                spacing: 12
                BrandMark {
                    id: brand
                    markSize: 28
                    style: form.brandMember !== "" ? BrandMarkCanvas.App : BrandMarkCanvas.CurrentApp
                    member: form.brandMember
                }
                Column {
                    width: parent.width - brand.width - 12 - (closeButton.visible ? closeButton.width + 12 : 0)
                    spacing: 4
                    Text {
                        objectName: "feedbackTitle"
                        width: parent.width
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        text: sheet.t("We continuously improve our programs by listening to you",
                                      "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz")
                        font.family: Tokens.fontFamily
                        font.pixelSize: 16
                        font.bold: true
                        color: "white"
                    }
                    Text {
                        width: parent.width
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: form.language === "tr"
                              ? sheet.appName + sheet.t("", " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program fikriniz mi var? E-postanız ve ekran görüntüsüyle bize yazın.")
                              : sheet.t("Spotted a bug in ", "") + sheet.appName
                                + sheet.t(", have a feature wish, or a new app idea? Share your email and an optional screenshot.", "")
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.caption
                        color: Tokens.textSecondary
                    }
                }
                Text {
                    id: closeButton
                    objectName: "feedbackClose"
                    visible: sheet.closable
                    text: Tokens.symbol("xmark.circle.fill")
                    font.family: Tokens.symbolFontFamily
                    font.pixelSize: 18
                    color: Tokens.textSecondary
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close"
                    TapHandler { onTapped: sheet.closeRequested() }
                }
            }

            // The form while composing or submitting.
            Column {
                objectName: "feedbackForm"
                visible: !form.hasReceipt
                width: parent.width
                spacing: 14

                GlassCard {
                    width: parent.width
                    padding: 14
                    Column {
                        width: parent.width
                        spacing: 10
                        Caption { anchors.left: parent.left; text: sheet.t("What is this about?", "Konu türü") }
                        Grid {
                            id: chips
                            width: parent.width
                            columns: 2
                            columnSpacing: 8
                            rowSpacing: 8
                            Repeater {
                                model: form.kinds
                                delegate: Rectangle {
                                    required property var modelData
                                    readonly property bool selected: form.kind === modelData.value
                                    objectName: "chip_" + modelData.value
                                    width: (chips.width - 8) / 2
                                    height: chipRow.implicitHeight + 16
                                    radius: 10
                                    color: selected ? Tokens.surface3 : Tokens.surface1
                                    border.width: 1
                                    border.color: selected ? sheet.faded(Tokens.accentColor(sheet.palette), 0.85) : Tokens.borderSubtle
                                    Accessible.role: Accessible.RadioButton
                                    Accessible.name: modelData.title
                                    Accessible.checked: selected
                                    Row {
                                        id: chipRow
                                        anchors.left: parent.left
                                        anchors.leftMargin: 10
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 8
                                        Symbol {
                                            name: modelData.symbol
                                            color: selected ? Tokens.accentColor(sheet.palette) : Tokens.textSecondary
                                            anchors.verticalCenter: parent.verticalCenter
                                        }
                                        Text {
                                            text: modelData.title
                                            anchors.verticalCenter: parent.verticalCenter
                                            font.family: Tokens.fontFamily
                                            font.pixelSize: Tokens.caption
                                            font.weight: selected ? Font.DemiBold : Font.Medium
                                            color: "white"
                                        }
                                    }
                                    TapHandler { onTapped: form.kind = modelData.value }
                                }
                            }
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    padding: 14
                    Column {
                        width: parent.width
                        spacing: 12
                        Row {
                            width: parent.width
                            spacing: 10
                            Field {
                                objectName: "emailField"
                                width: (parent.width - 10) / 2
                                label: sheet.t("Your Email *", "E-posta Adresiniz *")
                                placeholder: sheet.t("you@example.com", "siz@ornek.com")
                                text: form.email
                                input.onTextEdited: form.email = input.text
                            }
                            Field {
                                objectName: "nameField"
                                width: (parent.width - 10) / 2
                                label: sheet.t("Name (optional)", "Adınız (opsiyonel)")
                                placeholder: sheet.t("Optional", "Opsiyonel")
                                text: form.senderName
                                input.onTextEdited: form.senderName = input.text
                            }
                        }
                        Field {
                            objectName: "subjectField"
                            width: parent.width
                            label: sheet.t("Short Title *", "Kısa Başlık *")
                            placeholder: sheet.t("Summarize in one line…", "Konuyu tek cümlede özetleyin…")
                            text: form.subject
                            input.onTextEdited: form.subject = input.text
                        }
                        Column {
                            width: parent.width
                            spacing: 4
                            Caption { anchors.left: parent.left; text: sheet.t("Details *", "Detaylar / Fikriniz *") }
                            Rectangle {
                                width: parent.width
                                height: Math.max(105, details.implicitHeight + 12)
                                radius: 8
                                color: Tokens.surface1
                                border.color: Tokens.borderSubtle
                                border.width: 1
                                TextArea {
                                    id: details
                                    objectName: "detailsField"
                                    anchors.fill: parent
                                    anchors.margins: 6
                                    wrapMode: TextEdit.Wrap
                                    text: form.message
                                    onTextChanged: if (text !== form.message) form.message = text
                                    font.family: Tokens.fontFamily
                                    font.pixelSize: 13
                                    color: Tokens.textPrimary
                                    background: null
                                }
                            }
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    padding: 14
                    Column {
                        width: parent.width
                        spacing: 10
                        Item {
                            width: parent.width
                            height: Math.max(shotsLabel.implicitHeight, pasteButton.implicitHeight)
                            Row {
                                id: shotsLabel
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 5
                                Symbol { name: "photo.on.rectangle.angled"; color: "white"; font.pixelSize: Tokens.caption; anchors.verticalCenter: parent.verticalCenter }
                                Caption {
                                    text: sheet.t("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)")
                                    color: "white"
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                            }
                            Row {
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                SymbolButton {
                                    id: pasteButton
                                    objectName: "pasteButton"
                                    symbol: "doc.on.clipboard"
                                    label: sheet.t("Paste Clipboard", "Panodan Yapıştır")
                                    onClicked: form.pasteFromClipboard()
                                }
                                SymbolButton {
                                    objectName: "chooseButton"
                                    symbol: "plus.circle"
                                    label: sheet.t("Choose Image…", "Görsel Seç…")
                                    onClicked: form.pickScreenshotsFromDisk()
                                }
                            }
                        }
                        Text {
                            objectName: "statusHint"
                            visible: form.statusHint !== ""
                            width: parent.width
                            wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                            text: form.statusHint
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.caption2
                            color: Tokens.textSecondary
                        }
                        Flickable {
                            objectName: "screenshotTray"
                            visible: form.screenshots.length > 0
                            width: parent.width
                            height: tray.implicitHeight
                            contentWidth: tray.implicitWidth
                            flickableDirection: Flickable.HorizontalFlick
                            clip: true
                            Row {
                                id: tray
                                spacing: 10
                                Repeater {
                                    model: form.screenshots
                                    delegate: Rectangle {
                                        required property var modelData
                                        objectName: "thumbnail"
                                        width: 124
                                        height: thumbColumn.implicitHeight + 12
                                        radius: 10
                                        color: Tokens.surface1
                                        Column {
                                            id: thumbColumn
                                            x: 6
                                            y: 6
                                            width: 112
                                            spacing: 4
                                            ImageView {
                                                visible: modelData.hasImage
                                                width: 112
                                                height: 68
                                                cornerRadius: 8
                                                image: modelData.thumbnail
                                            }
                                            Item {
                                                width: 112
                                                height: sizeText.implicitHeight
                                                Text {
                                                    id: sizeText
                                                    anchors.left: parent.left
                                                    text: modelData.sizeText
                                                    font.family: "DejaVu Sans Mono"
                                                    font.pixelSize: Tokens.caption2
                                                    color: Tokens.textMuted
                                                }
                                                Symbol {
                                                    objectName: "removeScreenshot"
                                                    anchors.right: parent.right
                                                    name: "xmark.circle.fill"
                                                    font.pixelSize: Tokens.caption
                                                    color: Tokens.danger
                                                    Accessible.role: Accessible.Button
                                                    Accessible.name: sheet.t("Remove", "Kaldır")
                                                    TapHandler { onTapped: form.removeScreenshot(modelData.id) }
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "errorRow"
                    visible: form.errorMessage !== ""
                    width: parent.width
                    height: errorText.implicitHeight + 20
                    radius: 10
                    color: sheet.faded(Tokens.danger, 0.22)
                    Row {
                        anchors.left: parent.left
                        anchors.leftMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Symbol { name: "exclamationmark.triangle.fill"; color: Tokens.warning; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            id: errorText
                            width: column.width - 50
                            wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                            textFormat: Text.PlainText
                            text: sheet.plain(form.errorMessage)
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.caption
                            color: "white"
                        }
                    }
                }

                Item {
                    width: parent.width
                    height: sendButton.height
                    SymbolButton {
                        objectName: "openInBrowserButton"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "globe"
                        label: sheet.t("Open in Browser", "Tarayıcıda Aç")
                        onClicked: form.openInBrowser()
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            textFormat: Text.PlainText
                            text: sheet.appName + " v" + sheet.shortVersion
                            font.family: "DejaVu Sans Mono"
                            font.pixelSize: Tokens.caption2
                            color: Tokens.textMuted
                        }
                        Rectangle {
                            id: sendButton
                            objectName: "sendButton"
                            readonly property bool enabled_: !form.isSubmitting
                            width: sendRow.implicitWidth + 28
                            height: sendRow.implicitHeight + 14
                            radius: 7
                            color: Tokens.accentColor(sheet.palette)
                            opacity: enabled_ ? (sendTap.pressed ? 0.8 : 1) : 0.55
                            Accessible.role: Accessible.Button
                            Accessible.name: sendLabel.text
                            Row {
                                id: sendRow
                                anchors.centerIn: parent
                                spacing: 6
                                KestBusyIndicator {
                                    visible: form.isSubmitting
                                    running: visible
                                    width: 14
                                    height: 14
                                    anchors.verticalCenter: parent.verticalCenter
                                }
                                Text {
                                    id: sendLabel
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: form.isSubmitting ? sheet.t("Sending…", "Gönderiliyor…")
                                                             : sheet.t("Send Feedback", "Geri Bildirimi Gönder")
                                    font.family: Tokens.fontFamily
                                    font.pixelSize: Tokens.callout
                                    font.weight: Font.DemiBold
                                    color: "white"
                                }
                            }
                            TapHandler {
                                id: sendTap
                                enabled: sendButton.enabled_
                                onTapped: form.submitFeedback()
                            }
                        }
                    }
                }
            }

            // The receipt card once a note was accepted.
            GlassCard {
                objectName: "receiptCard"
                visible: form.hasReceipt
                width: parent.width
                padding: 20
                Column {
                    width: parent.width
                    spacing: 12
                    Row {
                        spacing: 8
                        Symbol { name: "checkmark.seal.fill"; font.pixelSize: 22; color: Tokens.success; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: sheet.t("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!")
                            font.family: Tokens.fontFamily
                            font.pixelSize: Tokens.headline
                            font.weight: Font.DemiBold
                            color: "white"
                        }
                    }
                    Text {
                        objectName: "receiptMessage"
                        width: parent.width
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignLeft
                        textFormat: Text.PlainText
                        text: sheet.plain(form.receiptMessage)
                        font.family: Tokens.fontFamily
                        font.pixelSize: Tokens.callout
                        color: Tokens.textSecondary
                    }
                    Row {
                        spacing: 10
                        Rectangle {
                            width: referenceText.implicitWidth + 20
                            height: referenceText.implicitHeight + 10
                            radius: 8
                            color: Tokens.surface2
                            Text {
                                id: referenceText
                                objectName: "receiptReference"
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: sheet.t("Reference", "Takip Kodu") + ": " + sheet.plain(form.receiptReference).slice(0, 300)
                                font.family: "DejaVu Sans Mono"
                                font.pixelSize: Tokens.caption
                                font.bold: true
                                color: "white"
                            }
                        }
                        Text {
                            objectName: "receiptAttachments"
                            visible: form.receiptAttachments >= 1
                            anchors.verticalCenter: parent.verticalCenter
                            text: "📷 " + form.receiptAttachments
                            font.family: Tokens.fontFamily + ", Noto Color Emoji"
                            font.pixelSize: Tokens.caption
                            color: Tokens.textSecondary
                        }
                    }
                    Item {
                        width: parent.width
                        height: anotherButton.implicitHeight + 4
                        SymbolButton {
                            id: anotherButton
                            objectName: "sendAnotherButton"
                            anchors.left: parent.left
                            y: 4
                            symbol: ""
                            label: sheet.t("Send Another Note", "Yeni Bildirim Gönder")
                            onClicked: form.startAnotherNote()
                        }
                        Rectangle {
                            objectName: "doneButton"
                            visible: sheet.closable
                            anchors.right: parent.right
                            y: 4
                            width: doneText.implicitWidth + 28
                            height: doneText.implicitHeight + 14
                            radius: 7
                            color: Tokens.accentColor(sheet.palette)
                            Accessible.role: Accessible.Button
                            Accessible.name: doneText.text
                            Text {
                                id: doneText
                                anchors.centerIn: parent
                                text: sheet.t("Done", "Tamam")
                                font.family: Tokens.fontFamily
                                font.pixelSize: Tokens.callout
                                font.weight: Font.DemiBold
                                color: "white"
                            }
                            TapHandler { onTapped: sheet.closeRequested() }
                        }
                    }
                }
            }
        }
    }
}
