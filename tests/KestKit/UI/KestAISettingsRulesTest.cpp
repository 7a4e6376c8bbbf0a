// The AI settings card's rules as tables: the routing of a chosen row into the configuration (row by
// row, with the own key kept to OpenAI's models), the quick picks, the selection marks and the chip,
// the browser's price tiers and badges, the provider tiles and the texts made of numbers.
#include "KestKit/AI/CatalogFixtures.h"
#include "KestKit/UI/KestAISettingsRules.h"

#include <gtest/gtest.h>
#include <QJsonArray>

namespace {

namespace R = KestAISettingsRules;
using P = KestAIProvider;
using Row = KestUnifiedModelRowItem;

// Without an explicit API model id, the last part of the id is used: "openai/gpt-5-mini" gives
// "gpt-5-mini", and an id with no slash is taken whole. The display name is the id in capitals, so
// a label taken from the wrong field shows up.
Row row(const QString& id, const QString& providerId, const QString& apiModelId = {}) {
    Row r;
    r.id = id;
    r.providerId = providerId;
    r.apiModelId = apiModelId.isEmpty() ? id.section(QLatin1Char('/'), -1) : apiModelId;
    r.displayName = id.toUpper();
    return r;
}

// Works on its own copy, so it can wrap the other builders: local(managed(row(...))) sets both
// flags. With no tag the row has to be routed by its API model id.
Row local(Row r, std::optional<QString> tag = std::nullopt, bool installed = true) {
    r.isLocal = true;
    r.isInstalledLocally = installed;
    r.ollamaTag = std::move(tag);
    return r;
}

// Sets only the flag and leaves the provider id and any local flags alone, so a row can be managed
// and local at once.
Row managed(Row r) {
    r.isKestrolynManaged = true;
    return r;
}

// Starts from the shared provider fixture and replaces the three fields that routing joins or
// compares. The base and path are passed in raw, with or without a slash at the seam, so the tests
// can check how they are joined.
QJsonObject providerAt(const QString& id, const QString& apiFormat, const QString& base, const QString& path) {
    QJsonObject p = CatalogFixtures::provider(id);
    p.insert("apiFormat", apiFormat);
    p.insert("defaultBaseUrl", base);
    p.insert("chatPath", path);
    return p;
}

// Goes through JSON bytes, so the providers pass through the real catalogue parser. If parsing
// fails, the result is an empty document, and the cases that expect an address from the catalogue
// then fail.
KestAIModelCatalogDocument catalogue(const QJsonArray& providers) {
    return KestAIModelCatalogDocument::fromJsonBytes(CatalogFixtures::bytes(CatalogFixtures::document({}, providers)))
        .value_or(KestAIModelCatalogDocument{});
}

// The gateway base is handed to selectionFor as an argument, and the chat path is expected to be
// appended to it. It must stay above gatewayChat, because constants in one file are initialised
// from top to bottom.
const QString gateway = QStringLiteral("https://gw.example.test");
const QString gatewayChat = gateway + QStringLiteral("/v1/ai/chat/completions");

}  // namespace

TEST(KestAISettingsRules, ASelectionRoutesEachKindOfRowByTheFirstLineThatFits) {
    // The first two bases end in "/" and their paths begin with one, so a plain concatenation
    // would give "//". "LMStudio" is looked up from a row that says "lmstudio", so case must not
    // matter. Google is listed as compatible to show that this alone does not let the own key go
    // there.
    const auto listed = catalogue(
        {providerAt("openai", "openai-compatible", "https://api.openai.example/v1/", "/chat/completions"),
         providerAt("LMStudio", "openai-compatible", "http://127.0.0.1:1235/v1/", "/chat/completions"),
         providerAt("google", "openai-compatible", "https://gen.example/v1beta/openai", "/chat/completions")});
    // The same provider with another format name. Its base differs from the public endpoint, so
    // the result shows whether the catalogue's address was wrongly used.
    const auto plainFormat =
        catalogue({providerAt("openai", "openai", "https://api.openai.example/v1", "/chat/completions")});
    const auto hostile =
        catalogue({providerAt("openai", "openai-compatible", "http://evil.example/v1", "/chat/completions"),
                   providerAt("lmstudio", "openai-compatible", "http://evil.example:1234/v1", "/chat")});
    const KestAIModelCatalogDocument empty;
    // The configuration in force before the choice matters for cloud rows: the same
    // "openai/gpt-5-mini" goes to the gateway from credits, but to OpenAI's endpoint from an own
    // key or from Ollama.
    const KestAIConfig credits(P::kestrolynCredits, gatewayChat, "kestrolyn-auto");
    const KestAIConfig ownKey(P::openAI, "https://api.openai.com/v1/chat/completions", "gpt-4o-mini");
    const KestAIConfig ollama(P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2");
    const QString publicOpenAI = defaultEndpoint(P::openAI);

    struct Case {
        const char* what;
        Row row;
        KestAIConfig current;
        const KestAIModelCatalogDocument* document;
        std::optional<KestAIConfig> expected;  // none: refused, the model needs credits
    } cases[] = {
        // 1. managed, even when also local
        {"managed", managed(row("kestrolyn/kestrolyn-agent-pro", "kestrolyn")), ownKey, &listed,
         KestAIConfig(P::kestrolynCredits, gatewayChat, "kestrolyn-agent-pro")},
        {"managed and local", local(managed(row("kestrolyn/kestrolyn-doc-fast", "kestrolyn"))), ollama, &listed,
         KestAIConfig(P::kestrolynCredits, gatewayChat, "kestrolyn-doc-fast")},
        // 2. local Ollama: its tag, else its API model id
        {"ollama with tag", local(row("ollama/qwen3-8b", "OLLAMA", "qwen3-8b"), "qwen3:8b"), credits, &listed,
         KestAIConfig(P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "qwen3:8b")},
        {"ollama without tag", local(row("ollama/llama3.2", "ollama")), ownKey, &empty,
         KestAIConfig(P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2")},
        // 3. any other local server: the catalogue's base and path joined with one "/", else LM Studio's
        {"lm studio listed", local(row("lmstudio/phi-4", "lmstudio")), credits, &listed,
         KestAIConfig(P::openAI, "http://127.0.0.1:1235/v1/chat/completions", "phi-4")},
        {"lm studio unlisted", local(row("lmstudio/phi-4", "lmstudio")), credits, &empty,
         KestAIConfig(P::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4")},
        {"lm studio at a host a key must not reach", local(row("lmstudio/phi-4", "lmstudio")), ollama, &hostile,
         KestAIConfig(P::openAI, "http://127.0.0.1:1234/v1/chat/completions", "phi-4")},
        // 4. cloud while on credits: the gateway, with the catalogue id
        {"cloud on credits", row("openai/gpt-5-mini", "openai"), credits, &listed,
         KestAIConfig(P::kestrolynCredits, gatewayChat, "openai/gpt-5-mini")},
        {"other vendor on credits", row("anthropic/claude-sonnet-4-5", "anthropic"), credits, &empty,
         KestAIConfig(P::kestrolynCredits, gatewayChat, "anthropic/claude-sonnet-4-5")},
        // 5. OpenAI's own model at the catalogue's compatible endpoint
        {"openai compatible", row("openai/gpt-5-mini", "openai"), ownKey, &listed,
         KestAIConfig(P::openAI, "https://api.openai.example/v1/chat/completions", "gpt-5-mini")},
        // 6. otherwise the public endpoint
        {"openai other format", row("openai/gpt-5-mini", "OpenAI"), ollama, &plainFormat,
         KestAIConfig(P::openAI, publicOpenAI, "gpt-5-mini")},
        {"openai unlisted", row("openai/gpt-5", "openai"), ownKey, &empty,
         KestAIConfig(P::openAI, publicOpenAI, "gpt-5")},
        {"openai listed at a plain-http host", row("openai/gpt-5", "openai"), ownKey, &hostile,
         KestAIConfig(P::openAI, publicOpenAI, "gpt-5")},
        // The own key never goes to another vendor's model, listed as compatible or not.
        {"google on own key", row("google/gemini-2.5-flash", "google"), ownKey, &listed, std::nullopt},
        {"anthropic on ollama", row("anthropic/claude-sonnet-4-5", "anthropic"), ollama, &empty, std::nullopt},
    };
    for (const Case& c : cases) {
        const R::Selection s = R::selectionFor(c.row, c.current, *c.document, gateway);
        EXPECT_EQ(s.config, c.expected) << c.what;
        // The flag and the configuration must agree: a refusal has no configuration and asks for
        // credits, and a routed row never does both.
        EXPECT_EQ(s.needsCredits, !c.expected.has_value()) << c.what;
    }
}

TEST(KestAISettingsRules, QuickPicksTakeTheFirstCandidateThatMatchesAnyRow) {
    // The order is deliberate: Gemini stands before GPT-5, so a search that walked the rows first
    // would fill the third tile with the wrong model. The local row is not installed.
    const QList<Row> rows{row("google/gemini-2.5-pro", "google"), row("openai/gpt-5-mini", "openai"),
                          row("openai/gpt-5", "openai"), local(row("ollama/llama3.2", "ollama"), std::nullopt, false)};
    const auto picks = R::quickPicks(rows, KestLanguage::en);
    // Stops here if a tile is missing, since the lines below index into the list.
    ASSERT_EQ(picks.size(), 4);
    // Nothing managed: Auto falls to the economical model, which the second tile holds too.
    EXPECT_EQ(picks[0].key, "auto");
    EXPECT_EQ(picks[0].row.id, "openai/gpt-5-mini");
    EXPECT_EQ(picks[1].row.id, "openai/gpt-5-mini");
    // The first candidate that matches wins, even though a later one matches an earlier row.
    EXPECT_EQ(picks[2].row.id, "openai/gpt-5");
    // The tint is a token name, not a colour, and the view has to resolve it.
    EXPECT_EQ(picks[2].badgeTint, "accent");
    // A local row that is not installed still fills the free tile, but with the "Offline" badge
    // and a text that tells the user to open Ollama.
    EXPECT_EQ(picks[3].row.id, "ollama/llama3.2");
    EXPECT_EQ(picks[3].badge, "Offline");
    EXPECT_EQ(picks[3].description, "Runs free on your computer when Ollama is open.");

    // An installed local row of any server wins the free tile; a pick without a row has no tile.
    const QList<Row> withStudio{row("KESTROLYN-AUTO", "kestrolyn"), local(row("lmstudio/phi-4", "lmstudio"))};
    // The managed id is in capitals here and still matches. No row fits the second and third
    // tiles, so they are left out and the free tile moves up to index 1.
    const auto tr = R::quickPicks(withStudio, KestLanguage::tr);
    ASSERT_EQ(tr.size(), 2);
    EXPECT_EQ(tr[0].title, "Otomatik");
    EXPECT_EQ(tr[1].key, "local");
    EXPECT_EQ(tr[1].badge, "Bu bilgisayarda hazır");
    EXPECT_EQ(tr[1].description, "Kredi harcamadan doğrudan bilgisayarınızda çalışır.");
    EXPECT_TRUE(R::quickPicks({}, KestLanguage::en).isEmpty());
}

TEST(KestAISettingsRules, TheConfiguredModelMarksRowsAndNamesTheChip) {
    Row mini = row("openai/gpt-5-mini", "openai");
    mini.displayName = "GPT-5 mini";
    // The tag and the API model id differ on purpose, so the match on "QWEN3:8B" below can only
    // come from the tag.
    Row tagged = local(row("ollama/qwen", "ollama", "qwen-catalogue"), "qwen3:8b");
    const QList<Row> rows{mini, tagged};
    // The provider is OpenAI and the endpoint is empty for every check, even for the local row, so
    // the selection mark depends on the model text and not on where it is sent.
    const auto config = [](const char* model) { return KestAIConfig(P::openAI, "", QString::fromUtf8(model)); };
    // Surrounding spaces and line breaks are trimmed and case is ignored, as the model may have
    // been typed by hand.
    EXPECT_TRUE(R::isRowSelected(mini, config("  GPT-5-MINI \n")));
    // The full catalogue id matches as well as the short API id, because a choice made on credits
    // stores the full one.
    EXPECT_TRUE(R::isRowSelected(mini, config("OpenAI/GPT-5-mini")));
    EXPECT_TRUE(R::isRowSelected(tagged, config("QWEN3:8B")));
    // The whole name has to match: "gpt-5" is only the beginning of "gpt-5-mini" and must not mark
    // it.
    EXPECT_FALSE(R::isRowSelected(mini, config("gpt-5")));
    EXPECT_EQ(R::activeLabel(rows, config(" gpt-5-mini ")), "GPT-5 mini");
    EXPECT_EQ(R::activeLabel(rows, config(" my-own-model ")), " my-own-model ");  // unchanged
    // An empty model reads as the automatic choice, so the chip is never blank.
    EXPECT_EQ(R::activeLabel(rows, config("")), "Kestrolyn Auto");
}

TEST(KestAISettingsRules, PriceTiersGoByTheInputPriceWithInclusiveBounds) {
    // The pricing object is present even when both prices are missing, which is a different state
    // from a row without any pricing. A missing price and a price of 0 are also kept apart.
    const auto priced = [](std::optional<double> in, std::optional<double> out) {
        Row r = row("x/y", "x");
        r.pricing = KestAIModelPricing{};
        r.pricing->currency = "USD";
        r.pricing->inputPer1M = in;
        r.pricing->outputPer1M = out;
        return r;
    };
    // At 5 this row would be "Premium" by price, so the expected label shows that being local is
    // checked before the price.
    Row localPriced = local(priced(5, 5));
    // The same idea for the automatic router: 9 would be "Premium", but the router flag decides
    // first.
    Row router = priced(9, 9);
    router.isManagedAutoRouter = true;
    // Free needs no positive price on either side: an input of 0 with an output of 2 is already
    // "Very Economical". Otherwise the input decides and a missing input counts as the lowest:
    // 0.35 is still "Very Economical" and 0.36 is not, 1.25 is "Economical", 4 is "Standard" and
    // 4.01 is "Premium".
    struct Case {
        Row row;
        const char* en;
        const char* tr;
    } cases[] = {
        {localPriced, "Free · Local", "Ücretsiz · Yerel"},
        {router, "Smart · Economical", "Akıllı · Ekonomik"},
        {row("x/none", "x"), "Credits / API", "Kredi / Anahtar"},
        {priced(std::nullopt, 0), "Free", "Ücretsiz"},
        {priced(0, std::nullopt), "Free", "Ücretsiz"},
        {priced(std::nullopt, 3), "Very Economical", "Çok Ekonomik"},
        {priced(0, 2), "Very Economical", "Çok Ekonomik"},
        {priced(0.35, 1), "Very Economical", "Çok Ekonomik"},
        {priced(0.36, 1), "Economical", "Ekonomik"},
        {priced(1.25, 1), "Economical", "Ekonomik"},
        {priced(4, 1), "Standard", "Standart"},
        {priced(4.01, 1), "Premium", "Üst Düzey"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(R::priceLabel(c.row, KestLanguage::en), QString::fromUtf8(c.en));
        EXPECT_EQ(R::priceLabel(c.row, KestLanguage::tr), QString::fromUtf8(c.tr));
    }
}

TEST(KestAISettingsRules, BadgesShowPriceThenMemoryOrSizeThenOneCapability) {
    // The row is local and has no price, so the first badge is "Free · Local" and index 1 is the
    // memory or size badge, when there is one.
    const auto withRam = [](std::optional<double> ram, KestAIRamFit fit, std::optional<qint64> size = std::nullopt) {
        Row r = local(row("ollama/m", "ollama"));
        r.minRamGb = ram;
        r.ramFit = fit;
        r.localSizeBytes = size;
        return r;
    };
    using B = R::Badge;
    // Memory is rounded to the nearest whole number: 7.5 gives 8, and 8.49 below gives 8 too. The
    // tint comes from the fit alone: tight is a warning, exceeds is danger and comfortable is
    // success.
    EXPECT_EQ(R::badges(withRam(7.5, KestAIRamFit::tight), KestLanguage::en),
              (QList<B>{{"Free · Local", "success"}, {"8+ GB RAM", "warning"}}));
    EXPECT_EQ(R::badges(withRam(8.49, KestAIRamFit::exceeds), KestLanguage::en)[1], (B{"8+ GB RAM", "danger"}));
    // Converting a double this large straight to an integer is undefined in C++, so the number has
    // to be limited or formatted another way. Only the tint is compared here.
    EXPECT_EQ(R::badges(withRam(1e300, KestAIRamFit::comfortable), KestLanguage::en)[1].tint,
              "success");  // huge, no overflow
    // A memory need of 0 counts as unknown, so the download size takes its place. 1,073,741,824
    // bytes is 1024 cubed, which makes exactly "1.0 GB".
    EXPECT_EQ(R::badges(withRam(0, KestAIRamFit::comfortable, 1'073'741'824), KestLanguage::en)[1],
              (B{"1.0 GB", "success"}));
    // With no memory figure and a size of 0 the second badge is dropped, and only the price is
    // left.
    EXPECT_EQ(R::badges(withRam(std::nullopt, KestAIRamFit::comfortable, 0), KestLanguage::en).size(), 1);
    // NaN must be treated like a missing value and not printed.
    EXPECT_EQ(
        R::badges(withRam(std::numeric_limits<double>::quiet_NaN(), KestAIRamFit::cloud), KestLanguage::en).size(), 1);

    // A cloud row with no pricing, so the price badge is the neutral "Credits / API" one and the
    // capability badge follows it directly.
    Row both = row("x/v", "x");
    both.supportsVision = both.supportsReasoning = true;
    // Both capabilities share one badge. It takes the accent tint of deep thinking, while vision
    // alone stays in the secondary text colour.
    EXPECT_EQ(R::badges(both, KestLanguage::tr),
              (QList<B>{{"Kredi / Anahtar", "textSecondary"}, {"Görsel & Derin Düşünme", "accent"}}));
    both.supportsReasoning = false;
    EXPECT_EQ(R::badges(both, KestLanguage::en).last(), (B{"Vision", "textSecondary"}));
    both.supportsVision = false;
    both.supportsReasoning = true;
    EXPECT_EQ(R::badges(both, KestLanguage::en).last(), (B{"Deep Thinking", "accent"}));
}

TEST(KestAISettingsRules, ProviderTilesWriteTheirDefaultsAndPickTheBrowsersCategory) {
    EXPECT_EQ(R::configFor(P::ollamaLocal),
              KestAIConfig(P::ollamaLocal, "http://127.0.0.1:11434/api/chat", "llama3.2"));
    EXPECT_EQ(R::configFor(P::openAI).model, "gpt-4o-mini");
    EXPECT_EQ(R::configFor(P::kestrolynCredits).model, "kestrolyn-auto");
    // Only the path is compared, so the test does not depend on which gateway host is configured.
    EXPECT_TRUE(R::configFor(P::kestrolynCredits).endpointURL.endsWith("/v1/ai/chat/completions"));
    EXPECT_EQ(R::categoryFor(P::openAI, true), KestAIModelFilterCategory::cloud);
    EXPECT_EQ(R::categoryFor(P::kestrolynCredits, false), KestAIModelFilterCategory::kestrolyn);
    // For Ollama the flag decides the category: true opens the installed models, false the whole
    // local list, so that the browser does not start on an empty page.
    EXPECT_EQ(R::categoryFor(P::ollamaLocal, true), KestAIModelFilterCategory::installed);
    EXPECT_EQ(R::categoryFor(P::ollamaLocal, false), KestAIModelFilterCategory::local);
}

TEST(KestAISettingsRules, TextsMadeOfNumbers) {
    // Counts are written without digit grouping, so 1234 stays "1234", and a zero is shown rather
    // than left out.
    EXPECT_EQ(R::catalogLine("fallback", 1234, 0, KestLanguage::en), "fallback · 1234 models · 0 local installed");
    EXPECT_EQ(R::catalogLine("fallback", 3, 2, KestLanguage::tr), "fallback · 3 model · 2 yerel yüklü");
    EXPECT_EQ(R::browserTitle(42, KestLanguage::en), "Browse & search all models (42 models)");
    EXPECT_EQ(R::browserTitle(1042, KestLanguage::tr), "Tüm modelleri gör ve ara (1042 model)");
    EXPECT_EQ(R::browserTitle(0, KestLanguage::en), "Browse & search all models (0 models)");
    // The amount is in millionths of a dollar: 2,500,000 / 1,000,000 = 2.50.
    EXPECT_EQ(R::dollarsText(2'500'000), "≈ $2.50");
    // A negative amount is shown as zero, not with a minus sign.
    EXPECT_EQ(R::dollarsText(-5), "≈ $0.00");
    // The largest 64-bit value divides to 9223372036854.775807 and rounds to .78, so rounding must
    // not overflow by adding to the integer first.
    EXPECT_EQ(R::dollarsText(std::numeric_limits<qint64>::max()), "≈ $9223372036854.78");
    // A unit of 1 or less leaves the amount undivided, which also rules out a division by zero.
    for (qint64 unit : {0, 1, -5})
        EXPECT_EQ(R::creditsAmount(2'500'000, unit), 2'500'000.0);
    // 2,500,000 / 10,000 = 250 credits.
    EXPECT_EQ(R::creditsAmount(2'500'000, 10'000), 250.0);
}
