#pragma once
// The wallet popover the credits pill opens (`KestCreditsWalletPopoverModel`, QML
// `KestCreditsWalletPopover`): header with refresh, the balance card (≈ dollars, the amount on hold),
// the spending blocks, the portal links, sign out and the sign-in block, or, signed out, the intro and
// the sign-in block; and the store's last error, as plain text. Links the distribution channel does
// not allow are left out, not shown dead. It asks the store for a refresh when its data are older
// than 300 s each time it opens.
//
// Main thread only; `look` is pure.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/UI/KestCreditsViewStore.h"
#include "KestKit/UI/KestLanguageAwareUIState.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <optional>

struct KestCreditsPopoverLook {
    QString languageCode;  // the language L every text and embedded block uses
    QColor dotColor;
    QString title;
    QString refreshText;
    QString refreshSymbol;
    bool refreshBusy = false;
    bool connected = false;
    QString balanceText;
    QString dollarText;
    QString emailText;  // empty: none shown
    QString heldText;   // empty: none shown
    QString introText;
    bool linksVisible = false;  // signed out: the divider and the link row
    bool topUpVisible = false;
    QString topUpText;
    bool manageVisible = false;
    QString manageText;
    QString signOutText;
    QString errorText;  // empty: no error box
    QString errorSymbol;
    bool operator==(const KestCreditsPopoverLook&) const = default;
};

class KestCreditsWalletPopover : public KestLanguageAwareUIState,
                                 public QQmlParserStatus,
                                 private KestCreditsPopoverLook {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestCreditsWalletPopoverModel)
    Q_PROPERTY(KestCreditsViewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    Q_PROPERTY(QString languageOverride READ languageOverrideCode WRITE setLanguageOverrideCode NOTIFY changed)
    Q_PROPERTY(QString languageCode MEMBER languageCode NOTIFY changed)
    Q_PROPERTY(QColor dotColor MEMBER dotColor NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString refreshText MEMBER refreshText NOTIFY changed)
    Q_PROPERTY(QString refreshSymbol MEMBER refreshSymbol NOTIFY changed)
    Q_PROPERTY(bool refreshBusy MEMBER refreshBusy NOTIFY changed)
    Q_PROPERTY(bool connected MEMBER connected NOTIFY changed)
    Q_PROPERTY(QString balanceText MEMBER balanceText NOTIFY balanceChanged)
    Q_PROPERTY(QString dollarText MEMBER dollarText NOTIFY balanceChanged)
    Q_PROPERTY(QString emailText MEMBER emailText NOTIFY balanceChanged)
    Q_PROPERTY(QString heldText MEMBER heldText NOTIFY balanceChanged)
    Q_PROPERTY(QString introText MEMBER introText NOTIFY changed)
    Q_PROPERTY(bool linksVisible MEMBER linksVisible NOTIFY changed)
    Q_PROPERTY(bool topUpVisible MEMBER topUpVisible NOTIFY changed)
    Q_PROPERTY(QString topUpText MEMBER topUpText NOTIFY changed)
    Q_PROPERTY(bool manageVisible MEMBER manageVisible NOTIFY changed)
    Q_PROPERTY(QString manageText MEMBER manageText NOTIFY changed)
    Q_PROPERTY(QString signOutText MEMBER signOutText NOTIFY changed)
    Q_PROPERTY(QString errorText MEMBER errorText NOTIFY changed)
    Q_PROPERTY(QString errorSymbol MEMBER errorSymbol NOTIFY changed)

public:
    static KestCreditsPopoverLook look(const KestCreditsViewStore& store, KestLanguage language);

    explicit KestCreditsWalletPopover(QObject* parent = nullptr);
    KestCreditsWalletPopover(KestCreditsViewStore& store, std::optional<KestLanguage> language,
                             QObject* parent = nullptr);

    KestCreditsViewStore* store() const { return store_.get(); }
    void setStore(KestCreditsViewStore* store);
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& color);
    void setLanguageOverride(std::optional<KestLanguage> language);
    QString languageOverrideCode() const { return languageOverride_ ? languageOverride_->rawValue() : QString(); }
    void setLanguageOverrideCode(const QString& code);
    const KestCreditsPopoverLook& currentLook() const { return *this; }

    Q_INVOKABLE void appeared();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void openTopUp();
    Q_INVOKABLE void openManage();
    Q_INVOKABLE void signOut();

    void classBegin() override {}
    void componentComplete() override { recompute(); }

Q_SIGNALS:
    void changed();
    // The balance card alone, so that a new balance re-evaluates only its bindings.
    void balanceChanged();
    void storeChanged();

private:
    KestLanguage currentLanguage() const;
    void recompute();

    KestCreditsStoreHandle store_;
    QColor accentColor_;
    std::optional<KestLanguage> languageOverride_;
};
