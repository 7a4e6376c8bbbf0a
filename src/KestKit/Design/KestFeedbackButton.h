#pragma once
// What the feedback button's QML binds to (`FeedbackButtonModel`): its label and tooltip in the
// button's language and the one action, opening the web form with the button's own values through
// the workspace seam. Both looks (`labeledPill`, `compactIcon`) share it. Main thread only.
#include "KestKit/Cloud/KestFeedbackService.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

class KestKitServices;

enum class KestFeedbackButtonStyle { compactIcon, labeledPill };

class KestFeedbackButton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FeedbackButtonModel)
    Q_PROPERTY(QString appName MEMBER appName NOTIFY changed)
    Q_PROPERTY(QString shortVersion MEMBER shortVersion NOTIFY changed)
    Q_PROPERTY(QString kind READ kindValue WRITE setKindValue NOTIFY changed)
    Q_PROPERTY(QString language READ languageCode WRITE setLanguageCode NOTIFY changed)
    Q_PROPERTY(QString baseURL MEMBER baseURL NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    explicit KestFeedbackButton(QObject* parent = nullptr);
    KestFeedbackButton(KestKitServices& services, QObject* parent = nullptr);

    QString appName;
    QString shortVersion;
    QString baseURL;
    KestFeedbackKind kind = KestFeedbackKind::feature;
    KestLanguage language = KestLanguage::en;

    QString kindValue() const { return rawValue(kind); }
    void setKindValue(const QString& value);
    QString languageCode() const { return language.rawValue(); }
    void setLanguageCode(const QString& code);
    QString label() const;
    QString tooltip() const;
    // The symbol both looks show.
    static QString symbolName() { return QStringLiteral("bubble.left.and.exclamationmark.bubble.right"); }

    Q_INVOKABLE void open();

Q_SIGNALS:
    void changed();

private:
    KestKitServices& services_;
};
