/*
 * Turns model rows, the stored chat configuration and the provider catalogue into values that the
 * settings UI shows or stores; nothing is kept between calls. Model names are matched as
 * lower-cased text, by find for the quick picks and by isRowSelected for the active label. A
 * QuickPick carries its whole row, so that row can go straight into selectionFor, which either
 * builds a configuration or reports that credits are needed. The order of the branches in
 * selectionFor and priceLabel is part of the rule, since earlier cases shield later ones. Fixed
 * wording passes through t as an English and Turkish pair.
 */
#include "KestKit/UI/KestAISettingsRules.h"

#include "KestKit/Credits/KestCreditsAccountManager.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/UI/KestCreditsUIFormatter.h"

#include <cmath>

namespace KestAISettingsRules {
namespace {

// Both literals are decoded as UTF-8 because the Turkish ones hold letters such as "Ö", which a
// Latin-1 conversion would split into two wrong characters.
QString t(const char* en, const char* tr, KestLanguage language) {
    return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, language);
}

// Strips every slash at both ends and keeps the inner ones: "/a/b//" gives "a/b". For "///" the
// first loop runs to the end, the second never starts, and the result is empty.
QString withoutOuterSlashes(QString text) {
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char('/'))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char('/'))
        --end;
    return text.mid(begin, end - begin);
}

bool sameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The catalogue's provider of a row, when a key may be sent to its base address.
std::optional<KestAIProviderSpec> usableProvider(const KestAIModelCatalogDocument& document,
                                                 const QString& providerId) {
    auto listed = document.provider(providerId);
    // The base is tested in the same trimmed, slash-stripped form that selectionFor later joins to
    // the chat path, so the address checked is the address used. The returned spec still holds the
    // raw text, so a caller must strip it again.
    if (!listed || !KestCreditsAccountManager::checkedGatewayURL(withoutOuterSlashes(listed->defaultBaseUrl.trimmed())))
        return std::nullopt;
    return listed;
}

QString gatewayChat(const QString& gatewayBase) {
    return gatewayBase + QStringLiteral("/v1/ai/chat/completions");
}

}  // namespace

std::optional<KestUnifiedModelRowItem> find(const QList<KestUnifiedModelRowItem>& rows, const QStringList& ids) {
    // The identifiers form the outer loop, so their order is the preference and row order only
    // breaks ties. With "a" before "b", a row matching "a" wins even when a row matching "b"
    // stands earlier in the list.
    for (const QString& id : ids) {
        const QString wanted = id.toLower();
        for (const KestUnifiedModelRowItem& row : rows)
            if (row.id.toLower() == wanted || row.apiModelId.toLower() == wanted) return row;
    }
    return std::nullopt;
}

// Only the configured model is trimmed; the row's own texts are compared as they are, apart from
// case. The tag is looked at only when the row has one.
bool isRowSelected(const KestUnifiedModelRowItem& row, const KestAIConfig& config) {
    const QString model = config.model.trimmed().toLower();
    return model == row.apiModelId.toLower() || model == row.id.toLower() ||
           (row.ollamaTag && model == row.ollamaTag->toLower());
}

QString activeLabel(const QList<KestUnifiedModelRowItem>& rows, const KestAIConfig& config) {
    for (const KestUnifiedModelRowItem& row : rows)
        if (isRowSelected(row, config)) return row.displayName;
    return config.model.isEmpty() ? QStringLiteral("Kestrolyn Auto") : config.model;
}

// The first matching branch decides: managed row, Ollama row, other local row, credits in use,
// then OpenAI. Moving a branch changes which endpoint receives the request.
Selection selectionFor(const KestUnifiedModelRowItem& row, const KestAIConfig& current,
                       const KestAIModelCatalogDocument& document, const QString& gatewayBase) {
    const auto config = [](KestAIProvider provider, QString endpoint, QString model) {
        return Selection{KestAIConfig(provider, std::move(endpoint), std::move(model)), false};
    };
    if (row.isKestrolynManaged)
        return config(KestAIProvider::kestrolynCredits, gatewayChat(gatewayBase), row.apiModelId);
    // Must precede the general local branch, which would send the row to an OpenAI-style path. The
    // tag is the model name here, with the API model id standing in when there is no tag.
    if (row.isLocal && sameText(row.providerId, "ollama"))
        return config(KestAIProvider::ollamaLocal, QStringLiteral("http://127.0.0.1:11434/api/chat"),
                      row.ollamaTag.value_or(row.apiModelId));
    const auto listed = usableProvider(document, row.providerId);
    if (row.isLocal) {
        // Base and path fall back together, so a catalogue path is never joined to the built-in
        // loopback base. A base ending in "/v1/" loses its last slash and joins
        // "/chat/completions" with a single one.
        const QString base =
            listed ? withoutOuterSlashes(listed->defaultBaseUrl.trimmed()) : QStringLiteral("http://127.0.0.1:1234/v1");
        const QString path = listed ? listed->chatPath : QStringLiteral("/chat/completions");
        return config(KestAIProvider::openAI, base + path, row.apiModelId);
    }
    // Has to stay above the OpenAI test: otherwise another provider's cloud row would be answered
    // with needsCredits although credits are already in use. This request names the model by
    // row.id, whereas a managed row uses apiModelId.
    if (current.provider == KestAIProvider::kestrolynCredits)
        return config(KestAIProvider::kestrolynCredits, gatewayChat(gatewayBase), row.id);
    // From here on the host sends the user's own OpenAI key: only OpenAI's own models may have it.
    if (!sameText(row.providerId, "openai")) return Selection{std::nullopt, true};
    // The catalogue address serves only when its format matches the requests sent under this
    // provider; an unlisted, rejected or differently formatted entry gets the default endpoint
    // instead.
    if (listed && listed->apiFormat == QLatin1String("openai-compatible"))
        return config(KestAIProvider::openAI, withoutOuterSlashes(listed->defaultBaseUrl.trimmed()) + listed->chatPath,
                      row.apiModelId);
    return config(KestAIProvider::openAI, defaultEndpoint(KestAIProvider::openAI), row.apiModelId);
}

QList<QuickPick> quickPicks(const QList<KestUnifiedModelRowItem>& rows, KestLanguage language) {
    QList<QuickPick> picks;
    // Takes the row as an optional and drops the pick when it is empty, so the calls below need no
    // check of their own. One row may fill several picks: without a Kestrolyn auto row,
    // "openai/gpt-5-mini" serves both "auto" and "fast".
    const auto add = [&](const char* key, std::optional<KestUnifiedModelRowItem> row, QString title, QString badge,
                         const char* tint, QString description) {
        if (row)
            picks.append({QString::fromLatin1(key), std::move(title), std::move(badge), QString::fromLatin1(tint),
                          std::move(description), *row});
    };
    add("auto",
        find(rows, {QStringLiteral("kestrolyn/kestrolyn-auto"), QStringLiteral("kestrolyn-auto"),
                    QStringLiteral("openai/gpt-5-mini")}),
        t("Auto", "Otomatik", language), t("Recommended", "Önerilen", language), "success",
        t("Picks fast models for simple tasks and strong models for complex ones.",
          "Basit işlerde hızlı, zor işlerde güçlü modeli sizin yerinize kendi seçer.", language));
    add("fast", find(rows, {QStringLiteral("openai/gpt-5-mini"), QStringLiteral("google/gemini-2.5-flash")}),
        t("Fast & Economical", "Hızlı & Ekonomik", language), t("Everyday", "Günlük", language), "accentCyan",
        t("Great for summaries, quick answers, and everyday tasks.",
          "Özetleme, hızlı yanıtlar ve günlük kullanım için ideal.", language));
    add("capable",
        find(rows, {QStringLiteral("anthropic/claude-sonnet-4-5"), QStringLiteral("openai/gpt-5"),
                    QStringLiteral("google/gemini-2.5-pro")}),
        t("Most Capable", "En Güçlü", language), t("Detailed", "Detaylı", language), "accent",
        t("Best for deep analysis, coding, and complex multi-step work.",
          "Detaylı analiz, kodlama ve karmaşık görevler için.", language));
    // An installed local row wins, the first in row order. Only without one are the named Ollama
    // models tried, which may yield a row that is not installed; the texts then say offline.
    std::optional<KestUnifiedModelRowItem> local;
    for (const KestUnifiedModelRowItem& row : rows)
        if (row.isLocal && row.isInstalledLocally) {
            local = row;
            break;
        }
    if (!local)
        local = find(rows, {QStringLiteral("ollama/qwen3:8b"), QStringLiteral("ollama/llama3.2"),
                            QStringLiteral("ollama/gemma3:12b")});
    // The test of local comes first because both searches may have found nothing.
    const bool ready = local && local->isInstalledLocally;
    add("local", local, t("Free (Local)", "Ücretsiz (Yerel)", language),
        ready ? t("Ready on this computer", "Bu bilgisayarda hazır", language) : t("Offline", "Çevrimdışı", language),
        "success",
        ready ? t("Runs right on your computer with zero credits.",
                  "Kredi harcamadan doğrudan bilgisayarınızda çalışır.", language)
              : t("Runs free on your computer when Ollama is open.",
                  "Ollama kuruluysa kredi harcamadan bilgisayarınızda ücretsiz çalışır.", language));
    return picks;
}

QString priceLabel(const KestUnifiedModelRowItem& row, KestLanguage language) {
    if (row.isLocal) return t("Free · Local", "Ücretsiz · Yerel", language);
    if (row.isManagedAutoRouter) return t("Smart · Economical", "Akıllı · Ekonomik", language);
    if (!row.pricing) return t("Credits / API", "Kredi / Anahtar", language);
    const std::optional<double> input = row.pricing->inputPer1M, output = row.pricing->outputPer1M;
    // An unset price counts like zero, so a row is free only when neither side has a price above
    // or below zero.
    const bool noInput = !input || *input == 0, noOutput = !output || *output == 0;
    if (noInput && noOutput) return t("Free", "Ücretsiz", language);
    // The test for an unset input also protects the dereferences below. Input 0 with output 2
    // lands here, not under free.
    if (!input || *input <= 0.35) return t("Very Economical", "Çok Ekonomik", language);
    if (*input <= 1.25) return t("Economical", "Ekonomik", language);
    if (*input <= 4) return t("Standard", "Standart", language);
    return t("Premium", "Üst Düzey", language);
}

QList<Badge> badges(const KestUnifiedModelRowItem& row, KestLanguage language) {
    QList<Badge> list{
        {priceLabel(row, language), row.isLocal ? QStringLiteral("success") : QStringLiteral("textSecondary")}};
    // A missing, non-finite or non-positive memory figure falls through to the size badge. A
    // figure of 7.5 shows as "8+ GB RAM".
    if (row.minRamGb && std::isfinite(*row.minRamGb) && *row.minRamGb > 0) {
        // Indexed by the numeric value of ramFit, so this order must follow that enumeration and
        // its values must stay within 0 to 3.
        static const char* const tints[] = {"success", "warning", "danger", "textSecondary"};
        // Rounded as a real: a catalogue may state any size, and no integer conversion can overflow.
        list.append({QString::number(std::round(*row.minRamGb), 'f', 0) + QStringLiteral("+ GB RAM"),
                     QString::fromLatin1(tints[int(row.ramFit)])});
    } else if (row.localSizeBytes && *row.localSizeBytes >= 1) {
        list.append({KestCreditsUIFormatter::formatBytes(*row.localSizeBytes), QStringLiteral("success")});
    }
    if (row.supportsVision && row.supportsReasoning)
        list.append({t("Vision & Deep Thinking", "Görsel & Derin Düşünme", language), QStringLiteral("accent")});
    else if (row.supportsVision)
        list.append({t("Vision", "Görsel", language), QStringLiteral("textSecondary")});
    else if (row.supportsReasoning)
        list.append({t("Deep Thinking", "Derin Düşünme", language), QStringLiteral("accent")});
    return list;
}

KestAIConfig configFor(KestAIProvider provider) {
    return KestAIConfig(provider, defaultEndpoint(provider), defaultModel(provider));
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new provider. The Ollama case leaves the switch and lets the search result decide.
KestAIModelFilterCategory categoryFor(KestAIProvider provider, bool anyLocalModelFound) {
    switch (provider) {
        case KestAIProvider::openAI:
            return KestAIModelFilterCategory::cloud;
        case KestAIProvider::kestrolynCredits:
            return KestAIModelFilterCategory::kestrolyn;
        case KestAIProvider::ollamaLocal:
            break;
    }
    return anyLocalModelFound ? KestAIModelFilterCategory::installed : KestAIModelFilterCategory::local;
}

QString catalogLine(const QString& catalogVersion, qsizetype rowCount, qsizetype localCount, KestLanguage language) {
    return catalogVersion + QStringLiteral(" · ") + QString::number(rowCount) + QLatin1Char(' ') +
           t("models", "model", language) + QStringLiteral(" · ") + QString::number(localCount) + QLatin1Char(' ') +
           t("local installed", "yerel yüklü", language);
}

QString browserTitle(qsizetype rowCount, KestLanguage language) {
    // The count is put into both languages before kestText chooses one, so each text needs its own
    // %1.
    return kestText(QStringLiteral("Browse & search all models (%1 models)").arg(rowCount),
                    QStringLiteral("Tüm modelleri gör ve ara (%1 model)").arg(rowCount), std::nullopt, language);
}

// 1,234,567 micros give "≈ $1.23", and 4,000 micros give "≈ $0.00".
QString dollarsText(qint64 availableMicros) {
    double dollars = double(availableMicros) / 1'000'000.0;
    if (!std::isfinite(dollars) || dollars < 0) dollars = 0;
    return QStringLiteral("≈ $") + QString::number(dollars, 'f', 2);
}

// Treating small units as 1 avoids dividing by zero and flipping the sign on a negative unit. With
// a unit of 10,000, 2,500,000 micros are 250 credits; a negative balance stays negative, unlike in
// dollarsText.
double creditsAmount(qint64 availableMicros, qint64 creditUnitMicros) {
    return double(availableMicros) / (creditUnitMicros <= 1 ? 1.0 : double(creditUnitMicros));
}

}  // namespace KestAISettingsRules
