#pragma once
// The one list of models the AI settings card offers: the managed models of the credits gateway, the
// catalogue's models and the models local servers reported that the catalogue does not know, each as
// a `KestUnifiedModelRowItem`, with the model browser's filter categories.
//
// `KestUnifiedCatalogBuilder::buildRows` joins a catalogue document with the discovered local models:
// managed rows first (priority 0 to 2), then unknown local models (10 + their discovery position),
// installed catalogue models (20 + sort order), cloud models (100 + …) and local models that are not
// installed (200 + …); equal priorities by name, case-insensitively under the user's locale, stably.
// A provider and model pair appears once: the first wins.
//
// Threading: plain values and pure functions, safe from any thread (the card calls them on the GUI
// thread). `buildRows` reads the machine's memory size and nothing else.
#include "KestKit/AI/KestAIModelCatalog.h"
#include "KestKit/Localization/KestLanguage.h"
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

enum class KestAIModelFilterCategory { all, kestrolyn, cloud, local, installed, reasoning, vision };

template <>
struct KestRawValues<KestAIModelFilterCategory> {
    static constexpr std::array<std::pair<KestAIModelFilterCategory, std::string_view>, 7> table{{
        {KestAIModelFilterCategory::all, "all"},
        {KestAIModelFilterCategory::kestrolyn, "kestrolyn"},
        {KestAIModelFilterCategory::cloud, "cloud"},
        {KestAIModelFilterCategory::local, "local"},
        {KestAIModelFilterCategory::installed, "installed"},
        {KestAIModelFilterCategory::reasoning, "reasoning"},
        {KestAIModelFilterCategory::vision, "vision"},
    }};
};
KEST_CHECK_RAW_VALUES(KestAIModelFilterCategory);

// The chip title in the language; "Kestrolyn" in every language.
QString title(KestAIModelFilterCategory category, KestLanguage language);

struct KestUnifiedModelRowItem {
    QString id;
    QString apiModelId;
    QString displayName;
    QString providerId;
    QString vendor;
    bool isKestrolynManaged = false;
    bool isManagedAutoRouter = false;
    bool isLocal = false;
    bool isInstalledLocally = false;
    qint64 contextWindow = 0;
    std::optional<KestAIModelPricing> pricing;
    std::optional<double> minRamGb;
    std::optional<double> recommendedRamGb;
    std::optional<qint64> localSizeBytes;
    KestAIRamFit ramFit = KestAIRamFit::cloud;
    bool supportsVision = false;
    bool supportsReasoning = false;
    bool supportsTools = false;
    QString summaryText;
    QStringList tags;
    qint64 sortPriority = 0;
    std::optional<QString> ollamaTag;

    bool operator==(const KestUnifiedModelRowItem&) const = default;

    // The category's test, then the query (trimmed, lower case; empty matches) as a substring of
    // the lower-cased name, API model id, vendor, provider id, summary or any tag. The id is not searched.
    bool matches(KestAIModelFilterCategory category, const QString& query) const;
    bool passes(KestAIModelFilterCategory category) const;
};

// Rows move by their bytes in lists: every member is a Qt value, a number or an optional of them.
Q_DECLARE_TYPEINFO(KestUnifiedModelRowItem, Q_RELOCATABLE_TYPE);

namespace KestUnifiedCatalogBuilder {

// The managed models' API ids, in row order; the first is the automatic router.
inline constexpr const char* managedAutoModel = "kestrolyn-auto";

QList<KestUnifiedModelRowItem> buildRows(const KestAIModelCatalogDocument& document,
                                         const QList<KestAIDiscoveredLocalModel>& discoveredLocal,
                                         KestLanguage language);
// The same with the host's memory given, in GiB.
QList<KestUnifiedModelRowItem> buildRows(const KestAIModelCatalogDocument& document,
                                         const QList<KestAIDiscoveredLocalModel>& discoveredLocal,
                                         KestLanguage language, double hostRamGb);
// The machine's physical memory in GiB (pages × page size / 2^30); 0 when the system does not say.
double physicalMemoryGiB();
// The final order alone: stable by priority, then by name under the user's locale, ignoring case.
void sortRows(QList<KestUnifiedModelRowItem>& rows);

}  // namespace KestUnifiedCatalogBuilder
