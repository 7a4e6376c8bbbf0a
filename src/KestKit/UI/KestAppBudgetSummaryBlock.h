#pragma once
// The read-only spending summary of the current application (`KestAppBudgetSummaryBlockModel`, QML
// `KestAppBudgetSummaryBlock`), embedded by the wallet popover and the AI settings card: today's and
// this month's spending against their caps, a badge from the gateway's two flags, and the gateway's
// warnings as plain text.
//
// Inputs in, look out: the host passes the application name, its budget and the warnings (or a store,
// whose current values it then follows). Percentages are capped at 999. Main thread only; `look` and
// `spendRow` are pure.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/UI/KestCreditsViewStore.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <optional>

struct KestSpendRowLook {
    QString label;
    QString amountText;
    bool hasCap = false;  // medium primary text and a bar; else regular secondary text, no bar
    double ratio = 0;
    QColor tint;
    bool operator==(const KestSpendRowLook&) const = default;
};

struct KestBudgetWarningLook {
    QString id;
    QString message;
    QString symbol;
    QColor color;
    bool operator==(const KestBudgetWarningLook&) const = default;
};

struct KestAppBudgetSummaryLook {
    QString title;
    QString titleSymbol;
    QString badgeText;  // empty: no badge
    QColor badgeColor;
    bool hasBudget = false;
    KestSpendRowLook today;
    KestSpendRowLook month;
    QString noBudgetText;
    QList<KestBudgetWarningLook> warnings;
    bool operator==(const KestAppBudgetSummaryLook&) const = default;
};

class KestAppBudgetSummaryBlock : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestAppBudgetSummaryBlockModel)
    Q_PROPERTY(KestCreditsViewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString titleSymbol READ titleSymbol NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
    Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY changed)
    Q_PROPERTY(bool hasBudget READ hasBudget NOTIFY changed)
    // Apart from the rest, so that a new balance redraws only what it changed and the warnings'
    // rows are rebuilt only when the warnings change.
    Q_PROPERTY(QVariantMap today READ today NOTIFY todayChanged)
    Q_PROPERTY(QVariantMap month READ month NOTIFY monthChanged)
    Q_PROPERTY(QString noBudgetText READ noBudgetText NOTIFY changed)
    Q_PROPERTY(QVariantList warnings READ warnings NOTIFY warningsChanged)

public:
    static KestAppBudgetSummaryLook look(const QString& appName, const std::optional<KestAppBudgetStatus>& budget,
                                         const QList<KestBudgetWarning>& warnings, KestLanguage language);
    static KestSpendRowLook spendRow(const QString& label, double spent, std::optional<double> limit,
                                     std::optional<double> ratio, bool exceeded, KestLanguage language);

    explicit KestAppBudgetSummaryBlock(QObject* parent = nullptr);

    void setInputs(const QString& appName, const std::optional<KestAppBudgetStatus>& budget,
                   const QList<KestBudgetWarning>& warnings);
    KestCreditsViewStore* store() const { return store_.get(); }
    void setStore(KestCreditsViewStore* store);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    void setLanguage(KestLanguage language);
    const KestAppBudgetSummaryLook& currentLook() const { return look_; }

    QString title() const { return look_.title; }
    QString titleSymbol() const { return look_.titleSymbol; }
    QString badgeText() const { return look_.badgeText; }
    QColor badgeColor() const { return look_.badgeColor; }
    bool hasBudget() const { return look_.hasBudget; }
    QVariantMap today() const;
    QVariantMap month() const;
    QString noBudgetText() const { return look_.noBudgetText; }
    QVariantList warnings() const;

Q_SIGNALS:
    void changed();
    void todayChanged();
    void monthChanged();
    void warningsChanged();
    void storeChanged();

private:
    void followStore();
    void recompute();

    KestCreditsStoreHandle store_;
    QString appName_;
    std::optional<KestAppBudgetStatus> budget_;
    QList<KestBudgetWarning> warnings_;
    KestLanguage language_ = KestLanguage::en;
    KestAppBudgetSummaryLook look_;
};
