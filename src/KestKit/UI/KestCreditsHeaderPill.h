#pragma once
// The credits pill of a host's header bar (`KestCreditsHeaderPillModel`, QML `KestCreditsHeaderPill`):
// the balance with a health dot and border, a warning sign when the account needs attention, a
// tooltip, and the wallet popover it opens. It follows the kit language unless the host fixes one,
// asks the store for a refresh when its data are older than 300 s each time it is shown, and holds
// no account logic.
//
// The pill's UI state is the model itself: the language revision of `KestLanguageAwareUIState` and
// `isPopoverPresented`. Main thread only; `look` and the helpers are pure.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/UI/KestCreditsViewStore.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <optional>

// What both the pill and the popover derive from the account.
namespace KestCreditsAmounts {
// Micros as credits: divided by the credit's price, or by 1 when that is 1 or less.
double credits(qint64 micros, qint64 creditUnitMicros);
// "1,234 cr" / "1.234 kr": the available balance with the unit.
QString balanceText(const KestCreditAccountProfile& profile, KestLanguage language);
QColor dotColor(KestCreditsHealthStatus health);
QColor borderColor(KestCreditsHealthStatus health);
}  // namespace KestCreditsAmounts

struct KestCreditsPillLook {
    QString label;
    QColor dotColor;
    QColor borderColor;
    bool warningVisible = false;
    QColor warningColor;
    QString warningSymbol;
    QString tooltip;
    bool operator==(const KestCreditsPillLook&) const = default;
};

class KestCreditsHeaderPill : public KestLanguageAwareUIState, public QQmlParserStatus, private KestCreditsPillLook {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestCreditsHeaderPillModel)
    Q_PROPERTY(KestCreditsViewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    // Empty: follow the kit language.
    Q_PROPERTY(QString languageOverride READ languageOverrideCode WRITE setLanguageOverrideCode NOTIFY changed)
    Q_PROPERTY(bool isPopoverPresented READ isPopoverPresented WRITE setPopoverPresented NOTIFY changed)
    // The language the popover is given: the override, else the kit language as the pill last drew.
    Q_PROPERTY(QString popoverLanguage READ popoverLanguage NOTIFY changed)
    Q_PROPERTY(QString label MEMBER label NOTIFY changed)
    Q_PROPERTY(QColor dotColor MEMBER dotColor NOTIFY changed)
    Q_PROPERTY(QColor borderColor MEMBER borderColor NOTIFY changed)
    Q_PROPERTY(bool warningVisible MEMBER warningVisible NOTIFY changed)
    Q_PROPERTY(QColor warningColor MEMBER warningColor NOTIFY changed)
    Q_PROPERTY(QString warningSymbol MEMBER warningSymbol NOTIFY changed)
    Q_PROPERTY(QString tooltip MEMBER tooltip NOTIFY tooltipChanged)

public:
    static constexpr double staleAfterSeconds = 300;

    static KestCreditsPillLook look(const KestCreditsViewStore& store, KestLanguage language);

    explicit KestCreditsHeaderPill(QObject* parent = nullptr);
    KestCreditsHeaderPill(KestCreditsViewStore& store, std::optional<KestLanguage> language, QObject* parent = nullptr);

    KestCreditsViewStore* store() const { return store_.get(); }
    void setStore(KestCreditsViewStore* store);
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& color);
    std::optional<KestLanguage> languageOverride() const { return languageOverride_; }
    void setLanguageOverride(std::optional<KestLanguage> language);
    QString languageOverrideCode() const { return languageOverride_ ? languageOverride_->rawValue() : QString(); }
    void setLanguageOverrideCode(const QString& code);
    bool isPopoverPresented() const { return isPopoverPresented_; }
    void setPopoverPresented(bool presented);
    QString popoverLanguage() const { return drawnLanguage_.rawValue(); }
    const KestCreditsPillLook& currentLook() const { return *this; }

    Q_INVOKABLE void togglePopover() { setPopoverPresented(!isPopoverPresented_); }
    // The view came on screen.
    Q_INVOKABLE void appeared();

    void classBegin() override {}
    void componentComplete() override { recompute(); }

Q_SIGNALS:
    void changed();
    void tooltipChanged();
    void storeChanged();

private:
    void recompute();

    KestCreditsStoreHandle store_;
    QColor accentColor_;
    std::optional<KestLanguage> languageOverride_;
    KestLanguage drawnLanguage_ = KestLanguage::en;
    bool isPopoverPresented_ = false;
};
