// The model registry against a loopback catalogue host and local model servers: what it keeps on
// disk (bytes, modes, the order of the writes), when it asks, what it accepts, and that no failure
// ever replaces a good document.
#include "KestKit/AI/KestAIModelRegistry.h"

#include "KestKit/AI/CatalogFixtures.h"
#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/LoopbackHttpStub.h"
#include "support/PrivateSettings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CatalogFixtures;
using Reply = LoopbackHttpStub::Reply;

namespace {

// The fixed clock that each registry built by Host reads. Ages in these tests are therefore exact:
// a record stamped 11:59:00Z is 60 seconds old, and a sync made now is stamped
// 2026-12-27T12:00:00Z.
const QDateTime kNow = QDateTime::fromString("2026-12-27T12:00:00Z", Qt::ISODate);

// The second model carries one bare alias and one with a provider prefix, because the discovery
// test matches a local model through each form. The version is what tells one served or cached
// document from another.
QByteArray catalogue(const QString& version = "2026.12.1", qint64 ttl = 3600) {
    QJsonObject second = model("llama3.2", "ollama", "local");
    second.insert("aliases", QJsonArray{"llama-small", "ollama/tiny"});
    return bytes(document({model("gpt-x"), second}, QJsonArray{provider("openai")}, version, ttl));
}

// An empty ETag leaves the header out altogether, so a test can serve a 200 that names no ETag.
Reply ok(const QByteArray& body, const QByteArray& etag = {}) {
    Reply reply{200, "OK", "application/json", body, {}};
    if (!etag.isEmpty()) reply.headers.push_back({"ETag", etag});
    return reply;
}

// A file that cannot be opened reads as empty bytes, just like an empty file, so compare the
// result with known content.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, because Host only names its cache folder. A failed ASSERT here
// returns from this helper alone; the calling test carries on.
void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Uses lstat so that a link would be judged itself, not its target. The struct starts zeroed, so a
// path that is not there gives 0, which matches no expected mode. The mask drops the file type:
// 0100600 becomes 0600.
unsigned modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// Builds a sync record whose last check and last sync share one stamp. A test makes the cache
// fresh or stale by choosing that stamp against kNow.
QByteArray metaJson(const QString& lastChecked, const QString& etag = "\"v1\"") {
    KestAIModelSyncMeta meta("x", KestAICatalogOrigin::remote);
    meta.etag = etag;
    meta.lastCheckedAt = lastChecked;
    meta.lastSyncedAt = lastChecked;
    meta.catalogVersion = "2026.12.1";
    return KestJSONWriter::pretty(meta.toJson());
}

// One registry with its own folder and catalogue server. The member order matters: make() runs as
// the initializer of registry and reads cache, stub and session, and session is built on network,
// so all of these must be declared above it. Destruction runs the other way, so the registry goes
// first.
struct Host {
    PrivateSettings settings;
    QTemporaryDir dir;
    LoopbackHttpStub stub;
    QNetworkAccessManager network;
    std::shared_ptr<KestAIHTTPSession> session = std::make_shared<KestAIHTTPSession>(&network);
    // Only a path at this point. The folder appears when writeFile or a successful sync makes it,
    // which lets the first test prove that reading creates nothing.
    QString cache = dir.filePath("share/Kestrolyn/AI");
    std::unique_ptr<KestAIModelRegistry> registry = make();

    // Without an address the registry asks the stub. An address that is given is passed on as it
    // stands, even an unusable one, which the address test depends on.
    std::unique_ptr<KestAIModelRegistry> make(std::optional<QString> address = std::nullopt) {
        KestAIModelRegistry::Options options;
        // Short limits, so that the cases with a server that never answers cost a fraction of a
        // second each.
        options.catalogTimeoutMs = 400;
        options.discoveryTimeoutMs = 400;
        options.now = [] { return kNow; };
        return std::make_unique<KestAIModelRegistry>(
            cache, address ? *address : stub.origin() + "/api/v1/ai/models.json", session, options);
    }
    // A registry that starts afresh from the files (the memory of the old one is gone).
    void restart(std::optional<QString> address = std::nullopt) { registry = make(address); }
    QString models() const { return cache + "/models.json"; }
    QString meta() const { return cache + "/sync-meta.json"; }
};

}  // namespace

TEST(KestAIModelRegistryTest, WithoutAUsableCacheTheShippedDocumentIsUsed) {
    Host h;
    const auto fresh = h.registry->loadCurrent();
    EXPECT_EQ(fresh.meta.origin, KestAICatalogOrigin::bundled);
    EXPECT_EQ(fresh.meta.sourceUrl, h.stub.origin() + "/api/v1/ai/models.json");
    EXPECT_EQ(fresh.document, KestAIModelRegistry::loadBundledFallback());
    EXPECT_FALSE(fresh.document.models.isEmpty());  // the kit ships a small catalogue
    EXPECT_EQ(fresh.meta.catalogVersion, fresh.document.catalogVersion);
    EXPECT_FALSE(QFileInfo::exists(h.cache));  // reading creates nothing

    const KestAIModelCatalogDocument empty = KestAIModelRegistry::builtInEmptyDocument();
    EXPECT_EQ(empty.catalogVersion, "fallback");
    EXPECT_EQ(empty.schemaVersion, 1);
    // 21600 seconds is six hours.
    EXPECT_EQ(empty.ttlSeconds, 21600);
    EXPECT_EQ(empty.source, KestAIModelRegistry::defaultCatalogURL);
    EXPECT_TRUE(empty.models.isEmpty() && empty.providers.isEmpty());
    EXPECT_TRUE(QDateTime::fromString(empty.updatedAt, Qt::ISODate).isValid());

    // A cache that decodes but lists no model is unusable, and its sync record goes with it; so is
    // one reached through a symbolic link.
    writeFile(h.models(), bytes(document({})));
    // Only a minute old and with an ETag, so this record looks fresh on its own. Were it kept
    // beside the shipped document, the registry would hold an ETag that belongs to a different
    // document, and a 304 would then confirm the wrong one.
    writeFile(h.meta(), metaJson("2026-12-27T11:59:00Z"));
    h.restart();
    EXPECT_EQ(h.registry->loadCurrent().meta.origin, KestAICatalogOrigin::bundled);
    EXPECT_FALSE(h.registry->loadCurrent().meta.etag);
    // The old file has to go first, since QFile::link does not overwrite an existing name. The
    // link's target is a valid catalogue, so the link itself is the only reason left to turn the
    // cache down.
    QFile::remove(h.models());
    writeFile(h.dir.filePath("elsewhere.json"), catalogue());
    ASSERT_TRUE(QFile::link(h.dir.filePath("elsewhere.json"), h.models()));
    h.restart();
    EXPECT_EQ(h.registry->loadCurrent().meta.origin, KestAICatalogOrigin::bundled);
}

TEST(KestAIModelRegistryTest, ACacheWithoutASyncRecordIsLocalAndSyncsWithoutAnETag) {
    Host h;
    writeFile(h.models(), catalogue("cached"));
    const auto current = h.registry->loadCurrent();
    // The first three values are the ETag, the last check and the last sync. They stay empty
    // because nothing on disk tells them, while the version comes from the cached document itself.
    EXPECT_EQ(current.meta,
              KestAIModelSyncMeta(std::nullopt, std::nullopt, std::nullopt, h.stub.origin() + "/api/v1/ai/models.json",
                                  "cached", KestAICatalogOrigin::localCache));
    EXPECT_EQ(current.document.models.size(), 2);

    const QByteArray body = catalogue("2026.12.2");
    h.stub.serve(ok(body, "\"v2\""));
    // Not forced, yet it must ask: with no last check on record there is no age to hold against
    // the ttl of 3600.
    const auto result = h.registry->syncIfNeeded(false);
    ASSERT_EQ(h.stub.requests().size(), 1);
    const auto& request = h.stub.requests()[0];
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path(), "/api/v1/ai/models.json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_EQ(request.header("User-Agent"), "KestKit-AICatalog/1.0");
    EXPECT_TRUE(request.header("If-None-Match").isEmpty());
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    EXPECT_TRUE(result.updated);
    EXPECT_EQ(result.document.catalogVersion, "2026.12.2");
    // A full reply sets both stamps to the clock, takes the ETag from the header and the version
    // from the body, and turns the origin from localCache to remote.
    EXPECT_EQ(result.meta,
              KestAIModelSyncMeta(QString("\"v2\""), QString("2026-12-27T12:00:00Z"), QString("2026-12-27T12:00:00Z"),
                                  h.stub.origin() + "/api/v1/ai/models.json", QString("2026.12.2"),
                                  KestAICatalogOrigin::remote));
}

TEST(KestAIModelRegistryTest, AnAcceptedReplyIsStoredByteForByteThenItsRecordPrivately) {
    Host h;
    // The body as the host wrote it: spacing and key order that a re-encoding would change.
    const QByteArray body =
        "{ \"models\" : " + QJsonDocument(QJsonArray{model("gpt-x")}).toJson() +
        ", \"schemaVersion\": 1, \"catalogVersion\": \"c1\", \"updatedAt\": \"u\", \"ttlSeconds\": 60,"
        " \"source\": \"s\", \"providers\": [] }\n";
    h.stub.serve(ok(body, "\"e1\""));
    ASSERT_TRUE(h.registry->syncIfNeeded(true).updated);
    EXPECT_EQ(readAll(h.models()), body);
    const auto meta = KestAIModelSyncMeta::fromJson(QJsonDocument::fromJson(readAll(h.meta())).object());
    ASSERT_TRUE(meta);
    EXPECT_EQ(readAll(h.meta()), KestJSONWriter::pretty(meta->toJson()));  // pretty, keys sorted
    EXPECT_TRUE(readAll(h.meta()).startsWith("{\n  \"catalogVersion\" : \"c1\",\n  \"etag\""));
    // The modes are compared whole, so a single extra bit for group or others fails the test.
    EXPECT_EQ(modeOf(h.cache), 0700u);
    EXPECT_EQ(modeOf(h.models()), 0600u);
    EXPECT_EQ(modeOf(h.meta()), 0600u);

    // The order of the writes, as the folder saw it: the document, then the record.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch can only be set now, because the folder did not exist before the first sync.
    // Watching both events catches a file created in place as well as one renamed into place.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(h.cache).constData(), IN_CREATE | IN_MOVED_TO), 0);
    h.stub.serve(ok(catalogue("c2"), "\"e2\""));
    ASSERT_TRUE(h.registry->syncIfNeeded(true).updated);
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block, so read returns -1 once the queued events are used up, and
    // that ends the loop.
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<inotify_event*>(at);
            const QString name = QString::fromLocal8Bit(event->name);
            // Other names, such as those of temporary files, may turn up in the folder and say
            // nothing about the order.
            if (name == "models.json" || name == "sync-meta.json") names << name;
            // Events vary in size: a name field of event->len bytes follows the fixed header, so
            // the next event starts after both.
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(names, (QStringList{"models.json", "sync-meta.json"}));

    // When the document cannot be written, no record vouches for it; memory still moves on.
    QFile::remove(h.models());
    // A folder with the document's name stands in the way, so the write fails whatever rights the
    // test runs with.
    QDir().mkdir(h.models());
    const QByteArray metaBefore = readAll(h.meta());
    h.stub.serve(ok(catalogue("c3"), "\"e3\""));
    const auto result = h.registry->syncIfNeeded(true);
    EXPECT_TRUE(result.updated);
    EXPECT_EQ(result.meta.catalogVersion, "c3");
    // The record on disk is still the one for c2, although the registry now works with c3.
    EXPECT_EQ(readAll(h.meta()), metaBefore);
}

TEST(KestAIModelRegistryTest, FreshnessWaitsAtLeastFiveMinutesAndAFutureCheckIsStale) {
    struct Case {
        qint64 ttl;
        qint64 secondsAgo;
        bool asks;
    };
    // The limit is the larger of the ttl and 300 seconds. With a ttl of 60, an age of 200 is fresh
    // and 301 is stale. With 3600, an age of 3000 is fresh, while exactly 3600 already asks. The
    // last row is stamped ten minutes ahead of the clock.
    const Case cases[] = {
        {60, 200, false}, {60, 301, true}, {3600, 3000, false}, {3600, 3600, true}, {3600, -600, true}};
    for (const Case& c : cases) {
        Host h;
        writeFile(h.models(), catalogue("c", c.ttl));
        // An age of 200 gives the stamp 11:56:40Z, and -600 gives 12:10:00Z.
        writeFile(h.meta(), metaJson(kNow.addSecs(-c.secondsAgo).toString(Qt::ISODate)));
        // A 304 leaves updated false whether or not the server was asked, so the request count
        // alone tells the two outcomes apart.
        h.stub.serve({304, "Not Modified", {}, {}, {}});
        const auto result = h.registry->syncIfNeeded(false);
        EXPECT_EQ(h.stub.requests().size(), c.asks ? 1 : 0) << c.ttl << " " << c.secondsAgo;
        EXPECT_FALSE(result.updated);
    }
    // An unreadable stamp asks.
    Host h;
    writeFile(h.models(), catalogue());
    writeFile(h.meta(), metaJson("yesterday"));
    h.stub.serve({304, "Not Modified", {}, {}, {}});
    h.registry->syncIfNeeded(false);
    EXPECT_EQ(h.stub.requests().size(), 1);
}

TEST(KestAIModelRegistryTest, A304MovesOnlyTheCheckAndForceNeverSendsTheETag) {
    Host h;
    writeFile(h.models(), catalogue());
    const QByteArray before = catalogue();
    // Two hours old against a ttl of 3600, so the unforced call below has to ask, and it has an
    // ETag to send.
    writeFile(h.meta(), metaJson("2026-12-27T10:00:00Z", "\"v1\""));
    h.stub.serve({304, "Not Modified", {}, {}, {}});
    const auto result = h.registry->syncIfNeeded(false);
    ASSERT_EQ(h.stub.requests().size(), 1);
    EXPECT_EQ(h.stub.requests()[0].header("If-None-Match"), "\"v1\"");
    EXPECT_FALSE(result.updated);
    EXPECT_EQ(result.meta.lastCheckedAt, "2026-12-27T12:00:00Z");
    EXPECT_EQ(result.meta.lastSyncedAt, "2026-12-27T10:00:00Z");
    EXPECT_EQ(result.meta.etag, "\"v1\"");
    EXPECT_EQ(result.meta.origin, KestAICatalogOrigin::remote);
    // The registry reports the address it really asked, not the "x" that metaJson put in the
    // record.
    EXPECT_EQ(result.meta.sourceUrl, h.stub.origin() + "/api/v1/ai/models.json");
    EXPECT_EQ(readAll(h.models()), before);
    // Memory and disk must agree after a 304 too, or a restart would forget the check and ask
    // again.
    EXPECT_EQ(KestAIModelSyncMeta::fromJson(QJsonDocument::fromJson(readAll(h.meta())).object()), result.meta);

    // Forced: no freshness test, no ETag; a 200 without an ETag keeps the one stored.
    h.stub.serve(ok(catalogue("c9")));
    // The 304 was recorded at this same clock time, so an unforced call would find the cache fresh
    // and send nothing.
    const auto forced = h.registry->syncIfNeeded(true);
    ASSERT_EQ(h.stub.requests().size(), 2);
    EXPECT_TRUE(h.stub.requests()[1].header("If-None-Match").isEmpty());
    EXPECT_TRUE(forced.updated);
    EXPECT_EQ(forced.meta.etag, "\"v1\"");

    // An ETag of 10 kB is kept and sent back as it came.
    const QByteArray longTag = '"' + QByteArray(10240, 'e') + '"';
    h.stub.serve(ok(catalogue("c10"), longTag));
    EXPECT_EQ(h.registry->syncIfNeeded(true).meta.etag, QString::fromLatin1(longTag));
    // The clock stands still, so the record just written has an age of zero. Moving its stamps
    // back twelve hours makes it stale, and the restart makes the registry read the edited file.
    writeFile(h.meta(), readAll(h.meta()).replace("2026-12-27T12:00:00Z", "2026-12-27T00:00:00Z"));
    h.restart();
    h.stub.serve({304, "Not Modified", {}, {}, {}});
    h.registry->syncIfNeeded(false);
    EXPECT_EQ(h.stub.requests().last().header("If-None-Match"), longTag);
}

TEST(KestAIModelRegistryTest, NoBadReplyReplacesTheCachedDocument) {
    // Each of the two damaged models is served after a sound one, so the cases show that one bad
    // entry refuses the whole document and is not merely left out.
    QJsonObject fraction = model("bad");
    fraction.insert("contextWindow", 1.5);
    QJsonObject missingKey = model("bad");
    missingKey.remove("tags");
    struct Case {
        const char* what;
        std::function<void(LoopbackHttpStub&)> serve;
    };
    const Case cases[] = {
        {"500",
         [](LoopbackHttpStub& s) {
             // The body is a valid catalogue, so only the status can be the reason to refuse it.
             s.serve({500, "Oops", "application/json", catalogue("x"), {}});
         }},
        {"no models", [](LoopbackHttpStub& s) { s.serve(ok(bytes(document({})), "\"n\"")); }},
        {"a fraction for an integer",
         [&](LoopbackHttpStub& s) {
             s.serve(ok(bytes(document({model("a"), fraction}))));
         }},
        {"a missing key in one model",
         [&](LoopbackHttpStub& s) {
             s.serve(ok(bytes(document({model("a"), missingKey}))));
         }},
        {"HTML",
         [](LoopbackHttpStub& s) {
             s.serve({200, "OK", "text/html", "<html><body>hi</body></html>", {}});
         }},
        {"truncated", [](LoopbackHttpStub& s) { s.serve(ok(catalogue("x").left(300))); }},
        {"past 8 MiB",
         [](LoopbackHttpStub& s) {
             // A valid document padded out with spaces past the cap.
             s.serveChunked(ok(catalogue("x") + QByteArray(9 << 20, ' ')), 1 << 16);
         }},
        {"never answers", [](LoopbackHttpStub& s) { s.stall(); }},
        {"refused", [](LoopbackHttpStub& s) { s.refuse(); }},
    };
    for (const Case& c : cases) {
        Host h;
        writeFile(h.models(), catalogue("good"));
        // Twelve hours old against a ttl of 3600, so the unforced calls below do ask and do not
        // pass simply by staying silent.
        writeFile(h.meta(), metaJson("2026-12-27T00:00:00Z"));
        const QByteArray models = readAll(h.models());
        const QByteArray meta = readAll(h.meta());
        const auto before = h.registry->loadCurrent();
        c.serve(h.stub);
        const auto result = h.registry->syncIfNeeded(false);
        EXPECT_FALSE(result.updated) << c.what;
        EXPECT_EQ(result.document, before.document) << c.what;
        // The whole record is compared, including lastCheckedAt: a failure must not count as a
        // check.
        EXPECT_EQ(result.meta, before.meta) << c.what;
        EXPECT_EQ(readAll(h.models()), models) << c.what;
        EXPECT_EQ(readAll(h.meta()), meta) << c.what;
        // Nothing marked the check done: the next call asks again.
        if (h.stub.mode() != LoopbackHttpStub::Mode::refused) {
            const qsizetype asked = h.stub.requests().size();
            h.stub.serve({304, "Not Modified", {}, {}, {}});
            // Had the failure been stamped with the current time, the cache would be fresh now and
            // this call would send nothing.
            h.registry->syncIfNeeded(false);
            EXPECT_EQ(h.stub.requests().size(), asked + 1) << c.what;
        }
    }
}

TEST(KestAIModelRegistryTest, TheAddressChainTrimsAndOnlyCheckedAddressesAreAsked) {
    PrivateSettings settings;
    // An unset variable reads as a null array and one set to nothing as an empty array. The test
    // for null at the end therefore puts back even an empty value and leaves an unset variable
    // unset.
    const QByteArray saved = qgetenv(KestAIModelRegistry::catalogURLEnvironment);
    qputenv(KestAIModelRegistry::catalogURLEnvironment, "  https://env.example/models.json \n");
    // Blank text counts as no address, so the choice falls through to the environment, whose value
    // is trimmed as well.
    EXPECT_EQ(KestAIModelRegistry::resolvedCatalogURL(QString(" \t")), "https://env.example/models.json");
    EXPECT_EQ(KestAIModelRegistry::resolvedCatalogURL(QString(" https://o.example/m ")), "https://o.example/m");
    // Each source is taken away once tested so that the next one shows: the argument, the
    // environment, the settings, then the built-in default.
    qunsetenv(KestAIModelRegistry::catalogURLEnvironment);
    // The temporary QSettings writes its change out when it is destroyed at the end of this
    // statement, before the address is resolved.
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere")
        .setValue(KestAIModelRegistry::catalogURLDefaultsKey, " https://settings.example/m ");
    EXPECT_EQ(KestAIModelRegistry::resolvedCatalogURL(), "https://settings.example/m");
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Kestrolyn", "Lensmere")
        .remove(KestAIModelRegistry::catalogURLDefaultsKey);
    EXPECT_EQ(KestAIModelRegistry::resolvedCatalogURL(), KestAIModelRegistry::defaultCatalogURL);
    if (!saved.isNull()) qputenv(KestAIModelRegistry::catalogURLEnvironment, saved);

    Host h;
    for (const QString& address : {QString("file:///etc/passwd"), QString("http://example.com:%1/m").arg(h.stub.port()),
                                   QString("not a url"), QString("ftp://127.0.0.1/m")}) {
        h.restart(address);
        // Forced, so that freshness cannot be the reason why no request goes out.
        const auto result = h.registry->syncIfNeeded(true);
        EXPECT_FALSE(result.updated) << address.toStdString();
        EXPECT_EQ(result.meta.sourceUrl, address);
    }
    // One stub lives through all four restarts, so this single check covers every address.
    EXPECT_TRUE(h.stub.requests().isEmpty());
}

TEST(KestAIModelRegistryTest, LocalServersAreAskedInTurnAndMatchedAgainstTheCatalogue) {
    Host h;
    writeFile(h.models(), catalogue());
    LoopbackHttpStub lmStudio;
    // Any path but /api/tags gets a 404, so the slashes left at the end of the base address must
    // be cut before the path is added.
    h.stub.serveWith([](const LoopbackHttpStub::Request& r) -> Reply {
        if (r.path() != "/api/tags") return {404, "Not Found", {}, {}, {}};
        // Five entries of which three count: the one with an empty name and the one with no name
        // are dropped.
        return ok(R"({"models":[{"name":"llama-small","size":2019393189},{"name":"tiny"},
                     {"name":""},{"size":5},{"name":"mystery:7b","size":1e30}]})");
    });
    // The number 7 is no usable id, so two of these three remain, which makes five models in all.
    lmStudio.serve(ok(R"({"data":[{"id":"gpt-x"},{"id":7},{"id":"qwen-local"}]})"));
    // The second base already ends in /v1/, and the request must still go to /v1/models, not to
    // /v1/v1/models.
    const auto found = h.registry->discoverLocalModels(h.stub.origin() + "//", lmStudio.origin() + "/v1/");
    ASSERT_EQ(found.size(), 5);
    EXPECT_EQ(h.stub.requests()[0].path(), "/api/tags");
    EXPECT_EQ(lmStudio.requests()[0].path(), "/v1/models");

    EXPECT_EQ(found[0].id, "ollama/llama-small");
    EXPECT_EQ(found[0].providerId, "ollama");
    EXPECT_EQ(found[0].apiModelId, "llama-small");
    EXPECT_EQ(found[0].displayName, "LLAMA3.2");  // the catalogue's name, found by its alias
    EXPECT_EQ(found[0].sizeBytes, 2019393189);
    ASSERT_TRUE(found[1].catalogMatch);
    // The server reports plain "tiny", and the only alias is "ollama/tiny", so the lookup must try
    // the name with its provider prefix too.
    EXPECT_EQ(found[1].catalogMatch->id, "llama3.2");  // known only as "ollama/tiny"
    EXPECT_FALSE(found[1].sizeBytes);
    EXPECT_EQ(found[2].displayName, "mystery:7b (Ollama)");
    EXPECT_FALSE(found[2].catalogMatch);
    // 1e30 is far above the 64-bit maximum of about 9.2e18. The size is left empty, but the model
    // stays in the list.
    EXPECT_FALSE(found[2].sizeBytes);  // past the 64-bit range
    EXPECT_EQ(found[3].id, "lmstudio/gpt-x");
    EXPECT_EQ(found[3].displayName, "GPT-X");
    EXPECT_EQ(found[4].displayName, "qwen-local (LM Studio)");

    // A server that takes the connection and never answers costs only its time-out; a failing
    // LM Studio keeps Ollama's entries.
    h.stub.stall();
    lmStudio.serve({500, "Oops", {}, {}, {}});
    EXPECT_TRUE(h.registry->discoverLocalModels(h.stub.origin(), lmStudio.origin()).isEmpty());
    // One request from the first discovery and one from this call: the stalled Ollama did not keep
    // LM Studio from being asked.
    EXPECT_EQ(lmStudio.requests().size(), 2);
    LoopbackHttpStub ollama;
    ollama.serve(ok(R"({"models":[{"name":"a"}]})"));
    // A 200 whose body is not JSON adds nothing, so only the one Ollama model is counted below.
    lmStudio.serve(ok("<html>"));
    EXPECT_EQ(h.registry->discoverLocalModels(ollama.origin(), lmStudio.origin()).size(), 1);
    // Neither address can be asked, and the outcome is an empty list, not an error.
    EXPECT_EQ(h.registry->discoverLocalModels("not a url", "file:///tmp").size(), 0);
}
