#pragma once
// The rules of the AI settings card, as pure functions over model rows and the chat configuration:
// which row a quick pick holds, whether a row is the configured model, what a selection writes into
// the configuration, the model browser's price tiers and badges, what a provider tile writes, and the
// texts built from numbers. The card (`KestAISettingsCard`) calls them; the tests check them as tables.
//
// Colours are design-token names ("success", "warning", "danger", "accent", "textSecondary" …): the
// views map them onto the tokens, so these rules need no window library.
//
// Threading: pure, safe from any thread.
#include "KestKit/AI/KestAIProvider.h"
#include "KestKit/AI/KestUnifiedModelRows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace KestAISettingsRules {

// The first identifier of the list that equals a row's id or API model id (both lower-cased, no
// trimming), walking the rows in their order; none when no identifier matches.
std::optional<KestUnifiedModelRowItem> find(const QList<KestUnifiedModelRowItem>& rows, const QStringList& ids);

// The configured model (trimmed, lower case) equals the row's API model id, id or Ollama tag.
bool isRowSelected(const KestUnifiedModelRowItem& row, const KestAIConfig& config);
// The chip's label: the first selected row's name, else the configured model as stored, else "Kestrolyn Auto".
QString activeLabel(const QList<KestUnifiedModelRowItem>& rows, const KestAIConfig& config);

// What choosing a row writes. The user's own key goes only to OpenAI's own models: a cloud row of
// any other provider, chosen while the configuration uses the own key or the local server, writes
// nothing and `needsCredits` says why. Base addresses from the catalogue are used only when a key
// may travel to them (https, or http to the loopback); others count as unlisted.
struct Selection {
    std::optional<KestAIConfig> config;
    bool needsCredits = false;
};
Selection selectionFor(const KestUnifiedModelRowItem& row, const KestAIConfig& current,
                       const KestAIModelCatalogDocument& document, const QString& gatewayBase);

// The four quick picks, in tile order; a pick without a row is left out.
struct QuickPick {
    QString key;  // "auto", "fast", "capable", "local"
    QString title;
    QString badge;
    QString badgeTint;
    QString description;
    KestUnifiedModelRowItem row;
};
QList<QuickPick> quickPicks(const QList<KestUnifiedModelRowItem>& rows, KestLanguage language);

// The model browser's price tier of a row.
QString priceLabel(const KestUnifiedModelRowItem& row, KestLanguage language);
struct Badge {
    QString text;
    QString tint;
    bool operator==(const Badge&) const = default;
};
// Price, then at most one memory or size badge, then at most one capability badge.
QList<Badge> badges(const KestUnifiedModelRowItem& row, KestLanguage language);

// What a provider tile writes: the provider with its default endpoint and model.
KestAIConfig configFor(KestAIProvider provider);
// The model browser's category after a provider tile.
KestAIModelFilterCategory categoryFor(KestAIProvider provider, bool anyLocalModelFound);

// "<catalogue version> · <rows> models · <local> local installed".
QString catalogLine(const QString& catalogVersion, qsizetype rowCount, qsizetype localCount, KestLanguage language);
// "Browse & search all models (<n> models)".
QString browserTitle(qsizetype rowCount, KestLanguage language);
// "≈ $2.50": micros as dollars, two decimals with a point; 0 when negative.
QString dollarsText(qint64 availableMicros);
// Available credits: micros over the unit (a unit of 1 or less counts as 1).
double creditsAmount(qint64 availableMicros, qint64 creditUnitMicros);

}  // namespace KestAISettingsRules
