#pragma once
// The collapsible editor of the current application's daily and monthly caps
// (`KestAppBudgetEditorBlockModel`, QML `KestAppBudgetEditorBlock`), embedded by the wallet popover
// and the AI settings card. Expanding fills the fields from the store's budget; Save validates both
// fields and sends them through the store, Clear removes the caps; the message line shows the
// invalid-field text or the notice of the last success. The fields are filled only on expanding and
// after a successful clear, so an account refresh never overwrites what the user is typing. A failed
// save or clear shows nothing here: its text is the store's `lastError`.
//
// The messages are kept as what happened, not as words, so they follow a language switch. Main thread.
#include "KestKit/Credits/KestCreditsRecords.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/UI/KestCreditsViewStore.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <optional>

struct KestBudgetEditorUIState {
    enum class Notice { saved, cleared };
    bool isExpanded = false;
    QString dailyLimitText;
    QString monthlyLimitText;
    bool validationError = false;  // the invalid-field message
    std::optional<Notice> savedNotice;

    // The fields from a budget (empty without one); drops the invalid-field message, keeps the notice.
    void hydrate(const std::optional<KestAppBudgetStatus>& budget);
    bool operator==(const KestBudgetEditorUIState&) const = default;
};

struct KestAppBudgetEditorLook {
    QString title;
    QString toggleText;
    QString toggleSymbol;
    bool panelVisible = false;
    QString dailyLabel;
    QString monthlyLabel;
    QString placeholder;
    QString messageText;  // empty: no message line
    QColor messageColor;
    QString saveText;
    bool saveBusy = false;
    bool saveEnabled = true;
    bool clearVisible = false;
    bool clearEnabled = true;
    QString clearText;
    bool operator==(const KestAppBudgetEditorLook&) const = default;
};

class KestAppBudgetEditorBlock : public QObject, public QQmlParserStatus, private KestAppBudgetEditorLook {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(KestAppBudgetEditorBlockModel)
    Q_PROPERTY(KestCreditsViewStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(QString dailyLimitText READ dailyLimitText WRITE setDailyLimitText NOTIFY changed)
    Q_PROPERTY(QString monthlyLimitText READ monthlyLimitText WRITE setMonthlyLimitText NOTIFY changed)
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString toggleText MEMBER toggleText NOTIFY changed)
    Q_PROPERTY(QString toggleSymbol MEMBER toggleSymbol NOTIFY changed)
    Q_PROPERTY(bool panelVisible MEMBER panelVisible NOTIFY changed)
    Q_PROPERTY(QString dailyLabel MEMBER dailyLabel NOTIFY changed)
    Q_PROPERTY(QString monthlyLabel MEMBER monthlyLabel NOTIFY changed)
    Q_PROPERTY(QString placeholder MEMBER placeholder NOTIFY changed)
    Q_PROPERTY(QString messageText MEMBER messageText NOTIFY changed)
    Q_PROPERTY(QColor messageColor MEMBER messageColor NOTIFY changed)
    Q_PROPERTY(QString saveText MEMBER saveText NOTIFY changed)
    Q_PROPERTY(bool saveBusy MEMBER saveBusy NOTIFY changed)
    Q_PROPERTY(bool saveEnabled MEMBER saveEnabled NOTIFY changed)
    Q_PROPERTY(bool clearVisible MEMBER clearVisible NOTIFY changed)
    Q_PROPERTY(bool clearEnabled MEMBER clearEnabled NOTIFY changed)
    Q_PROPERTY(QString clearText MEMBER clearText NOTIFY changed)

public:
    static KestAppBudgetEditorLook look(const KestCreditsViewStore& store, const KestBudgetEditorUIState& ui,
                                        KestLanguage language);

    // No store: a detached, signed-out one until the host passes its store.
    explicit KestAppBudgetEditorBlock(QObject* parent = nullptr);
    KestAppBudgetEditorBlock(KestCreditsViewStore& store, KestLanguage language, QObject* parent = nullptr);

    KestCreditsViewStore* store() const { return store_.get(); }
    void setStore(KestCreditsViewStore* store);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    void setLanguage(KestLanguage language);
    QString dailyLimitText() const { return ui_.dailyLimitText; }
    void setDailyLimitText(const QString& text);
    QString monthlyLimitText() const { return ui_.monthlyLimitText; }
    void setMonthlyLimitText(const QString& text);

    const KestBudgetEditorUIState& uiState() const { return ui_; }
    const KestAppBudgetEditorLook& currentLook() const { return *this; }

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void saveCaps();
    Q_INVOKABLE void clearCaps();

    void classBegin() override {}
    void componentComplete() override { recompute(); }

Q_SIGNALS:
    void changed();
    void storeChanged();

private:
    void recompute();

    KestCreditsStoreHandle store_;
    KestLanguage language_ = KestLanguage::en;
    KestBudgetEditorUIState ui_;
};
