#pragma once
// The AI settings card's model (`KestAISettingsCardModel` in QML), owned by the card's QML item
// (`KestAISettingsCard`): the host's chat configuration with its change signal, the key callbacks,
// the two stores, the language override and the UI state (open sections, search, filter, key draft).
// Every rule of the five sections lives here or in `KestAISettingsRules`; the QML only binds and calls.
//
// The host owns the configuration and the key. Each choice on the card (a quick pick, a model row, a
// provider tile, a field of the advanced settings) writes a whole new configuration at once and
// emits `configChanged`; the host stores it where it likes. The card never stores a key: save and
// clear go to the host's callbacks, which report the real outcome (an error text, or none for
// success) when they are done, at once or later; the card shows that outcome.
//
// Texts that come from the catalogue, the local servers or the gateway are shown as plain text,
// without control characters and cut at 300 characters.
//
// Rows are built again whenever the catalogue store publishes, and in the new language when the kit
// language (or the override) changes; the model browser's list (`browserRows`) is the filtered view
// of them, filtered again on every keystroke of the search.
//
// Appearing (`appear`) refreshes the account when stale (300 s), then the catalogue with local
// discovery, one after the other; `disappear` drops whatever of that is still to come. A store given
// while the card is shown counts as a new appearance. The stores' own guards keep repeated
// appearances cheap.
//
// Threading: GUI thread only. The stores must outlive the card or be unset first.
#include "KestKit/AI/KestAIModelCatalogStore.h"
#include "KestKit/AI/KestAIProvider.h"
#include "KestKit/AI/KestUnifiedModelRows.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "KestKit/UI/KestCreditsViewStore.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QColor>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KestAIUnifiedSettingsCard;
class KestCreditsViewStore;

// What the card keeps while it is in the window, and nothing after: every section starts closed,
// the search empty, the filter `all`, no key draft.
class KestAIUnifiedSettingsUIState : public KestLanguageAwareUIState {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestAISettingsUIState)
    QML_UNCREATABLE("made by the card")
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QString selectedCategory READ selectedCategoryValue WRITE setSelectedCategoryValue NOTIFY
                   selectedCategoryChanged)
    Q_PROPERTY(QString apiKeyInput READ apiKeyInput WRITE setApiKeyInput NOTIFY apiKeyInputChanged)
    Q_PROPERTY(QString apiKeyFeedback READ apiKeyFeedbackText NOTIFY apiKeyFeedbackChanged)
    Q_PROPERTY(bool apiKeyFeedbackIsError READ apiKeyFeedbackIsError NOTIFY apiKeyFeedbackChanged)
    Q_PROPERTY(bool showBudgetEditor READ showBudgetEditor WRITE setShowBudgetEditor NOTIFY showBudgetEditorChanged)
    Q_PROPERTY(bool showAllModels READ showAllModels WRITE setShowAllModels NOTIFY showAllModelsChanged)
    Q_PROPERTY(bool showOwnKeySection READ showOwnKeySection WRITE setShowOwnKeySection NOTIFY showOwnKeySectionChanged)
    Q_PROPERTY(bool showAdvancedSettings READ showAdvancedSettings WRITE setShowAdvancedSettings NOTIFY
                   showAdvancedSettingsChanged)

public:
    explicit KestAIUnifiedSettingsUIState(QObject* parent = nullptr) : KestLanguageAwareUIState(parent) {}

    QString searchQuery() const { return searchQuery_; }
    void setSearchQuery(const QString& value);
    KestAIModelFilterCategory selectedCategory() const { return selectedCategory_; }
    void setSelectedCategory(KestAIModelFilterCategory value);
    QString selectedCategoryValue() const { return rawValue(selectedCategory_); }
    void setSelectedCategoryValue(const QString& value);  // an unknown text changes nothing
    QString apiKeyInput() const { return apiKeyInput_; }
    void setApiKeyInput(const QString& value);
    const std::optional<QString>& apiKeyFeedback() const { return apiKeyFeedback_; }
    QString apiKeyFeedbackText() const { return apiKeyFeedback_.value_or(QString()); }
    bool apiKeyFeedbackIsError() const { return apiKeyFeedbackIsError_; }
    void setApiKeyFeedback(std::optional<QString> value, bool isError = false);
    bool showBudgetEditor() const { return showBudgetEditor_; }
    void setShowBudgetEditor(bool value);
    bool showAllModels() const { return showAllModels_; }
    void setShowAllModels(bool value);
    bool showOwnKeySection() const { return showOwnKeySection_; }
    void setShowOwnKeySection(bool value);
    bool showAdvancedSettings() const { return showAdvancedSettings_; }
    void setShowAdvancedSettings(bool value);

Q_SIGNALS:
    void searchQueryChanged();
    void selectedCategoryChanged();
    void apiKeyInputChanged();
    void apiKeyFeedbackChanged();
    void showBudgetEditorChanged();
    void showAllModelsChanged();
    void showOwnKeySectionChanged();
    void showAdvancedSettingsChanged();

private:
    QString searchQuery_;
    KestAIModelFilterCategory selectedCategory_ = KestAIModelFilterCategory::all;
    QString apiKeyInput_;
    std::optional<QString> apiKeyFeedback_;
    bool apiKeyFeedbackIsError_ = false;
    bool showBudgetEditor_ = false;
    bool showAllModels_ = false;
    bool showOwnKeySection_ = false;
    bool showAdvancedSettings_ = false;
};

// The model browser's visible rows: the card's rows that pass the category and the query, in row
// order. Roles: rowId, displayName, vendor, summary, recommended, readyHere, selected, badges
// ([{text, tint}]).
class KestAIModelBrowserRows : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestAIModelBrowserRows)
    QML_UNCREATABLE("made by the card")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { RowId = Qt::UserRole + 1, DisplayName, Vendor, Summary, Recommended, ReadyHere, Selected, Badges };
    explicit KestAIModelBrowserRows(KestAIUnifiedSettingsCard& card);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(visible_.size()); }
    // The rows' indexes in the card's row list.
    const std::vector<qsizetype>& visible() const { return visible_; }

    // After the category or the query changed; `rowsAreNew` after the rows were built again (their
    // values change even where their ids stay).
    void refilter(bool rowsAreNew = false);
    // After the configuration changed: only the selection marks.
    void selectionChanged();

Q_SIGNALS:
    void countChanged();

private:
    void update(const std::vector<qsizetype>& next);

    KestAIUnifiedSettingsCard& card_;
    std::vector<qsizetype> visible_;
};

class KestAIUnifiedSettingsCard : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestAISettingsCardModel)
    // Inputs.
    Q_PROPERTY(QVariantMap config READ configMap WRITE setConfigMap NOTIFY configChanged)
    Q_PROPERTY(bool hasSavedAPIKey READ hasSavedAPIKey WRITE setHasSavedAPIKey NOTIFY inputsChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY inputsChanged)
    // "" follows the kit language; a language code fixes it.
    Q_PROPERTY(QString language READ languageOverrideCode WRITE setLanguageOverrideCode NOTIFY languageChanged)
    Q_PROPERTY(KestCreditsAccountStore* creditsStore READ creditsStore WRITE setCreditsStore NOTIFY storesChanged)
    Q_PROPERTY(KestAIModelCatalogStore* catalogStore READ catalogStore WRITE setCatalogStore NOTIFY storesChanged)
    // The account store as the credits views embedded in the step see it.
    Q_PROPERTY(KestCreditsViewStore* creditsViewStore READ creditsViewStore NOTIFY storesChanged)
    Q_PROPERTY(KestAIUnifiedSettingsUIState* uiState READ uiState CONSTANT)
    Q_PROPERTY(KestAIModelBrowserRows* browserRows READ browserRows CONSTANT)
    // The card's language in force, and whether it reads right to left.
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageChanged)
    Q_PROPERTY(bool isRTL READ isRTL NOTIFY languageChanged)
    // Quick picks: [{key, title, badge, badgeTint, description, rowName, selected}], and the chip.
    Q_PROPERTY(QVariantList quickPicks READ quickPicks NOTIFY selectionChanged)
    Q_PROPERTY(QString activeChipText READ activeChipText NOTIFY selectionChanged)
    // Set when the last choice could not be made with the own key (the model needs credits).
    Q_PROPERTY(QString selectionNotice READ selectionNotice NOTIFY selectionNoticeChanged)
    // Model browser.
    Q_PROPERTY(int rowCount READ rowCount NOTIFY rowsChanged)
    Q_PROPERTY(QString browserTitle READ browserTitle NOTIFY rowsChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY categoriesChanged)
    // Own key and provider tiles: [{provider, title, subtitle, icon, selected}].
    Q_PROPERTY(QString provider READ providerValue NOTIFY configChanged)
    Q_PROPERTY(QVariantList providerTiles READ providerTiles NOTIFY providerTilesChanged)
    Q_PROPERTY(bool hasClearAPIKey READ hasClearAPIKey NOTIFY inputsChanged)
    Q_PROPERTY(bool hasConnectKestSage READ hasConnectKestSage NOTIFY inputsChanged)
    Q_PROPERTY(bool canSaveAPIKey READ canSaveAPIKey NOTIFY keyStateChanged)
    Q_PROPERTY(bool isSavingAPIKey READ isSavingAPIKey NOTIFY keyStateChanged)
    Q_PROPERTY(bool showClearAPIKey READ showClearAPIKey NOTIFY keyStateChanged)
    Q_PROPERTY(QString apiKeyPlaceholder READ apiKeyPlaceholder NOTIFY keyStateChanged)
    // Advanced settings.
    Q_PROPERTY(QString catalogLine READ catalogLine NOTIFY rowsChanged)
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY syncingChanged)
    Q_PROPERTY(QString endpointURL READ endpointURL WRITE setEndpointURL NOTIFY configChanged)
    Q_PROPERTY(QString model READ modelText WRITE setModelText NOTIFY configChanged)
    Q_PROPERTY(QString endpointPlaceholder READ endpointPlaceholder NOTIFY configChanged)
    Q_PROPERTY(QString modelPlaceholder READ modelPlaceholder NOTIFY configChanged)
    // The account step, from the credits store: signedIn, hasProfile, refreshing, health (a token
    // name), healthColor, creditsText, dollarsText, email, showTopUp, showSpending, showSummary, lastError.
    Q_PROPERTY(QVariantMap account READ account NOTIFY accountChanged)

public:
    // The key callbacks: `done` gets an error text, or none when the host saved (or removed) the key.
    using Done = std::function<void(std::optional<QString> error)>;
    using SaveAPIKey = std::function<void(const QString& key, Done done)>;
    using ClearAPIKey = std::function<void(Done done)>;

    explicit KestAIUnifiedSettingsCard(QObject* parent = nullptr);
    ~KestAIUnifiedSettingsCard() override;

    const KestAIConfig& config() const { return config_; }
    void setConfig(const KestAIConfig& config);
    bool hasSavedAPIKey() const { return hasSavedAPIKey_; }
    void setHasSavedAPIKey(bool value);
    void setOnSaveAPIKey(SaveAPIKey callback);
    void setOnClearAPIKey(ClearAPIKey callback);                // empty: no clear button
    void setOnConnectKestSage(std::function<void()> callback);  // empty: no connect button
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& value);
    const std::optional<KestLanguage>& languageOverride() const { return languageOverride_; }
    void setLanguageOverride(std::optional<KestLanguage> value);
    KestCreditsAccountStore* creditsStore() const { return creditsStore_; }
    void setCreditsStore(KestCreditsAccountStore* store);
    KestCreditsViewStore* creditsViewStore() const { return creditsView_.get(); }
    KestAIModelCatalogStore* catalogStore() const { return catalogStore_; }
    void setCatalogStore(KestAIModelCatalogStore* store);
    KestAIUnifiedSettingsUIState* uiState() { return &uiState_; }
    KestAIModelBrowserRows* browserRows() { return &browserRows_; }

    KestLanguage language() const;
    QString languageCode() const { return language().rawValue(); }
    bool isRTL() const { return language().isRTL(); }
    // The card's text in its language.
    Q_INVOKABLE QString t(const QString& en, const QString& tr) const;
    // A design-token name of the rules ("success", "accent" …) as a colour; "accent" is the host's.
    Q_INVOKABLE QColor tint(const QString& name) const;

    const QList<KestUnifiedModelRowItem>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    QString browserTitle() const;
    QVariantList categories() const;
    QVariantList quickPicks() const;
    QString activeChipText() const;
    QString selectionNotice() const { return selectionNotice_; }
    bool isRowSelected(const KestUnifiedModelRowItem& row) const;
    // Writes the row's configuration, or says the model needs credits (see KestAISettingsRules).
    void applyModelSelection(const KestUnifiedModelRowItem& row);
    Q_INVOKABLE void selectRow(const QString& rowId);
    Q_INVOKABLE void selectQuickPick(const QString& key);
    Q_INVOKABLE void selectCategory(const QString& category);
    Q_INVOKABLE void clearSearch();

    QString providerValue() const { return rawValue(config_.provider); }
    QVariantList providerTiles() const;
    Q_INVOKABLE void selectProvider(const QString& provider);
    void selectProvider(KestAIProvider provider);
    bool hasClearAPIKey() const { return bool(onClearAPIKey_); }
    bool hasConnectKestSage() const { return bool(onConnectKestSage_); }
    bool canSaveAPIKey() const;
    bool isSavingAPIKey() const { return keyCall_ != 0; }
    bool showClearAPIKey() const { return hasSavedAPIKey_ && onClearAPIKey_ && keyCall_ == 0; }
    QString apiKeyPlaceholder() const;
    Q_INVOKABLE void saveAPIKey();
    Q_INVOKABLE void clearAPIKey();
    Q_INVOKABLE void connectKestSage();

    QString catalogLine() const;
    bool isSyncing() const;
    Q_INVOKABLE void syncCatalog();
    QString endpointURL() const { return config_.endpointURL; }
    void setEndpointURL(const QString& text);
    QString modelText() const { return config_.model; }
    void setModelText(const QString& text);
    QString endpointPlaceholder() const;
    QString modelPlaceholder() const;

    QVariantMap account() const;
    Q_INVOKABLE void refreshAccount();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void openTopUp();
    Q_INVOKABLE void openSpending();

    // The card came on screen / left it.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();
    bool isAppearing() const { return appearWaiting_; }

Q_SIGNALS:
    void configChanged();
    void inputsChanged();
    void languageChanged();
    void storesChanged();
    void selectionChanged();
    void selectionNoticeChanged();
    void rowsChanged();
    void categoriesChanged();
    void providerTilesChanged();
    void keyStateChanged();
    void syncingChanged();
    void accountChanged();

private:
    QVariantMap configMap() const;
    void setConfigMap(const QVariantMap& map);
    QString languageOverrideCode() const { return languageOverride_ ? languageOverride_->rawValue() : QString(); }
    void setLanguageOverrideCode(const QString& code);
    void writeConfig(const KestAIConfig& config);
    void setSelectionNotice(const QString& text);
    void rebuildRows();
    void languageDidChange();
    void finishKeyCall(quint64 call, std::optional<QString> error, bool saved);

    KestAIConfig config_;
    bool hasSavedAPIKey_ = false;
    SaveAPIKey onSaveAPIKey_;
    ClearAPIKey onClearAPIKey_;
    std::function<void()> onConnectKestSage_;
    QColor accentColor_{0x38, 0xe8, 0xff};
    std::optional<KestLanguage> languageOverride_;
    QPointer<KestCreditsAccountStore> creditsStore_;
    QPointer<KestAIModelCatalogStore> catalogStore_;
    std::unique_ptr<KestCreditsViewStore> creditsView_;
    QList<QMetaObject::Connection> storeConnections_;
    KestAIUnifiedSettingsUIState uiState_;
    KestAIModelBrowserRows browserRows_;
    QList<KestUnifiedModelRowItem> rows_;
    friend class KestAIModelBrowserRows;
    std::vector<QStringList> searchText_;  // per row: the lower-cased searched fields
    QString selectionNotice_;
    quint64 keyCalls_ = 0;
    quint64 keyCall_ = 0;  // the running save or clear, 0 when none
    quint64 appearGeneration_ = 0;
    bool appearWaiting_ = false;
    bool shown_ = false;
};
