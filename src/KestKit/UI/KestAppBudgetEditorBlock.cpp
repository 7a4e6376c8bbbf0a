/*
 * Turns the store's budget and the caps the user types into texts, colours and flags for QML, and
 * sends edited caps back to the store. The static look() derives all of these from the store, the
 * UI state and the language; recompute() runs it after a change and signals only when the result
 * differs. The typed texts live in the UI state and not in the look, so code that changes them has
 * to emit changed() itself. Saving and clearing finish in store callbacks, which record the
 * outcome in the UI state and recompute again.
 */
#include "KestKit/UI/KestAppBudgetEditorBlock.h"

#include "KestKit/Design/KestTheme.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

void KestBudgetEditorUIState::hydrate(const std::optional<KestAppBudgetStatus>& budget) {
    // A budget that lacks one cap passes nullopt for it, just as a missing budget does, so daily
    // 50 without a monthly cap fills only the first field.
    dailyLimitText = KestCreditsUIFormatter::editableNumberText(budget ? budget->dailyLimitCredits : std::nullopt);
    monthlyLimitText = KestCreditsUIFormatter::editableNumberText(budget ? budget->monthlyLimitCredits : std::nullopt);
    validationError = false;
}

KestAppBudgetEditorLook KestAppBudgetEditorBlock::look(const KestCreditsViewStore& store,
                                                       const KestBudgetEditorUIState& ui, KestLanguage language) {
    const auto t = [language](const char16_t* en, const char16_t* tr) {
        return kestViewText(QString::fromUtf16(en), QString::fromUtf16(tr), language);
    };
    const bool saving = store.isSavingBudget();
    const std::optional<KestAppBudgetStatus> budget = store.currentAppBudget();
    KestAppBudgetEditorLook look;
    look.title = t(u"App Spending Caps", u"Uygulama Harcama Limitleri");
    look.toggleText = ui.isExpanded ? t(u"Hide", u"Gizle") : t(u"Edit", u"Düzenle");
    look.toggleSymbol = ui.isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right");
    look.panelVisible = ui.isExpanded;
    look.dailyLabel = t(u"Daily Cap (cr)", u"Günlük Limit (kr)");
    look.monthlyLabel = t(u"Monthly Cap (cr)", u"Aylık Limit (kr)");
    look.placeholder = t(u"Unlimited", u"Limitsiz");
    // The invalid-field text outranks a notice, so a path that wants its notice seen must also
    // drop validationError, as clearCaps() does.
    if (ui.validationError) {
        look.messageText = t(u"Enter valid non-negative numbers (or leave blank for unlimited).",
                             u"Geçerli, negatif olmayan sayılar girin (limitsiz için boş bırakın).");
        look.messageColor = KestGlassTokens::danger();
    } else if (ui.savedNotice) {
        look.messageText = *ui.savedNotice == KestBudgetEditorUIState::Notice::saved
                               ? t(u"App limits updated.", u"Uygulama limitleri güncellendi.")
                               : t(u"Caps removed.", u"Limitler kaldırıldı.");
        look.messageColor = KestGlassTokens::success();
    }
    look.saveText = t(u"Save Caps", u"Limitleri Kaydet");
    look.saveBusy = saving;
    // One store flag switches off both Save and Clear, matching the early returns in saveCaps()
    // and clearCaps().
    look.saveEnabled = !saving;
    // Depends on the caps the store holds, not on what is typed, so Clear stays hidden while a
    // first cap is being entered.
    look.clearVisible = budget && budget->hasAnyLimit();
    look.clearEnabled = !saving;
    look.clearText = t(u"Clear", u"Kaldır");
    return look;
}

KestAppBudgetEditorBlock::KestAppBudgetEditorBlock(QObject* parent) : QObject(parent) {}

KestAppBudgetEditorBlock::KestAppBudgetEditorBlock(KestCreditsViewStore& store, KestLanguage language, QObject* parent)
    : QObject(parent), language_(language) {
    // The language is already set in the initialiser list, so the first look is computed in the
    // right one.
    setStore(&store);
}

void KestAppBudgetEditorBlock::setStore(KestCreditsViewStore* store) {
    if (!store_.reset(store, this, &KestAppBudgetEditorBlock::recompute)) return;
    Q_EMIT storeChanged();
    recompute();
}

void KestAppBudgetEditorBlock::setLanguageCode(const QString& code) {
    setLanguage(KestLanguage::fromRawValue(code).value_or(KestLanguage::en));
}

void KestAppBudgetEditorBlock::setLanguage(KestLanguage language) {
    if (language == language_) return;
    language_ = language;
    recompute();
}

void KestAppBudgetEditorBlock::setDailyLimitText(const QString& text) {
    if (text == ui_.dailyLimitText) return;
    ui_.dailyLimitText = text;
    // Emitted directly because recompute() compares only the look and would not see a new field
    // text.
    Q_EMIT changed();
}

void KestAppBudgetEditorBlock::setMonthlyLimitText(const QString& text) {
    if (text == ui_.monthlyLimitText) return;
    ui_.monthlyLimitText = text;
    Q_EMIT changed();
}

void KestAppBudgetEditorBlock::recompute() {
    KestAppBudgetEditorLook next = look(*store_, ui_, language_);
    if (next == currentLook()) return;
    // Assigns only the look base of this object, replacing all look properties at once before the
    // signal, so handlers read a consistent set.
    static_cast<KestAppBudgetEditorLook&>(*this) = std::move(next);
    Q_EMIT changed();
}

void KestAppBudgetEditorBlock::toggle() {
    // Only expanding refills the fields: text typed but not saved survives a collapse, then is
    // replaced by the store's caps at the next expansion.
    if (!ui_.isExpanded) {
        ui_.hydrate(store_->currentAppBudget());
        ui_.savedNotice.reset();
    }
    ui_.isExpanded = !ui_.isExpanded;
    recompute();
    Q_EMIT changed();  // the field texts may have changed even where the look did not
}

void KestAppBudgetEditorBlock::saveCaps() {
    if (store_->isSavingBudget()) return;
    ui_.validationError = false;
    ui_.savedNotice.reset();
    const auto daily = KestCreditsUIFormatter::parseLimitInput(ui_.dailyLimitText);
    const auto monthly = KestCreditsUIFormatter::parseLimitInput(ui_.monthlyLimitText);
    // One invalid field stops both: a good daily cap of 50 is not sent while the monthly text is
    // invalid.
    if (!daily.valid || !monthly.valid) {
        ui_.validationError = true;
        recompute();
        return;
    }
    // Takes down the message of an earlier attempt before the request goes out, since the callback
    // leaves the state untouched on failure.
    recompute();
    // The block may be destroyed before the store answers; the QPointer then reads null and the
    // callback does nothing.
    QPointer<KestAppBudgetEditorBlock> self(this);
    store_->saveAppBudget(std::nullopt, daily.value, monthly.value, std::nullopt, [self](bool saved) {
        if (!self || !saved) return;
        self->ui_.savedNotice = KestBudgetEditorUIState::Notice::saved;
        self->recompute();
    });
}

void KestAppBudgetEditorBlock::clearCaps() {
    if (store_->isSavingBudget()) return;
    QPointer<KestAppBudgetEditorBlock> self(this);
    store_->deleteAppBudget(std::nullopt, [self](bool removed) {
        if (!self || !removed) return;
        self->ui_.dailyLimitText.clear();
        self->ui_.monthlyLimitText.clear();
        self->ui_.validationError = false;
        self->ui_.savedNotice = KestBudgetEditorUIState::Notice::cleared;
        self->recompute();
        Q_EMIT self->changed();
    });
}
