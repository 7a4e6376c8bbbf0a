import QtQuick
import KestKit.Design

// The kit's AI settings panel for a host's settings window: the account step and the quick picks in
// glass cards, then the model browser, the own key and provider tiles and the advanced settings as
// collapsible sections. The card owns its model (`model`), which keeps the UI state for as long as the
// card lives; the host passes its configuration, stores and key state in and listens to
// `model.configChanged` (and sets the key callbacks on the model from C++).
//
// Coming on screen refreshes the account when stale, then the catalogue; leaving it drops what is left.
Item {
    id: card
    readonly property KestAISettingsCardModel model: cardModel
    property alias config: cardModel.config
    property alias hasSavedAPIKey: cardModel.hasSavedAPIKey
    property alias accentColor: cardModel.accentColor
    property alias language: cardModel.language
    property alias creditsStore: cardModel.creditsStore
    property alias catalogStore: cardModel.catalogStore

    implicitWidth: 560
    implicitHeight: column.implicitHeight
    LayoutMirroring.enabled: cardModel.isRTL
    LayoutMirroring.childrenInherit: true

    KestAISettingsCardModel { id: cardModel; objectName: "aiSettingsCardModel" }

    Column {
        id: column
        width: card.width
        spacing: 12
        GlassCard {
            width: parent.width
            height: creditsStep.implicitHeight + 32
            padding: 16
            cornerRadius: 14
            KestAICreditsStep { id: creditsStep; objectName: "creditsStep"; card: cardModel; width: parent.width }
        }
        GlassCard {
            width: parent.width
            height: quickPicks.implicitHeight + 32
            padding: 16
            cornerRadius: 14
            KestAIQuickPicks { id: quickPicks; objectName: "quickPicks"; card: cardModel; width: parent.width }
        }
        KestAIModelBrowser { objectName: "modelBrowser"; card: cardModel; width: parent.width }
        KestAIOwnKeySection { objectName: "ownKeySection"; card: cardModel; width: parent.width }
        KestAIAdvancedSettings { objectName: "advancedSettings"; card: cardModel; width: parent.width }
    }

    onVisibleChanged: visible ? cardModel.appear() : cardModel.disappear()
    Component.onCompleted: if (visible) cardModel.appear()
    Component.onDestruction: cardModel.disappear()
}
