#pragma once
// The base of the UI states of views that follow the kit language (the credits pill, the wallet
// popover, the AI settings card): a revision that goes up by one after each language-change
// notification, so a view that reads it is drawn again in the new language, and the view's text
// function in its language-following form.
//
// The revision changes in a queued call of its own after the notification has been handled, never
// inside the handler; a state object destroyed before that call runs is not touched (the call dies
// with it). Main thread only: the object is created and read on the GUI thread, and notifications
// from any thread are delivered there.
#include "KestKit/Localization/KestLanguage.h"

#include <QObject>
#include <QString>
#include <optional>

class KestLanguageAwareUIState : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 languageRevision READ languageRevision NOTIFY languageRevisionChanged)

public:
    explicit KestLanguageAwareUIState(QObject* parent = nullptr);
    ~KestLanguageAwareUIState() override;

    qint64 languageRevision() const { return languageRevision_; }

    // The view's language: its override when it has one, else the kit language, read when the state was
    // made and again after each change notification (reading it means opening the settings file, too
    // slow for every redraw of a pill that a balance update redraws).
    KestLanguage language(std::optional<KestLanguage> languageOverride) const;
    // The language-following text of a view with this state.
    QString t(const QString& en, const QString& tr, std::optional<KestLanguage> languageOverride) const;

Q_SIGNALS:
    void languageRevisionChanged();

private:
    qint64 languageRevision_ = 0;
    KestLanguage kitLanguage_;
    QMetaObject::Connection observer_;
};

// The fixed-language text of a view built with its own language.
QString kestViewText(const QString& en, const QString& tr, KestLanguage language);
