#include "KestKit/AI/KestAIModelCatalog.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QJsonArray arrayOf(const QStringList& items) {
    QJsonArray array;
    for (const QString& item : items) array.append(item);
    return array;
}

template <typename T>
QJsonArray arrayOfRecords(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items) array.append(item.toJson());
    return array;
}

void put(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<qint64>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<bool>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<QStringList>& value) {
    if (value) object.insert(QLatin1String(key), arrayOf(*value));
}
template <typename T>
void putRecord(QJsonObject& object, const char* key, const std::optional<T>& value) {
    if (value) object.insert(QLatin1String(key), value->toJson());
}

// Hashing feeds the fields in declared order; an empty optional hashes apart from every value.
size_t hashOne(size_t seed, const QString& v) { return qHash(v, seed); }
size_t hashOne(size_t seed, bool v) { return qHash(v, seed); }
size_t hashOne(size_t seed, qint64 v) { return qHash(v, seed); }
size_t hashOne(size_t seed, double v) { return qHash(v, seed); }
size_t hashOne(size_t seed, const QStringList& v) { return qHashRange(v.begin(), v.end(), seed); }
template <typename T>
    requires requires(const T& t) { ::qHash(t, size_t(0)); }
size_t hashOne(size_t seed, const T& v) {
    return ::qHash(v, seed);
}
template <typename T>
size_t hashOne(size_t seed, const std::optional<T>& v) {
    return v ? hashOne(qHash(1, seed), *v) : qHash(0, seed);
}
template <typename... Fields>
size_t hashFields(size_t seed, const Fields&... fields) {
    QtPrivate::QHashCombine combine;
    ((seed = combine(seed, hashOne(0, fields))), ...);
    return seed;
}

bool isLocalDeployment(const QString& deployment) { return deployment.toLower() == u"local"; }

}  // namespace

QString KestAILocalizedText::resolved(KestLanguage language) const {
    if (language == KestLanguage::tr) return tr.isEmpty() ? en : tr;
    return en.isEmpty() ? tr : en;
}

std::optional<KestAILocalizedText> KestAILocalizedText::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestAILocalizedText text;
    reader.require("tr", text.tr);
    reader.require("en", text.en);
    if (reader.failed()) return std::nullopt;
    return text;
}

QJsonObject KestAILocalizedText::toJson() const { return {{QStringLiteral("tr"), tr}, {QStringLiteral("en"), en}}; }

QStringList KestAILocalizedList::resolved(KestLanguage language) const {
    if (language == KestLanguage::tr) return tr.isEmpty() ? en : tr;
    return en.isEmpty() ? tr : en;
}

std::optional<KestAILocalizedList> KestAILocalizedList::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    KestAILocalizedList list;
    reader.require("tr", list.tr);
    reader.require("en", list.en);
    if (reader.failed()) return std::nullopt;
    return list;
}

QJsonObject KestAILocalizedList::toJson() const {
    return {{QStringLiteral("tr"), arrayOf(tr)}, {QStringLiteral("en"), arrayOf(en)}};
}

bool KestAIProviderSpec::isLocal() const { return isLocalDeployment(deployment); }

std::optional<KestAIProviderSpec> KestAIProviderSpec::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIProviderSpec p;
    r.require("id", p.id);
    r.require("name", p.name);
    r.require("shortName", p.shortName);
    r.require("deployment", p.deployment);
    r.require("apiFormat", p.apiFormat);
    r.require("defaultBaseUrl", p.defaultBaseUrl);
    r.require("chatPath", p.chatPath);
    r.require("modelsPath", p.modelsPath);
    r.require("authType", p.authType);
    r.require("authHeader", p.authHeader);
    r.require("requiresApiKey", p.requiresApiKey);
    r.require("apiKeyPrefix", p.apiKeyPrefix);
    r.require("website", p.website);
    r.require("apiKeyUrl", p.apiKeyUrl);
    r.require("docsUrl", p.docsUrl);
    r.require("status", p.status);
    r.require("accentColor", p.accentColor);
    r.require("sortOrder", p.sortOrder);
    r.require("description", p.description);
    if (r.failed()) return std::nullopt;
    return p;
}

QJsonObject KestAIProviderSpec::toJson() const {
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), name},
            {QStringLiteral("shortName"), shortName},
            {QStringLiteral("deployment"), deployment},
            {QStringLiteral("apiFormat"), apiFormat},
            {QStringLiteral("defaultBaseUrl"), defaultBaseUrl},
            {QStringLiteral("chatPath"), chatPath},
            {QStringLiteral("modelsPath"), modelsPath},
            {QStringLiteral("authType"), authType},
            {QStringLiteral("authHeader"), authHeader},
            {QStringLiteral("requiresApiKey"), requiresApiKey},
            {QStringLiteral("apiKeyPrefix"), apiKeyPrefix},
            {QStringLiteral("website"), website},
            {QStringLiteral("apiKeyUrl"), apiKeyUrl},
            {QStringLiteral("docsUrl"), docsUrl},
            {QStringLiteral("status"), status},
            {QStringLiteral("accentColor"), accentColor},
            {QStringLiteral("sortOrder"), sortOrder},
            {QStringLiteral("description"), description.toJson()}};
}

std::optional<KestAIModelModalities> KestAIModelModalities::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelModalities m;
    r.require("input", m.input);
    r.require("output", m.output);
    if (r.failed()) return std::nullopt;
    return m;
}

QJsonObject KestAIModelModalities::toJson() const {
    return {{QStringLiteral("input"), arrayOf(input)}, {QStringLiteral("output"), arrayOf(output)}};
}

std::optional<KestAIModelCapabilities> KestAIModelCapabilities::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelCapabilities c;
    r.require("toolCalling", c.toolCalling);
    r.require("parallelToolCalling", c.parallelToolCalling);
    r.require("vision", c.vision);
    r.require("reasoning", c.reasoning);
    r.require("structuredOutputs", c.structuredOutputs);
    r.require("jsonMode", c.jsonMode);
    r.require("streaming", c.streaming);
    r.require("systemPrompt", c.systemPrompt);
    r.require("promptCaching", c.promptCaching);
    r.require("webSearch", c.webSearch);
    r.require("computerUse", c.computerUse);
    r.require("codeExecution", c.codeExecution);
    r.require("pdfInput", c.pdfInput);
    r.require("audioInput", c.audioInput);
    r.require("audioOutput", c.audioOutput);
    if (r.failed()) return std::nullopt;
    return c;
}

QJsonObject KestAIModelCapabilities::toJson() const {
    return {{QStringLiteral("toolCalling"), toolCalling},
            {QStringLiteral("parallelToolCalling"), parallelToolCalling},
            {QStringLiteral("vision"), vision},
            {QStringLiteral("reasoning"), reasoning},
            {QStringLiteral("structuredOutputs"), structuredOutputs},
            {QStringLiteral("jsonMode"), jsonMode},
            {QStringLiteral("streaming"), streaming},
            {QStringLiteral("systemPrompt"), systemPrompt},
            {QStringLiteral("promptCaching"), promptCaching},
            {QStringLiteral("webSearch"), webSearch},
            {QStringLiteral("computerUse"), computerUse},
            {QStringLiteral("codeExecution"), codeExecution},
            {QStringLiteral("pdfInput"), pdfInput},
            {QStringLiteral("audioInput"), audioInput},
            {QStringLiteral("audioOutput"), audioOutput}};
}

bool KestAIModelPricing::isFree() const {
    return (!inputPer1M || *inputPer1M == 0) && (!outputPer1M || *outputPer1M == 0);
}

std::optional<KestAIModelPricing> KestAIModelPricing::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelPricing p;
    r.require("currency", p.currency);
    r.readIfPresent("inputPer1M", p.inputPer1M);
    r.readIfPresent("outputPer1M", p.outputPer1M);
    r.readIfPresent("cachedInputPer1M", p.cachedInputPer1M);
    r.readIfPresent("cacheWritePer1M", p.cacheWritePer1M);
    r.readIfPresent("batchInputPer1M", p.batchInputPer1M);
    r.readIfPresent("batchOutputPer1M", p.batchOutputPer1M);
    r.require("freeTierAvailable", p.freeTierAvailable);
    if (r.failed()) return std::nullopt;
    return p;
}

QJsonObject KestAIModelPricing::toJson() const {
    QJsonObject o{{QStringLiteral("currency"), currency}, {QStringLiteral("freeTierAvailable"), freeTierAvailable}};
    put(o, "inputPer1M", inputPer1M);
    put(o, "outputPer1M", outputPer1M);
    put(o, "cachedInputPer1M", cachedInputPer1M);
    put(o, "cacheWritePer1M", cacheWritePer1M);
    put(o, "batchInputPer1M", batchInputPer1M);
    put(o, "batchOutputPer1M", batchOutputPer1M);
    return o;
}

std::optional<KestAIModelPerformance> KestAIModelPerformance::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelPerformance p;
    r.require("speedTier", p.speedTier);
    r.readIfPresent("tokensPerSecEstimate", p.tokensPerSecEstimate);
    r.readIfPresent("ttftMsEstimate", p.ttftMsEstimate);
    r.readIfPresent("qualityScore", p.qualityScore);
    r.readIfPresent("codingScore", p.codingScore);
    r.readIfPresent("agenticScore", p.agenticScore);
    r.readIfPresent("visionScore", p.visionScore);
    r.readIfPresent("reasoningScore", p.reasoningScore);
    if (r.failed()) return std::nullopt;
    return p;
}

QJsonObject KestAIModelPerformance::toJson() const {
    QJsonObject o{{QStringLiteral("speedTier"), speedTier}};
    put(o, "tokensPerSecEstimate", tokensPerSecEstimate);
    put(o, "ttftMsEstimate", ttftMsEstimate);
    put(o, "qualityScore", qualityScore);
    put(o, "codingScore", codingScore);
    put(o, "agenticScore", agenticScore);
    put(o, "visionScore", visionScore);
    put(o, "reasoningScore", reasoningScore);
    return o;
}

std::optional<KestAILocalModelSpecs> KestAILocalModelSpecs::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAILocalModelSpecs s;
    r.readIfPresent("parameterSizeB", s.parameterSizeB);
    r.readIfPresent("activeParametersB", s.activeParametersB);
    r.readIfPresent("architecture", s.architecture);
    r.readIfPresent("quantizationDefault", s.quantizationDefault);
    r.readIfPresent("quantizations", s.quantizations);
    r.readIfPresent("minRamGb", s.minRamGb);
    r.readIfPresent("recommendedRamGb", s.recommendedRamGb);
    r.readIfPresent("diskSizeGb", s.diskSizeGb);
    r.readIfPresent("kvCacheMbPer4k", s.kvCacheMbPer4k);
    r.readIfPresent("appleSiliconOptimized", s.appleSiliconOptimized);
    r.readIfPresent("ollamaTag", s.ollamaTag);
    r.readIfPresent("lmStudioId", s.lmStudioId);
    r.readIfPresent("mlxRepo", s.mlxRepo);
    r.readIfPresent("huggingFaceRepo", s.huggingFaceRepo);
    if (r.failed()) return std::nullopt;
    return s;
}

QJsonObject KestAILocalModelSpecs::toJson() const {
    QJsonObject o;
    put(o, "parameterSizeB", parameterSizeB);
    put(o, "activeParametersB", activeParametersB);
    put(o, "architecture", architecture);
    put(o, "quantizationDefault", quantizationDefault);
    put(o, "quantizations", quantizations);
    put(o, "minRamGb", minRamGb);
    put(o, "recommendedRamGb", recommendedRamGb);
    put(o, "diskSizeGb", diskSizeGb);
    put(o, "kvCacheMbPer4k", kvCacheMbPer4k);
    put(o, "appleSiliconOptimized", appleSiliconOptimized);
    put(o, "ollamaTag", ollamaTag);
    put(o, "lmStudioId", lmStudioId);
    put(o, "mlxRepo", mlxRepo);
    put(o, "huggingFaceRepo", huggingFaceRepo);
    return o;
}

bool KestAIModelSpec::isLocal() const { return isLocalDeployment(deployment); }

KestAIRamFit KestAIModelSpec::ramFit(double hostRamGB) const {
    if (!isLocal() || !localSpecs) return KestAIRamFit::cloud;
    const double minimum = localSpecs->minRamGb.value_or(8.0);
    const double recommended = localSpecs->recommendedRamGb.value_or(minimum * 1.5);
    if (hostRamGB >= recommended) return KestAIRamFit::comfortable;
    if (hostRamGB >= minimum) return KestAIRamFit::tight;
    return KestAIRamFit::exceeds;
}

std::optional<KestAIModelSpec> KestAIModelSpec::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelSpec m;
    r.require("id", m.id);
    r.require("providerId", m.providerId);
    r.require("apiModelId", m.apiModelId);
    r.require("aliases", m.aliases);
    r.require("displayName", m.displayName);
    r.require("family", m.family);
    r.require("vendor", m.vendor);
    r.require("tier", m.tier);
    r.require("deployment", m.deployment);
    r.require("status", m.status);
    r.readIfPresent("releaseDate", m.releaseDate);
    r.readIfPresent("knowledgeCutoff", m.knowledgeCutoff);
    r.readIfPresent("license", m.license);
    r.require("contextWindow", m.contextWindow);
    r.require("maxOutputTokens", m.maxOutputTokens);
    r.require("defaultMaxOutputTokens", m.defaultMaxOutputTokens);
    r.require("defaultTemperature", m.defaultTemperature);
    r.require("supportsTemperature", m.supportsTemperature);
    r.require("usesMaxCompletionTokens", m.usesMaxCompletionTokens);
    r.require("modalities", m.modalities);
    r.require("capabilities", m.capabilities);
    r.require("reasoningEffortLevels", m.reasoningEffortLevels);
    r.readIfPresent("pricing", m.pricing);
    r.readIfPresent("performance", m.performance);
    r.readIfPresent("localSpecs", m.localSpecs);
    r.require("recommendedFor", m.recommendedFor);
    r.require("tags", m.tags);
    r.require("sortOrder", m.sortOrder);
    r.require("summary", m.summary);
    r.require("strengths", m.strengths);
    r.require("limitations", m.limitations);
    if (r.failed()) return std::nullopt;
    return m;
}

QJsonObject KestAIModelSpec::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id},
                  {QStringLiteral("providerId"), providerId},
                  {QStringLiteral("apiModelId"), apiModelId},
                  {QStringLiteral("aliases"), arrayOf(aliases)},
                  {QStringLiteral("displayName"), displayName},
                  {QStringLiteral("family"), family},
                  {QStringLiteral("vendor"), vendor},
                  {QStringLiteral("tier"), tier},
                  {QStringLiteral("deployment"), deployment},
                  {QStringLiteral("status"), status},
                  {QStringLiteral("contextWindow"), contextWindow},
                  {QStringLiteral("maxOutputTokens"), maxOutputTokens},
                  {QStringLiteral("defaultMaxOutputTokens"), defaultMaxOutputTokens},
                  {QStringLiteral("defaultTemperature"), defaultTemperature},
                  {QStringLiteral("supportsTemperature"), supportsTemperature},
                  {QStringLiteral("usesMaxCompletionTokens"), usesMaxCompletionTokens},
                  {QStringLiteral("modalities"), modalities.toJson()},
                  {QStringLiteral("capabilities"), capabilities.toJson()},
                  {QStringLiteral("reasoningEffortLevels"), arrayOf(reasoningEffortLevels)},
                  {QStringLiteral("recommendedFor"), arrayOf(recommendedFor)},
                  {QStringLiteral("tags"), arrayOf(tags)},
                  {QStringLiteral("sortOrder"), sortOrder},
                  {QStringLiteral("summary"), summary.toJson()},
                  {QStringLiteral("strengths"), strengths.toJson()},
                  {QStringLiteral("limitations"), limitations.toJson()}};
    put(o, "releaseDate", releaseDate);
    put(o, "knowledgeCutoff", knowledgeCutoff);
    put(o, "license", license);
    putRecord(o, "pricing", pricing);
    putRecord(o, "performance", performance);
    putRecord(o, "localSpecs", localSpecs);
    return o;
}

std::optional<KestAIProviderSpec> KestAIModelCatalogDocument::provider(const QString& id) const {
    for (const KestAIProviderSpec& p : providers)
        if (p.id.compare(id, Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

std::optional<KestAIModelSpec> KestAIModelCatalogDocument::model(const QString& idOrAlias) const {
    const QString key = idOrAlias.trimmed().toLower();
    if (key.isEmpty()) return std::nullopt;
    for (const KestAIModelSpec& m : models) {
        if (m.id.toLower() == key || m.apiModelId.toLower() == key) return m;
        for (const QString& alias : m.aliases)
            if (alias.toLower() == key) return m;
    }
    return std::nullopt;
}

QList<KestAIModelSpec> KestAIModelCatalogDocument::filteredModels(const std::optional<QString>& providerId,
                                                                  const std::optional<QString>& deployment,
                                                                  const std::optional<QString>& recommendedFor,
                                                                  bool requiringToolCalling,
                                                                  bool requiringVision) const {
    const auto on = [](const std::optional<QString>& test) { return test && !test->isEmpty(); };
    QList<KestAIModelSpec> result;
    for (const KestAIModelSpec& m : models) {
        if (on(providerId) && m.providerId.compare(*providerId, Qt::CaseInsensitive) != 0) continue;
        if (on(deployment) && m.deployment.compare(*deployment, Qt::CaseInsensitive) != 0) continue;
        if (on(recommendedFor) && !m.recommendedFor.contains(*recommendedFor)) continue;
        if (requiringToolCalling && !m.capabilities.toolCalling) continue;
        if (requiringVision && !m.capabilities.vision) continue;
        result.append(m);
    }
    return result;
}

std::optional<KestAIModelCatalogDocument> KestAIModelCatalogDocument::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelCatalogDocument d;
    r.require("schemaVersion", d.schemaVersion);
    r.require("catalogVersion", d.catalogVersion);
    r.require("updatedAt", d.updatedAt);
    r.require("ttlSeconds", d.ttlSeconds);
    r.require("source", d.source);
    r.require("providers", d.providers);
    r.require("models", d.models);
    if (r.failed()) return std::nullopt;
    return d;
}

std::optional<KestAIModelCatalogDocument> KestAIModelCatalogDocument::fromJsonBytes(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
    return fromJson(json.object());
}

QJsonObject KestAIModelCatalogDocument::toJson() const {
    return {{QStringLiteral("schemaVersion"), schemaVersion},
            {QStringLiteral("catalogVersion"), catalogVersion},
            {QStringLiteral("updatedAt"), updatedAt},
            {QStringLiteral("ttlSeconds"), ttlSeconds},
            {QStringLiteral("source"), source},
            {QStringLiteral("providers"), arrayOfRecords(providers)},
            {QStringLiteral("models"), arrayOfRecords(models)}};
}

std::optional<KestAIModelSyncMeta> KestAIModelSyncMeta::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    KestJSONReader r(value.toObject());
    KestAIModelSyncMeta m;
    r.readIfPresent("etag", m.etag);
    r.readIfPresent("lastSyncedAt", m.lastSyncedAt);
    r.readIfPresent("lastCheckedAt", m.lastCheckedAt);
    r.require("sourceUrl", m.sourceUrl);
    r.readIfPresent("catalogVersion", m.catalogVersion);
    r.require("origin", m.origin);
    if (r.failed()) return std::nullopt;
    return m;
}

QJsonObject KestAIModelSyncMeta::toJson() const {
    QJsonObject o{{QStringLiteral("sourceUrl"), sourceUrl}, {QStringLiteral("origin"), rawValue(origin)}};
    put(o, "etag", etag);
    put(o, "lastSyncedAt", lastSyncedAt);
    put(o, "lastCheckedAt", lastCheckedAt);
    put(o, "catalogVersion", catalogVersion);
    return o;
}

size_t qHash(const KestAILocalizedText& v, size_t seed) noexcept { return hashFields(seed, v.tr, v.en); }
size_t qHash(const KestAILocalizedList& v, size_t seed) noexcept { return hashFields(seed, v.tr, v.en); }

size_t qHash(const KestAIProviderSpec& v, size_t seed) noexcept {
    return hashFields(seed, v.id, v.name, v.shortName, v.deployment, v.apiFormat, v.defaultBaseUrl, v.chatPath,
                      v.modelsPath, v.authType, v.authHeader, v.requiresApiKey, v.apiKeyPrefix, v.website,
                      v.apiKeyUrl, v.docsUrl, v.status, v.accentColor, v.sortOrder, v.description);
}

size_t qHash(const KestAIModelModalities& v, size_t seed) noexcept { return hashFields(seed, v.input, v.output); }

size_t qHash(const KestAIModelCapabilities& v, size_t seed) noexcept {
    return hashFields(seed, v.toolCalling, v.parallelToolCalling, v.vision, v.reasoning, v.structuredOutputs,
                      v.jsonMode, v.streaming, v.systemPrompt, v.promptCaching, v.webSearch, v.computerUse,
                      v.codeExecution, v.pdfInput, v.audioInput, v.audioOutput);
}

size_t qHash(const KestAIModelPricing& v, size_t seed) noexcept {
    return hashFields(seed, v.currency, v.inputPer1M, v.outputPer1M, v.cachedInputPer1M, v.cacheWritePer1M,
                      v.batchInputPer1M, v.batchOutputPer1M, v.freeTierAvailable);
}

size_t qHash(const KestAIModelPerformance& v, size_t seed) noexcept {
    return hashFields(seed, v.speedTier, v.tokensPerSecEstimate, v.ttftMsEstimate, v.qualityScore, v.codingScore,
                      v.agenticScore, v.visionScore, v.reasoningScore);
}

size_t qHash(const KestAILocalModelSpecs& v, size_t seed) noexcept {
    return hashFields(seed, v.parameterSizeB, v.activeParametersB, v.architecture, v.quantizationDefault,
                      v.quantizations, v.minRamGb, v.recommendedRamGb, v.diskSizeGb, v.kvCacheMbPer4k,
                      v.appleSiliconOptimized, v.ollamaTag, v.lmStudioId, v.mlxRepo, v.huggingFaceRepo);
}

size_t qHash(const KestAIModelSpec& v, size_t seed) noexcept {
    return hashFields(seed, v.id, v.providerId, v.apiModelId, v.aliases, v.displayName, v.family, v.vendor, v.tier,
                      v.deployment, v.status, v.releaseDate, v.knowledgeCutoff, v.license, v.contextWindow,
                      v.maxOutputTokens, v.defaultMaxOutputTokens, v.defaultTemperature, v.supportsTemperature,
                      v.usesMaxCompletionTokens, v.modalities, v.capabilities, v.reasoningEffortLevels, v.pricing,
                      v.performance, v.localSpecs, v.recommendedFor, v.tags, v.sortOrder, v.summary, v.strengths,
                      v.limitations);
}
