/*
 * Turns a chat configuration, a model catalogue and a credits account into the values a QML card
 * binds to, and turns clicks back into complete configurations. Catalogue signals lead to
 * rebuildRows, which fills rows_ and the parallel searchText_; browserRows_ then keeps the indexes
 * that pass the filter and reads the row contents through them. Choices made on the card end in
 * writeConfig and setConfig, whose signals make QML read the getters again. Work that is answered
 * later, a key call or an appearance, carries a number, so an answer that no longer belongs to the
 * current state is dropped.
 */
#include "KestKit/UI/KestAISettingsCard.h"

#include "KestKit/AI/KestAIModelCatalogStore.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "KestKit/Design/KestTheme.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/UI/KestAISettingsRules.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"

#include <QUrl>
#include <algorithm>

namespace R = KestAISettingsRules;

namespace {
// Outside text as the card shows it.
QString shown(const QString& text) {
    // Applied when a value is handed out for display, so rows_ and the search fields keep the
    // catalogue's full text.
    return KestCreditsUIFormatter::plainOutsideText(text);
}
}  // namespace

// --- UI state ---------------------------------------------------------------------------------

void KestAIUnifiedSettingsUIState::setSearchQuery(const QString& value) {
    // The signal runs a new filter pass over all rows, so writing back an equal text has to stop
    // here.
    if (searchQuery_ == value) return;
    searchQuery_ = value;
    Q_EMIT searchQueryChanged();
}

// The enum and the text setter both end here; the signal refilters the browser and then refreshes
// the category list.
void KestAIUnifiedSettingsUIState::setSelectedCategory(KestAIModelFilterCategory value) {
    if (selectedCategory_ == value) return;
    selectedCategory_ = value;
    Q_EMIT selectedCategoryChanged();
}

void KestAIUnifiedSettingsUIState::setSelectedCategoryValue(const QString& value) {
    if (const auto category = fromRawValue<KestAIModelFilterCategory>(value)) setSelectedCategory(*category);
}

// The draft is kept exactly as typed. Trimming happens where it is used, in canSaveAPIKey and
// saveAPIKey, so the field's text does not change under the cursor.
void KestAIUnifiedSettingsUIState::setApiKeyInput(const QString& value) {
    if (apiKeyInput_ == value) return;
    apiKeyInput_ = value;
    Q_EMIT apiKeyInputChanged();
}

void KestAIUnifiedSettingsUIState::setApiKeyFeedback(std::optional<QString> value, bool isError) {
    // Text and error mark share one signal, so both are compared: the same text turning from an
    // error into a success still notifies. Passing nullopt with the default mark clears the
    // feedback.
    if (apiKeyFeedback_ == value && apiKeyFeedbackIsError_ == isError) return;
    apiKeyFeedback_ = std::move(value);
    apiKeyFeedbackIsError_ = isError;
    Q_EMIT apiKeyFeedbackChanged();
}

// Generates one setter per section flag, each with the same guard against equal values. The flags
// are independent: opening one section closes no other.
#define KEST_UI_FLAG(Setter, member, signal)                \
    void KestAIUnifiedSettingsUIState::Setter(bool value) { \
        if (member == value) return;                        \
        member = value;                                     \
        Q_EMIT signal();                                    \
    }
KEST_UI_FLAG(setShowBudgetEditor, showBudgetEditor_, showBudgetEditorChanged)
KEST_UI_FLAG(setShowAllModels, showAllModels_, showAllModelsChanged)
KEST_UI_FLAG(setShowOwnKeySection, showOwnKeySection_, showOwnKeySectionChanged)
KEST_UI_FLAG(setShowAdvancedSettings, showAdvancedSettings_, showAdvancedSettingsChanged)
#undef KEST_UI_FLAG

// --- Browser rows -----------------------------------------------------------------------------

KestAIModelBrowserRows::KestAIModelBrowserRows(KestAIUnifiedSettingsCard& card) : card_(card) {}

int KestAIModelBrowserRows::rowCount(const QModelIndex& parent) const {
    // The list is flat. A valid parent means a row is asked for its children, and Qt expects 0
    // there from a list model.
    return parent.isValid() ? 0 : count();
}

// These names are what the delegates bind to, so a renamed entry breaks the QML without a compile
// error. A new Role needs an entry here and a case in data.
QHash<int, QByteArray> KestAIModelBrowserRows::roleNames() const {
    return {{RowId, "rowId"},
            {DisplayName, "displayName"},
            {Vendor, "vendor"},
            {Summary, "summary"},
            {Recommended, "recommended"},
            {ReadyHere, "readyHere"},
            {Selected, "selected"},
            {Badges, "badges"}};
}

QVariant KestAIModelBrowserRows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= visible_.size()) return {};
    // Two steps lead to a row: the view's position picks an entry of visible_, which is an index
    // into the card's rows. With visible_ {0, 3, 7}, view row 2 shows card row 7.
    const KestUnifiedModelRowItem& row = card_.rows_[visible_[size_t(index.row())]];
    switch (role) {
        case RowId:
            return row.id;
        case DisplayName:
            return shown(row.displayName);
        case Vendor:
            return shown(row.vendor);
        case Summary:
            return shown(row.summaryText);
        case Recommended:
            return row.isManagedAutoRouter;
        case ReadyHere:
            return row.isInstalledLocally;
        case Selected:
            // Worked out against the current configuration at each read and not stored in the row,
            // so a new configuration needs a dataChanged signal but no rebuilt rows.
            return card_.isRowSelected(row);
        case Badges: {
            // Badges go out as plain maps because QML can read those without a registered type.
            // Their texts follow the card's language at the time of the read.
            QVariantList list;
            for (const R::Badge& badge : R::badges(row, card_.language()))
                list.append(QVariantMap{{QStringLiteral("text"), badge.text}, {QStringLiteral("tint"), badge.tint}});
            return list;
        }
        default:
            return {};
    }
}

// Collects the indexes that pass the category and the query, then either resets the list or
// changes it step by step. Because the loop runs upwards, next is strictly increasing, which
// update relies on.
void KestAIModelBrowserRows::refilter(bool rowsAreNew) {
    const KestAIModelFilterCategory category = card_.uiState_.selectedCategory();
    // The query is one substring, not a set of words: "  GPT 4 " becomes "gpt 4" and has to occur
    // in a single field with that space. A blank query passes every row of the category.
    const QString needle = card_.uiState_.searchQuery().trimmed().toLower();
    std::vector<qsizetype> next;
    next.reserve(size_t(card_.rows_.size()));
    for (qsizetype i = 0; i < card_.rows_.size(); ++i) {
        if (!card_.rows_[i].passes(category)) continue;
        // The same test as `matches`, over fields lower-cased once when the rows were built.
        const QStringList& fields = card_.searchText_[size_t(i)];
        if (needle.isEmpty() ||
            std::any_of(fields.begin(), fields.end(), [&](const QString& f) { return f.contains(needle); }))
            next.push_back(i);
    }
    // Equal indexes mean an unchanged list only while the rows are the same. After a rebuild,
    // index 3 may be a different model or carry new texts, so that case goes on to the reset.
    if (!rowsAreNew && next == visible_) return;
    // Compared before visible_ is replaced, since afterwards the old size is gone.
    const bool countChanges = next.size() != visible_.size();
    if (rowsAreNew) {
        beginResetModel();
        visible_ = std::move(next);
        endResetModel();
    } else {
        // A keystroke removes and adds rows of the same ordered list: the list is told exactly those,
        // so the rows that stay keep their delegates and only new ones are made.
        update(next);
    }
    // Sent after the model's own signals, so a listener that reads count finds the list already in
    // its new state.
    if (countChanges) Q_EMIT countChanged();
}

// Turns visible_ into next with as few row signals as the runs allow. From {0, 1, 3, 5} to {1, 2,
// 5, 6}: 1 and 5 are kept, position 2 and then position 0 are removed, leaving {1, 5}; 2 is
// inserted at position 1 and 6 at position 3. Both lists must be sorted and free of duplicates,
// and refer to the same rows_.
void KestAIModelBrowserRows::update(const std::vector<qsizetype>& next) {
    // Both lists are increasing indexes into the card's rows. First the runs that go, from the end...
    std::vector<bool> keep(visible_.size(), false);
    // A merge walk over both lists: the side with the smaller index moves on, and equal indexes
    // mark a row that stays. Old rows left over when next runs out keep their false mark and are
    // removed.
    for (size_t i = 0, j = 0; i < visible_.size() && j < next.size();) {
        if (visible_[i] == next[j]) {
            keep[i] = true;
            ++i;
            ++j;
        } else if (visible_[i] < next[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    // Going from the end leaves the positions still to be visited unchanged by an erase, so keep
    // and visible_ go on matching below end.
    for (size_t end = visible_.size(); end > 0;) {
        if (keep[end - 1]) {
            --end;
            continue;
        }
        size_t begin = end - 1;
        while (begin > 0 && !keep[begin - 1])
            --begin;
        // Qt takes the last row inclusively while end is one past the run, hence the minus one.
        // The vector may change only between the begin and end calls, or views would see a wrong
        // row count.
        beginRemoveRows({}, int(begin), int(end) - 1);
        visible_.erase(visible_.begin() + qsizetype(begin), visible_.begin() + qsizetype(end));
        endRemoveRows();
        end = begin;
    }
    // ...then the runs that come, in order.
    size_t at = 0;
    // After the removals visible_ holds just rows that are also in next, in the same order. So a
    // difference at this point means that rows are missing before position at.
    for (size_t k = 0; k < next.size();) {
        if (at < visible_.size() && visible_[at] == next[k]) {
            ++at, ++k;
            continue;
        }
        size_t runEnd = k;
        // The run of new rows ends at the next kept row, or at the end of next when no kept row is
        // left; the remaining rows then go in as one block.
        while (runEnd < next.size() && !(at < visible_.size() && visible_[at] == next[runEnd]))
            ++runEnd;
        beginInsertRows({}, int(at), int(at + (runEnd - k)) - 1);
        visible_.insert(visible_.begin() + qsizetype(at), next.begin() + qsizetype(k),
                        next.begin() + qsizetype(runEnd));
        endInsertRows();
        // Steps over the inserted rows, so at points to the kept row that next[k] will match in
        // the next round.
        at += runEnd - k;
        k = runEnd;
    }
}

void KestAIModelBrowserRows::selectionChanged() {
    // An empty list has no first and last index to report. Otherwise the whole range is announced
    // with the Selected role alone, because a new configuration can unmark one row and mark
    // another, while the other roles need no new read.
    if (!visible_.empty()) Q_EMIT dataChanged(index(0), index(int(visible_.size()) - 1), {Selected});
}

// --- The card ---------------------------------------------------------------------------------

KestAIUnifiedSettingsCard::KestAIUnifiedSettingsCard(QObject* parent)
    : QObject(parent), config_(R::configFor(KestAIProvider::kestrolynCredits)), browserRows_(*this) {
    // With an override set, a change of the kit language does not touch this card, so the costly
    // rebuild is skipped.
    connect(&uiState_, &KestLanguageAwareUIState::languageRevisionChanged, this, [this] {
        if (!languageOverride_) languageDidChange();
    });
    connect(&uiState_, &KestAIUnifiedSettingsUIState::searchQueryChanged, this, [this] { browserRows_.refilter(); });
    // The list is filtered before the categories are announced, so whoever reacts to the new
    // selected category already finds the matching rows.
    connect(&uiState_, &KestAIUnifiedSettingsUIState::selectedCategoryChanged, this, [this] {
        browserRows_.refilter();
        Q_EMIT categoriesChanged();
    });
    // Whether the key can be saved depends on the draft, so each edit is passed on as a change of
    // the key state.
    connect(&uiState_, &KestAIUnifiedSettingsUIState::apiKeyInputChanged, this,
            &KestAIUnifiedSettingsCard::keyStateChanged);
    // Gives the card its rows before a store is set. The list cannot fill itself in its own
    // constructor: rows_ is declared after browserRows_ and does not exist yet at that point.
    rebuildRows();
}

KestAIUnifiedSettingsCard::~KestAIUnifiedSettingsCard() {
    // QObject's own destructor would cut these connections only after the card's members are
    // destroyed. Cutting them here keeps a store's signal from reaching rows or views that are
    // already gone.
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
}

KestLanguage KestAIUnifiedSettingsCard::language() const {
    return uiState_.language(languageOverride_);
}

QString KestAIUnifiedSettingsCard::t(const QString& en, const QString& tr) const {
    return kestText(en, tr, std::nullopt, language());
}

QColor KestAIUnifiedSettingsCard::tint(const QString& name) const {
    namespace T = KestGlassTokens;
    if (name == QLatin1String("accent")) return accentColor_;
    if (name == QLatin1String("success")) return T::success();
    if (name == QLatin1String("warning")) return T::warning();
    if (name == QLatin1String("danger")) return T::danger();
    if (name == QLatin1String("accentCyan")) return T::accentCyan();
    if (name == QLatin1String("textMuted")) return T::textMuted();
    // Any name not listed above, a misspelt one included, comes out as the secondary text colour.
    return T::textSecondary();
}

void KestAIUnifiedSettingsCard::languageDidChange() {
    // Row texts are built in a language, so the rows come first; the signals after them make QML
    // read the texts that the getters build on demand.
    rebuildRows();
    Q_EMIT languageChanged();
    Q_EMIT selectionChanged();
    Q_EMIT providerTilesChanged();
    Q_EMIT keyStateChanged();
    Q_EMIT accountChanged();
    Q_EMIT configChanged();  // the placeholders
}

// Inputs.

QVariantMap KestAIUnifiedSettingsCard::configMap() const {
    return {{QStringLiteral("provider"), rawValue(config_.provider)},
            {QStringLiteral("endpointURL"), config_.endpointURL},
            {QStringLiteral("model"), config_.model}};
}

void KestAIUnifiedSettingsCard::setConfigMap(const QVariantMap& map) {
    const auto provider = fromRawValue<KestAIProvider>(map.value(QStringLiteral("provider")).toString());
    // An unknown or missing provider rejects the whole map and leaves the configuration as it was.
    // A missing endpoint or model is not rejected but passed on as an empty string.
    if (!provider) return;
    setConfig(KestAIConfig(*provider, map.value(QStringLiteral("endpointURL")).toString(),
                           map.value(QStringLiteral("model")).toString()));
}

void KestAIUnifiedSettingsCard::setConfig(const KestAIConfig& config) {
    // Ends the loop that arises when the host stores the configuration on configChanged and its
    // binding writes the same value back.
    if (config_ == config) return;
    // Has to be read before config_ is overwritten in the next line.
    const bool providerChanges = config.provider != config_.provider;
    config_ = config;
    Q_EMIT configChanged();
    Q_EMIT selectionChanged();
    browserRows_.selectionChanged();
    if (providerChanges) {
        Q_EMIT providerTilesChanged();
        Q_EMIT keyStateChanged();
    }
}

// The way for choices made on the card itself. A choice that results in the configuration already
// set emits nothing, as setConfig compares first.
void KestAIUnifiedSettingsCard::writeConfig(const KestAIConfig& config) {
    setConfig(config);
}

void KestAIUnifiedSettingsCard::setHasSavedAPIKey(bool value) {
    if (hasSavedAPIKey_ == value) return;
    hasSavedAPIKey_ = value;
    // Two signals, because the flag is a property of its own and also decides the placeholder and
    // whether the clear button shows.
    Q_EMIT inputsChanged();
    Q_EMIT keyStateChanged();
}

void KestAIUnifiedSettingsCard::setOnSaveAPIKey(SaveAPIKey callback) {
    // Callbacks cannot be compared, so the signal goes out at every call, also when the same
    // function is set again.
    onSaveAPIKey_ = std::move(callback);
    Q_EMIT keyStateChanged();
}

void KestAIUnifiedSettingsCard::setOnClearAPIKey(ClearAPIKey callback) {
    onClearAPIKey_ = std::move(callback);
    Q_EMIT inputsChanged();
    Q_EMIT keyStateChanged();
}

void KestAIUnifiedSettingsCard::setOnConnectKestSage(std::function<void()> callback) {
    onConnectKestSage_ = std::move(callback);
    Q_EMIT inputsChanged();
}

void KestAIUnifiedSettingsCard::setAccentColor(const QColor& value) {
    if (accentColor_ == value) return;
    accentColor_ = value;
    Q_EMIT inputsChanged();
}

void KestAIUnifiedSettingsCard::setLanguageOverride(std::optional<KestLanguage> value) {
    if (languageOverride_ == value) return;
    // What counts is the language in force. With a Turkish kit, setting the override to Turkish
    // changes the property but no text, so languageChanged is enough and the rows stay.
    const KestLanguage before = language();
    languageOverride_ = value;
    if (language() != before)
        languageDidChange();
    else
        Q_EMIT languageChanged();
}

void KestAIUnifiedSettingsCard::setLanguageOverrideCode(const QString& code) {
    setLanguageOverride(code.isEmpty() ? std::nullopt : KestLanguage::fromRawValue(code));
}

void KestAIUnifiedSettingsCard::setCreditsStore(KestCreditsAccountStore* store) {
    if (creditsStore_ == store) return;
    creditsStore_ = store;
    // The link is built on a reference to the store, so it has to be replaced together with it and
    // must not outlive it.
    creditsView_ = store ? std::make_unique<KestCreditsAccountStoreLink>(*store) : nullptr;
    // Passing the store already set makes that method renew the connections of both stores and
    // return before it rebuilds any rows.
    setCatalogStore(catalogStore_);  // reconnects both
    Q_EMIT storesChanged();
    Q_EMIT accountChanged();
    Q_EMIT providerTilesChanged();
    if (shown_) appear();
}

void KestAIUnifiedSettingsCard::setCatalogStore(KestAIModelCatalogStore* store) {
    // Compared before the assignment. When the call comes from setCreditsStore, this is false and
    // ends the method after the reconnection.
    const bool changes = catalogStore_ != store;
    // The list holds the connections of both stores, so both are dropped and made again. Without
    // this, each call would add another set and a single store signal would run its slot several
    // times.
    for (const auto& connection : std::as_const(storeConnections_))
        disconnect(connection);
    storeConnections_.clear();
    catalogStore_ = store;
    if (catalogStore_) {
        storeConnections_ << connect(catalogStore_, &KestAIModelCatalogStore::documentChanged, this,
                                     &KestAIUnifiedSettingsCard::rebuildRows)
                          << connect(catalogStore_, &KestAIModelCatalogStore::discoveredLocalModelsChanged, this,
                                     &KestAIUnifiedSettingsCard::rebuildRows)
                          << connect(catalogStore_, &KestAIModelCatalogStore::isSyncingChanged, this,
                                     &KestAIUnifiedSettingsCard::syncingChanged);
    }
    if (creditsStore_) {
        // The QPointer clears itself when the store dies, but the view link holds a reference and
        // has to be dropped by hand.
        storeConnections_ << connect(creditsStore_, &QObject::destroyed, this, [this] { creditsView_.reset(); });
        // Every published field of the account shows in the step or the credits line.
        for (auto signal : {&KestCreditsAccountStore::isSignedInChanged, &KestCreditsAccountStore::profileChanged,
                            &KestCreditsAccountStore::isRefreshingChanged, &KestCreditsAccountStore::lastErrorChanged,
                            &KestCreditsAccountStore::accountChanged})
            storeConnections_ << connect(creditsStore_, signal, this, &KestAIUnifiedSettingsCard::accountChanged);
    }
    if (!changes) return;
    rebuildRows();
    Q_EMIT storesChanged();
    Q_EMIT syncingChanged();
    // A store that arrives while the card is on screen missed the refresh of the earlier
    // appearance, so a new one starts. It also overtakes an appearance that is still waiting.
    if (shown_) appear();
}

// Rows.

void KestAIUnifiedSettingsCard::rebuildRows() {
    // Without a store the builder still runs, on an empty document and no local models.
    rows_ = catalogStore_ ? KestUnifiedCatalogBuilder::buildRows(catalogStore_->document(),
                                                                 catalogStore_->discoveredLocalModels(), language())
                          : KestUnifiedCatalogBuilder::buildRows(KestAIModelCatalogDocument{}, {}, language());
    // searchText_ must match rows_ in length and order, since refilter reads both with the same
    // index. Whoever changes one has to change the other.
    searchText_.clear();
    searchText_.reserve(size_t(rows_.size()));
    for (const KestUnifiedModelRowItem& row : std::as_const(rows_)) {
        // The model and provider ids are searched too, so a row can match a query that appears in
        // none of its visible texts.
        QStringList fields{row.displayName.toLower(), row.apiModelId.toLower(), row.vendor.toLower(),
                           row.providerId.toLower(), row.summaryText.toLower()};
        for (const QString& tag : row.tags)
            fields << tag.toLower();
        searchText_.push_back(std::move(fields));
    }
    // Until this call visible_ still holds indexes into the old rows, which may exceed the new
    // list. It therefore comes after both lists are complete and before any signal that could make
    // QML read rows.
    browserRows_.refilter(true);
    Q_EMIT rowsChanged();
    Q_EMIT selectionChanged();
}

QString KestAIUnifiedSettingsCard::browserTitle() const {
    return R::browserTitle(rows_.size(), language());
}

QVariantList KestAIUnifiedSettingsCard::categories() const {
    QVariantList list;
    for (KestAIModelFilterCategory category : allCases<KestAIModelFilterCategory>())
        list.append(QVariantMap{{QStringLiteral("value"), rawValue(category)},
                                {QStringLiteral("title"), title(category, language())},
                                {QStringLiteral("selected"), category == uiState_.selectedCategory()}});
    return list;
}

QVariantList KestAIUnifiedSettingsCard::quickPicks() const {
    QVariantList list;
    for (const R::QuickPick& pick : R::quickPicks(rows_, language())) {
        // A chosen pick gives up its own badge for the tick and the success tint, so its usual
        // badge is not seen while it is selected.
        const bool selected = isRowSelected(pick.row);
        list.append(QVariantMap{
            {QStringLiteral("key"), pick.key},
            {QStringLiteral("title"), pick.title},
            {QStringLiteral("badge"),
             selected ? QStringLiteral("✓ ") + t(QStringLiteral("Selected"), QStringLiteral("Seçili")) : pick.badge},
            {QStringLiteral("badgeTint"), selected ? QStringLiteral("success") : pick.badgeTint},
            {QStringLiteral("description"), pick.description},
            {QStringLiteral("rowName"), shown(pick.row.displayName)},
            {QStringLiteral("selected"), selected}});
    }
    return list;
}

QString KestAIUnifiedSettingsCard::activeChipText() const {
    // A row's name is catalogue text; the configured model is the host's own and stays as stored.
    const bool fromRow =
        std::any_of(rows_.begin(), rows_.end(), [&](const KestUnifiedModelRowItem& row) { return isRowSelected(row); });
    const QString label = R::activeLabel(rows_, config_);
    return t(QStringLiteral("Active"), QStringLiteral("Aktif")) + QStringLiteral(": ") +
           (fromRow ? shown(label) : label);
}

bool KestAIUnifiedSettingsCard::isRowSelected(const KestUnifiedModelRowItem& row) const {
    return R::isRowSelected(row, config_);
}

void KestAIUnifiedSettingsCard::applyModelSelection(const KestUnifiedModelRowItem& row) {
    static const KestAIModelCatalogDocument none;
    // The rules only decide; the effects follow below. The result may hold neither a configuration
    // nor a need for credits, and then both the configuration and the notice stay as they are.
    const R::Selection selection = R::selectionFor(row, config_, catalogStore_ ? catalogStore_->document() : none,
                                                   KestCreditsAccountManager::resolvedGatewayURL());
    if (selection.config) {
        // Cleared before the configuration is written, so that handlers of configChanged do not
        // find the notice of an earlier choice.
        setSelectionNotice({});
        // The row must not be read after this call: selectRow passes a reference into rows_, and a
        // handler of configChanged may cause the rows to be built again.
        writeConfig(*selection.config);
    } else if (selection.needsCredits) {
        // The configuration is left untouched here, so the previous model stays active and the
        // notice is the only effect of the click.
        setSelectionNotice(
            t(QStringLiteral("%1 runs through Kestrolyn Credits: your own key is used only for OpenAI models. "
                             "Choose Kestrolyn Credits to use it.")
                  .arg(shown(row.displayName)),
              QStringLiteral("%1 Kestrolyn Kredisi ile çalışır: kendi anahtarınız yalnızca OpenAI modellerinde "
                             "kullanılır. Kullanmak için Kestrolyn Kredisi'ni seçin.")
                  .arg(shown(row.displayName))));
    }
}

void KestAIUnifiedSettingsCard::setSelectionNotice(const QString& text) {
    if (selectionNotice_ == text) return;
    selectionNotice_ = text;
    Q_EMIT selectionNoticeChanged();
}

void KestAIUnifiedSettingsCard::selectRow(const QString& rowId) {
    // The id is looked up in the current rows, so a click on a row that a rebuild has just removed
    // does nothing.
    const auto found =
        std::find_if(rows_.begin(), rows_.end(), [&](const KestUnifiedModelRowItem& r) { return r.id == rowId; });
    if (found != rows_.end()) applyModelSelection(*found);
}

void KestAIUnifiedSettingsCard::selectQuickPick(const QString& key) {
    // The picks are worked out again from the current rows, and the first one with this key is
    // applied.
    for (const R::QuickPick& pick : R::quickPicks(rows_, language()))
        if (pick.key == key) return applyModelSelection(pick.row);
}

void KestAIUnifiedSettingsCard::selectCategory(const QString& category) {
    uiState_.setSelectedCategoryValue(category);
}

void KestAIUnifiedSettingsCard::clearSearch() {
    uiState_.setSearchQuery({});
}

// Provider tiles and the key.

QVariantList KestAIUnifiedSettingsCard::providerTiles() const {
    // The channel decides the subtitle of the credits tile: an app store build shows a neutral
    // text where other builds name the portal's host. Without a store, the running build's own
    // channel counts.
    const bool store = (creditsStore_ ? creditsStore_->distributionChannel() : KestDistribution::current()) ==
                       KestDistributionChannel::appStore;
    const QString portalHost = creditsStore_ ? QUrl(creditsStore_->portalBase()).host()
                                             : QString::fromLatin1(KestCreditsAccountManager::portalHost);
    const auto tile = [&](KestAIProvider provider, const QString& title, const QString& subtitle, const char* icon) {
        return QVariantMap{{QStringLiteral("provider"), rawValue(provider)},
                           {QStringLiteral("title"), title},
                           {QStringLiteral("subtitle"), subtitle},
                           {QStringLiteral("icon"), QString::fromLatin1(icon)},
                           {QStringLiteral("selected"), config_.provider == provider}};
    };
    return {tile(KestAIProvider::kestrolynCredits,
                 t(QStringLiteral("Kestrolyn Credits"), QStringLiteral("Kestrolyn Kredisi")),
                 store ? t(QStringLiteral("Shared Cloud Wallet"), QStringLiteral("Ortak Bulut Cüzdanı")) : portalHost,
                 "sparkles"),
            tile(KestAIProvider::openAI, t(QStringLiteral("Own API Key"), QStringLiteral("Kendi Anahtarım")),
                 t(QStringLiteral("OpenAI / Compatible"), QStringLiteral("OpenAI / Uyumlu")), "key.fill"),
            tile(KestAIProvider::ollamaLocal, t(QStringLiteral("Local Ollama"), QStringLiteral("Yerel Ollama")),
                 t(QStringLiteral("Free · Offline"), QStringLiteral("Ücretsiz · Çevrimdışı")), "desktopcomputer")};
}

void KestAIUnifiedSettingsCard::selectProvider(const QString& provider) {
    if (const auto p = fromRawValue<KestAIProvider>(provider)) selectProvider(*p);
}

void KestAIUnifiedSettingsCard::selectProvider(KestAIProvider provider) {
    // Built from the provider alone, so an endpoint or model the user typed is not carried over.
    // Choosing the provider that is already selected resets them in the same way.
    writeConfig(R::configFor(provider));
    uiState_.setApiKeyFeedback(std::nullopt);
    setSelectionNotice({});
    // Moves the browser to a category that suits the provider; the rules are also told whether any
    // local models have been found.
    uiState_.setSelectedCategory(
        R::categoryFor(provider, catalogStore_ && !catalogStore_->discoveredLocalModels().isEmpty()));
}

bool KestAIUnifiedSettingsCard::canSaveAPIKey() const {
    // The same three conditions guard saveAPIKey. Keep them in step, or the button would be
    // enabled for a click that does nothing.
    return onSaveAPIKey_ && keyCall_ == 0 && !uiState_.apiKeyInput().trimmed().isEmpty();
}

QString KestAIUnifiedSettingsCard::apiKeyPlaceholder() const {
    return hasSavedAPIKey_ ? t(QStringLiteral("Saved in the system keyring — enter a new key to replace…"),
                               QStringLiteral("Sistem anahtarlığında kayıtlı — değiştirmek için yeni anahtar girin…"))
                           : QStringLiteral("sk-…");
}

void KestAIUnifiedSettingsCard::saveAPIKey() {
    const QString key = uiState_.apiKeyInput().trimmed();
    if (key.isEmpty() || !onSaveAPIKey_ || keyCall_ != 0) return;
    // keyCalls_ only counts up, while keyCall_ names the call now running. The first save gets 1
    // and its answer sets keyCall_ back to 0; a removal then gets 2, so a repeated answer to call
    // 1 no longer matches. Until the host answers, further saves and removals are refused.
    const quint64 call = keyCall_ = ++keyCalls_;
    // Announced before the host is called, because the host may answer within the call. Sent
    // afterwards, it would follow the signal of a call that has already ended.
    Q_EMIT keyStateChanged();
    // The host may hold the answer longer than the card lives; the guarded pointer turns a late
    // answer into nothing.
    QPointer<KestAIUnifiedSettingsCard> self(this);
    onSaveAPIKey_(key, [self, call](std::optional<QString> error) {
        if (self) self->finishKeyCall(call, std::move(error), true);
    });
}

void KestAIUnifiedSettingsCard::clearAPIKey() {
    // Shares keyCall_ with saving, so a save and a removal cannot overlap and leave it unclear
    // which of them was last.
    if (!onClearAPIKey_ || keyCall_ != 0) return;
    const quint64 call = keyCall_ = ++keyCalls_;
    Q_EMIT keyStateChanged();
    QPointer<KestAIUnifiedSettingsCard> self(this);
    onClearAPIKey_([self, call](std::optional<QString> error) {
        if (self) self->finishKeyCall(call, std::move(error), false);
    });
}

void KestAIUnifiedSettingsCard::finishKeyCall(quint64 call, std::optional<QString> error, bool saved) {
    if (call != keyCall_) return;  // answered twice
    // Reset before the feedback and the draft change, because their signals already make QML ask
    // whether a call is running.
    keyCall_ = 0;
    if (error) {
        // The draft stays, so the user can try again; the host's reason is shown as it is.
        const QString reason = error->trimmed();
        uiState_.setApiKeyFeedback(
            saved ? t(QStringLiteral("The API key was not saved: "), QStringLiteral("API anahtarı kaydedilemedi: ")) +
                        reason
                  : t(QStringLiteral("The API key was not removed: "), QStringLiteral("API anahtarı silinemedi: ")) +
                        reason,
            true);
    } else {
        // The draft is emptied after a removal as well as after a save. hasSavedAPIKey_ is not
        // touched here: the host reports the new state through setHasSavedAPIKey.
        uiState_.setApiKeyInput({});
        uiState_.setApiKeyFeedback(
            saved ? t(QStringLiteral("API key saved."), QStringLiteral("API anahtarı kaydedildi."))
                  : t(QStringLiteral("API key removed."), QStringLiteral("API anahtarı silindi.")));
    }
    // Needed above all after an error: the draft has not changed then, so no other signal would
    // tell QML that saving is possible again.
    Q_EMIT keyStateChanged();
}

void KestAIUnifiedSettingsCard::connectKestSage() {
    if (onConnectKestSage_) onConnectKestSage_();
}

// Advanced settings.

QString KestAIUnifiedSettingsCard::catalogLine() const {
    const QString version = catalogStore_ ? catalogStore_->document().catalogVersion : QString();
    const qsizetype local = catalogStore_ ? catalogStore_->discoveredLocalModels().size() : 0;
    return R::catalogLine(version, rows_.size(), local, language());
}

bool KestAIUnifiedSettingsCard::isSyncing() const {
    return catalogStore_ && catalogStore_->isSyncing();
}

void KestAIUnifiedSettingsCard::syncCatalog() {
    // A click during a running sync is ignored.
    if (catalogStore_ && !catalogStore_->isSyncing()) catalogStore_->refresh(true, true);
}

void KestAIUnifiedSettingsCard::setEndpointURL(const QString& text) {
    // One field is edited in a copy, so the host receives a complete configuration with the other
    // fields unchanged. The text is stored as typed, without trimming.
    KestAIConfig next = config_;
    next.endpointURL = text;
    writeConfig(next);
}

void KestAIUnifiedSettingsCard::setModelText(const QString& text) {
    KestAIConfig next = config_;
    next.model = text;
    writeConfig(next);
}

QString KestAIUnifiedSettingsCard::endpointPlaceholder() const {
    return defaultEndpoint(config_.provider);
}

QString KestAIUnifiedSettingsCard::modelPlaceholder() const {
    return defaultModel(config_.provider);
}

// The account step.

QVariantMap KestAIUnifiedSettingsCard::account() const {
    QVariantMap map;
    KestCreditsAccountStore* store = creditsStore_;
    const bool signedIn = store && store->isSignedIn();
    // A profile counts only while signed in, so one the store may still hold after a sign-out is
    // not shown.
    const bool hasProfile = signedIn && store->profile().has_value();
    map[QStringLiteral("signedIn")] = signedIn;
    map[QStringLiteral("hasProfile")] = hasProfile;
    map[QStringLiteral("refreshing")] = store && store->isRefreshing();
    const KestCreditsHealthStatus health = store ? store->healthStatus() : KestCreditsHealthStatus::disconnected;
    // Indexed by the enum's numeric value, so the order here must follow KestCreditsHealthStatus.
    // A new status needs an entry, or the lookup reads past the end.
    static const char* const healthTints[] = {"textMuted", "success", "warning", "danger"};
    map[QStringLiteral("health")] = rawValue(health);
    map[QStringLiteral("healthColor")] = tint(QString::fromLatin1(healthTints[int(health)]));
    // The keys set in this block are absent without a profile, so QML has to check hasProfile
    // before it uses them.
    if (hasProfile) {
        const KestCreditAccountProfile& profile = *store->profile();
        map[QStringLiteral("creditsText")] =
            KestCreditsUIFormatter::formatCredits(R::creditsAmount(profile.availableMicros, profile.creditUnitMicros),
                                                  language()) +
            QLatin1Char(' ') + kestText(QStringLiteral("cr"), QStringLiteral("kr"), std::nullopt, language());
        map[QStringLiteral("dollarsText")] = R::dollarsText(profile.availableMicros);
        // An account without an email gives an empty text.
        map[QStringLiteral("email")] = shown(profile.email.value_or(QString()).trimmed());
        // A link the distribution channel does not allow is left out rather than shown dead.
        map[QStringLiteral("showTopUp")] = KestDistribution::allowsExternalWebTopUpLinks(store->distributionChannel());
        map[QStringLiteral("showSpending")] =
            KestDistribution::allowsExternalPortalManagementLinks(store->distributionChannel());
        // The summary has something to show when there is at least one warning or a budget for
        // this app; either is enough.
        map[QStringLiteral("showSummary")] =
            !store->budgetWarnings().isEmpty() || store->currentAppBudget().has_value();
    }
    // The message wraps in its strip, as far as the wrapped boxes of the credits views go.
    map[QStringLiteral("lastError")] =
        store ? KestCreditsUIFormatter::plainOutsideText(store->lastError().value_or(QString()).trimmed(),
                                                         KestCreditsUIFormatter::wrappedLimit)
              : QString();
    return map;
}

void KestAIUnifiedSettingsCard::refreshAccount() {
    // A second click while a refresh runs starts no other one.
    if (creditsStore_ && !creditsStore_->isRefreshing()) creditsStore_->refresh();
}

void KestAIUnifiedSettingsCard::signOut() {
    if (creditsStore_) creditsStore_->signOut();
}

void KestAIUnifiedSettingsCard::openTopUp() {
    // account() only tells QML whether to show the button. The channel is checked again here
    // because QML can call this method whatever is shown.
    if (creditsStore_ && KestDistribution::allowsExternalWebTopUpLinks(creditsStore_->distributionChannel()))
        creditsStore_->openTopUpPage(language());
}

void KestAIUnifiedSettingsCard::openSpending() {
    if (creditsStore_ && KestDistribution::allowsExternalPortalManagementLinks(creditsStore_->distributionChannel()))
        creditsStore_->openBudgetsPage(language());
}

// Appearing.

void KestAIUnifiedSettingsCard::appear() {
    shown_ = true;
    // Makes the appearances before this one outdated. Appearing, leaving and appearing again gives
    // 1, 2 and 3: an answer that belongs to 1 arrives, finds 3 and leaves both the catalogue and
    // appearWaiting_ to the newest appearance.
    const quint64 generation = ++appearGeneration_;
    appearWaiting_ = true;
    QPointer<KestAIUnifiedSettingsCard> self(this);
    const auto thenCatalogue = [self, generation] {
        // Gone, hidden or shown again meanwhile: this appearance has nothing more to do.
        if (!self || self->appearGeneration_ != generation) return;
        self->appearWaiting_ = false;
        if (self->catalogStore_) self->catalogStore_->refresh(false, true);
    };
    // The catalogue refresh is handed over as the follow-up of the account refresh. With no
    // credits store it runs at once, and appearWaiting_ is false again before this method returns.
    if (creditsStore_)
        creditsStore_->refreshIfStale(300, thenCatalogue);
    else
        thenCatalogue();
}

void KestAIUnifiedSettingsCard::disappear() {
    shown_ = false;
    // An account refresh already under way is not stopped; the new number just keeps its follow-up
    // from starting the catalogue refresh.
    ++appearGeneration_;
    appearWaiting_ = false;
}
