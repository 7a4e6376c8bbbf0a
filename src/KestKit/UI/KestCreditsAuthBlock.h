#pragma once
// The sign-in block that the wallet popover and the AI settings card embed
// (`KestCreditsAuthBlockModel`, QML `KestCreditsAuthBlock`): one-click sign-in in the browser, a
// device code approved in the browser, and a pasted connection code; signed in, it shrinks to a
// "Switch Account" disclosure over the same three ways.
//
// Everything it shows is a function of the store's sign-in fields and the block's five flags
// (`look`); every press calls the store, the clipboard seam or the URL seam of `KestKitServices`.
// It shows no error of its own: failures reach the user through the store's `lastError`. Addresses
// from the gateway are opened only when they are https. The connection-code field is a password
// field, and Return in it does nothing.
//
// Main thread only.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/UI/KestCreditsViewStore.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <optional>

class ClipboardService;
class WorkspaceOpener;

// The block's own state: which disclosures are open, the typed code, whether the code was copied.
struct KestCreditsAuthUIState {
    bool showOtherOptions = false;
    bool showManualToken = false;
    QString manualTokenInput;
    bool showReconnectOptions = false;
    bool copiedCode = false;
    bool operator==(const KestCreditsAuthUIState&) const = default;
};

// What the block shows. Symbol names go through the icon table.
struct KestCreditsAuthLook {
    bool signedInForm = false;  // the "Switch Account" row
    QString switchAccountText;
    QString switchAccountSymbol;
    bool waysVisible = false;  // the three ways (always when signed out)

    QString browserText;
    bool browserEnabled = true;
    bool browserBusy = false;  // a progress indicator in place of the symbol
    QString browserSymbol;

    bool waitingVisible = false;
    QString waitingText;
    bool openBrowserVisible = false;
    QString openBrowserText;
    QString cancelText;

    bool deviceRowVisible = false;
    QString userCode;
    QString copyText;
    bool openVerificationVisible = false;
    QString openVerificationText;

    QString otherOptionsText;
    QString otherOptionsSymbol;
    bool otherOptionsExpanded = false;
    QString deviceCodeText;
    QString deviceCodeSymbol;
    bool deviceCodeEnabled = true;
    QString connectionCodeText;
    QString connectionCodeSymbol;
    bool connectionCodeActive = false;

    bool manualRowVisible = false;
    QString tokenPlaceholder;
    QString saveText;
    bool saveEnabled = false;

    bool operator==(const KestCreditsAuthLook&) const = default;
};

class KestCreditsAuthBlock : public QObject, public QQmlParserStatus, private KestCreditsAuthLook {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestCreditsAuthBlockModel)
    Q_PROPERTY(KestCreditsViewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY changed)
    // Passed by the embedding view (the popover: true, the card: false); nothing depends on it.
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY changed)
    Q_PROPERTY(QString manualTokenInput READ manualTokenInput WRITE setManualTokenInput NOTIFY changed)

    Q_PROPERTY(bool signedInForm MEMBER signedInForm NOTIFY changed)
    Q_PROPERTY(QString switchAccountText MEMBER switchAccountText NOTIFY changed)
    Q_PROPERTY(QString switchAccountSymbol MEMBER switchAccountSymbol NOTIFY changed)
    Q_PROPERTY(bool waysVisible MEMBER waysVisible NOTIFY changed)
    Q_PROPERTY(QString browserText MEMBER browserText NOTIFY changed)
    Q_PROPERTY(bool browserEnabled MEMBER browserEnabled NOTIFY changed)
    Q_PROPERTY(bool browserBusy MEMBER browserBusy NOTIFY changed)
    Q_PROPERTY(QString browserSymbol MEMBER browserSymbol NOTIFY changed)
    Q_PROPERTY(bool waitingVisible MEMBER waitingVisible NOTIFY changed)
    Q_PROPERTY(QString waitingText MEMBER waitingText NOTIFY changed)
    Q_PROPERTY(bool openBrowserVisible MEMBER openBrowserVisible NOTIFY changed)
    Q_PROPERTY(QString openBrowserText MEMBER openBrowserText NOTIFY changed)
    Q_PROPERTY(QString cancelText MEMBER cancelText NOTIFY changed)
    Q_PROPERTY(bool deviceRowVisible MEMBER deviceRowVisible NOTIFY changed)
    Q_PROPERTY(QString userCode MEMBER userCode NOTIFY changed)
    Q_PROPERTY(QString copyText MEMBER copyText NOTIFY changed)
    Q_PROPERTY(bool openVerificationVisible MEMBER openVerificationVisible NOTIFY changed)
    Q_PROPERTY(QString openVerificationText MEMBER openVerificationText NOTIFY changed)
    Q_PROPERTY(QString otherOptionsText MEMBER otherOptionsText NOTIFY changed)
    Q_PROPERTY(QString otherOptionsSymbol MEMBER otherOptionsSymbol NOTIFY changed)
    Q_PROPERTY(bool otherOptionsExpanded MEMBER otherOptionsExpanded NOTIFY changed)
    Q_PROPERTY(QString deviceCodeText MEMBER deviceCodeText NOTIFY changed)
    Q_PROPERTY(QString deviceCodeSymbol MEMBER deviceCodeSymbol NOTIFY changed)
    Q_PROPERTY(bool deviceCodeEnabled MEMBER deviceCodeEnabled NOTIFY changed)
    Q_PROPERTY(QString connectionCodeText MEMBER connectionCodeText NOTIFY changed)
    Q_PROPERTY(QString connectionCodeSymbol MEMBER connectionCodeSymbol NOTIFY changed)
    Q_PROPERTY(bool connectionCodeActive MEMBER connectionCodeActive NOTIFY changed)
    Q_PROPERTY(bool manualRowVisible MEMBER manualRowVisible NOTIFY changed)
    Q_PROPERTY(QString tokenPlaceholder MEMBER tokenPlaceholder NOTIFY changed)
    Q_PROPERTY(QString saveText MEMBER saveText NOTIFY changed)
    Q_PROPERTY(bool saveEnabled MEMBER saveEnabled NOTIFY changed)

public:
    // The prefix the portal's connection codes begin with, shown in the field's placeholder.
    static constexpr const char* connectionCodePrefix = "kestc_";

    static KestCreditsAuthLook look(const KestCreditsViewStore& store, const KestCreditsAuthUIState& ui,
                                    KestLanguage language);
    // The page "Open ↗" opens: the complete verification address, else the plain one, when https.
    static std::optional<QUrl> verificationPage(const KestDeviceSignInStart& start);

    // No store: a detached, signed-out one until the host passes its store.
    explicit KestCreditsAuthBlock(QObject* parent = nullptr);
    KestCreditsAuthBlock(KestCreditsViewStore& store, KestLanguage language, QObject* parent = nullptr);

    KestCreditsViewStore* store() const { return store_.get(); }
    void setStore(KestCreditsViewStore* store);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    KestLanguage language() const { return language_; }
    void setLanguage(KestLanguage language);
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& color);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    QString manualTokenInput() const { return ui_.manualTokenInput; }
    void setManualTokenInput(const QString& text);

    const KestCreditsAuthUIState& uiState() const { return ui_; }
    const KestCreditsAuthLook& currentLook() const { return *this; }

    Q_INVOKABLE void toggleReconnectOptions();
    Q_INVOKABLE void startBrowserSignIn();
    Q_INVOKABLE void openBrowserPage();
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void copyUserCode();
    Q_INVOKABLE void openVerificationPage();
    Q_INVOKABLE void toggleOtherOptions();
    Q_INVOKABLE void startDeviceSignIn();
    Q_INVOKABLE void toggleManualToken();
    Q_INVOKABLE void saveToken();

    void classBegin() override {}
    void componentComplete() override { recompute(); }

Q_SIGNALS:
    void changed();
    void storeChanged();

private:
    void recompute();

    KestCreditsStoreHandle store_;
    KestLanguage language_ = KestLanguage::en;
    QColor accentColor_;
    bool compact_ = false;
    KestCreditsAuthUIState ui_;
    ClipboardService* clipboard_ = nullptr;
    WorkspaceOpener* opener_ = nullptr;
};
