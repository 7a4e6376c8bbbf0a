import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KestKit.Design

// The credits sign-in block: browser, device code and connection code, or "Switch Account" over them
// once signed in. What it shows and what each press does come from its model.
Item {
    id: block
    property KestCreditsViewStore store
    property string language: "en"
    property color accentColor: Tokens.accentCyan
    property bool compact: false
    readonly property KestCreditsAuthBlockModel model: blockModel

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    KestCreditsAuthBlockModel {
        id: blockModel
        store: block.store
        languageCode: block.language
        accentColor: block.accentColor
        compact: block.compact
    }

    Column {
        id: column
        width: parent.width
        spacing: 8

        KestCreditsDisclosureRow {
            objectName: "authSwitchAccount"
            visible: blockModel.signedInForm
            width: parent.width
            symbol: blockModel.switchAccountSymbol
            text: blockModel.switchAccountText
            onClicked: blockModel.toggleReconnectOptions()
        }

        Column {
            objectName: "authWays"
            visible: blockModel.waysVisible
            width: parent.width
            spacing: 8

            KestCreditsButton {
                objectName: "authBrowserButton"
                primary: true
                text: blockModel.browserText
                symbol: blockModel.browserSymbol
                busy: blockModel.browserBusy
                enabled: blockModel.browserEnabled
                onClicked: blockModel.startBrowserSignIn()
            }

            RowLayout {
                objectName: "authWaitingRow"
                visible: blockModel.waitingVisible
                width: parent.width
                spacing: 8
                KestBusyIndicator { running: parent.visible; Layout.preferredWidth: 16; Layout.preferredHeight: 16 }
                Text {
                    objectName: "authWaitingText"
                    Layout.fillWidth: true
                    text: blockModel.waitingText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: Tokens.fontFamily
                    font.pixelSize: 11
                    color: Tokens.textSecondary
                }
                KestCreditsButton {
                    objectName: "authOpenBrowser"
                    visible: blockModel.openBrowserVisible
                    text: blockModel.openBrowserText
                    onClicked: blockModel.openBrowserPage()
                }
                KestCreditsButton {
                    objectName: "authCancel"
                    text: blockModel.cancelText
                    onClicked: blockModel.cancelSignIn()
                }
            }

            Row {
                objectName: "authDeviceRow"
                visible: blockModel.deviceRowVisible
                spacing: 8
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: code.implicitWidth + 20
                    height: code.implicitHeight + 10
                    radius: 8
                    color: Tokens.surface2
                    Text {
                        id: code
                        objectName: "authUserCode"
                        anchors.centerIn: parent
                        text: blockModel.userCode
                        textFormat: Text.PlainText
                        font.family: "DejaVu Sans Mono"
                        font.pixelSize: 14
                        font.bold: true
                        color: block.accentColor
                    }
                }
                KestCreditsButton {
                    objectName: "authCopyCode"
                    anchors.verticalCenter: parent.verticalCenter
                    text: blockModel.copyText
                    onClicked: blockModel.copyUserCode()
                }
                KestCreditsButton {
                    objectName: "authOpenVerification"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: blockModel.openVerificationVisible
                    text: blockModel.openVerificationText
                    onClicked: blockModel.openVerificationPage()
                }
            }

            KestCreditsDisclosureRow {
                objectName: "authOtherOptions"
                width: parent.width
                symbol: blockModel.otherOptionsSymbol
                symbolPixelSize: 9.5
                symbolColor: Tokens.textMuted
                spacing: 5
                text: blockModel.otherOptionsText
                onClicked: blockModel.toggleOtherOptions()
            }

            Column {
                visible: blockModel.otherOptionsExpanded
                width: parent.width
                spacing: 8
                FlowLayout {
                    width: parent.width
                    spacing: 7
                    lineSpacing: 7
                    KestCreditsButton {
                        objectName: "authDeviceCode"
                        text: blockModel.deviceCodeText
                        symbol: blockModel.deviceCodeSymbol
                        enabled: blockModel.deviceCodeEnabled
                        onClicked: blockModel.startDeviceSignIn()
                    }
                    KestCreditsButton {
                        objectName: "authConnectionCode"
                        text: blockModel.connectionCodeText
                        symbol: blockModel.connectionCodeSymbol
                        isActive: blockModel.connectionCodeActive
                        onClicked: blockModel.toggleManualToken()
                    }
                }
                RowLayout {
                    objectName: "authManualRow"
                    visible: blockModel.manualRowVisible
                    width: parent.width
                    spacing: 6
                    GlassInputField {
                        id: tokenField
                        objectName: "authTokenField"
                        Layout.fillWidth: true
                        cornerRadius: 8
                        horizontalPadding: 8
                        verticalPadding: 6
                        text: blockModel.manualTokenInput
                        input.echoMode: TextInput.Password
                        onEdited: blockModel.manualTokenInput = tokenField.text
                        Text {
                            x: tokenField.horizontalPadding
                            width: tokenField.width - 2 * tokenField.horizontalPadding
                            anchors.verticalCenter: parent.verticalCenter
                            visible: tokenField.text.length === 0
                            text: blockModel.tokenPlaceholder
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: Tokens.fontFamily
                            font.pixelSize: 13
                            color: Tokens.textMuted
                        }
                    }
                    KestCreditsButton {
                        objectName: "authSaveToken"
                        primary: true
                        text: blockModel.saveText
                        enabled: blockModel.saveEnabled
                        onClicked: blockModel.saveToken()
                    }
                }
            }
        }
    }
}
