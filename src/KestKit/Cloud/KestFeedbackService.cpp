/*
 * Checks a feedback report, posts it as a multipart form and turns the answer into a receipt or a
 * `KestFeedbackError`. `submit` runs in a fixed order: `validate` throws or gives the endpoint,
 * `formFields` and `buildMultipartBody` make the bytes, and a local event loop blocks the caller
 * until the reply has finished. The other route, `webFeedbackURL`, puts the app, version and
 * system into a link to a form in the browser. Both take their server through `resolvedBaseURL`
 * and `checkedBaseURL`, so one rule decides where a report may go.
 */
#include "KestKit/Cloud/KestFeedbackService.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/Utilities/KestFormattersAndHashes.h"

#include <sys/utsname.h>
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QUrlQuery>
#include <cmath>

namespace {

struct KindFacts {
    const char* en;
    const char* tr;
    const char* symbol;
};

KindFacts factsOf(KestFeedbackKind kind) {
    switch (kind) {
        case KestFeedbackKind::bug:
            return {"Bug Report", "Hata Bildirimi", "ladybug.fill"};
        case KestFeedbackKind::feature:
            return {"Feature & Improvement", "Özellik & İyileştirme", "sparkles"};
        case KestFeedbackKind::newApp:
            return {"New App Idea", "Yeni Program Fikri", "lightbulb.fill"};
        case KestFeedbackKind::general:
            return {"General Feedback", "Genel Görüş", "bubble.left.and.bubble.right.fill"};
    }
    return {"", "", ""};
}

// The built-in address's host: the site named in the network failure when no other host is known.
QString defaultHost() {
    return QUrl(QString::fromLatin1(KestFeedbackService::defaultBaseURL)).host();
}

// Paths are later appended with a leading slash of their own, so a slash at the end of the base
// would be doubled. A text of slashes alone ends up empty, which `checkedBaseURL` refuses.
QString stripSlashes(QString text) {
    text = text.trimmed();
    qsizetype start = 0, end = text.size();
    while (start < end && text[start] == u'/')
        ++start;
    while (end > start && text[end - 1] == u'/')
        --end;
    return text.mid(start, end - start);
}

QString settingsText() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                             QStringLiteral("Lensmere"));
    const QVariant value = settings.value(QLatin1String(KestFeedbackService::baseURLDefaultsKey));
    // An INI value with unquoted commas is read back as a list, not a string; such a value counts
    // as unset instead of being joined into an odd address.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QByteArray encodePng(const QImage& image) {
    if (image.isNull()) return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

// File names go between quotes in a header line: a quote or a line break would end it.
QByteArray headerSafeFileName(const QString& name) {
    QString cleaned = name;
    cleaned.remove(u'"').remove(u'\r').remove(u'\n');
    return cleaned.toUtf8();
}

}  // namespace

QString title(KestFeedbackKind kind, KestLanguage language) {
    const KindFacts facts = factsOf(kind);
    return kestText(QString::fromUtf8(facts.en), QString::fromUtf8(facts.tr), std::nullopt, language);
}

QString symbolName(KestFeedbackKind kind) {
    return QString::fromLatin1(factsOf(kind).symbol);
}

QString KestFeedbackScreenshot::formattedSize() const {
    return KestByteFormatter::format(data.size());
}

// The wording depends on `number_`, `text_` and `host_`, which exist only after the base has been
// built. So the base starts with an empty text and is replaced once the members are set.
KestFeedbackError::KestFeedbackError(Case kind, int number, QString text, QString host)
    : KestError(QString()), case_(kind), number_(number), text_(std::move(text)), host_(std::move(host)) {
    // The description of the base is fixed when thrown; errorDescription() words it anew.
    static_cast<KestError&>(*this) = KestError(errorDescription());
}

KestFeedbackError KestFeedbackError::tooManyScreenshots(int max) {
    return {Case::tooManyScreenshots, max, {}, {}};
}
KestFeedbackError KestFeedbackError::screenshotTooLarge(int maxMB) {
    return {Case::screenshotTooLarge, maxMB, {}, {}};
}
KestFeedbackError KestFeedbackError::serverRejected(const QString& message) {
    return {Case::serverRejected, 0, message, {}};
}
KestFeedbackError KestFeedbackError::networkFailure(const QString& detail, const QString& host) {
    return {Case::networkFailure, 0, detail, host};
}
KestFeedbackError KestFeedbackError::invalidEndpoint() {
    return {Case::invalidEndpoint, 0, {}, {}};
}
KestFeedbackError KestFeedbackError::invalidEmail() {
    return {Case::invalidEmail, 0, {}, {}};
}
KestFeedbackError KestFeedbackError::messageTooShort() {
    return {Case::messageTooShort, 0, {}, {}};
}

QString KestFeedbackError::errorDescription() const {
    const QString n = QString::number(number_);
    switch (case_) {
        case Case::tooManyScreenshots:
            return kestText(QStringLiteral("You can attach up to ") + n + QStringLiteral(" screenshots."),
                            QStringLiteral("En fazla ") + n + QStringLiteral(" ekran görüntüsü ekleyebilirsiniz."));
        case Case::screenshotTooLarge:
            return kestText(QStringLiteral("Each screenshot must be smaller than ") + n + QStringLiteral(" MB."),
                            QStringLiteral("Her ekran görüntüsü en fazla ") + n + QStringLiteral(" MB olabilir."));
        case Case::serverRejected:
            return text_;
        case Case::networkFailure: {
            const QString site = host_.isEmpty() ? defaultHost() : host_;
            return kestText(QStringLiteral("Could not reach ") + site + QStringLiteral(" (") + text_ +
                                QStringLiteral("). You can open the feedback page in your browser instead."),
                            site + QStringLiteral(" adresine ulaşılamadı (") + text_ +
                                QStringLiteral("). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz."));
        }
        case Case::invalidEndpoint:
            return kestText(QStringLiteral("Feedback server address could not be resolved."),
                            QStringLiteral("Geri bildirim sunucu adresi çözümlenemedi."));
        case Case::invalidEmail:
            return kestText(QStringLiteral("Please enter a valid email address."),
                            QStringLiteral("Lütfen geçerli bir e-posta adresi girin."));
        // The 10 in these texts is written out and has to change together with the limit in
        // `validate`.
        case Case::messageTooShort:
            return kestText(QStringLiteral("Please write a bit more detail (at least 10 characters)."),
                            QStringLiteral("Lütfen en az 10 karakterlik kısa bir açıklama yazın."));
    }
    return {};
}

namespace KestFeedbackService {

QString resolvedBaseURL(const std::optional<QString>& override) {
    // All three sources are read on every call, so a changed variable or setting takes effect at
    // the next one. The first with more than white space wins: a variable of two spaces is passed
    // over and the setting is used.
    const QString candidates[] = {override.value_or(QString()), qEnvironmentVariable(baseURLEnvironmentVariable),
                                  settingsText()};
    for (const QString& candidate : candidates)
        if (!candidate.trimmed().isEmpty()) return stripSlashes(candidate);
    return QString::fromLatin1(defaultBaseURL);
}

// Gives the parsed address when a report may be sent there, otherwise nothing. Encrypted https is
// accepted for any host, plain http only when the report stays on this machine: port 8080 of
// localhost passes, the same port of another computer in the local network does not. Addresses
// with a user name or password are refused.
std::optional<QUrl> checkedBaseURL(const QString& base) {
    if (base.isEmpty() || base.contains(QChar(0))) return std::nullopt;
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("https")) return url;
    if (scheme != QLatin1String("http")) return std::nullopt;
    const QString host = url.host();
    if (host == QLatin1String("localhost")) return url;
    // Text that is no numeric address gives a null QHostAddress, equal to neither loopback
    // address. No name is looked up, so one that merely resolves to this machine is refused.
    const QHostAddress address(host);
    if (address == QHostAddress(QHostAddress::LocalHost) || address == QHostAddress(QHostAddress::LocalHostIPv6))
        return url;
    return std::nullopt;
}

// Keeps letters, marks and numbers of any script, in lower case: "Foo Bar 2!" becomes "foobar2".
// Spaces, hyphens and underscores drop out, so a name of punctuation alone gives an empty slug,
// which `webFeedbackURL` and `formFields` then leave out.
QString normalizedAppSlug(const QString& name) {
    const QList<uint> scalars = name.toLower().toUcs4();
    QString slug;
    for (uint scalar : scalars) {
        const QChar::Category category = QChar::category(char32_t(scalar));
        switch (category) {
            case QChar::Letter_Uppercase:
            case QChar::Letter_Lowercase:
            case QChar::Letter_Titlecase:
            case QChar::Letter_Modifier:
            case QChar::Letter_Other:
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Number_DecimalDigit:
            case QChar::Number_Letter:
            case QChar::Number_Other: {
                const char32_t c = scalar;
                slug += QString::fromUcs4(&c, 1);
                break;
            }
            default:
                break;
        }
    }
    return slug;
}

QString currentOSDescription() {
    struct utsname names {};
    if (::uname(&names) != 0) return QStringLiteral("Linux");
    // "6.1.0-18-amd64": the leading numbers only, three of them, missing ones as 0.
    const QString release = QString::fromLocal8Bit(names.release);
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(release);
    QStringList parts;
    for (int i = 1; i <= 3; ++i) {
        const QString part = match.hasMatch() ? match.captured(i) : QString();
        // Going through an integer drops leading zeros: "6.08" reads "6.8.0". A release without a
        // leading number reads "0.0.0", and a number too long for 64 bits reads 0.
        parts << (part.isEmpty() ? QStringLiteral("0") : QString::number(part.toLongLong()));
    }
    return QStringLiteral("Linux ") + parts.join(u'.') + QStringLiteral(" (") + QString::fromLocal8Bit(names.machine) +
           u')';
}

std::optional<QUrl> webFeedbackURL(const QString& appName, const KestAppVersion& version, KestFeedbackKind kind,
                                   KestLanguage language, const std::optional<QString>& baseURL) {
    const QString base = resolvedBaseURL(baseURL);
    const QString path = language == KestLanguage::tr ? QStringLiteral("/tr/geri-bildirim")
                                                      : u'/' + language.rawValue() + QStringLiteral("/feedback");
    // Only the yes or no matters here: no link is made for a base that `submit` would refuse. The
    // page path goes onto the base text, so a base with a path of its own keeps it.
    if (!checkedBaseURL(base)) return std::nullopt;
    QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("type"), rawValue(kind));
    query.addQueryItem(QStringLiteral("source"), QStringLiteral("desktop_app"));
    query.addQueryItem(QStringLiteral("os"), currentOSDescription());
    const QString slug = normalizedAppSlug(appName);
    if (!slug.isEmpty()) query.addQueryItem(QStringLiteral("app"), slug);
    if (!version.shortVersion.isEmpty()) query.addQueryItem(QStringLiteral("version"), version.shortVersion);
    // QUrlQuery leaves "+" and "&" of values to the form decoder's reading; encode them as the URL
    // components API does, so a version such as "1.0+beta" arrives as written.
    QString encoded;
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (!encoded.isEmpty()) encoded += u'&';
        // The characters "()/:" may stand unescaped in a query and stay readable in values: "Linux
        // 6.1.0 (x86_64)" becomes "Linux%206.1.0%20(x86_64)". A plus becomes %2B, since form
        // decoders read a bare one as a space.
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
                   QString::fromLatin1(QUrl::toPercentEncoding(value, "()/:"));
    }
    url.setQuery(encoded, QUrl::StrictMode);
    return url;
}

void openInBrowser(WorkspaceOpener& opener, const QString& appName, const KestAppVersion& version,
                   KestFeedbackKind kind, KestLanguage language, const std::optional<QString>& baseURL) {
    // A base that fails the check opens nothing and the function returns as usual; a caller that
    // wants to report this has to ask `webFeedbackURL` itself.
    if (const std::optional<QUrl> url = webFeedbackURL(appName, version, kind, language, baseURL)) opener.open(*url);
}

// Tries the sources from exact to general: PNG bytes are taken as they are, TIFF is decoded and
// written as PNG, and last comes the image the clipboard service offers. A TIFF that cannot be
// decoded leaves `png` empty and so falls to the last source. The size limit is applied later, in
// `validate`.
std::optional<KestFeedbackScreenshot> readScreenshotFromPasteboard(const ClipboardService& clipboard) {
    QByteArray png = clipboard.data(QStringLiteral("image/png"));
    if (png.isEmpty()) {
        const QByteArray tiff = clipboard.data(QStringLiteral("image/tiff"));
        if (!tiff.isEmpty()) {
            QBuffer buffer;
            buffer.setData(tiff);
            QImageReader reader(&buffer, "tiff");
            png = encodePng(reader.read());
        }
    }
    if (png.isEmpty()) png = encodePng(clipboard.image());
    if (png.isEmpty()) return std::nullopt;
    const qint64 seconds = QDateTime::currentMSecsSinceEpoch() / 1000;
    return KestFeedbackScreenshot{QUuid::createUuid(), QStringLiteral("clipboard-%1.png").arg(seconds),
                                  QStringLiteral("image/png"), png};
}

QString resolvedCurrentAppName(const KestAppInfo& info, const QString& fallback) {
    for (const QString& candidate : {info.displayName, info.name}) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    QString process;
    // The kernel keeps at most 15 characters of a process name in this file, so a longer one
    // arrives cut. The file ends with a newline, which the trim removes.
    QFile comm(QStringLiteral("/proc/self/comm"));
    if (comm.open(QIODevice::ReadOnly)) process = QString::fromLocal8Bit(comm.readAll()).trimmed();
    if (process.isEmpty() && QCoreApplication::instance()) process = QCoreApplication::applicationName().trimmed();
    return process.isEmpty() ? fallback : process;
}

// Counts what a reader sees as characters, so the length limits take an "e" with a combining
// accent as one. The finder starts at 0 and each step gives the end of a character: "abc" gives 1,
// 2, 3 and then -1, so the count is 3.
int graphemeCount(const QString& text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// The boundary must not occur inside a part, and a random UUID for each submission makes that
// practically certain. It has 13 + 36 = 49 characters, within the 70 that multipart allows, and
// none of them needs quoting in the header.
QString makeBoundary() {
    return QStringLiteral("KestFeedback-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<QPair<QString, QString>> formFields(const KestFeedbackSubmission& s) {
    QString subject = s.subject.trimmed();
    // A missing or very short subject is replaced, not refused: "ok" gives way to the app name and
    // the title of the kind, while "Bug" has 3 characters and stays.
    if (graphemeCount(subject) < 3) subject = s.appName + QStringLiteral(" — ") + title(s.kind, s.language);
    // The fixed "new_app" cannot clash with the slug of a real app, since `normalizedAppSlug`
    // drops underscores. Such a report still carries the current app in "program_name".
    const QList<QPair<QString, QString>> all{
        {QStringLiteral("type"), rawValue(s.kind)},
        {QStringLiteral("program_slug"),
         s.kind == KestFeedbackKind::newApp ? QStringLiteral("new_app") : normalizedAppSlug(s.appName)},
        {QStringLiteral("program_name"), s.appName},
        {QStringLiteral("email"), s.email.trimmed()},
        {QStringLiteral("sender_name"), s.senderName.trimmed()},
        {QStringLiteral("subject"), subject},
        {QStringLiteral("message"), s.message.trimmed()},
        {QStringLiteral("app_version"), s.version.shortVersion},
        {QStringLiteral("os_info"), currentOSDescription()},
        {QStringLiteral("locale"), s.language.rawValue()},
        {QStringLiteral("source"), QStringLiteral("desktop_app")},
    };
    // Empty fields are left out, not sent as empty text: a report without a sender name has no
    // "sender_name" part at all.
    QList<QPair<QString, QString>> kept;
    for (const auto& field : all)
        if (!field.second.isEmpty()) kept.push_back(field);
    return kept;
}

// Writes the fields, then the files. Each part opens with two dashes and the boundary and ends
// with a line break; the closing line has two more dashes. Boundary "B" and the single field a=1
// give a part of 52 bytes and a closing line of 7, and `size` reaches the same 59.
QByteArray buildMultipartBody(const QString& boundary, const QList<QPair<QString, QString>>& fields,
                              const QList<KestFeedbackScreenshot>& screenshots) {
    const QByteArray dashes = "--" + boundary.toUtf8();
    QList<QByteArray> parts;
    qint64 size = dashes.size() + 4;
    for (const auto& [name, value] : fields) {
        if (value.isEmpty()) continue;
        parts << dashes + "\r\nContent-Disposition: form-data; name=\"" + name.toUtf8() + "\"\r\n\r\n" +
                     value.toUtf8() + "\r\n";
        size += parts.last().size();
    }
    // `heads` runs parallel to `screenshots`, one entry for each with none skipped, because the
    // last loop pairs them by index.
    QList<QByteArray> heads;
    for (const KestFeedbackScreenshot& shot : screenshots) {
        heads << dashes + "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"" +
                     headerSafeFileName(shot.filename) + "\"\r\nContent-Type: " + shot.mimeType.toUtf8() + "\r\n\r\n";
        size += heads.last().size() + shot.data.size() + 2;
    }
    // One allocation: the screenshots are up to 25 MiB, and growing the buffer would copy them again.
    QByteArray body;
    body.reserve(size);
    for (const QByteArray& part : parts)
        body += part;
    for (qsizetype i = 0; i < screenshots.size(); ++i) {
        body += heads[i];
        body += screenshots[i].data;
        body += "\r\n";
    }
    body += dashes;
    body += "--\r\n";
    return body;
}

// Throws for the first broken rule and touches no network, so the order here decides which message
// a user with several mistakes sees. `submit` gets its endpoint only from here.
QUrl validate(const KestFeedbackSubmission& s) {
    const QString email = s.email.trimmed();
    // A plausibility test, not a full check of the address: the shortest text that passes has 5
    // characters, such as single letters around an "@" and a dot.
    if (!email.contains(u'@') || !email.contains(u'.') || graphemeCount(email) <= 4)
        throw KestFeedbackError::invalidEmail();
    if (graphemeCount(s.message.trimmed()) < 10) throw KestFeedbackError::messageTooShort();
    if (s.screenshots.size() > maxScreenshots) throw KestFeedbackError::tooManyScreenshots(maxScreenshots);
    for (const KestFeedbackScreenshot& shot : s.screenshots)
        if (shot.data.size() > maxScreenshotBytes)
            throw KestFeedbackError::screenshotTooLarge(int(maxScreenshotBytes / (1024 * 1024)));
    const std::optional<QUrl> base = checkedBaseURL(resolvedBaseURL(s.baseURL));
    if (!base) throw KestFeedbackError::invalidEndpoint();
    const QUrl endpoint(base->toString() + QStringLiteral("/api/v1/feedback"), QUrl::StrictMode);
    if (!endpoint.isValid() || endpoint.host().isEmpty()) throw KestFeedbackError::invalidEndpoint();
    return endpoint;
}

KestFeedbackReceipt submit(const KestFeedbackSubmission& s, QNetworkAccessManager& session, int timeoutMs) {
    const QUrl endpoint = validate(s);
    const QString boundary = makeBoundary();
    const QByteArray body = buildMultipartBody(boundary, formFields(s), s.screenshots);

    QNetworkRequest request(endpoint);
    // This limits the time without any transfer, not the whole request, so a slow upload that
    // keeps moving is not ended.
    request.setTransferTimeout(timeoutMs);
    // A redirect could lead the report to an address the checks above never saw.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Content-Type", "multipart/form-data; boundary=" + boundary.toUtf8());
    request.setRawHeader("Accept", "application/json");
    // The name goes into a header line: control characters would start a header of their own.
    QString agentName = s.appName;
    agentName.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    request.setRawHeader("User-Agent", "Kestrolyn/" + agentName.toUtf8() + " KestKit");

    QNetworkReply* reply = session.post(request, body);
    QByteArray replyBody;
    bool cut = false;
    QEventLoop loop;
    // Collects the body as it arrives and never holds more than `maxReplyBytes`. A reply of
    // exactly that size is complete; only further waiting bytes count as a cut. The flag is set
    // before the abort, which can emit signals while this function is still running.
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        if (cut) return;
        replyBody += reply->read(maxReplyBytes - replyBody.size());
        if (replyBody.size() >= maxReplyBytes && reply->bytesAvailable() > 0) {
            // Enough to decide: the rest of an oversized answer is never read.
            cut = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished does not emit the signal again, and the loop would then
    // never quit.
    if (!reply->isFinished()) loop.exec();
    if (!cut) replyBody += reply->read(qMax<qint64>(0, maxReplyBytes - replyBody.size()));
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();

    // A transport error without any status; an answered request that errors (404 …) keeps its status.
    if (!statusValue.isValid()) {
        // After a cut the error is the cancellation caused by the abort above, not a failure of
        // the network, so its text is not shown.
        if (error != QNetworkReply::NoError && !cut)
            throw KestFeedbackError::networkFailure(errorText, endpoint.host());
        throw KestFeedbackError::networkFailure(QStringLiteral("Invalid HTTP response"), endpoint.host());
    }
    const int status = statusValue.toInt();
    const QJsonDocument json = QJsonDocument::fromJson(replyBody);
    // A body that is no JSON object gives an empty one: the status alone then decides, and the
    // values read below fall to their defaults.
    const QJsonObject object = json.isObject() ? json.object() : QJsonObject();
    // Redirects are not followed, so a 302 without a message ends below as a rejection that reads
    // "HTTP 302".
    if (status >= 200 && status <= 299) {
        KestFeedbackReceipt receipt;
        const QJsonValue reference = object.value(QLatin1String("reference_code"));
        receipt.referenceCode = reference.isString() ? reference.toString() : QStringLiteral("KEST-FB-OK");
        const QJsonValue count = object.value(QLatin1String("attachments_count"));
        // A whole number only: 2.5 or 1e300 is no count of attachments.
        const double number = count.toDouble();
        // The bound is 2 to the power 53, up to which a double holds every whole number, and it
        // keeps the cast to qint64 in range. A missing or unusable count is replaced by the number
        // of screenshots sent.
        const bool whole = count.isDouble() && std::isfinite(number) && number == std::floor(number) &&
                           std::abs(number) <= 9007199254740992.0;
        receipt.attachmentsCount = whole ? qint64(number) : s.screenshots.size();
        const QJsonValue message = object.value(QLatin1String("message"));
        receipt.message = message.isString() ? message.toString()
                                             : kestText(QStringLiteral("Thank you! Your feedback has been received."),
                                                        QStringLiteral("Teşekkürler! Geri bildiriminiz bize ulaştı."),
                                                        std::nullopt, s.language);
        return receipt;
    }
    // The server's own text is preferred for the user; a 502 with an HTML page has none and gives
    // "HTTP 502".
    const QJsonValue message = object.value(QLatin1String("message"));
    if (message.isString() && !message.toString().isEmpty())
        throw KestFeedbackError::serverRejected(message.toString());
    throw KestFeedbackError::serverRejected(QStringLiteral("HTTP ") + QString::number(status));
}

}  // namespace KestFeedbackService
