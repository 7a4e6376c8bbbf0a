/*
 * Writes a model catalogue as JSON and runs a real account store, model registry and catalogue
 * store against four loopback servers. The AISample functions nest: each takes a model object,
 * adds some fields and returns it, and catalogue() turns the finished list into the bytes the
 * catalogue stub serves. AISettingsWorld builds the folder and the stubs first, because the stores
 * are constructed from their paths and origins, and answers gateway requests out of the public
 * `answers` map. A test edits that map, drives the scheduler it passed in, then reads the stores
 * and the request counts.
 */
#pragma once
// The AI settings card's world for tests, the gallery and the bench: a credits account store and a
// model catalogue store, both real, over loopback stubs (the gateway, the catalogue host, an Ollama
// and an LM Studio server) in a private folder, each stub counting what it was asked. A sample
// catalogue of any size with the vendors and kinds of model the card tells apart. Header only.
#include "KestKit/AI/CatalogFixtures.h"
#include "KestKit/AI/KestAIHTTPSession.h"
#include "KestKit/AI/KestAIModelCatalogStore.h"
#include "KestKit/AI/KestAIModelRegistry.h"
#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Credits/KestCreditsAccountStore.h"
#include "KestKit/Credits/KestCreditsSession.h"
#include "support/FakeDesktop.h"
#include "support/LoopbackHttpStub.h"

#include <QJsonArray>
#include <QMap>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <memory>

namespace AISample {

using namespace CatalogFixtures;

// The object comes in by value, so the caller's copy is left alone and the calls can be nested.
// The local models below skip this step and so get no pricing from it.
inline QJsonObject priced(QJsonObject m, double input, double output) {
    m.insert(
        "pricing",
        QJsonObject{{"currency", "USD"}, {"inputPer1M", input}, {"outputPer1M", output}, {"freeTierAvailable", false}});
    return m;
}

// QJsonObject::insert replaces an existing value, so these fields win over whatever model() put
// under the same keys.
inline QJsonObject named(QJsonObject m, const QString& apiModelId, const QString& displayName, const QString& vendor,
                         const QString& summaryEN, const QString& summaryTR, qint64 sortOrder) {
    m.insert("apiModelId", apiModelId);
    m.insert("displayName", displayName);
    m.insert("vendor", vendor);
    m.insert("summary", localized(summaryEN, summaryTR));
    m.insert("sortOrder", sortOrder);
    return m;
}

// The capabilities object is built anew and replaces an earlier one as a whole; reasoning is added
// to it before it goes in, since inserting into `c` afterwards would not reach the copy held by
// `m`.
inline QJsonObject capable(QJsonObject m, bool vision, bool reasoning) {
    QJsonObject c = capabilities(true, vision);
    c.insert("reasoning", reasoning);
    m.insert("capabilities", c);
    return m;
}

// Marks a model with what it needs to run locally. The samples ask for 4, 7.5 and 48, so both a
// fraction and a large need occur.
inline QJsonObject localNeeds(QJsonObject m, double minRam, const QString& ollamaTag) {
    m.insert("localSpecs", QJsonObject{{"minRamGb", minRam}, {"ollamaTag", ollamaTag}});
    return m;
}

// A catalogue of `extra` generated cloud models after a dozen well-known ones; the providers the
// selection routes to (OpenAI and LM Studio compatible, the rest not).
inline QByteArray catalogue(int extra = 0, const QString& version = QStringLiteral("2026.12.3")) {
    QJsonArray models{
        capable(
            priced(named(model("openai/gpt-5-mini", "openai"), "gpt-5-mini", "GPT-5 mini", "OpenAI",
                         "Fast, low-cost model for everyday tasks.", "Günlük işler için hızlı ve ekonomik model.", 1),
                   0.25, 2.0),
            true, true),
        capable(priced(named(model("openai/gpt-5", "openai"), "gpt-5", "GPT-5", "OpenAI",
                             "Flagship model for deep reasoning and coding.",
                             "Derin akıl yürütme ve kodlama için amiral gemisi model.", 2),
                       1.25, 10.0),
                true, true),
        capable(priced(named(model("anthropic/claude-sonnet-4-5", "anthropic"), "claude-sonnet-4-5",
                             "Claude Sonnet 4.5", "Anthropic", "Careful writing, analysis and long agent tasks.",
                             "Özenli yazım, analiz ve uzun ajan görevleri.", 3),
                       3.0, 15.0),
                true, true),
        capable(
            priced(named(model("google/gemini-2.5-flash", "google"), "gemini-2.5-flash", "Gemini 2.5 Flash", "Google",
                         "Quick multimodal answers at a low price.", "Düşük fiyata hızlı çok kipli yanıtlar.", 4),
                   0.3, 2.5),
            true, false),
        capable(priced(named(model("google/gemini-2.5-pro", "google"), "gemini-2.5-pro", "Gemini 2.5 Pro", "Google",
                             "Long context and strong reasoning.", "Uzun bağlam ve güçlü akıl yürütme.", 5),
                       1.25, 10.0),
                true, true),
        capable(priced(named(model("mistral/mistral-large", "mistral"), "mistral-large", "Mistral Large", "Mistral",
                             "European model with strong multilingual skills.", "Güçlü çok dilli Avrupa modeli.", 6),
                       4.5, 12.0),
                false, false),
        localNeeds(capable(named(model("ollama/qwen3:8b", "ollama", "local"), "qwen3:8b", "Qwen3 8B", "Alibaba",
                                 "Capable local model that thinks before it answers.",
                                 "Yanıtlamadan önce düşünen yetenekli yerel model.", 1),
                           false, true),
                   7.5, "qwen3:8b"),
        localNeeds(capable(named(model("ollama/llama3.2", "ollama", "local"), "llama3.2", "Llama 3.2 3B", "Meta",
                                 "Small local model for quick drafts.", "Hızlı taslaklar için küçük yerel model.", 2),
                           false, false),
                   4, "llama3.2"),
        localNeeds(capable(named(model("ollama/gemma3:12b", "ollama", "local"), "gemma3:12b", "Gemma 3 12B", "Google",
                                 "Local model that also reads images.", "Görselleri de okuyan yerel model.", 3),
                           true, false),
                   48, "gemma3:12b"),
    };
    // Every value follows from `i`, so the same `extra` gives the same document each time. For i =
    // 95 the vendor is vendor15 (95 % 40), the sort order 15 (10 + 95 % 90) and the prices about
    // 3.5 and 14 (35 times 0.1 and 0.4). Vendors repeat after 40 models, but the ids stay unique
    // because they contain `i` itself.
    for (int i = 0; i < extra; ++i)
        models.append(priced(
            named(model(QStringLiteral("vendor%1/model-%2").arg(i % 40).arg(i), QStringLiteral("vendor%1").arg(i % 40)),
                  QStringLiteral("model-%1").arg(i), QStringLiteral("Model %1 of vendor %2").arg(i).arg(i % 40),
                  QStringLiteral("Vendor %1").arg(i % 40), QStringLiteral("A generated model number %1.").arg(i),
                  QStringLiteral("Üretilmiş model %1.").arg(i), 10 + i % 90),
            0.1 * (i % 60), 0.4 * (i % 60)));
    // Only these two entries are given a format and a base URL here; anthropic and google stay as
    // provider() makes them. The mistral, ollama and generated models have no provider entry in
    // this document.
    QJsonObject openai = provider("openai");
    openai.insert("apiFormat", "openai-compatible");
    openai.insert("defaultBaseUrl", "https://api.openai.com/v1");
    QJsonObject studio = provider("lmstudio", "local");
    studio.insert("apiFormat", "openai-compatible");
    studio.insert("defaultBaseUrl", "http://127.0.0.1:1234/v1");
    return bytes(document(models, QJsonArray{openai, studio, provider("anthropic"), provider("google")}, version));
}

// The first model is there whatever the count, and its name is also a tag in the sample catalogue.
// A count of 3 adds custom-1 and custom-2, which the catalogue does not list, with sizes that
// differ by one byte.
inline QByteArray ollamaTags(int count = 1) {
    QJsonArray models{QJsonObject{{"name", "qwen3:8b"}, {"size", 5'200'000'000LL}}};
    for (int i = 1; i < count; ++i)
        models.append(QJsonObject{{"name", QStringLiteral("custom-%1:latest").arg(i)}, {"size", 1'000'000'000LL + i}});
    return QJsonDocument(QJsonObject{{"models", models}}).toJson(QJsonDocument::Compact);
}

// This server lists ids under "data", where the Ollama answer above lists names under "models".
// The id is not one of the catalogue's own models.
inline QByteArray lmStudioModels() {
    return QJsonDocument(QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "phi-4-mini"}}}}})
        .toJson(QJsonDocument::Compact);
}

}  // namespace AISample

class AISettingsWorld {
public:
    using Reply = LoopbackHttpStub::Reply;
    // Static, so that the initialiser of `answers` can use it as well as the tests.
    static Reply ok(const QByteArray& body) { return {200, "OK", "application/json", body, {}}; }

    // Keeps a reference to the scheduler, which must therefore outlive this object. All members
    // are built by the time the body runs, so the handler may use `answers` from its first
    // request.
    explicit AISettingsWorld(Scheduler& scheduler) : scheduler_(scheduler) {
        // The map is looked up at each request, so a test can change an answer between two calls.
        // A path without an entry gets a 404.
        gateway.serveWith([this](const LoopbackHttpStub::Request& r) {
            QByteArray path = r.path();
            // Longer paths under this prefix, such as one that names an app, share the single
            // entry; without this they would miss the map and get the 404.
            if (path.startsWith("/v1/app-budgets")) path = "/v1/app-budgets";
            return answers.value(path, Reply{404, "Not Found", "text/plain", "no", {}});
        });
        catalogHost.serve(ok(AISample::catalogue()));
        ollama.serve(ok(AISample::ollamaTags()));
        lmStudio.serve(ok(AISample::lmStudioModels()));
    }

    // Requests to a gateway path or to the catalogue document.
    int count(const QByteArray& path) const {
        // Matches by prefix, so "/v1/ai" also counts "/v1/ai/models", and a path followed by an
        // app's name still counts towards "/v1/app-budgets".
        int n = 0;
        for (const auto& r : gateway.requests())
            n += r.path().startsWith(path);
        return n;
    }
    // Counts each request the catalogue host received, whatever its path.
    int catalogueRequests() const { return int(catalogHost.requests().size()); }
    // A token saved and, once the scheduler has run the refresh, a signed-in account.
    void signIn() {
        // The token is saved first so that the refresh finds it.
        manager.saveToken(QStringLiteral("tok-A1"));
        credits.refresh();
    }

    // Declaration order matters from here to the end of the class: the stores below take their
    // paths and origins from these members while being constructed. Destruction runs the other
    // way, so the stores go before the servers and the folder.
    QTemporaryDir dir;
    LoopbackHttpStub gateway, catalogHost, ollama, lmStudio;
    // The account holds 2,500,000 micros at 10,000 per credit, which is 250 credits. Tests may
    // replace or remove entries.
    QMap<QByteArray, Reply> answers{
        {"/v1/me", ok(R"({"email":"ada@example.com","available_micros":2500000,"credit_unit_micros":10000,)"
                      R"("portal_url":"https://kestrolyn.com/acct"})")},
        {"/v1/ai/models", ok(R"({"credit_unit_micros":10000,"providers":[],"aliases":[]})")},
        {"/v1/app-budgets", ok("{}")},
        {"/v1/logout", ok("{}")},
    };

private:
    Scheduler& scheduler_;
    // Declared ahead of `manager`, whose session is given its address.
    QNetworkAccessManager network_;

public:
    FakeOpener opener;
    // The session uses `network_` above; the registry below has an HTTP session of its own
    // instead.
    KestCreditsAccountManager manager{dir.filePath("account"), std::nullopt, gateway.origin(),
                                      std::make_shared<KestCreditsSession>(&network_)};
    KestCreditsAccountStore credits{manager, scheduler_, opener,
                                    KestAppInfo{"com.kestrolyn.lensmere", "Lensmere", "Lensmere"}};
    KestAIModelRegistry registry{dir.filePath("AI"), catalogHost.origin() + "/api/v1/ai/models.json",
                                 KestAIHTTPSession::withOwnThread()};
    // The second address gets "/v1" appended and the first does not, matching the base URL form in
    // the sample lmstudio provider.
    KestAIModelCatalogStore catalog{registry, {ollama.origin(), lmStudio.origin() + "/v1"}};
};
