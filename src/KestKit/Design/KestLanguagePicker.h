#pragma once
// The kit's two language controls for suite programs: a picker with an optional caption for
// settings forms, and a compact capsule (globe and short code) that opens a menu for header bars.
// Both offer following the system first, a divider, then the 37 languages in the kit's sorted
// order, and write the choice through `KestLanguage`. Neither owns the language in use: the host
// passes it in (`languageCode`) and is told the language in effect after every choice.
//
// The entries and the layout helpers are the core kit's (KestLanguageMenuEntries), so a host with its
// own menu (the window program's language menu sorts by the user's locale) builds from the same ones.
//
// Threading: GUI thread only.
#include "KestKit/Localization/KestLanguageMenuEntries.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>

// One control's state and texts; the QML views KestLanguagePicker and KestLanguageMenuButton bind to it.
class KestLanguagePickerModel : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestLanguagePickerModel)
    Q_PROPERTY(QString languageCode READ languageCode WRITE setLanguageCode NOTIFY textsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY textsChanged)
    Q_PROPERTY(bool followingSystem READ followingSystem NOTIFY followingSystemChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY textsChanged)
    Q_PROPERTY(QString checkedCode READ checkedCode NOTIFY checkedChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY checkedChanged)
    Q_PROPERTY(QString shortCode READ shortCode NOTIFY textsChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY textsChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY textsChanged)

public:
    explicit KestLanguagePickerModel(QObject* parent = nullptr);
    // Where the choice is stored; tests give their own. Re-reads the follow-system flag.
    void setEnvironment(const KestLanguageEnvironment& environment);

    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    // The caption: the host's title, else "Language" / "Dil" in the control's language.
    QString title() const;
    void setTitle(const QString& title);
    bool followingSystem() const { return followingSystem_; }
    // {kind: "system" | "divider" | "language", code, text}; fixed while the language is.
    QVariantList entries() const;
    // "system" while following the system, else the language's code.
    QString checkedCode() const;
    QString selectedText() const;
    QString shortCode() const { return language_.shortCode(); }
    QString tooltip() const;
    bool rightToLeft() const { return kestContentLayoutDirection(language_) == Qt::RightToLeft; }

    // Called each time the control is shown: the stored preference may have changed elsewhere.
    Q_INVOKABLE void syncFromDefaults();
    // "system" or a language code; the same steps run again for the entry already chosen.
    Q_INVOKABLE void choose(const QString& code);

Q_SIGNALS:
    void textsChanged();
    void followingSystemChanged();
    void checkedChanged();
    // The language in effect after a choice (the system's resolved one when following it).
    void languageSelected(const QString& code);

private:
    void setFollowingSystem(bool following);

    KestLanguageEnvironment environment_;
    KestLanguage language_ = KestLanguage::current();
    QString title_;
    bool followingSystem_ = false;
};
