/*
 * Holds one AI model catalogue in memory, fills it from the cache file or the shipped fallback,
 * and replaces it with a document fetched over HTTP when the last check is too old or the caller
 * forces it. It also asks two local servers for their models and matches them against that
 * catalogue. Loading, syncing and discovery all take `serial_`, so they run one at a time over the
 * same document and record. The Async forms run them on a one-thread pool and post the result to
 * the context object's thread. A failed fetch leaves document and record as they were.
 */
#include "KestKit/AI/KestAIModelRegistry.h"

#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/System/KestSuiteFiles.h"
#include "KestKit/Utilities/KestJSONReader.h"
#include "KestKit/Utilities/KestJSONWriter.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>
#include <cmath>

namespace {

// Written in UTC, in whole seconds; `syncIfNeeded` parses the stamp back with the same Qt::ISODate
// format.
QString isoStamp(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

QString trimSlashes(QString text) {
    while (text.startsWith(u'/'))
        text.remove(0, 1);
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// A catalogue address is used only where a key could be: https, or http to a loopback host.
std::optional<QUrl> checkedCatalogURL(const QString& address) {
    return KestCreditsAccountManager::checkedGatewayURL(address);
}

// A local server's address: http or https with a host.
std::optional<QUrl> localServerURL(const QString& address) {
    // Strict mode makes a malformed address invalid, where the default mode would try to repair
    // it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // An empty base address arrives here as just `/api/tags`, which has no host, so that server is
    // not asked.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return std::nullopt;
    return url;
}

// The array of objects under `member` of a 2xx JSON object reply, or none.
std::optional<QJsonArray> listReply(const KestAIHTTPSession::Reply& reply, const char* member) {
    if (!reply.status || *reply.status < 200 || *reply.status > 299 || reply.tooLarge ||
        reply.error != QNetworkReply::NoError)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    const QJsonValue list = json.object().value(QLatin1String(member));
    if (!list.isArray()) return std::nullopt;
    // One entry that is not an object rejects the whole list, so the loops in
    // `discoverLocalModels` can take each entry as an object.
    for (const QJsonValue& entry : list.toArray())
        if (!entry.isObject()) return std::nullopt;
    return list.toArray();
}

// A whole number as it is; a fraction cut to its whole part; past the 64-bit range no size at all.
std::optional<qint64> sizeInBytes(const QJsonValue& value) {
    qint64 exact = 0;
    // Tried before the double path because a double cannot hold every whole number above 2^53.
    if (KestJSON::decodeValue(value, exact)) return exact;
    if (!value.isDouble()) return std::nullopt;
    const double bytes = std::trunc(value.toDouble());
    // The bounds are -2^63, which a qint64 can hold, and 2^63, one past its largest value, hence
    // `>=`. Casting a double from outside that range is undefined behaviour. So 1536.9 gives 1536,
    // while 1e19 gives no size.
    if (!std::isfinite(bytes) || bytes < -9223372036854775808.0 || bytes >= 9223372036854775808.0) return std::nullopt;
    return qint64(bytes);
}

// The prefixed id goes first: for `ollama/` and `abc` it looks up `ollama/abc`, then plain `abc`,
// so an entry for that provider wins over a general one.
std::optional<KestAIModelSpec> matchFor(const KestAIModelCatalogDocument& document, const QString& prefix,
                                        const QString& name) {
    if (auto match = document.model(prefix + name)) return match;
    return document.model(name);
}

}  // namespace

KestAIModelRegistry::KestAIModelRegistry(std::optional<QString> cacheDirectory,
                                         std::optional<QString> remoteURLOverride,
                                         std::shared_ptr<KestAIHTTPSession> session)
    : KestAIModelRegistry(std::move(cacheDirectory), std::move(remoteURLOverride), std::move(session), Options()) {}

// A null session means the shared one, and no cache directory means the default one. `cleanPath`
// drops a trailing slash, so file names can be appended with their own.
KestAIModelRegistry::KestAIModelRegistry(std::optional<QString> cacheDirectory,
                                         std::optional<QString> remoteURLOverride,
                                         std::shared_ptr<KestAIHTTPSession> session, Options options)
    : cacheDirectory_(cacheDirectory ? QDir::cleanPath(*cacheDirectory) : defaultCacheDirectory()),
      remoteURLOverride_(std::move(remoteURLOverride)),
      session_(session ? std::move(session) : KestAIHTTPSession::shared()),
      options_(std::move(options)),
      worker_(std::make_unique<QThreadPool>()) {
    // With one thread, jobs run one after another in the order they were queued, so a sync queued
    // after a load starts once that load has ended.
    worker_->setMaxThreadCount(1);
    // A negative timeout keeps the thread from expiring between jobs.
    worker_->setExpiryTimeout(-1);
}

KestAIModelRegistry::~KestAIModelRegistry() {
    // Queued jobs hold a bare `this`, so destruction blocks until the last one has run, its
    // network requests included.
    worker_->waitForDone();
}

KestAIModelRegistry& KestAIModelRegistry::shared() {
    static KestAIModelRegistry* registry = new KestAIModelRegistry();  // lives as long as the process
    return *registry;
}

QString KestAIModelRegistry::defaultCacheDirectory() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt returns an empty path when it cannot determine the location.
    if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(base + QStringLiteral("/Kestrolyn/AI"));
}

// The first candidate that is not blank after trimming wins: the override, the environment
// variable, the user's settings, then the built-in default. An override of spaces alone therefore
// falls through to the next. The result is plain text; `syncIfNeeded` checks it as an address
// before using it.
QString KestAIModelRegistry::resolvedCatalogURL(const std::optional<QString>& override) {
    QStringList candidates;
    if (override) candidates << *override;
    candidates << qEnvironmentVariable(catalogURLEnvironment);
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Kestrolyn"),
                             QStringLiteral("Lensmere"));
    const QVariant stored = settings.value(QLatin1String(catalogURLDefaultsKey));
    // An INI value with unquoted commas is read as a string list, not a string, and is passed over
    // here.
    if (stored.typeId() == QMetaType::QString) candidates << stored.toString();
    for (const QString& candidate : std::as_const(candidates)) {
        const QString trimmed = candidate.trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return QLatin1String(defaultCatalogURL);
}

// The last resort when the shipped document cannot be opened or parsed. No models are added to it,
// and its lifetime is 21600 seconds, six hours.
KestAIModelCatalogDocument KestAIModelRegistry::builtInEmptyDocument() {
    KestAIModelCatalogDocument document;
    document.schemaVersion = 1;
    document.catalogVersion = QStringLiteral("fallback");
    document.updatedAt = isoStamp(QDateTime::currentDateTimeUtc());
    document.ttlSeconds = 21600;
    document.source = QLatin1String(defaultCatalogURL);
    return document;
}

KestAIModelCatalogDocument KestAIModelRegistry::loadBundledFallback() {
    QFile file{QString::fromLatin1(fallbackResource)};
    // The size is tested before reading, so an oversized file is not pulled into memory.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxCatalogBytes) {
        if (auto document = KestAIModelCatalogDocument::fromJsonBytes(file.readAll())) return *document;
    }
    return builtInEmptyDocument();
}

QString KestAIModelRegistry::modelsFileURL() const {
    return cacheDirectory_ + QStringLiteral("/models.json");
}
QString KestAIModelRegistry::metaFileURL() const {
    return cacheDirectory_ + QStringLiteral("/sync-meta.json");
}

QDateTime KestAIModelRegistry::now() const {
    return options_.now ? options_.now() : QDateTime::currentDateTimeUtc();
}

// Takes the lock for outside callers; methods that already hold it call `loadCurrentLocked`
// instead.
KestAIModelRegistry::Current KestAIModelRegistry::loadCurrent() {
    QMutexLocker locker(&serial_);
    return loadCurrentLocked();
}

// The caller must hold `serial_`. The files are read on the first call only. After that the answer
// comes from memory, so a later change to the files on disk goes unnoticed by this object.
KestAIModelRegistry::Current KestAIModelRegistry::loadCurrentLocked() {
    if (inMemoryDocument_ && inMemoryMeta_) return {*inMemoryDocument_, *inMemoryMeta_};
    std::optional<KestAIModelSyncMeta> meta;
    if (const auto bytes = KestSuiteFiles::readBounded(metaFileURL(), maxMetaBytes)) {
        const QJsonDocument json = QJsonDocument::fromJson(*bytes);
        if (json.isObject()) meta = KestAIModelSyncMeta::fromJson(json.object());
    }
    std::optional<KestAIModelCatalogDocument> document;
    if (const auto bytes = KestSuiteFiles::readBounded(modelsFileURL(), maxCatalogBytes))
        document = KestAIModelCatalogDocument::fromJsonBytes(*bytes);
    const QString url = resolvedCatalogURL(remoteURLOverride_);
    Current current;
    // A cached document counts only if it lists models. Otherwise the stored record is dropped
    // along with it, since its etag could earn a 304 for a document that is not held.
    if (document && !document->models.isEmpty()) {
        current.document = std::move(*document);
        // A record made up here has no etag and no check time, so the next sync contacts the
        // server without waiting for the document's lifetime to pass.
        current.meta = meta ? *meta
                            : KestAIModelSyncMeta(std::nullopt, std::nullopt, std::nullopt, url,
                                                  current.document.catalogVersion, KestAICatalogOrigin::localCache);
    } else {
        current.document = loadBundledFallback();
        current.meta = KestAIModelSyncMeta(std::nullopt, std::nullopt, std::nullopt, url,
                                           current.document.catalogVersion, KestAICatalogOrigin::bundled);
    }
    inMemoryDocument_ = current.document;
    inMemoryMeta_ = current.meta;
    return current;
}

// Failures return `unchanged` and do not move the check time, so the next unforced call tries
// again. The lock is held through the request: a direct `loadCurrent` on another thread waits
// until the reply is in, which is why the GUI uses the Async forms.
KestAIModelRegistry::SyncResult KestAIModelRegistry::syncIfNeeded(bool force) {
    QMutexLocker locker(&serial_);
    const Current current = loadCurrentLocked();
    const SyncResult unchanged{current.document, current.meta, false};
    const QString address = resolvedCatalogURL(remoteURLOverride_);

    if (!force && current.meta.lastCheckedAt) {
        const QDateTime checked = QDateTime::fromString(*current.meta.lastCheckedAt, Qt::ISODate);
        // A stamp that cannot be parsed counts as no check at all, and the request goes ahead.
        if (checked.isValid()) {
            const qint64 elapsed = checked.secsTo(now());
            // The longer of the two times applies, so a document with a zero or tiny lifetime
            // cannot cause a request on each call. With `ttlSeconds` at 21600, a check made 21599
            // seconds ago is still fresh.
            const qint64 window = std::max<qint64>(current.document.ttlSeconds, minimumFreshnessSeconds);
            // A check stamped in the future (a clock set back, a copied file) is stale, not fresh
            // for ever.
            if (elapsed >= 0 && elapsed < window) return unchanged;
        }
    }
    const std::optional<QUrl> url = checkedCatalogURL(address);
    if (!url) return unchanged;

    KestAIHTTPSession::Request request;
    request.url = *url;
    request.timeoutMs = options_.catalogTimeoutMs;
    request.followRedirects = true;
    request.headers = {{"Accept", "application/json"}, {"User-Agent", "KestKit-AICatalog/1.0"}};
    // A forced sync leaves the etag out, so the server has no condition to answer with 304 and
    // sends the whole document.
    if (!force && current.meta.etag && !current.meta.etag->isEmpty())
        request.headers.push_back({"If-None-Match", current.meta.etag->toUtf8()});
    // Taken before sending, so the time spent on the request counts towards the age of the check.
    const QString stamp = isoStamp(now());
    const KestAIHTTPSession::Reply reply = session_->send(request, maxCatalogBytes);

    // A 304 goes on even if the reply carries an error; with any other status an error ends the
    // sync.
    if (!reply.status || (reply.error != QNetworkReply::NoError && *reply.status != 304)) return unchanged;
    // The held document is still current, so only the check time and the address are renewed. The
    // final `false` tells the caller that the document was not replaced.
    if (*reply.status == 304) {
        KestAIModelSyncMeta meta = current.meta;
        meta.lastCheckedAt = stamp;
        meta.sourceUrl = address;
        persistMeta(meta);
        inMemoryMeta_ = meta;
        return {current.document, meta, false};
    }
    if (*reply.status < 200 || *reply.status > 299 || reply.tooLarge) return unchanged;
    std::optional<KestAIModelCatalogDocument> document = KestAIModelCatalogDocument::fromJsonBytes(reply.body);
    // A document that parses but lists no models is refused, so it cannot displace a catalogue
    // that has some.
    if (!document || document->models.isEmpty()) return unchanged;

    KestAIModelSyncMeta meta(current.meta.etag, stamp, stamp, address, document->catalogVersion,
                             KestAICatalogOrigin::remote);
    if (const auto etag = reply.header("ETag")) meta.etag = QString::fromUtf8(*etag);
    // The record names the document: it is written only once the document is in place, so a crash
    // between the two never leaves a record that vouches for an older file.
    if (persistAtomic(reply.body, QStringLiteral("models.json"))) persistMeta(meta);
    // Memory takes the new document even if writing it failed. This process then goes on with the
    // new catalogue, and the next start reads whatever is in the cache directory.
    inMemoryDocument_ = *document;
    inMemoryMeta_ = meta;
    return {std::move(*document), meta, true};
}

// Asks the servers one after the other, Ollama first, and keeps that order in the result. A server
// that does not answer or sends an unusable reply adds nothing, without affecting the other. The
// lock is held throughout, so syncs wait until both are done.
QList<KestAIDiscoveredLocalModel> KestAIModelRegistry::discoverLocalModels(const QString& ollamaBaseURL,
                                                                           const QString& lmStudioBaseURL) {
    QMutexLocker locker(&serial_);
    // One copy serves all the matches below, so both servers are compared with the same catalogue.
    const KestAIModelCatalogDocument document = loadCurrentLocked().document;
    QList<KestAIDiscoveredLocalModel> found;
    const auto ask = [this](const QUrl& url) {
        KestAIHTTPSession::Request request;
        request.url = url;
        request.timeoutMs = options_.discoveryTimeoutMs;
        return session_->send(request, maxDiscoveryBytes);
    };

    if (const auto url = localServerURL(trimSlashes(ollamaBaseURL) + QStringLiteral("/api/tags"))) {
        if (const auto models = listReply(ask(*url), "models")) {
            for (const QJsonValue& entry : *models) {
                const QJsonObject object = entry.toObject();
                const QString name = object.value(QLatin1String("name")).toString();
                if (name.isEmpty()) continue;
                KestAIDiscoveredLocalModel model;
                model.id = QStringLiteral("ollama/") + name;
                model.providerId = QStringLiteral("ollama");
                model.apiModelId = name;
                model.sizeBytes = sizeInBytes(object.value(QLatin1String("size")));
                model.catalogMatch = matchFor(document, QStringLiteral("ollama/"), name);
                // Without a catalogue entry the server's own name is shown with its origin, such
                // as `abc (Ollama)`.
                model.displayName =
                    model.catalogMatch ? model.catalogMatch->displayName : name + QStringLiteral(" (Ollama)");
                found.append(std::move(model));
            }
        }
    }
    if (const auto url = localServerURL(trimSlashes(lmStudioBaseURL) + QStringLiteral("/models"))) {
        if (const auto models = listReply(ask(*url), "data")) {
            for (const QJsonValue& entry : *models) {
                const QString id = entry.toObject().value(QLatin1String("id")).toString();
                if (id.isEmpty()) continue;
                // No size is read from this server's entries, so `sizeBytes` is left as
                // constructed.
                KestAIDiscoveredLocalModel model;
                model.id = QStringLiteral("lmstudio/") + id;
                model.providerId = QStringLiteral("lmstudio");
                model.apiModelId = id;
                model.catalogMatch = matchFor(document, QStringLiteral("lmstudio/"), id);
                model.displayName =
                    model.catalogMatch ? model.catalogMatch->displayName : id + QStringLiteral(" (LM Studio)");
                found.append(std::move(model));
            }
        }
    }
    return found;
}

// The result of the write is not passed on; callers keep the record in memory either way.
void KestAIModelRegistry::persistMeta(const KestAIModelSyncMeta& meta) const {
    persistAtomic(KestJSONWriter::pretty(meta.toJson()), QStringLiteral("sync-meta.json"));
}

bool KestAIModelRegistry::persistAtomic(const QByteArray& data, const QString& fileName) const {
    return KestSuiteFiles::writePrivate(cacheDirectory_, fileName, data);
}

// The job must not outlive this object, which the wait in the destructor ensures.
void KestAIModelRegistry::runOnWorker(std::function<void()> work) {
    worker_->start(std::move(work));
}

// `done` runs from the event loop of the context's thread, not on the worker, so that thread needs
// a running loop. With a null or destroyed context the load still happens and fills the memory
// copy, but `done` is not called.
void KestAIModelRegistry::loadCurrentAsync(QObject* context, std::function<void(Current)> done) {
    runOnWorker([this, ctx = QPointer<QObject>(context), done = std::move(done)] {
        Current result = loadCurrent();
        if (ctx)
            QMetaObject::invokeMethod(
                ctx.data(),
                [ctx, done, result = std::move(result)] {
                    // Checked again because the context may have gone between posting and
                    // delivery.
                    if (ctx) done(result);
                },
                Qt::QueuedConnection);
    });
}

// Delivers like `loadCurrentAsync`. A failed sync also calls `done`, with the document and record
// already held, so a caller can always continue its chain while the context lives.
void KestAIModelRegistry::syncIfNeededAsync(bool force, QObject* context, std::function<void(SyncResult)> done) {
    runOnWorker([this, force, ctx = QPointer<QObject>(context), done = std::move(done)] {
        SyncResult result = syncIfNeeded(force);
        if (ctx)
            QMetaObject::invokeMethod(
                ctx.data(),
                [ctx, done, result = std::move(result)] {
                    if (ctx) done(result);
                },
                Qt::QueuedConnection);
    });
}

// The addresses are captured by value because the job runs after the caller's strings may be gone.
// Delivery follows `loadCurrentAsync`, and an empty list is delivered too.
void KestAIModelRegistry::discoverLocalModelsAsync(const QString& ollamaBaseURL, const QString& lmStudioBaseURL,
                                                   QObject* context,
                                                   std::function<void(QList<KestAIDiscoveredLocalModel>)> done) {
    runOnWorker([this, ollamaBaseURL, lmStudioBaseURL, ctx = QPointer<QObject>(context), done = std::move(done)] {
        QList<KestAIDiscoveredLocalModel> result = discoverLocalModels(ollamaBaseURL, lmStudioBaseURL);
        if (ctx)
            QMetaObject::invokeMethod(
                ctx.data(),
                [ctx, done, result = std::move(result)] {
                    if (ctx) done(result);
                },
                Qt::QueuedConnection);
    });
}
