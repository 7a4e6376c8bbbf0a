/*
 * Turns the model catalogue and its sync record into JSON and back, answers lookups over the
 * decoded document and hashes its records. Each record has one field list, readFields, which
 * serves two roads: fromJson walks a QJsonValue with KestJSONReader, while fromJsonBytes parses
 * raw bytes into a KestSuiteJSON tree and walks that with SuiteReader. On both roads the reader
 * remembers the first failure, and the result is thrown away if it failed, so a caller gets a
 * complete record or none. The toJson methods repeat the same keys by hand, so a new field has to
 * be added to the struct, its readFields, its toJson and its qHash together. Nothing is shared
 * between calls.
 */
#include "KestKit/AI/KestAIModelCatalog.h"

#include "KestKit/System/KestSuiteJSON.h"
#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace {

// An empty list becomes an empty array rather than nothing, so a required list key is still
// written and can be read back.
QJsonArray arrayOf(const QStringList& items) {
    QJsonArray array;
    for (const QString& item : items)
        array.append(item);
    return array;
}

// Keeps the order of the list, which matters because provider() and model() return the first match
// in that order.
template <typename T>
QJsonArray arrayOfRecords(const QList<T>& items) {
    QJsonArray array;
    for (const T& item : items)
        array.append(item.toJson());
    return array;
}

// The put overloads write nothing for an empty optional, and readIfPresent turns the missing key
// back into an empty optional, so the two states survive a round trip. An optional that holds an
// empty text is still written, as "".
void put(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<double>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
// An overload of its own lets the integer reach QJsonValue as a qint64 instead of passing through
// double, which would round values beyond 2^53.
void put(QJsonObject& object, const char* key, const std::optional<qint64>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
void put(QJsonObject& object, const char* key, const std::optional<bool>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}
// A list that is present but empty is written as [] and so stays distinct from an absent one.
void put(QJsonObject& object, const char* key, const std::optional<QStringList>& value) {
    if (value) object.insert(QLatin1String(key), arrayOf(*value));
}
// The nested record leaves out its own empty fields, so a record with nothing set is written as {}
// and is read back as present if none of its keys are required, as with KestAILocalModelSpecs.
template <typename T>
void putRecord(QJsonObject& object, const char* key, const std::optional<T>& value) {
    if (value) object.insert(QLatin1String(key), value->toJson());
}

// Hashing feeds the fields in declared order; an empty optional hashes apart from every value.
size_t hashOne(size_t seed, const QString& v) {
    return qHash(v, seed);
}
size_t hashOne(size_t seed, bool v) {
    return qHash(v, seed);
}
size_t hashOne(size_t seed, qint64 v) {
    return qHash(v, seed);
}
// Qt hashes 0.0 and -0.0 alike, which is needed here because the defaulted operator== of the
// records treats them as equal.
size_t hashOne(size_t seed, double v) {
    return qHash(v, seed);
}
// The order of the items counts, as it does in list equality.
size_t hashOne(size_t seed, const QStringList& v) {
    return qHashRange(v.begin(), v.end(), seed);
}
// Takes the catalogue's own records when they are nested in another record. The qualified name
// ::qHash is looked up where this template is written, not where it is used, so a record's qHash
// must already be declared in the header for its type to be accepted.
template <typename T>
requires requires(const T& t) {
    ::qHash(t, size_t(0));
}
size_t hashOne(size_t seed, const T& v) {
    return ::qHash(v, seed);
}
template <typename T>
size_t hashOne(size_t seed, const std::optional<T>& v) {
    // Presence is hashed first: 1 for a value, whose result then seeds the hash of the value
    // itself, and 0 for none. An absent price and a price of 0 therefore take different paths.
    // This template stands below the plain overloads because qint64, double and bool bring no
    // argument-dependent lookup, so only overloads declared above it are found.
    return v ? hashOne(qHash(1, seed), *v) : qHash(0, seed);
}
// Each field is hashed on its own with seed 0 and then folded into the running seed. For fields a
// and b the result is combine(combine(seed, hash(a)), hash(b)). The comma fold runs strictly left
// to right, so the order of the arguments is part of the hash.
template <typename... Fields>
size_t hashFields(size_t seed, const Fields&... fields) {
    QtPrivate::QHashCombine combine;
    ((seed = combine(seed, hashOne(0, fields))), ...);
    return seed;
}

// Providers and models share this one test. Every other word counts as not local, and for a model
// that makes ramFit answer cloud.
bool isLocalDeployment(const QString& deployment) {
    return deployment.toLower() == u"local";
}

}  // namespace

namespace {

// Declared first: the decoders below name them.
template <class R>
void readFields(R& r, KestAILocalizedText& out);
template <class R>
void readFields(R& r, KestAILocalizedList& out);
template <class R>
void readFields(R& r, KestAIProviderSpec& out);
template <class R>
void readFields(R& r, KestAIModelModalities& out);
template <class R>
void readFields(R& r, KestAIModelCapabilities& out);
template <class R>
void readFields(R& r, KestAIModelPricing& out);
template <class R>
void readFields(R& r, KestAIModelPerformance& out);
template <class R>
void readFields(R& r, KestAILocalModelSpecs& out);
template <class R>
void readFields(R& r, KestAIModelSpec& out);
template <class R>
void readFields(R& r, KestAIModelCatalogDocument& out);
template <class R>
void readFields(R& r, KestAIModelSyncMeta& out);

// ---- decoding ----
//
// The same field lists read a QJsonValue (through KestJSONReader) and the kit's own one-pass JSON
// tree (through SuiteReader below): bytes from a server take the second road, which builds no
// document of its own and reads each text once, straight into the record.

using SuiteValue = KestSuiteJSON::Value;

// The road behind every fromJson. The record is built in a local and handed out only after the
// reader reports no failure, so fields that were filled before a failure never reach the caller.
template <class T>
std::optional<T> decodeQt(const QJsonValue& value) {
    // Null, undefined, arrays and plain values are all turned away here, before a reader is built.
    if (!value.isObject()) return std::nullopt;
    KestJSONReader reader(value.toObject());
    T out{};
    readFields(reader, out);
    if (reader.failed()) return std::nullopt;
    return out;
}

using KestSuiteJSON::decode;
// The tree keeps whole numbers and fractions in separate members, and isInteger tells which one
// holds the value. A price written as 3 is thus accepted and becomes 3.0, while integers beyond
// 2^53 are rounded to the nearest double.
bool decode(const SuiteValue& v, double& out) {
    if (v.type != SuiteValue::Type::number) return false;
    out = v.isInteger ? double(v.integer) : v.number;
    return true;
}
// Declared ahead of its body because decoding is recursive: decodeRecord runs readFields, which
// calls the reader's require, which calls decode, which comes back here for a nested record.
template <class T>
bool decodeRecord(const SuiteValue& v, T& out);
// One overload for each record that sits inside another record or a list. They must stand above
// the list decoder and SuiteReader: the records live in the global namespace, so
// argument-dependent lookup would not find an overload that is declared later in this unnamed
// namespace.
bool decode(const SuiteValue& v, KestAILocalizedText& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAILocalizedList& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIProviderSpec& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIModelModalities& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIModelCapabilities& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIModelPricing& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIModelPerformance& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAILocalModelSpecs& out) {
    return decodeRecord(v, out);
}
bool decode(const SuiteValue& v, KestAIModelSpec& out) {
    return decodeRecord(v, out);
}
// One bad item fails the whole list, and through require the record that holds it. A catalogue in
// which a single model lacks its "id" therefore gives no document at all.
template <class T>
bool decode(const SuiteValue& v, QList<T>& out) {
    if (v.type != SuiteValue::Type::array) return false;
    QList<T> items;
    items.reserve(qsizetype(v.items.size()));
    for (const SuiteValue& item : v.items) {
        // A fresh value for each item, so nothing carries over from the one before.
        T decoded{};
        if (!decode(item, decoded)) return false;
        items.append(std::move(decoded));
    }
    // The result is assigned last, so a list that fails leaves the caller's list as it was.
    out = std::move(items);
    return true;
}

// Walks one object of the kit's tree with the calls that readFields makes: require, readIfPresent
// and failed. A failure is never cleared, so one reader serves one record.
class SuiteReader {
public:
    explicit SuiteReader(const SuiteValue& object) : object_(object) {}

    template <class T>
    void require(const char* key, T& out) {
        // After the first failure every later call returns at once. That lets the field lists run
        // straight through without a check after each key.
        if (failed_) return;
        const SuiteValue* value = object_.member(key);
        // An explicit null counts as missing. A nested record is decoded straight into out, so it
        // may be half filled when this fails: with "tr" present and "en" missing, out.tr is
        // already set. The caller has to discard the record.
        if (!value || value->isNull() || !decode(*value, out)) failed_ = true;
    }
    template <class T>
    void readIfPresent(const char* key, std::optional<T>& out) {
        if (failed_) return;
        const SuiteValue* value = object_.member(key);
        // Absent and null both clear the field, so a value that was there before the read does not
        // survive it.
        if (!value || value->isNull()) {
            out.reset();
            return;
        }
        T decoded{};
        // A value of the wrong type is an error and not an absence: "minRamGb": "16" fails the
        // record instead of leaving the field empty.
        if (!decode(*value, decoded)) {
            failed_ = true;
            return;
        }
        out = std::move(decoded);
    }
    bool failed() const { return failed_; }

private:
    // Held by reference, so the tree must outlive the reader. decodeRecord keeps the reader on its
    // own stack, within the life of the value.
    const SuiteValue& object_;
    bool failed_ = false;
};

// Each record's keys, in declared order, once for both JSON trees.
template <class R>
void readFields(R& r, KestAILocalizedText& out) {
    r.require("tr", out.tr);
    r.require("en", out.en);
}

// Both languages must be present, but an empty array is enough; resolved() then falls back to the
// other one.
template <class R>
void readFields(R& r, KestAILocalizedList& out) {
    r.require("tr", out.tr);
    r.require("en", out.en);
}

// No key is optional here, whatever the others say. A provider with requiresApiKey false must
// still carry apiKeyPrefix and apiKeyUrl, if only as empty texts.
template <class R>
void readFields(R& r, KestAIProviderSpec& out) {
    r.require("id", out.id);
    r.require("name", out.name);
    r.require("shortName", out.shortName);
    r.require("deployment", out.deployment);
    r.require("apiFormat", out.apiFormat);
    r.require("defaultBaseUrl", out.defaultBaseUrl);
    r.require("chatPath", out.chatPath);
    r.require("modelsPath", out.modelsPath);
    r.require("authType", out.authType);
    r.require("authHeader", out.authHeader);
    r.require("requiresApiKey", out.requiresApiKey);
    r.require("apiKeyPrefix", out.apiKeyPrefix);
    r.require("website", out.website);
    r.require("apiKeyUrl", out.apiKeyUrl);
    r.require("docsUrl", out.docsUrl);
    r.require("status", out.status);
    r.require("accentColor", out.accentColor);
    r.require("sortOrder", out.sortOrder);
    r.require("description", out.description);
}

template <class R>
void readFields(R& r, KestAIModelModalities& out) {
    r.require("input", out.input);
    r.require("output", out.output);
}

// A missing flag is a failure and is not read as false. Adding a required flag here makes every
// document written without it unreadable; readIfPresent with an optional field would avoid that.
template <class R>
void readFields(R& r, KestAIModelCapabilities& out) {
    r.require("toolCalling", out.toolCalling);
    r.require("parallelToolCalling", out.parallelToolCalling);
    r.require("vision", out.vision);
    r.require("reasoning", out.reasoning);
    r.require("structuredOutputs", out.structuredOutputs);
    r.require("jsonMode", out.jsonMode);
    r.require("streaming", out.streaming);
    r.require("systemPrompt", out.systemPrompt);
    r.require("promptCaching", out.promptCaching);
    r.require("webSearch", out.webSearch);
    r.require("computerUse", out.computerUse);
    r.require("codeExecution", out.codeExecution);
    r.require("pdfInput", out.pdfInput);
    r.require("audioInput", out.audioInput);
    r.require("audioOutput", out.audioOutput);
}

// The prices may be absent one by one, but currency and freeTierAvailable may not.
template <class R>
void readFields(R& r, KestAIModelPricing& out) {
    r.require("currency", out.currency);
    r.readIfPresent("inputPer1M", out.inputPer1M);
    r.readIfPresent("outputPer1M", out.outputPer1M);
    r.readIfPresent("cachedInputPer1M", out.cachedInputPer1M);
    r.readIfPresent("cacheWritePer1M", out.cacheWritePer1M);
    r.readIfPresent("batchInputPer1M", out.batchInputPer1M);
    r.readIfPresent("batchOutputPer1M", out.batchOutputPer1M);
    r.require("freeTierAvailable", out.freeTierAvailable);
}

// The estimates and scores are whole numbers: a qualityScore of 87.5 fails the record rather than
// being rounded.
template <class R>
void readFields(R& r, KestAIModelPerformance& out) {
    r.require("speedTier", out.speedTier);
    r.readIfPresent("tokensPerSecEstimate", out.tokensPerSecEstimate);
    r.readIfPresent("ttftMsEstimate", out.ttftMsEstimate);
    r.readIfPresent("qualityScore", out.qualityScore);
    r.readIfPresent("codingScore", out.codingScore);
    r.readIfPresent("agenticScore", out.agenticScore);
    r.readIfPresent("visionScore", out.visionScore);
    r.readIfPresent("reasoningScore", out.reasoningScore);
}

// With no required key, even {} decodes. The result still differs from an absent localSpecs:
// ramFit then works with its default amounts instead of answering cloud.
template <class R>
void readFields(R& r, KestAILocalModelSpecs& out) {
    r.readIfPresent("parameterSizeB", out.parameterSizeB);
    r.readIfPresent("activeParametersB", out.activeParametersB);
    r.readIfPresent("architecture", out.architecture);
    r.readIfPresent("quantizationDefault", out.quantizationDefault);
    r.readIfPresent("quantizations", out.quantizations);
    r.readIfPresent("minRamGb", out.minRamGb);
    r.readIfPresent("recommendedRamGb", out.recommendedRamGb);
    r.readIfPresent("diskSizeGb", out.diskSizeGb);
    r.readIfPresent("kvCacheMbPer4k", out.kvCacheMbPer4k);
    r.readIfPresent("appleSiliconOptimized", out.appleSiliconOptimized);
    r.readIfPresent("ollamaTag", out.ollamaTag);
    r.readIfPresent("lmStudioId", out.lmStudioId);
    r.readIfPresent("mlxRepo", out.mlxRepo);
    r.readIfPresent("huggingFaceRepo", out.huggingFaceRepo);
}

template <class R>
void readFields(R& r, KestAIModelSpec& out) {
    r.require("id", out.id);
    r.require("providerId", out.providerId);
    r.require("apiModelId", out.apiModelId);
    r.require("aliases", out.aliases);
    r.require("displayName", out.displayName);
    r.require("family", out.family);
    r.require("vendor", out.vendor);
    r.require("tier", out.tier);
    r.require("deployment", out.deployment);
    r.require("status", out.status);
    r.readIfPresent("releaseDate", out.releaseDate);
    r.readIfPresent("knowledgeCutoff", out.knowledgeCutoff);
    r.readIfPresent("license", out.license);
    r.require("contextWindow", out.contextWindow);
    r.require("maxOutputTokens", out.maxOutputTokens);
    r.require("defaultMaxOutputTokens", out.defaultMaxOutputTokens);
    r.require("defaultTemperature", out.defaultTemperature);
    r.require("supportsTemperature", out.supportsTemperature);
    r.require("usesMaxCompletionTokens", out.usesMaxCompletionTokens);
    r.require("modalities", out.modalities);
    r.require("capabilities", out.capabilities);
    r.require("reasoningEffortLevels", out.reasoningEffortLevels);
    // Optional only as a whole. Once "pricing" is present and not null it must decode fully, so a
    // pricing object without "currency" fails the model, then the list of models and then the
    // document.
    r.readIfPresent("pricing", out.pricing);
    r.readIfPresent("performance", out.performance);
    r.readIfPresent("localSpecs", out.localSpecs);
    r.require("recommendedFor", out.recommendedFor);
    r.require("tags", out.tags);
    r.require("sortOrder", out.sortOrder);
    r.require("summary", out.summary);
    r.require("strengths", out.strengths);
    r.require("limitations", out.limitations);
}

template <class R>
void readFields(R& r, KestAIModelCatalogDocument& out) {
    // Only stored, never compared, so a document with another version number decodes as long as
    // its keys fit.
    r.require("schemaVersion", out.schemaVersion);
    r.require("catalogVersion", out.catalogVersion);
    r.require("updatedAt", out.updatedAt);
    r.require("ttlSeconds", out.ttlSeconds);
    r.require("source", out.source);
    // The two lists are read independently. A model's providerId is not matched against the
    // providers, and repeated ids are kept.
    r.require("providers", out.providers);
    r.require("models", out.models);
}

// The origin must be in the JSON: the struct's default of bundled does not stand in for a missing
// key.
template <class R>
void readFields(R& r, KestAIModelSyncMeta& out) {
    r.readIfPresent("etag", out.etag);
    r.readIfPresent("lastSyncedAt", out.lastSyncedAt);
    r.readIfPresent("lastCheckedAt", out.lastCheckedAt);
    r.require("sourceUrl", out.sourceUrl);
    r.readIfPresent("catalogVersion", out.catalogVersion);
    r.require("origin", out.origin);
}

// False can leave out partly filled, so callers must drop it. fromJsonBytes does so by returning
// none, and the list decoder by never appending the item.
template <class T>
bool decodeRecord(const SuiteValue& v, T& out) {
    if (v.type != SuiteValue::Type::object) return false;
    SuiteReader reader(v);
    readFields(reader, out);
    return !reader.failed();
}

}  // namespace

// The result is empty only when both texts are. With tr empty and en "Fast", Turkish gets "Fast".
QString KestAILocalizedText::resolved(KestLanguage language) const {
    if (language == KestLanguage::tr) return tr.isEmpty() ? en : tr;
    return en.isEmpty() ? tr : en;
}

std::optional<KestAILocalizedText> KestAILocalizedText::fromJson(const QJsonValue& value) {
    return decodeQt<KestAILocalizedText>(value);
}

// Both keys are written even when a text is empty, because decoding requires both.
QJsonObject KestAILocalizedText::toJson() const {
    return {{QStringLiteral("tr"), tr}, {QStringLiteral("en"), en}};
}

// The fallback takes the list as a whole and does not fill gaps: with one Turkish entry and three
// English ones, Turkish gets the one entry.
QStringList KestAILocalizedList::resolved(KestLanguage language) const {
    if (language == KestLanguage::tr) return tr.isEmpty() ? en : tr;
    return en.isEmpty() ? tr : en;
}

std::optional<KestAILocalizedList> KestAILocalizedList::fromJson(const QJsonValue& value) {
    return decodeQt<KestAILocalizedList>(value);
}

QJsonObject KestAILocalizedList::toJson() const {
    return {{QStringLiteral("tr"), arrayOf(tr)}, {QStringLiteral("en"), arrayOf(en)}};
}

bool KestAIProviderSpec::isLocal() const {
    return isLocalDeployment(deployment);
}

std::optional<KestAIProviderSpec> KestAIProviderSpec::fromJson(const QJsonValue& value) {
    return decodeQt<KestAIProviderSpec>(value);
}

// Every key that decoding requires is written here; leaving one out would make the output
// unreadable to fromJson. The order of the entries has no effect, since QJsonObject keeps its keys
// sorted.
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
    return decodeQt<KestAIModelModalities>(value);
}

QJsonObject KestAIModelModalities::toJson() const {
    return {{QStringLiteral("input"), arrayOf(input)}, {QStringLiteral("output"), arrayOf(output)}};
}

std::optional<KestAIModelCapabilities> KestAIModelCapabilities::fromJson(const QJsonValue& value) {
    return decodeQt<KestAIModelCapabilities>(value);
}

// False flags are written out too, since a missing flag would fail the decode.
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
    // Each price is tested for presence before it is dereferenced. Input 0 with output 0.6 is not
    // free, while a record that states only a cachedInputPer1M of 0.5 is, because input and output
    // are both absent.
    return (!inputPer1M || *inputPer1M == 0) && (!outputPer1M || *outputPer1M == 0);
}

std::optional<KestAIModelPricing> KestAIModelPricing::fromJson(const QJsonValue& value) {
    return decodeQt<KestAIModelPricing>(value);
}

// The required keys go in at once and the optional prices follow through put, so an unknown price
// stays unknown instead of turning into 0.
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
    return decodeQt<KestAIModelPerformance>(value);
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
    return decodeQt<KestAILocalModelSpecs>(value);
}

// Starts from an empty object because every field is optional, so the result may well be {}.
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

bool KestAIModelSpec::isLocal() const {
    return isLocalDeployment(deployment);
}

KestAIRamFit KestAIModelSpec::ramFit(double hostRamGB) const {
    // Comes first, so a model that is not local answers cloud even if it carries localSpecs. It
    // also guards the dereferences below.
    if (!isLocal() || !localSpecs) return KestAIRamFit::cloud;
    const double minimum = localSpecs->minRamGb.value_or(8.0);
    // The missing bound is derived from the minimum, whether that was stated or defaulted. A
    // minRamGb of 16 alone gives 24, so a host with 20 is tight; with neither value the bounds are
    // 8 and 12.
    const double recommended = localSpecs->recommendedRamGb.value_or(minimum * 1.5);
    // The higher bar is normally tested first. If a record states a recommended 8 and a minimum
    // 16, a host with 10 is comfortable, because this line answers before the minimum is looked
    // at. NaN fails both comparisons and falls through to exceeds.
    if (hostRamGB >= recommended) return KestAIRamFit::comfortable;
    if (hostRamGB >= minimum) return KestAIRamFit::tight;
    return KestAIRamFit::exceeds;
}

std::optional<KestAIModelSpec> KestAIModelSpec::fromJson(const QJsonValue& value) {
    return decodeQt<KestAIModelSpec>(value);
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
    // The fields that may be absent are added after the required ones, and each gets a key only if
    // it holds a value.
    put(o, "releaseDate", releaseDate);
    put(o, "knowledgeCutoff", knowledgeCutoff);
    put(o, "license", license);
    putRecord(o, "pricing", pricing);
    putRecord(o, "performance", performance);
    putRecord(o, "localSpecs", localSpecs);
    return o;
}

// Returns a copy, so changing the result leaves the catalogue as it is. An empty argument is
// compared like any other and matches only a provider whose id is empty.
std::optional<KestAIProviderSpec> KestAIModelCatalogDocument::provider(const QString& id) const {
    for (const KestAIProviderSpec& p : providers)
        if (p.id.compare(id, Qt::CaseInsensitive) == 0) return p;
    return std::nullopt;
}

std::optional<KestAIModelSpec> KestAIModelCatalogDocument::model(const QString& idOrAlias) const {
    const QString key = idOrAlias.trimmed().toLower();
    // Without this, a blank argument would match the first model that has an empty API model id or
    // an empty alias.
    if (key.isEmpty()) return std::nullopt;
    // The order of the catalogue outranks the kind of name. If the first model lists an alias that
    // is also the id of the fifth, the first is returned, because all names of one model are tried
    // before the next model.
    for (const KestAIModelSpec& m : models) {
        if (m.id.toLower() == key || m.apiModelId.toLower() == key) return m;
        for (const QString& alias : m.aliases)
            if (alias.toLower() == key) return m;
    }
    return std::nullopt;
}

// The tests are joined by "and": a model is dropped at the first one it fails. With no arguments
// every test is off and the whole list comes back as copies.
QList<KestAIModelSpec> KestAIModelCatalogDocument::filteredModels(const std::optional<QString>& providerId,
                                                                  const std::optional<QString>& deployment,
                                                                  const std::optional<QString>& recommendedFor,
                                                                  bool requiringToolCalling,
                                                                  bool requiringVision) const {
    // Presence is tested before the text is read, and each use below dereferences its optional
    // only after this has returned true.
    const auto on = [](const std::optional<QString>& test) { return test && !test->isEmpty(); };
    QList<KestAIModelSpec> result;
    for (const KestAIModelSpec& m : models) {
        if (on(providerId) && m.providerId.compare(*providerId, Qt::CaseInsensitive) != 0) continue;
        if (on(deployment) && m.deployment.compare(*deployment, Qt::CaseInsensitive) != 0) continue;
        // Case matters here, unlike in the two tests above: "Coding" does not find a model that
        // lists "coding".
        if (on(recommendedFor) && !m.recommendedFor.contains(*recommendedFor)) continue;
        if (requiringToolCalling && !m.capabilities.toolCalling) continue;
        if (requiringVision && !m.capabilities.vision) continue;
        result.append(m);
    }
    return result;
}

std::optional<KestAIModelCatalogDocument> KestAIModelCatalogDocument::fromJson(const QJsonValue& value) {
    return decodeQt<KestAIModelCatalogDocument>(value);
}

// Text that does not parse gives none at the first check. Text that parses to something other than
// an object, such as an array, gives none at the second, inside decodeRecord. The tree stays alive
// until decoding is done, as the reader refers into it.
std::optional<KestAIModelCatalogDocument> KestAIModelCatalogDocument::fromJsonBytes(const QByteArray& bytes) {
    const std::optional<SuiteValue> tree = KestSuiteJSON::parse(bytes);
    if (!tree) return std::nullopt;
    KestAIModelCatalogDocument document;
    if (!decodeRecord(*tree, document)) return std::nullopt;
    return document;
}

// Both lists are written even when empty, since decoding requires the two keys.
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
    return decodeQt<KestAIModelSyncMeta>(value);
}

QJsonObject KestAIModelSyncMeta::toJson() const {
    // QJsonValue takes no scoped enum, so the origin goes out through rawValue.
    QJsonObject o{{QStringLiteral("sourceUrl"), sourceUrl}, {QStringLiteral("origin"), rawValue(origin)}};
    put(o, "etag", etag);
    put(o, "lastSyncedAt", lastSyncedAt);
    put(o, "lastCheckedAt", lastCheckedAt);
    put(o, "catalogVersion", catalogVersion);
    return o;
}

// Hashes the same fields that the defaulted operator== compares, so equal records hash alike. Keep
// to that rule in all these functions: leaving a field out only costs more collisions, but hashing
// something that equality ignores would make equal records miss each other in a QHash.
size_t qHash(const KestAILocalizedText& v, size_t seed) noexcept {
    return hashFields(seed, v.tr, v.en);
}
size_t qHash(const KestAILocalizedList& v, size_t seed) noexcept {
    return hashFields(seed, v.tr, v.en);
}

// The description, a record itself, goes through the constrained hashOne back to its own qHash and
// is folded in as a single value.
size_t qHash(const KestAIProviderSpec& v, size_t seed) noexcept {
    return hashFields(seed, v.id, v.name, v.shortName, v.deployment, v.apiFormat, v.defaultBaseUrl, v.chatPath,
                      v.modelsPath, v.authType, v.authHeader, v.requiresApiKey, v.apiKeyPrefix, v.website, v.apiKeyUrl,
                      v.docsUrl, v.status, v.accentColor, v.sortOrder, v.description);
}

size_t qHash(const KestAIModelModalities& v, size_t seed) noexcept {
    return hashFields(seed, v.input, v.output);
}

size_t qHash(const KestAIModelCapabilities& v, size_t seed) noexcept {
    return hashFields(seed, v.toolCalling, v.parallelToolCalling, v.vision, v.reasoning, v.structuredOutputs,
                      v.jsonMode, v.streaming, v.systemPrompt, v.promptCaching, v.webSearch, v.computerUse,
                      v.codeExecution, v.pdfInput, v.audioInput, v.audioOutput);
}

// Absent and zero prices hash by different paths, in line with operator==, although isFree treats
// them alike.
size_t qHash(const KestAIModelPricing& v, size_t seed) noexcept {
    return hashFields(seed, v.currency, v.inputPer1M, v.outputPer1M, v.cachedInputPer1M, v.cacheWritePer1M,
                      v.batchInputPer1M, v.batchOutputPer1M, v.freeTierAvailable);
}

size_t qHash(const KestAIModelPerformance& v, size_t seed) noexcept {
    return hashFields(seed, v.speedTier, v.tokensPerSecEstimate, v.ttftMsEstimate, v.qualityScore, v.codingScore,
                      v.agenticScore, v.visionScore, v.reasoningScore);
}

// An absent list of quantizations and an empty one are different values to operator==, and the
// optional overload keeps them on different paths here too.
size_t qHash(const KestAILocalModelSpecs& v, size_t seed) noexcept {
    return hashFields(seed, v.parameterSizeB, v.activeParametersB, v.architecture, v.quantizationDefault,
                      v.quantizations, v.minRamGb, v.recommendedRamGb, v.diskSizeGb, v.kvCacheMbPer4k,
                      v.appleSiliconOptimized, v.ollamaTag, v.lmStudioId, v.mlxRepo, v.huggingFaceRepo);
}

// Covers the whole record, including nested and optional ones, so each call walks every text and
// list of the model.
size_t qHash(const KestAIModelSpec& v, size_t seed) noexcept {
    return hashFields(seed, v.id, v.providerId, v.apiModelId, v.aliases, v.displayName, v.family, v.vendor, v.tier,
                      v.deployment, v.status, v.releaseDate, v.knowledgeCutoff, v.license, v.contextWindow,
                      v.maxOutputTokens, v.defaultMaxOutputTokens, v.defaultTemperature, v.supportsTemperature,
                      v.usesMaxCompletionTokens, v.modalities, v.capabilities, v.reasoningEffortLevels, v.pricing,
                      v.performance, v.localSpecs, v.recommendedFor, v.tags, v.sortOrder, v.summary, v.strengths,
                      v.limitations);
}
