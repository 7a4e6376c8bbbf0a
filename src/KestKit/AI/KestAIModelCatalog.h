#pragma once
// The AI model catalogue as one JSON document: which providers and models exist, what each model can
// do, what it costs, how fast and how good it is and what a local run needs; the sync record kept
// beside the cached copy; a model found on a local model server; and a snapshot of all three.
//
// Decoding is strict and all or nothing: every key is the field's own name (case-sensitive); a
// required key that is missing or null, or a present key of the wrong JSON type (a string for an
// integer, 1.5 or 2^63 for an integer, a number for a flag), fails the record and every record that
// holds it, up to the whole document. Nothing is skipped, repaired or defaulted. Integers are exact
// signed 64-bit values; numbers are doubles (a JSON integer is accepted). Encoding writes the same
// keys, and no key at all for an empty optional field.
//
// Lookups are linear scans in catalogue order and return the first match; identifiers need not be
// unique. Nothing here reads files, touches the network or reads the clock.
// Threading: plain values, safe to copy between threads; every function is pure.
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct KestAILocalizedText {
    QString tr;
    QString en;

    // Turkish gives `tr` (or `en` when `tr` is empty); every other language `en` (or `tr`). Nothing
    // is trimmed: a text of blanks counts as present.
    QString resolved(KestLanguage language) const;
    bool operator==(const KestAILocalizedText&) const = default;
    static std::optional<KestAILocalizedText> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAILocalizedList {
    QStringList tr;
    QStringList en;

    // The same rule with lists: an empty list gives way to the other language's.
    QStringList resolved(KestLanguage language) const;
    bool operator==(const KestAILocalizedList&) const = default;
    static std::optional<KestAILocalizedList> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIProviderSpec {
    QString id;
    QString name;
    QString shortName;
    QString deployment;
    QString apiFormat;
    QString defaultBaseUrl;
    QString chatPath;
    QString modelsPath;
    QString authType;
    QString authHeader;
    bool requiresApiKey = false;
    QString apiKeyPrefix;
    QString website;
    QString apiKeyUrl;
    QString docsUrl;
    QString status;
    QString accentColor;
    qint64 sortOrder = 0;
    KestAILocalizedText description;

    // `deployment` lower-cased is exactly "local" (no trimming).
    bool isLocal() const;
    bool operator==(const KestAIProviderSpec&) const = default;
    static std::optional<KestAIProviderSpec> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIModelModalities {
    QStringList input;
    QStringList output;
    bool operator==(const KestAIModelModalities&) const = default;
    static std::optional<KestAIModelModalities> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIModelCapabilities {
    bool toolCalling = false;
    bool parallelToolCalling = false;
    bool vision = false;
    bool reasoning = false;
    bool structuredOutputs = false;
    bool jsonMode = false;
    bool streaming = false;
    bool systemPrompt = false;
    bool promptCaching = false;
    bool webSearch = false;
    bool computerUse = false;
    bool codeExecution = false;
    bool pdfInput = false;
    bool audioInput = false;
    bool audioOutput = false;
    bool operator==(const KestAIModelCapabilities&) const = default;
    static std::optional<KestAIModelCapabilities> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIModelPricing {
    QString currency;
    std::optional<double> inputPer1M;
    std::optional<double> outputPer1M;
    std::optional<double> cachedInputPer1M;
    std::optional<double> cacheWritePer1M;
    std::optional<double> batchInputPer1M;
    std::optional<double> batchOutputPer1M;
    bool freeTierAvailable = false;

    // Input and output prices each empty or zero; the other prices and the free tier play no part.
    bool isFree() const;
    bool operator==(const KestAIModelPricing&) const = default;
    static std::optional<KestAIModelPricing> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIModelPerformance {
    QString speedTier;
    std::optional<qint64> tokensPerSecEstimate;
    std::optional<qint64> ttftMsEstimate;
    std::optional<qint64> qualityScore;
    std::optional<qint64> codingScore;
    std::optional<qint64> agenticScore;
    std::optional<qint64> visionScore;
    std::optional<qint64> reasoningScore;
    bool operator==(const KestAIModelPerformance&) const = default;
    static std::optional<KestAIModelPerformance> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAILocalModelSpecs {
    std::optional<double> parameterSizeB;
    std::optional<double> activeParametersB;
    std::optional<QString> architecture;
    std::optional<QString> quantizationDefault;
    std::optional<QStringList> quantizations;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<double> diskSizeGb;
    std::optional<qint64> kvCacheMbPer4k;
    std::optional<bool> appleSiliconOptimized;
    std::optional<QString> ollamaTag;
    std::optional<QString> lmStudioId;
    std::optional<QString> mlxRepo;
    std::optional<QString> huggingFaceRepo;
    bool operator==(const KestAILocalModelSpecs&) const = default;
    static std::optional<KestAILocalModelSpecs> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

// How a model fits the host's memory. Never written to a file.
enum class KestAIRamFit { comfortable, tight, exceeds, cloud };

template <>
struct KestRawValues<KestAIRamFit> {
    static constexpr std::array<std::pair<KestAIRamFit, std::string_view>, 4> table{{
        {KestAIRamFit::comfortable, "comfortable"},
        {KestAIRamFit::tight, "tight"},
        {KestAIRamFit::exceeds, "exceeds"},
        {KestAIRamFit::cloud, "cloud"},
    }};
};
KEST_CHECK_RAW_VALUES(KestAIRamFit);

struct KestAIModelSpec {
    QString id;
    QString providerId;
    QString apiModelId;
    QStringList aliases;
    QString displayName;
    QString family;
    QString vendor;
    QString tier;
    QString deployment;
    QString status;
    std::optional<QString> releaseDate;
    std::optional<QString> knowledgeCutoff;
    std::optional<QString> license;
    qint64 contextWindow = 0;
    qint64 maxOutputTokens = 0;
    qint64 defaultMaxOutputTokens = 0;
    double defaultTemperature = 0;
    bool supportsTemperature = false;
    bool usesMaxCompletionTokens = false;
    KestAIModelModalities modalities;
    KestAIModelCapabilities capabilities;
    QStringList reasoningEffortLevels;
    std::optional<KestAIModelPricing> pricing;
    std::optional<KestAIModelPerformance> performance;
    std::optional<KestAILocalModelSpecs> localSpecs;
    QStringList recommendedFor;
    QStringList tags;
    qint64 sortOrder = 0;
    KestAILocalizedText summary;
    KestAILocalizedList strengths;
    KestAILocalizedList limitations;

    bool isLocal() const;
    // `cloud` for a model that is not local or states no local needs; else the host's memory (in
    // the unit of `minRamGb`) against the recommended amount (`comfortable`) and the least amount
    // (`tight`), with 8 and 1.5 × the least as the stand-ins for missing values. The two bounds are
    // taken as stated, not reordered; a host of NaN `exceeds`.
    KestAIRamFit ramFit(double hostRamGB) const;
    bool operator==(const KestAIModelSpec&) const = default;
    static std::optional<KestAIModelSpec> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

struct KestAIModelCatalogDocument {
    qint64 schemaVersion = 0;  // carried as read: every version is read with this one layout
    QString catalogVersion;
    QString updatedAt;
    qint64 ttlSeconds = 0;
    QString source;
    QList<KestAIProviderSpec> providers;
    QList<KestAIModelSpec> models;

    // The first provider whose `id` equals `id` ignoring letter case; neither side is trimmed.
    std::optional<KestAIProviderSpec> provider(const QString& id) const;
    // The argument trimmed and lower-cased against each model's id, API model id and aliases
    // lower-cased (never trimmed); the first model that matches. A blank argument finds none.
    std::optional<KestAIModelSpec> model(const QString& idOrAlias) const;
    // `models(providerId:deployment:recommendedFor:…)` of the catalogue (the name `models` is the
    // field): every model that passes each test that is on, in catalogue order. An absent or empty
    // text and a false flag switch their test off. Provider and deployment ignore letter case;
    // `recommendedFor` must equal an entry exactly.
    QList<KestAIModelSpec> filteredModels(const std::optional<QString>& providerId = std::nullopt,
                                          const std::optional<QString>& deployment = std::nullopt,
                                          const std::optional<QString>& recommendedFor = std::nullopt,
                                          bool requiringToolCalling = false, bool requiringVision = false) const;

    bool operator==(const KestAIModelCatalogDocument&) const = default;
    static std::optional<KestAIModelCatalogDocument> fromJson(const QJsonValue& value);
    // Parses the bytes first; anything but one JSON object that decodes is none.
    static std::optional<KestAIModelCatalogDocument> fromJsonBytes(const QByteArray& bytes);
    QJsonObject toJson() const;
};

// Where the current document came from.
enum class KestAICatalogOrigin { remote, localCache, bundled };

template <>
struct KestRawValues<KestAICatalogOrigin> {
    static constexpr std::array<std::pair<KestAICatalogOrigin, std::string_view>, 3> table{{
        {KestAICatalogOrigin::remote, "remote"},
        {KestAICatalogOrigin::localCache, "localCache"},
        {KestAICatalogOrigin::bundled, "bundled"},
    }};
};
KEST_CHECK_RAW_VALUES(KestAICatalogOrigin);

// The sync record kept beside the cached document. Its fields change in place as a sync is recorded.
struct KestAIModelSyncMeta {
    std::optional<QString> etag;
    std::optional<QString> lastSyncedAt;   // ISO 8601
    std::optional<QString> lastCheckedAt;  // ISO 8601
    QString sourceUrl;
    std::optional<QString> catalogVersion;
    KestAICatalogOrigin origin = KestAICatalogOrigin::bundled;

    KestAIModelSyncMeta() = default;
    KestAIModelSyncMeta(std::optional<QString> etag_, std::optional<QString> lastSyncedAt_,
                        std::optional<QString> lastCheckedAt_, QString sourceUrl_,
                        std::optional<QString> catalogVersion_, KestAICatalogOrigin origin_)
        : etag(std::move(etag_)),
          lastSyncedAt(std::move(lastSyncedAt_)),
          lastCheckedAt(std::move(lastCheckedAt_)),
          sourceUrl(std::move(sourceUrl_)),
          catalogVersion(std::move(catalogVersion_)),
          origin(origin_) {}
    // The other four fields empty.
    KestAIModelSyncMeta(QString sourceUrl_, KestAICatalogOrigin origin_)
        : sourceUrl(std::move(sourceUrl_)), origin(origin_) {}

    bool operator==(const KestAIModelSyncMeta&) const = default;
    static std::optional<KestAIModelSyncMeta> fromJson(const QJsonValue& value);
    QJsonObject toJson() const;
};

// A model that a local model server reports. Not coded as JSON.
struct KestAIDiscoveredLocalModel {
    QString id;  // the server's kind and its name for the model: "ollama/llama3.2", "lmstudio/…"
    QString providerId;
    QString apiModelId;
    QString displayName;
    std::optional<qint64> sizeBytes;
    std::optional<KestAIModelSpec> catalogMatch;
    bool operator==(const KestAIDiscoveredLocalModel&) const = default;
};

struct KestAIModelCatalogSnapshot {
    KestAIModelCatalogDocument document;
    KestAIModelSyncMeta meta;
    QList<KestAIDiscoveredLocalModel> discoveredLocalModels;
    bool operator==(const KestAIModelCatalogSnapshot&) const = default;
};

// Memberwise, in declared order: equal records hash alike.
size_t qHash(const KestAILocalizedText& value, size_t seed = 0) noexcept;
size_t qHash(const KestAILocalizedList& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIProviderSpec& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIModelModalities& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIModelCapabilities& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIModelPricing& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIModelPerformance& value, size_t seed = 0) noexcept;
size_t qHash(const KestAILocalModelSpecs& value, size_t seed = 0) noexcept;
size_t qHash(const KestAIModelSpec& value, size_t seed = 0) noexcept;
