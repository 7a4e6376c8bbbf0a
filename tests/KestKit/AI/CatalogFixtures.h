/*
 * Builds catalogue JSON from nested helper functions that return plain Qt values. document() joins
 * a list of models with a list of providers and adds the header fields, taking its entries from
 * model() and provider(), and bytes() turns the finished object into text. The results are
 * independent objects, so a test can alter a key at any level before passing it on.
 */
#pragma once
// Small catalogue documents for the AI tests: every required key filled, optional ones left out,
// so a test changes or removes exactly the key it is about.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace CatalogFixtures {

// The two languages are filled separately, so a test can tell which one was picked.
inline QJsonObject localized(const QString& en, const QString& tr) {
    return {{"en", en}, {"tr", tr}};
}

// The names derive from the id: provider("openai") is called "openai Inc.", with the short name
// "openai".
inline QJsonObject provider(const QString& id, const QString& deployment = "cloud") {
    return {{"id", id},
            {"name", id + " Inc."},
            {"shortName", id},
            {"deployment", deployment},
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
            {"sortOrder", 1},
            {"description", localized("A provider", "Bir sağlayıcı")}};
}

inline QJsonObject capabilities(bool toolCalling = false, bool vision = false) {
    QJsonObject c;
    for (const char* key : {"toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
                            "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch", "computerUse",
                            "codeExecution", "pdfInput", "audioInput", "audioOutput"})
        c.insert(key, false);
    // insert replaces the value of an existing key, so these two lines must come after the loop
    // that sets every flag to false.
    c.insert("toolCalling", toolCalling);
    c.insert("vision", vision);
    return c;
}

// The default providerId matches the provider that document() supplies by default. A model with
// another one refers to a provider missing from that list unless the test passes its own. The API
// id equals the id, and the display name is its upper case: "m1" is shown as "M1".
inline QJsonObject model(const QString& id, const QString& providerId = "openai", const QString& deployment = "cloud") {
    return {{"id", id},
            {"providerId", providerId},
            {"apiModelId", id},
            {"aliases", QJsonArray{}},
            {"displayName", id.toUpper()},
            {"family", "test"},
            {"vendor", "Test"},
            {"tier", "standard"},
            {"deployment", deployment},
            {"status", "active"},
            {"contextWindow", 128000},
            {"maxOutputTokens", 16384},
            {"defaultMaxOutputTokens", 4096},
            {"defaultTemperature", 0.7},
            {"supportsTemperature", true},
            {"usesMaxCompletionTokens", false},
            {"modalities", QJsonObject{{"input", QJsonArray{"text"}}, {"output", QJsonArray{"text"}}}},
            {"capabilities", capabilities()},
            {"reasoningEffortLevels", QJsonArray{}},
            {"recommendedFor", QJsonArray{}},
            {"tags", QJsonArray{}},
            {"sortOrder", 10},
            {"summary", localized("A model", "Bir model")},
            {"strengths", QJsonObject{{"en", QJsonArray{"fast"}}, {"tr", QJsonArray{"hızlı"}}}},
            {"limitations", QJsonObject{{"en", QJsonArray{}}, {"tr", QJsonArray{}}}}};
}

// The models have no default, so a test names them itself, while the version and lifetime can be
// changed on their own to compare two catalogues.
inline QJsonObject document(const QJsonArray& models, const QJsonArray& providers = QJsonArray{provider("openai")},
                            const QString& catalogVersion = "2026.12.1", qint64 ttlSeconds = 3600) {
    return {{"schemaVersion", 1},
            {"catalogVersion", catalogVersion},
            {"updatedAt", "2026-12-01T00:00:00Z"},
            {"ttlSeconds", ttlSeconds},
            {"source", "test"},
            {"providers", providers},
            {"models", models}};
}

// The compact form has no line breaks or indentation.
inline QByteArray bytes(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace CatalogFixtures
