/*
 * Holds the feedback form's state and carries it from attaching through submitting to the receipt.
 * Pasted and chosen screenshots both end in `append`, which lists them at once and has the
 * thumbnail decoded in the background. `submitFeedback` hands a copy of the form to a background
 * task, whose outcome returns to `finish`. Both tasks work on copied values and change the state
 * only in a callback posted back with a guard. The setters compare before they store, so writing
 * the same value again emits nothing.
 */
#include "KestKit/Design/KestFeedbackSheet.h"

#include "KestKit/Design/Emblems/KestAppIdentity.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Scheduling/Scheduler.h"
#include "KestKit/UI/KestKitServices.h"

#include <sys/stat.h>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <algorithm>

namespace {

constexpr QSize kThumbnailPixels(224, 136);  // the card's 112 × 68, twice for sharp screens

QString sizeError() {
    return kestText(QStringLiteral("Each screenshot must be smaller than 5 MB."),
                    QStringLiteral("Her ekran görüntüsü en fazla 5 MB olabilir."));
}

// The file's bytes when it is a regular file of at most the limit; `tooLarge` when it is larger.
// Nothing of a large file, a FIFO, a device or a folder is read.
std::optional<QByteArray> readScreenshotFile(const QString& path, bool& tooLarge) {
    tooLarge = false;
    struct stat info {};
    // `stat` follows symbolic links, so a link to a regular file is accepted. A path that cannot
    // be examined gives no data and leaves `tooLarge` false.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (info.st_size > KestFeedbackService::maxScreenshotBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // The file may have grown since it was examined: one byte more than the limit tells.
    QByteArray data = file.read(KestFeedbackService::maxScreenshotBytes + 1);
    if (data.size() > KestFeedbackService::maxScreenshotBytes) {
        tooLarge = true;
        return std::nullopt;
    }
    // An empty file and a failed read both end here, and the caller skips them without an error.
    if (data.isEmpty()) return std::nullopt;
    return data;
}

}  // namespace

KestFeedbackSheetState::KestFeedbackSheetState(QObject* parent)
    : KestFeedbackSheetState(KestKitServices::shared(), parent) {}

KestFeedbackSheetState::KestFeedbackSheetState(KestKitServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    // Only panels drawn inside the window need the sheet to show a dialog. With other panels, or
    // none, the cast gives null and `filesPanelRequested` is not connected.
    if (auto* panels = dynamic_cast<WindowFilePanels*>(services_.filePanels))
        connect(panels, &WindowFilePanels::openPanelRequested, this, &KestFeedbackSheetState::filesPanelRequested);
}

QString KestFeedbackSheetState::brandMember() const {
    const std::optional<KestAppIdentity> member = KestAppIdentity::resolve(appName_);
    return member ? member->rawValue() : QString();
}

void KestFeedbackSheetState::answerFilesPanel(bool accepted, const QList<QUrl>& urls) {
    // Last leg of the round trip: `pickScreenshotsFromDisk` asks the panels, `filesPanelRequested`
    // has the view show its dialog, and the answer is handed back here.
    if (auto* panels = dynamic_cast<WindowFilePanels*>(services_.filePanels)) panels->finishOpenPanel(accepted, urls);
}

void KestFeedbackSheetState::setAppName(const QString& value) {
    if (value == appName_) return;
    appName_ = value;
    Q_EMIT inputsChanged();
}

void KestFeedbackSheetState::setShortVersion(const QString& value) {
    if (value == version_.shortVersion) return;
    version_.shortVersion = value;
    Q_EMIT inputsChanged();
}

void KestFeedbackSheetState::setBuildNumber(const QString& value) {
    if (value == version_.buildNumber) return;
    version_.buildNumber = value;
    Q_EMIT inputsChanged();
}

void KestFeedbackSheetState::setLanguageCode(const QString& code) {
    const KestLanguage language = KestLanguage::fromRawValue(code).value_or(KestLanguage::en);
    // The comparison uses the resolved language, so an unknown code set while the sheet is already
    // English emits nothing.
    if (language == language_) return;
    language_ = language;
    Q_EMIT inputsChanged();
}

void KestFeedbackSheetState::setBaseURL(const QString& value) {
    // Empty text is stored as no value, which the getter turns back into an empty string. Setting
    // "" on a new object therefore counts as unchanged.
    std::optional<QString> next = value.isEmpty() ? std::nullopt : std::optional<QString>(value);
    if (next == baseURL_) return;
    baseURL_ = std::move(next);
    Q_EMIT inputsChanged();
}

void KestFeedbackSheetState::setKindValue(const QString& value) {
    const std::optional<KestFeedbackKind> kind = fromRawValue<KestFeedbackKind>(value);
    if (!kind || *kind == kind_) return;
    kind_ = *kind;
    Q_EMIT kindChanged();
}

// Each use defines one text setter. Returning on equal text ends the echo when a bound field
// writes back the value it has just received.
#define KEST_TEXT_SETTER(Name, member, signal)                \
    void KestFeedbackSheetState::Name(const QString& value) { \
        if (value == member) return;                          \
        member = value;                                       \
        Q_EMIT signal();                                      \
    }
KEST_TEXT_SETTER(setEmail, email_, emailChanged)
KEST_TEXT_SETTER(setSenderName, senderName_, senderNameChanged)
KEST_TEXT_SETTER(setSubject, subject_, subjectChanged)
KEST_TEXT_SETTER(setMessage, message_, messageChanged)
#undef KEST_TEXT_SETTER

QVariantList KestFeedbackSheetState::screenshotList() const {
    QVariantList list;
    for (const KestFeedbackScreenshot& shot : screenshots_) {
        // `value` gives a null image for an id without a thumbnail, so `hasImage` is false until
        // the decode has finished.
        const QImage thumbnail = thumbnails_.value(shot.id);
        // The id is written without braces; `removeScreenshot` parses this form back into the same
        // UUID.
        list << QVariantMap{{QStringLiteral("id"), shot.id.toString(QUuid::WithoutBraces)},
                            {QStringLiteral("sizeText"), shot.formattedSize()},
                            {QStringLiteral("thumbnail"), thumbnail},
                            {QStringLiteral("hasImage"), !thumbnail.isNull()}};
    }
    return list;
}

QVariantList KestFeedbackSheetState::kinds() const {
    QVariantList list;
    for (KestFeedbackKind kind : allCases<KestFeedbackKind>())
        list << QVariantMap{{QStringLiteral("value"), rawValue(kind)},
                            {QStringLiteral("title"), title(kind, language_)},
                            {QStringLiteral("symbol"), symbolName(kind)}};
    return list;
}

QString KestFeedbackSheetState::text(const QString& en, const QString& tr) const {
    return kestText(en, tr, std::nullopt, language_);
}

void KestFeedbackSheetState::setError(std::optional<QString> text) {
    // Clearing an error that is not set emits nothing, so operations can start by clearing it
    // unconditionally.
    if (text == errorMessage_) return;
    errorMessage_ = std::move(text);
    Q_EMIT errorMessageChanged();
}

void KestFeedbackSheetState::setHint(std::optional<QString> text) {
    if (text == statusHint_) return;
    statusHint_ = std::move(text);
    Q_EMIT statusHintChanged();
}

void KestFeedbackSheetState::append(KestFeedbackScreenshot shot) {
    // Taken before the move below empties `shot`. The byte array is shared, so this does not
    // duplicate the image data.
    const QUuid id = shot.id;
    const QByteArray data = shot.data;
    screenshots_.push_back(std::move(shot));
    Q_EMIT screenshotsChanged();
    // The thumbnail is decoded off the GUI thread: a pasted 24-megapixel PNG takes a while.
    if (!services_.scheduler) return;
    // Without a scheduler the shot stays attached and merely has no thumbnail. The task captures
    // this local pointer rather than `this`, because the sheet may be destroyed while the decode
    // runs.
    Scheduler* scheduler = services_.scheduler;
    QPointer<QObject> guard(this);
    scheduler->runDetached(TaskPriority::utility, [scheduler, guard, id, data](const TaskHandle&) {
        QBuffer buffer;
        buffer.setData(data);
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        // Asking for the scaled size before `read` avoids keeping a full-size image. A 6000 × 4000
        // picture becomes 224 × 149, which still covers the card; a 100 × 50 one would grow to 272
        // × 136, but `boundedTo` holds it at 100 × 50.
        if (full.isValid())
            reader.setScaledSize(full.scaled(kThumbnailPixels, Qt::KeepAspectRatioByExpanding).boundedTo(full));
        const QImage image = reader.read();
        // A picture that cannot be decoded stays attached and is still submitted; only its
        // thumbnail is missing.
        if (image.isNull()) return;
        // The callback uses the guard without testing it, so it relies on `post` to skip it once
        // the sheet is gone.
        scheduler->post(guard, [guard, id, image] {
            auto* self = static_cast<KestFeedbackSheetState*>(guard.data());
            const bool present = std::any_of(self->screenshots_.begin(), self->screenshots_.end(),
                                             [&](const KestFeedbackScreenshot& s) { return s.id == id; });
            // The shot may have been removed during the decode. Storing its image now would leave
            // an entry that nothing removes until the form is reset.
            if (!present) return;
            self->thumbnails_.insert(id, image);
            Q_EMIT self->screenshotsChanged();
        });
    });
}

void KestFeedbackSheetState::pasteFromClipboard() {
    setError(std::nullopt);
    // Tested before the clipboard is read, so a full list is reported even when the clipboard
    // holds no image.
    if (screenshots_.size() >= KestFeedbackService::maxScreenshots) {
        setError(KestFeedbackError::tooManyScreenshots(KestFeedbackService::maxScreenshots).errorDescription());
        return;
    }
    std::optional<KestFeedbackScreenshot> shot =
        services_.clipboard ? KestFeedbackService::readScreenshotFromPasteboard(*services_.clipboard) : std::nullopt;
    // Finding no image is a hint, not an error; the error was already cleared above.
    if (!shot) {
        setHint(text(
            QStringLiteral("No image found on the clipboard right now. Take a screenshot first, then click Paste."),
            QStringLiteral("Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a "
                           "tıklayın.")));
        return;
    }
    if (shot->data.size() > KestFeedbackService::maxScreenshotBytes) {
        // The 5 restates the byte limit in megabytes (5 × 1,048,576 = 5,242,880), so the two must
        // change together.
        setError(KestFeedbackError::screenshotTooLarge(5).errorDescription());
        return;
    }
    append(std::move(*shot));
    setHint(
        text(QStringLiteral("Screenshot pasted from clipboard."), QStringLiteral("Panodaki ekran görüntüsü eklendi.")));
}

QStringList KestFeedbackSheetState::panelNameFilters() {
    return {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.webp"),
            QStringLiteral("*.gif")};
}

QString KestFeedbackSheetState::mimeTypeForFileName(const QString& fileName) {
    // `suffix` takes what follows the last dot, so "photo.final.JPG" gives "jpg" and "image/jpeg".
    // The type comes from the name alone; the content is not examined.
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")) return QStringLiteral("image/jpeg");
    if (extension == QLatin1String("webp")) return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif")) return QStringLiteral("image/gif");
    return QStringLiteral("image/png");
}

void KestFeedbackSheetState::pickScreenshotsFromDisk() {
    setError(std::nullopt);
    if (!services_.filePanels) return;
    // The answer may arrive after the sheet is gone, when this pointer is null. Such an answer, or
    // one without paths, is ignored.
    QPointer<KestFeedbackSheetState> self(this);
    services_.filePanels->chooseFiles(panelNameFilters(), [self](std::optional<QStringList> paths) {
        if (self && paths) self->addChosenFiles(*paths);
    });
}

void KestFeedbackSheetState::addChosenFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Tested for each file because `append` lengthens the list. With 3 attached and 4 chosen,
        // two are added, then the third sets the error and ends the loop; those already added
        // stay.
        if (screenshots_.size() >= KestFeedbackService::maxScreenshots) {
            setError(KestFeedbackError::tooManyScreenshots(KestFeedbackService::maxScreenshots).errorDescription());
            return;
        }
        bool tooLarge = false;
        std::optional<QByteArray> data = readScreenshotFile(path, tooLarge);
        if (tooLarge) {
            // Only this file is skipped. Later files can still be attached, and adding them does
            // not clear the error.
            setError(sizeError());
            continue;
        }
        if (!data) continue;
        const QString name = QFileInfo(path).fileName();
        append({QUuid::createUuid(), name, mimeTypeForFileName(name), std::move(*data)});
    }
}

void KestFeedbackSheetState::removeScreenshot(const QString& id) {
    const QUuid uuid(id);
    const qsizetype removed =
        screenshots_.removeIf([&](const KestFeedbackScreenshot& shot) { return shot.id == uuid; });
    // Removing a missing key does nothing, so a shot without a thumbnail needs no case of its own.
    thumbnails_.remove(uuid);
    if (removed > 0) Q_EMIT screenshotsChanged();
}

void KestFeedbackSheetState::submitFeedback() {
    setError(std::nullopt);
    if (!isSubmitting_) {
        isSubmitting_ = true;
        Q_EMIT isSubmittingChanged();
    }
    // The values are matched by position. Email, sender name, subject and message are all strings,
    // so swapping two of them would still compile.
    KestFeedbackSubmission snapshot{appName_, version_, kind_,        email_,    senderName_,
                                    subject_, message_, screenshots_, language_, baseURL_};
    Scheduler* scheduler = services_.scheduler;
    auto makeSession = services_.makeNetworkSession;
    QPointer<QObject> guard(this);
    // Ends through `finish` as well, so that `isSubmitting` is cleared when there is nothing to
    // post with.
    if (!scheduler || !makeSession) {
        finish(std::nullopt,
               KestFeedbackError::networkFailure(QStringLiteral("no network"), QString()).errorDescription());
        return;
    }
    scheduler->runDetached(TaskPriority::userInitiated, [scheduler, guard, snapshot = std::move(snapshot),
                                                         makeSession](const TaskHandle&) {
        std::optional<KestFeedbackReceipt> receipt;
        std::optional<KestFeedbackError> error;
        try {
            // Made inside the task because a network access manager belongs to the thread that
            // creates it. It is destroyed when the `try` block ends, before the outcome is posted.
            const std::unique_ptr<QNetworkAccessManager> session = makeSession();
            receipt = KestFeedbackService::submit(snapshot, *session);
        } catch (const KestFeedbackError& failure) {
            // The service's own error is kept as it is, while another standard exception is
            // wrapped as a network failure. Both reach the sheet as one error type.
            error = failure;
        } catch (const std::exception& failure) {
            error = KestFeedbackError::networkFailure(QString::fromUtf8(failure.what()), QString());
        }
        scheduler->post(guard, [guard, receipt, error] {
            // Worded now, on the main thread, in the kit's language of this moment.
            static_cast<KestFeedbackSheetState*>(guard.data())
                ->finish(receipt, error ? std::optional<QString>(error->errorDescription()) : std::nullopt);
        });
    });
}

void KestFeedbackSheetState::finish(std::optional<KestFeedbackReceipt> receipt, std::optional<QString> error) {
    isSubmitting_ = false;
    Q_EMIT isSubmittingChanged();
    // The typed fields and screenshots are left alone either way, so a failed note can be sent
    // again without retyping. `startAnotherNote` is what empties them.
    if (receipt) {
        receipt_ = std::move(receipt);
        Q_EMIT receiptChanged();
    } else {
        setError(std::move(error));
    }
}

void KestFeedbackSheetState::startAnotherNote() {
    // Kind, email and sender name are kept for the next note; the receipt, subject, message,
    // screenshots and error are reset.
    receipt_.reset();
    Q_EMIT receiptChanged();
    setSubject(QString());
    setMessage(QString());
    // Both containers are emptied before the signal because `screenshotList` reads them together.
    // A decode still running then finds its id gone and drops its image.
    screenshots_.clear();
    thumbnails_.clear();
    Q_EMIT screenshotsChanged();
    setError(std::nullopt);
}

void KestFeedbackSheetState::openInBrowser() {
    // The typed texts and screenshots are not passed on; the browser form gets only the
    // application, version, kind, language and base URL.
    if (services_.opener)
        KestFeedbackService::openInBrowser(*services_.opener, appName_, version_, kind_, language_, baseURL_);
}
