// The AI client and the model catalogue, each figure beside its floor, in one run:
//   catalog   a 2,000-model catalogue parsed and decoded strictly     vs QJsonDocument::fromJson on the same bytes,
//             and vs the kit's own JSON reader alone (the one the decoder reads through)
//   stream    a streamed reply of 20,000 events read piece by piece  vs curl -N reading the same stream
//   memory    the reader's resident growth while reading 20,000 and 200,000 events (flat: no growth with length)
//   sync304   one catalogue sync answered 304 (request with the ETag, sync record rewritten) vs one curl with it
// The streams come from a stub server in a child process (this program with --serve), so the reader's
// memory is its own. Medians of BENCH_RUNS (default 5) paired runs; prints one line per figure.
#include "KestKit/AI/KestAIClient.h"
#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/AI/KestAIModelRegistry.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/System/KestSuiteJSON.h"
#include "KestKit/Utilities/KestJSONWriter.h"
#include "support/BenchMeasures.h"
#include "support/LoopbackHttpStub.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

using bench::pairedMedianMs;

// The divisor is whatever the caller passes as the floor. The second catalog line passes the kit's
// own JSON reader, so its ratio shows what decoding adds on top of reading.
void line(const char* name, double ours, double floor, const char* floorName) {
    std::printf("%-8s %9.3f ms   %-40s %9.3f ms   ratio %.2f\n", name, ours, floorName, floor, ours / floor);
}

QJsonObject localized(const QString& en) {
    return {{"en", en}, {"tr", en + " (tr)"}};
}

// Builds the catalogue in memory with its models spread evenly over 20 providers. Because 20 is a
// multiple of 4, a model's deployment agrees with its provider's: model 24 belongs to provider-4,
// and both are local.
QByteArray catalogue(int models) {
    QJsonArray providers;
    for (int p = 0; p < 20; ++p)
        providers.append(QJsonObject{{"id", QStringLiteral("provider-%1").arg(p)},
                                     {"name", "Provider"},
                                     {"shortName", "P"},
                                     {"deployment", p % 4 == 0 ? "local" : "cloud"},
                                     {"apiFormat", "openai"},
                                     {"defaultBaseUrl", "https://api.example.test/v1"},
                                     {"chatPath", "/chat/completions"},
                                     {"modelsPath", "/models"},
                                     {"authType", "bearer"},
                                     {"authHeader", "Authorization"},
                                     {"requiresApiKey", true},
                                     {"apiKeyPrefix", "sk-"},
                                     {"website", "https://example.test"},
                                     {"apiKeyUrl", "https://example.test/keys"},
                                     {"docsUrl", "https://example.test/docs"},
                                     {"status", "active"},
                                     {"accentColor", "#336699"},
                                     {"sortOrder", p},
                                     {"description", localized("A provider of models")}});
    // Built once and inserted into each model, since every model claims the same capabilities.
    QJsonObject capabilities;
    for (const char* key : {"toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
                            "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch", "computerUse",
                            "codeExecution", "pdfInput", "audioInput", "audioOutput"})
        capabilities.insert(key, true);
    QJsonArray list;
    for (int i = 0; i < models; ++i) {
        // The index makes the id unique, and the two aliases derived from it are unique as well.
        const QString id = QStringLiteral("vendor/model-%1").arg(i);
        list.append(QJsonObject{
            {"id", id},
            {"providerId", QStringLiteral("provider-%1").arg(i % 20)},
            {"apiModelId", id},
            {"aliases", QJsonArray{id + "-latest", id + "-alias"}},
            {"displayName", "Model " + QString::number(i)},
            {"family", "family"},
            {"vendor", "Vendor"},
            {"tier", "standard"},
            {"deployment", i % 4 == 0 ? "local" : "cloud"},
            {"status", "active"},
            {"releaseDate", "2026-01-01"},
            {"knowledgeCutoff", "2025-06"},
            {"license", "proprietary"},
            {"contextWindow", 200000},
            {"maxOutputTokens", 64000},
            {"defaultMaxOutputTokens", 4096},
            {"defaultTemperature", 0.7},
            {"supportsTemperature", true},
            {"usesMaxCompletionTokens", false},
            {"modalities", QJsonObject{{"input", QJsonArray{"text", "image"}}, {"output", QJsonArray{"text"}}}},
            {"capabilities", capabilities},
            {"reasoningEffortLevels", QJsonArray{"low", "medium", "high"}},
            {"pricing", QJsonObject{{"currency", "USD"},
                                    {"inputPer1M", 3.0},
                                    {"outputPer1M", 15.0},
                                    {"cachedInputPer1M", 0.3},
                                    {"freeTierAvailable", false}}},
            {"performance",
             QJsonObject{
                 {"speedTier", "fast"}, {"tokensPerSecEstimate", 90}, {"qualityScore", 88}, {"codingScore", 91}}},
            {"localSpecs", QJsonObject{{"parameterSizeB", 8.0},
                                       {"minRamGb", 8.0},
                                       {"recommendedRamGb", 16.0},
                                       {"quantizations", QJsonArray{"Q4_K_M", "Q8_0"}},
                                       {"ollamaTag", "model:8b"}}},
            {"recommendedFor", QJsonArray{"coding", "agent"}},
            {"tags", QJsonArray{"fast", "tools", "vision"}},
            {"sortOrder", i},
            {"summary", localized("A capable general model for writing, coding and tools.")},
            {"strengths", QJsonObject{{"en", QJsonArray{"Fast", "Tools"}}, {"tr", QJsonArray{"Hızlı", "Araçlar"}}}},
            {"limitations", QJsonObject{{"en", QJsonArray{"Cost"}}, {"tr", QJsonArray{"Maliyet"}}}}});
    }
    // Compact output has no indentation, so the parsers being compared spend their time on data
    // and not on whitespace.
    return QJsonDocument(QJsonObject{{"schemaVersion", 1},
                                     {"catalogVersion", "bench"},
                                     {"updatedAt", "2026-12-01T00:00:00Z"},
                                     {"ttlSeconds", 3600},
                                     {"source", "bench"},
                                     {"providers", providers},
                                     {"models", list}})
        .toJson(QJsonDocument::Compact);
}

// The child: a stub that streams `events` server-sent events per request, one chunk each.
int serve(int events) {
    LoopbackHttpStub stub;
    LoopbackHttpStub::Script script{{200, "OK", "text/event-stream", {}, {}}, {}, 0, true, false};
    // A blank line ends each server-sent event, hence the double newline. With the closing [DONE]
    // piece, 20,000 events make 20,001 pieces.
    for (int i = 0; i < events; ++i)
        script.pieces << "data: {\"choices\":[{\"delta\":{\"content\":\"token " + QByteArray::number(i) + " \"}}]}\n\n";
    script.pieces << "data: [DONE]\n\n";
    stub.serveScript(script);
    // The port goes out as a single line, which the Server constructor in the parent process
    // reads.
    std::printf("%d\n", stub.port());
    // Output to a pipe is buffered in full and exec does not return, so without this flush the
    // parent would wait out its 30 seconds for the port.
    std::fflush(stdout);
    // Runs until the parent kills the process; nothing here quits the loop.
    return QCoreApplication::exec();
}

// Owns one streaming child process from start to kill. Keeping the stub out of this process also
// lets it answer while this thread is blocked, as it is in curl().
struct Server {
    QProcess process;
    quint16 port = 0;
    explicit Server(int events) {
        // Starts this same executable again. The two arguments make argc 3 in the child, which is
        // the form main checks for.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), QString::number(events)});
        // Blocks until the child has printed its port, so the server is listening once the
        // constructor returns. If nothing arrives in time, the line is empty and the port stays 0.
        process.waitForReadyRead(30000);
        port = quint16(process.readLine().trimmed().toUInt());
    }
    ~Server() {
        // The child has no quit path of its own, so it is killed, then waited for so that the
        // QProcess is not destroyed while its process still runs.
        process.kill();
        process.waitForFinished();
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/v1/chat/completions").arg(port); }
};

// Runs curl to its end and discards the body. It blocks this thread without running the event
// loop, so it suits only a server in another process. The time of starting curl is part of every
// floor measured with it.
void curl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null")} + arguments);
    process.waitForFinished(120000);
}

// The same curl, with the stub answering from this thread's loop.
void curlServedHere(const QStringList& arguments) {
    QProcess process;
    // Waiting with waitForFinished would stop the thread the stub answers on, and curl would get
    // no reply. The local loop keeps the stub served until curl's finished signal ends it.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(QStringLiteral("curl"),
                  QStringList{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null")} + arguments);
    // A curl that could not be started never emits finished, so the loop is entered only after a
    // confirmed start.
    if (process.waitForStarted(10000)) loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The child leaves here, before any of the benchmark's own setup. It comes after the
    // application object because serve runs that object's event loop.
    if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) return serve(std::atoi(argv[2]));
    QTemporaryDir scratch;
    // Set before any kit object exists, so that configuration looked up through this variable
    // lands in the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath("config")));

    // BENCH_AI_ONLY names one figure to run alone (for a profiler).
    const QString only = qEnvironmentVariable("BENCH_AI_ONLY");
    // An empty variable selects every figure. Otherwise the match is exact and case-sensitive, so
    // a misspelt name runs none of them.
    const auto wanted = [&only](const char* name) { return only.isEmpty() || only == QLatin1String(name); };

    // catalog
    if (wanted("catalog")) {
        const QByteArray bytes = catalogue(2000);
        // Gathers a result from every call so that the parsing has a visible use. It is a running
        // total over both sides: a pair adds 2,000 models and the 7 top-level keys, 2,007 in all,
        // so the printed count exceeds 2,000.
        qsizetype decoded = 0;
        const auto [ours, floor] =
            pairedMedianMs([&] { decoded += KestAIModelCatalogDocument::fromJsonBytes(bytes)->models.size(); },
                           [&] { decoded += QJsonDocument::fromJson(bytes).object().size(); });
        std::printf("catalog  %lld bytes, 2000 models (%lld decoded)\n", qlonglong(bytes.size()), qlonglong(decoded));
        line("catalog", ours, floor, "QJsonDocument::fromJson alone");
        // The decoder is timed again rather than reusing the first median, so that each ratio
        // comes from runs paired with their own floor.
        const auto [again, suite] =
            pairedMedianMs([&] { decoded += KestAIModelCatalogDocument::fromJsonBytes(bytes)->models.size(); },
                           [&] { decoded += KestSuiteJSON::parse(bytes)->members.size(); });
        line("catalog", again, suite, "KestSuiteJSON::parse alone (ours)");
    }

    // The manager, session and client are shared by the stream and memory figures and reused for
    // each reply.
    KestCreditsAccountManager manager(scratch.filePath("account"));
    const auto session = KestAIHTTPSession::withOwnThread();
    const KestAIClient client(session, manager);
    // Reads a whole reply; with `peakKb`, the largest resident size seen while reading (sampled).
    const auto readStream = [&](const Server& server, long* peakKb = nullptr) {
        auto stream =
            client.completeStreaming("sys", "user", KestAIConfig(KestAIProvider::openAI, server.url(), QString("m")));
        qsizetype pieces = 0;
        while (stream->next()) {
            // The counter is incremented inside this condition when sampling and in the branch
            // below when not, so a piece is counted once either way. Sampling every 1,000th piece
            // keeps the cost of reading the process status low, and the timed stream runs do no
            // sampling at all.
            if (peakKb && ++pieces % 1000 == 0)
                *peakKb = std::max(*peakKb, bench::statusKilobytes("VmRSS:"));
            else if (!peakKb)
                ++pieces;
        }
        return pieces;
    };

    // stream
    if (wanted("stream")) {
        // Started outside the timed code and shared by both sides, so neither pays for launching
        // the child.
        Server server(20000);
        qsizetype pieces = 0;
        const auto [ours, floor] =
            pairedMedianMs([&] { pieces = readStream(server); },
                           [&] {
                               curl({QStringLiteral("-N"), QStringLiteral("-d"), QStringLiteral("{}"), server.url()});
                           });
        std::printf("stream   %lld pieces per reply\n", qlonglong(pieces));
        line("stream", ours, floor, "curl -N, same stream");
    }

    // memory: the resident size while one reply of each length is read, against the size before it.
    for (const int events : {20000, 200000}) {
        if (!wanted("memory")) break;
        // The child is started before the baseline is read, so the memory taken by launching it
        // does not count as growth.
        Server server(events);
        const long before = bench::statusKilobytes("VmRSS:");
        // Starting from the baseline means the reported growth cannot be negative, even if no
        // sample is taken.
        long peak = before;
        // One unrepeated read per length. The 20,000-event read comes first, so memory the process
        // keeps from it is already in the baseline of the longer one.
        readStream(server, &peak);
        std::printf("memory   %6d events: resident grew at most %ld kB while reading (%ld kB before)\n", events,
                    peak - before, before);
    }

    // sync304: every sync finds the record stale (the clock moves an hour each time) and asks with its ETag.
    if (wanted("sync304")) {
        LoopbackHttpStub stub;
        stub.serveWith([](const LoopbackHttpStub::Request& r) {
            // The quotes are part of an ETag's value, so they have to match too. A request without
            // the tag gets the full three-model catalogue and learns the tag from it.
            if (r.header("If-None-Match") == "\"v1\"") return LoopbackHttpStub::Reply{304, "Not Modified", {}, {}, {}};
            return LoopbackHttpStub::Reply{200, "OK", "application/json", catalogue(3), {{"ETag", "\"v1\""}}};
        });
        QNetworkAccessManager network;
        KestAIModelRegistry::Options options;
        QDateTime now = QDateTime::currentDateTimeUtc();
        // Every call moves the clock on, not just every sync. The step equals the catalogue's
        // ttlSeconds of 3600, so a record stamped at 10:00 is next looked at from 11:00 or later.
        options.now = [&now] { return now = now.addSecs(3600); };
        KestAIModelRegistry registry(scratch.filePath("AI"), stub.origin() + "/api/v1/ai/models.json",
                                     std::make_shared<KestAIHTTPSession>(&network), options);
        // Without this untimed sync the first measured one would have no tag to send and would
        // time a full download instead of a 304.
        registry.syncIfNeeded(true);  // the first download brings the ETag
        // Sends by hand the tag the registry has learned, so that curl is answered with the same
        // 304.
        const QStringList request{QStringLiteral("-H"), QStringLiteral("Accept: application/json"),
                                  QStringLiteral("-H"), QStringLiteral("If-None-Match: \"v1\""),
                                  stub.origin() + "/api/v1/ai/models.json"};
        // Passing false leaves the decision to the registry, which asks again because the clock
        // has moved. The floor uses the loop-running curl because this stub lives on the current
        // thread.
        const auto [ours, floor] =
            pairedMedianMs([&] { registry.syncIfNeeded(false); }, [&] { curlServedHere(request); });
        line("sync304", ours, floor, "curl with the ETag");
    }
    return 0;
}
