#pragma once
// Feedback to the maker: the records of a report, the base address every road uses, the web form
// link, the clipboard screenshot, and the multipart post of the in-app form.
//
// The base address is read afresh on every call (argument, KESTROLYN_FEEDBACK_BASE_URL, the settings
// key, the built-in address) and used only when it is https, or http to the loopback: a typo in an
// environment variable must not send someone's e-mail address and screenshots in clear over the net.
//
// Threading: `submit` blocks its calling thread on a local event loop and is meant for a worker
// thread (the network manager it is given must live on that thread); the clipboard and the
// workspace are main-thread only; the rest is pure and safe from any thread.
// Failure: only `submit` throws (`KestFeedbackError`); everything else gives none or a fallback.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Utilities/KestAppInfo.h"
#include "KestKit/Utilities/KestAppVersion.h"
#include "KestKit/Utilities/KestError.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

class ClipboardService;
class WorkspaceOpener;
class QNetworkAccessManager;

enum class KestFeedbackKind { bug, feature, newApp, general };

template <>
struct KestRawValues<KestFeedbackKind> {
    static constexpr std::array<std::pair<KestFeedbackKind, std::string_view>, 4> table{{
        {KestFeedbackKind::bug, "bug"},
        {KestFeedbackKind::feature, "feature"},
        {KestFeedbackKind::newApp, "new_app"},
        {KestFeedbackKind::general, "general"},
    }};
};
KEST_CHECK_RAW_VALUES(KestFeedbackKind);

// "Bug Report" … in the language given.
QString title(KestFeedbackKind kind, KestLanguage language);
// The symbol name of the kind's chip ("ladybug.fill" …).
QString symbolName(KestFeedbackKind kind);

struct KestFeedbackScreenshot {
    QUuid id;
    QString filename;
    QString mimeType;
    QByteArray data;

    // The size in decimal units ("1.2 MB").
    QString formattedSize() const;
};

struct KestFeedbackReceipt {
    QString referenceCode;
    qint64 attachmentsCount = 0;
    QString message;
    bool operator==(const KestFeedbackReceipt&) const = default;
};

class KestFeedbackError : public KestError {
public:
    enum class Case {
        tooManyScreenshots,
        screenshotTooLarge,
        serverRejected,
        networkFailure,
        invalidEndpoint,
        invalidEmail,
        messageTooShort
    };
    static KestFeedbackError tooManyScreenshots(int max);
    static KestFeedbackError screenshotTooLarge(int maxMB);
    static KestFeedbackError serverRejected(const QString& message);
    // `host` is the host that was tried.
    static KestFeedbackError networkFailure(const QString& detail, const QString& host);
    static KestFeedbackError invalidEndpoint();
    static KestFeedbackError invalidEmail();
    static KestFeedbackError messageTooShort();

    Case kind() const { return case_; }
    const QString& text() const { return text_; }
    // Worded in the kit's current language at the time of the call; a server's message unchanged.
    QString errorDescription() const;

private:
    KestFeedbackError(Case kind, int number, QString text, QString host);
    Case case_;
    int number_ = 0;
    QString text_;
    QString host_;
};

// Everything one post sends: the form's values as they were when the user pressed Send.
struct KestFeedbackSubmission {
    QString appName;
    KestAppVersion version;
    KestFeedbackKind kind = KestFeedbackKind::feature;
    QString email;
    QString senderName;
    QString subject;
    QString message;
    QList<KestFeedbackScreenshot> screenshots;
    KestLanguage language = KestLanguage::en;
    std::optional<QString> baseURL;
};

namespace KestFeedbackService {

inline constexpr int maxScreenshots = 5;
inline constexpr qint64 maxScreenshotBytes = 5'242'880;
inline constexpr const char* defaultBaseURL = "https://kestrolyn.com";
inline constexpr const char* baseURLDefaultsKey = "com.kestrolyn.feedbackBaseURL";
inline constexpr const char* baseURLEnvironmentVariable = "KESTROLYN_FEEDBACK_BASE_URL";
inline constexpr int transferTimeoutMs = 25'000;
// Replies are read up to this many bytes; the rest is never read.
inline constexpr qint64 maxReplyBytes = 1 << 20;

// The first of the override, the environment variable and the settings key that is not blank,
// trimmed and stripped of "/" at both ends; else the built-in address.
QString resolvedBaseURL(const std::optional<QString>& override = std::nullopt);
// The base address as a URL when it may be used: https with a host, or http to 127.0.0.1, ::1 or
// localhost; none for anything else.
std::optional<QUrl> checkedBaseURL(const QString& base);
// Lower case, then only letters, marks and digits (Unicode categories L, M, N), in order.
QString normalizedAppSlug(const QString& name);
// "Linux 6.1.0 (x86_64)": the kernel's release numbers and the machine, from uname().
QString currentOSDescription();

std::optional<QUrl> webFeedbackURL(const QString& appName, const KestAppVersion& version, KestFeedbackKind kind,
                                   KestLanguage language, const std::optional<QString>& baseURL = std::nullopt);
// Builds the same link and hands it to the workspace; nothing when no link results.
void openInBrowser(WorkspaceOpener& opener, const QString& appName, const KestAppVersion& version,
                   KestFeedbackKind kind, KestLanguage language, const std::optional<QString>& baseURL = std::nullopt);

// The clipboard's image as a PNG screenshot: its PNG bytes as they are, else its TIFF bytes, else its
// image, re-encoded as PNG; "clipboard-<whole seconds since 1970>.png". None without an image.
std::optional<KestFeedbackScreenshot> readScreenshotFromPasteboard(const ClipboardService& clipboard);

// The display name of this build, else its name, else the process name (each trimmed), else the
// fallback unchanged.
QString resolvedCurrentAppName(const KestAppInfo& info, const QString& fallback);

// The boundary of one post: "KestFeedback-" and a new upper-case UUID without braces.
QString makeBoundary();
// The form fields of a submission in the order sent (empty values already left out).
QList<QPair<QString, QString>> formFields(const KestFeedbackSubmission& submission);
// The multipart body, byte for byte: fields with a value, then the screenshots, then the end line.
QByteArray buildMultipartBody(const QString& boundary, const QList<QPair<QString, QString>>& fields,
                              const QList<KestFeedbackScreenshot>& screenshots);
// The checks made before any traffic, in order; throws the first failure. Gives the post address.
QUrl validate(const KestFeedbackSubmission& submission);
// Checks, posts and reads the reply; never retries. Blocks on a local event loop; `session` must
// live on the calling thread.
KestFeedbackReceipt submit(const KestFeedbackSubmission& submission, QNetworkAccessManager& session,
                           int timeoutMs = transferTimeoutMs);
// The number of user-perceived characters (grapheme clusters).
int graphemeCount(const QString& text);

}  // namespace KestFeedbackService
