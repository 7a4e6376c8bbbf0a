#pragma once
// The in-app feedback form's state (`FeedbackSheetState` in QML): what the user picked and typed, the
// attached screenshots, and the submission in flight. The sheet's QML binds its fields to these
// properties and calls the operations; every rule lives here.
//
// Attaching: at most 5 screenshots of at most 5,242,880 bytes each. A chosen file is examined before
// it is read: only a regular file is read, and one over the limit sets the size error unread (a FIFO
// would block, a sparse 4 GB file would fill memory).
// Submitting: the inputs are copied when Send is pressed and posted off the GUI thread; the outcome
// comes back through a QPointer, so a sheet closed meanwhile lets the post finish and drops its
// outcome. `isSubmitting` is always cleared before the receipt or the error is set.
//
// Threading: main thread only. Seams: those of `KestKitServices::shared()` when the object is made.
#include "KestKit/Cloud/KestFeedbackService.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <algorithm>
#include <optional>

class KestKitServices;

class KestFeedbackSheetState : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FeedbackSheetState)
    // Inputs of the sheet.
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY inputsChanged)
    Q_PROPERTY(QString shortVersion READ shortVersion WRITE setShortVersion NOTIFY inputsChanged)
    Q_PROPERTY(QString buildNumber READ buildNumber WRITE setBuildNumber NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ languageCode WRITE setLanguageCode NOTIFY inputsChanged)
    Q_PROPERTY(QString baseURL READ baseURL WRITE setBaseURL NOTIFY inputsChanged)
    // The form.
    Q_PROPERTY(QString kind READ kindValue WRITE setKindValue NOTIFY kindChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString senderName READ senderName WRITE setSenderName NOTIFY senderNameChanged)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY subjectChanged)
    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    // [{id, sizeText, thumbnail (QImage, null until decoded), hasImage}]
    Q_PROPERTY(QVariantList screenshots READ screenshotList NOTIFY screenshotsChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString statusHint READ statusHintText NOTIFY statusHintChanged)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY receiptChanged)
    Q_PROPERTY(QString receiptReference READ receiptReference NOTIFY receiptChanged)
    Q_PROPERTY(QString receiptMessage READ receiptMessage NOTIFY receiptChanged)
    Q_PROPERTY(int receiptAttachments READ receiptAttachments NOTIFY receiptChanged)
    // The kinds in chip order: [{value, title, symbol}] in the sheet's language.
    Q_PROPERTY(QVariantList kinds READ kinds NOTIFY inputsChanged)
    Q_PROPERTY(bool isRTL READ isRTL NOTIFY inputsChanged)
    // The roster member of `appName`, or empty for the current application's mark.
    Q_PROPERTY(QString brandMember READ brandMember NOTIFY inputsChanged)
    Q_PROPERTY(QStringList panelNameFilters READ panelNameFilters CONSTANT)

public:
    explicit KestFeedbackSheetState(QObject* parent = nullptr);
    // With a set of its own (tests).
    KestFeedbackSheetState(KestKitServices& services, QObject* parent = nullptr);

    QString appName() const { return appName_; }
    void setAppName(const QString& value);
    QString shortVersion() const { return version_.shortVersion; }
    void setShortVersion(const QString& value);
    QString buildNumber() const { return version_.buildNumber; }
    void setBuildNumber(const QString& value);
    QString languageCode() const { return language_.rawValue(); }
    void setLanguageCode(const QString& code);
    KestLanguage language() const { return language_; }
    QString baseURL() const { return baseURL_.value_or(QString()); }
    void setBaseURL(const QString& value);

    KestFeedbackKind kind() const { return kind_; }
    QString kindValue() const { return rawValue(kind_); }
    void setKindValue(const QString& value);
    QString email() const { return email_; }
    void setEmail(const QString& value);
    QString senderName() const { return senderName_; }
    void setSenderName(const QString& value);
    QString subject() const { return subject_; }
    void setSubject(const QString& value);
    QString message() const { return message_; }
    void setMessage(const QString& value);

    const QList<KestFeedbackScreenshot>& screenshots() const { return screenshots_; }
    QVariantList screenshotList() const;
    bool isSubmitting() const { return isSubmitting_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    QString errorMessageText() const { return errorMessage_.value_or(QString()); }
    const std::optional<QString>& statusHint() const { return statusHint_; }
    QString statusHintText() const { return statusHint_.value_or(QString()); }
    const std::optional<KestFeedbackReceipt>& receipt() const { return receipt_; }
    bool hasReceipt() const { return receipt_.has_value(); }
    QString receiptReference() const { return receipt_ ? receipt_->referenceCode : QString(); }
    QString receiptMessage() const { return receipt_ ? receipt_->message : QString(); }
    int receiptAttachments() const {
        return receipt_ ? int(std::clamp<qint64>(receipt_->attachmentsCount, 0, 1 << 30)) : 0;
    }
    QVariantList kinds() const;
    bool isRTL() const { return language_.isRTL(); }
    QString brandMember() const;
    // The window's open panel, shown by the sheet's dialog: asked for through `filesPanelRequested`.
    Q_INVOKABLE void answerFilesPanel(bool accepted, const QList<QUrl>& urls);

    Q_INVOKABLE void pasteFromClipboard();
    Q_INVOKABLE void pickScreenshotsFromDisk();
    // What the open panel's answer does (the panel's completion calls it).
    void addChosenFiles(const QStringList& paths);
    Q_INVOKABLE void removeScreenshot(const QString& id);
    Q_INVOKABLE void submitFeedback();
    Q_INVOKABLE void startAnotherNote();
    Q_INVOKABLE void openInBrowser();
    // The sheet's own texts in its language ("Send Feedback" …), for the view.
    Q_INVOKABLE QString text(const QString& en, const QString& tr) const;

    // The allowed files of the open panel, in order: PNG, JPEG, WebP, GIF.
    static QStringList panelNameFilters();
    // "image/jpeg" for jpg and jpeg, "image/webp", "image/gif"; anything else "image/png".
    static QString mimeTypeForFileName(const QString& fileName);

Q_SIGNALS:
    void filesPanelRequested();
    void inputsChanged();
    void kindChanged();
    void emailChanged();
    void senderNameChanged();
    void subjectChanged();
    void messageChanged();
    void screenshotsChanged();
    void isSubmittingChanged();
    void errorMessageChanged();
    void statusHintChanged();
    void receiptChanged();

private:
    void setError(std::optional<QString> text);
    void setHint(std::optional<QString> text);
    void append(KestFeedbackScreenshot shot);
    void finish(std::optional<KestFeedbackReceipt> receipt, std::optional<QString> error);

    KestKitServices& services_;
    QString appName_;
    KestAppVersion version_;
    KestLanguage language_ = KestLanguage::en;
    std::optional<QString> baseURL_;
    KestFeedbackKind kind_ = KestFeedbackKind::feature;
    QString email_, senderName_, subject_, message_;
    QList<KestFeedbackScreenshot> screenshots_;
    QHash<QUuid, QImage> thumbnails_;
    bool isSubmitting_ = false;
    std::optional<QString> errorMessage_;
    std::optional<QString> statusHint_;
    std::optional<KestFeedbackReceipt> receipt_;
};
