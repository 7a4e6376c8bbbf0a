/*
 * Builds the single list of model rows from three sources: a fixed table of managed models, the
 * models discovered on this computer and the catalogue document. The sources are walked in that
 * order and share one set of lower-cased keys, so the first source to claim a model supplies its
 * row and later ones skip it. Each row gets a numeric priority as it is made, and the finished
 * list is sorted by that number and then by name. The rows can afterwards be filtered by category
 * and search text, and the categories have titles in two languages.
 */
#include "KestKit/AI/KestUnifiedModelRows.h"

#include "KestKit/Localization/KestLocalization.h"

#include <unistd.h>
#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <vector>

QString title(KestAIModelFilterCategory category, KestLanguage language) {
    const auto text = [&](const char* en, const char* tr) {
        return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, language);
    };
    switch (category) {
        case KestAIModelFilterCategory::all:
            return text("All", "Tümü");
        case KestAIModelFilterCategory::kestrolyn:
            return QStringLiteral("Kestrolyn");
        case KestAIModelFilterCategory::cloud:
            return text("Cloud", "Bulut");
        case KestAIModelFilterCategory::local:
            return text("Local", "Yerel");
        case KestAIModelFilterCategory::installed:
            return text("Installed", "Yüklü");
        case KestAIModelFilterCategory::reasoning:
            return text("Reasoning", "Akıl Yürütme");
        case KestAIModelFilterCategory::vision:
            return text("Vision", "Görsel");
    }
    return {};
}

// Categories overlap, so one row can pass several: a row from the managed table is not local and
// therefore passes both the managed and the cloud filter. Cloud and local are exact opposites.
bool KestUnifiedModelRowItem::passes(KestAIModelFilterCategory category) const {
    switch (category) {
        case KestAIModelFilterCategory::all:
            return true;
        case KestAIModelFilterCategory::kestrolyn:
            return isKestrolynManaged;
        case KestAIModelFilterCategory::cloud:
            return !isLocal;
        case KestAIModelFilterCategory::local:
            return isLocal;
        case KestAIModelFilterCategory::installed:
            return isInstalledLocally;
        case KestAIModelFilterCategory::reasoning:
            return supportsReasoning;
        case KestAIModelFilterCategory::vision:
            return supportsVision;
    }
    return false;
}

// A row must pass the category and also contain the query, ignoring case and outer spaces; a blank
// query leaves only the category test. The query is searched as one piece, not word by word:
// "agent pro" finds Kestrolyn Agent Pro through its display name, "agent-pro" through its API id,
// but "pro agent" finds neither.
bool KestUnifiedModelRowItem::matches(KestAIModelFilterCategory category, const QString& query) const {
    if (!passes(category)) return false;
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return true;
    for (const QString* field : {&displayName, &apiModelId, &vendor, &providerId, &summaryText})
        if (field->toLower().contains(needle)) return true;
    return std::any_of(tags.begin(), tags.end(), [&](const QString& tag) { return tag.toLower().contains(needle); });
}

namespace KestUnifiedCatalogBuilder {
namespace {

// The context window and the vision and reasoning flags are fallbacks, used only when the
// catalogue has no matching entry. The tag list does not own its strings' array; the arrays live
// as long as the static table below, whereas a copy of a temporary entry would be left with a
// dangling list.
struct ManagedModel {
    const char* apiModelId;
    const char* nameEN;
    const char* nameTR;
    bool autoRouter;
    qint64 contextWindow;
    bool vision;
    bool reasoning;
    std::initializer_list<const char*> tags;
    const char* summaryEN;
    const char* summaryTR;
};

// The position in this table becomes the row's sort priority, so the first entry heads the list.
// Ids must be written in lower-case ASCII: the catalogue lookup compares them with lower-cased
// text and would never match an id holding a capital.
const ManagedModel kManaged[] = {
    {"kestrolyn-auto",
     "Kestrolyn Auto (Smart Cost Router)",
     "Kestrolyn Auto (Akıllı Maliyet Yönlendirici)",
     true,
     200000,
     true,
     true,
     {"kestrolyn", "auto", "router", "smart", "credits", "recommended"},
     "Automatically routes each prompt to the best price/quality model on your shared Kestrolyn Credits.",
     "Her istemi görev zorluğuna göre en verimli fiyat/kalite modeline otomatik yönlendirir."},
    {"kestrolyn-agent-pro",
     "Kestrolyn Agent Pro",
     "Kestrolyn Agent Pro",
     false,
     200000,
     true,
     true,
     {"kestrolyn", "agent", "pro", "coding", "vision", "tools"},
     "High-capability managed model for complex reasoning, coding, and multi-step agent tasks.",
     "Karmaşık akıl yürütme, kodlama ve çok adımlı ajan görevleri için üst seviye yönetilen model."},
    {"kestrolyn-doc-fast",
     "Kestrolyn Doc Fast",
     "Kestrolyn Doc Fast",
     false,
     128000,
     true,
     false,
     {"kestrolyn", "fast", "doc", "summary", "cheap"},
     "Ultra-fast, low-cost managed model tuned for summaries, translations, email drafts, and documents.",
     "Özetleme, çeviri, e-posta taslakları ve belge iş akışları için çok hızlı ve ekonomik yönetilen model."},
};

// Lower-cased "provider:model", the key of a pair, and lower-cased ids. Names are ASCII nearly
// always: those are lowered as they are copied into the key's one buffer; any other text takes the
// full Unicode rules.
QString lowered(std::initializer_list<QStringView> parts) {
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString key(size, Qt::Uninitialized);
    QChar* out = key.data();
    // Collects the bits of all code units. It stays below 0x80 exactly when each unit is ASCII; a
    // single İ (0x130) pushes it above and sends the text to the slower path.
    char16_t seen = 0;
    for (QStringView part : parts)
        for (const QChar c : part) {
            const char16_t u = c.unicode();
            seen |= u;
            *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
        }
    // The buffer is complete only for ASCII text. Full lower-casing can change the length, as with
    // İ, so the other path starts again from the joined parts instead of repairing the buffer.
    if (seen < 0x80) return key;
    QString joined;
    for (QStringView part : parts)
        joined += part;
    return std::move(joined).toLower();
}

// "Ollama" and "Llama3:8B" give "ollama:llama3:8b". Model ids may hold colons themselves, so the
// key is for comparing and cannot be split back reliably.
QString pairKey(const QString& providerId, const QString& apiModelId) {
    return lowered({providerId, u":", apiModelId});
}

constexpr int managedCount = int(std::size(kManaged));

// The catalogue's model for each managed id, as `model(idOrAlias)` finds it (the first whose id, API
// model id or an alias lower-cases to it), in one walk over the catalogue instead of one per id. The ids
// are ASCII, so only a text of the same length can lower-case to one; the rest are never lower-cased.
std::array<const KestAIModelSpec*, managedCount> managedMatches(const KestAIModelCatalogDocument& document) {
    // The pointers lead into the document's own model list, so they hold only while the document
    // lives unchanged. A null entry means that the catalogue has no such model.
    std::array<const KestAIModelSpec*, managedCount> found{};
    std::array<QString, managedCount> keys;
    for (int i = 0; i < managedCount; ++i)
        keys[size_t(i)] = QString::fromLatin1(kManaged[i].apiModelId);
    int missing = managedCount;
    // A text that lower-cases to the key also equals it ignoring case, which costs no copy to test.
    const auto equals = [](const QString& candidate, const QString& key) {
        return candidate.size() == key.size() && candidate.compare(key, Qt::CaseInsensitive) == 0 &&
               candidate.toLower() == key;
    };
    for (const KestAIModelSpec& model : document.models) {
        for (int i = 0; i < managedCount; ++i) {
            // An id already found is not tested again, which is what lets the first model in
            // document order win.
            if (found[size_t(i)]) continue;
            const QString& key = keys[size_t(i)];
            bool hit = equals(model.id, key) || equals(model.apiModelId, key);
            for (qsizetype a = 0; !hit && a < model.aliases.size(); ++a)
                hit = equals(model.aliases[a], key);
            // The inner loop goes on after a hit, since one model may answer to several managed
            // ids through its aliases.
            if (hit) {
                found[size_t(i)] = &model;
                --missing;
            }
        }
        if (missing == 0) break;
    }
    return found;
}

}  // namespace

double physicalMemoryGiB() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // A failed sysconf call returns -1, which is reported here as 0 GiB.
    if (pages <= 0 || pageSize <= 0) return 0;
    // Multiplied as doubles, because the byte count may not fit a 32-bit long. For example,
    // 4194304 pages of 4096 bytes are 17179869184 bytes, or 16 GiB.
    return double(pages) * double(pageSize) / 1073741824.0;
}

void sortRows(QList<KestUnifiedModelRowItem>& rows) {
    // By priority first (integers), then each run of equal priority by name, so that the collator
    // only ever compares names that tie. The collator of the C locale compares code points and
    // ignores its case setting, so there the names are compared ignoring case directly. (Comparing
    // through the collator measured faster than making one sort key per name.)
    std::vector<qint64> priority(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        priority[size_t(i)] = rows[i].sortPriority;
    std::vector<qsizetype> order(size_t(rows.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Only indices move during sorting, not the large rows. Priorities 20, 10, 20 give the order
    // 1, 0, 2, whose runs are {1} and {0, 2}; only the second run needs its names compared. Both
    // sorts are stable, so rows equal in priority and name keep the order in which they were
    // built.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return priority[size_t(a)] < priority[size_t(b)]; });
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const bool codePoints = collator.locale().language() == QLocale::C;
    for (size_t begin = 0; begin < order.size();) {
        size_t end = begin + 1;
        while (end < order.size() && priority[size_t(order[end])] == priority[size_t(order[begin])])
            ++end;
        if (end - begin > 1) {
            const auto run = order.begin() + qsizetype(begin), runEnd = order.begin() + qsizetype(end);
            if (codePoints) {
                std::stable_sort(run, runEnd, [&](qsizetype a, qsizetype b) {
                    return rows[a].displayName.compare(rows[b].displayName, Qt::CaseInsensitive) < 0;
                });
            } else {
                std::stable_sort(run, runEnd, [&](qsizetype a, qsizetype b) {
                    return collator.compare(rows[a].displayName, rows[b].displayName) < 0;
                });
            }
        }
        begin = end;
    }
    // The order holds each index once, so each row is moved out exactly once. This must follow the
    // last comparison, as the comparisons read names from the old list.
    QList<KestUnifiedModelRowItem> sorted;
    sorted.reserve(rows.size());
    for (qsizetype index : order)
        sorted.append(std::move(rows[index]));
    rows = std::move(sorted);
}

QList<KestUnifiedModelRowItem> buildRows(const KestAIModelCatalogDocument& document,
                                         const QList<KestAIDiscoveredLocalModel>& discoveredLocal,
                                         KestLanguage language) {
    return buildRows(document, discoveredLocal, language, physicalMemoryGiB());
}

QList<KestUnifiedModelRowItem> buildRows(const KestAIModelCatalogDocument& document,
                                         const QList<KestAIDiscoveredLocalModel>& discoveredLocal,
                                         KestLanguage language, double hostRamGb) {
    // Holds two kinds of key: bare ids and "kestrolyn/" ids from section 1, and "provider:model"
    // pairs from sections 3 and 4. The managed ids contain no colon, so they cannot be mistaken
    // for a pair.
    QSet<QString> seen;
    seen.reserve(2 * managedCount + document.models.size() + discoveredLocal.size());
    QList<KestUnifiedModelRowItem> rows;
    rows.reserve(document.models.size() + discoveredLocal.size() + 3);

    // 1. The managed models, enriched by the catalogue's entry of the same name.
    const auto matches = managedMatches(document);
    for (const ManagedModel& managed : kManaged) {
        const QString api = QString::fromUtf8(managed.apiModelId);
        KestUnifiedModelRowItem& row = rows.emplaceBack();
        row.id = QStringLiteral("kestrolyn/") + api;
        row.apiModelId = api;
        row.displayName =
            kestText(QString::fromUtf8(managed.nameEN), QString::fromUtf8(managed.nameTR), std::nullopt, language);
        row.providerId = QStringLiteral("kestrolyn");
        row.vendor = QStringLiteral("Kestrolyn");
        row.isKestrolynManaged = true;
        row.isManagedAutoRouter = managed.autoRouter;
        row.ramFit = KestAIRamFit::cloud;
        row.summaryText = kestText(QString::fromUtf8(managed.summaryEN), QString::fromUtf8(managed.summaryTR),
                                   std::nullopt, language);
        for (const char* tag : managed.tags)
            row.tags << QString::fromUtf8(tag);
        row.sortPriority = qint64(&managed - kManaged);
        // A catalogue entry replaces the table's figures as a whole, including a capability that
        // it switches off; the name, summary and tags still come from the table.
        if (const KestAIModelSpec* match = matches[size_t(&managed - kManaged)]) {
            row.contextWindow = match->contextWindow;
            row.supportsVision = match->capabilities.vision;
            row.supportsReasoning = match->capabilities.reasoning;
            row.supportsTools = match->capabilities.toolCalling;
            // The router's price is the model it picks: a catalogue price would be a guess.
            if (!managed.autoRouter) row.pricing = match->pricing;
        } else {
            row.contextWindow = managed.contextWindow;
            row.supportsVision = managed.vision;
            row.supportsReasoning = managed.reasoning;
            row.supportsTools = true;
        }
        // Section 4 looks up the bare id only for catalogue models of the managed provider, so
        // another provider's model with the same id still gets its row.
        seen.insert(api.toLower());
        seen.insert(row.id.toLower());
    }

    // 2. The discovered models by catalogue match and by name; later entries replace earlier ones.
    QHash<QString, const KestAIDiscoveredLocalModel*> byMatch, byName;
    for (const KestAIDiscoveredLocalModel& found : discoveredLocal) {
        if (found.catalogMatch) byMatch.insert(lowered({found.catalogMatch->id}), &found);
        byName.insert(pairKey(found.providerId, found.apiModelId), &found);
        byName.insert(lowered({found.apiModelId}), &found);
    }

    // 3. Discovered models the catalogue does not know.
    for (qsizetype index = 0; index < discoveredLocal.size(); ++index) {
        const KestAIDiscoveredLocalModel& found = discoveredLocal[index];
        // A matched model gets no row here, which avoids listing it twice: section 4 finds it
        // through the catalogue id and marks that row as installed.
        if (found.catalogMatch) continue;
        const QString key = pairKey(found.providerId, found.apiModelId);
        if (seen.contains(key)) continue;
        // Claiming the pair drops a repeated discovery, and also makes section 4 skip a catalogue
        // model with the same provider and id, so the discovered row stands.
        seen.insert(key);
        const bool ollama = found.providerId == QLatin1String("ollama");
        KestUnifiedModelRowItem& row = rows.emplaceBack();
        row.id = found.id;
        row.apiModelId = found.apiModelId;
        row.displayName = found.displayName;
        row.providerId = found.providerId;
        row.vendor = ollama ? QStringLiteral("Ollama") : QStringLiteral("LM Studio");
        row.isLocal = true;
        row.isInstalledLocally = true;
        row.localSizeBytes = found.sizeBytes;
        row.ramFit = KestAIRamFit::comfortable;
        row.supportsTools = true;
        row.summaryText = kestText(QStringLiteral("Installed locally on this computer (") + found.providerId +
                                       QStringLiteral("). 100% offline."),
                                   QStringLiteral("Bu bilgisayarda yerel olarak kurulu (") + found.providerId +
                                       QStringLiteral("). %100 çevrimdışı."),
                                   std::nullopt, language);
        row.tags = {QStringLiteral("local"), QStringLiteral("installed"), found.providerId};
        // The index counts matched and repeated models too, so the numbers may have gaps but keep
        // the order of discovery.
        row.sortPriority = 10 + index;
        if (ollama) row.ollamaTag = found.apiModelId;
    }

    // 4. The catalogue's models, in document order.
    for (const KestAIModelSpec& model : document.models) {
        const bool managed = model.providerId.compare(QLatin1String("kestrolyn"), Qt::CaseInsensitive) == 0;
        if (managed && seen.contains(model.apiModelId.toLower())) continue;
        const QString key = pairKey(model.providerId, model.apiModelId);
        if (seen.contains(key)) continue;
        seen.insert(key);
        // Three lookups, from the surest to the loosest: the catalogue id recorded at discovery,
        // the provider and model pair, and last the Ollama tag against bare ids. A tag "Llama3:8B"
        // thus finds a discovered "llama3:8b". A missing key yields a null pointer, which leads on
        // to the next lookup.
        const KestAIDiscoveredLocalModel* installed = byMatch.isEmpty() ? nullptr : byMatch.value(lowered({model.id}));
        if (!installed) installed = byName.value(key);
        if (!installed && model.localSpecs && model.localSpecs->ollamaTag)
            installed = byName.value(model.localSpecs->ollamaTag->toLower());
        KestUnifiedModelRowItem& row = rows.emplaceBack();
        row.id = model.id;
        row.apiModelId = model.apiModelId;
        row.displayName = model.displayName;
        row.providerId = model.providerId;
        row.vendor = model.vendor;
        row.contextWindow = model.contextWindow;
        row.pricing = model.pricing;
        row.isKestrolynManaged = managed;
        row.isLocal = model.isLocal();
        row.isInstalledLocally = installed != nullptr;
        if (model.localSpecs) {
            row.minRamGb = model.localSpecs->minRamGb;
            row.recommendedRamGb = model.localSpecs->recommendedRamGb;
            row.ollamaTag = model.localSpecs->ollamaTag;
        }
        if (installed) row.localSizeBytes = installed->sizeBytes;
        row.ramFit = model.ramFit(hostRamGb);
        row.supportsVision = model.capabilities.vision;
        row.supportsReasoning = model.capabilities.reasoning;
        row.supportsTools = model.capabilities.toolCalling;
        row.summaryText = model.summary.resolved(language);
        row.tags = model.tags;
        // Adding the family to the tags makes it searchable, since the text filter looks through
        // tags but has no family field.
        row.tags << model.family;
        // Installed models start at 20, cloud models at 100 and local ones not yet installed at
        // 200, after the managed rows at 0 to 2 and the discovered ones from 10. These are
        // starting points, not closed bands: an installed model with sort order 90 gets 110 and
        // follows a cloud model with order 5, at 105. The base is positive, so only the upper
        // limit needs a guard; a negative order cannot wrap.
        const qint64 base = installed ? 20 : (row.isLocal ? 200 : 100);
        // Catalogue sort orders are outside numbers: keep the sum from wrapping.
        row.sortPriority = model.sortOrder > std::numeric_limits<qint64>::max() - base
                               ? std::numeric_limits<qint64>::max()
                               : base + model.sortOrder;
    }

    // Runs last because it needs all the priorities; the order of the sections above then matters
    // only between rows with equal priority and name.
    sortRows(rows);
    return rows;
}

}  // namespace KestUnifiedCatalogBuilder
