// The card's one list of models: managed rows, catalogue models and what local servers reported,
// joined, de-duplicated and ordered into bands; and the browser's filter.
#include "CatalogFixtures.h"
#include "KestKit/AI/KestUnifiedModelRows.h"

#include <gtest/gtest.h>
#include <QJsonArray>

namespace {

using namespace CatalogFixtures;
using Category = KestAIModelFilterCategory;
namespace B = KestUnifiedCatalogBuilder;

// Goes through bytes and the real decoder, so a fixture must be a valid catalogue. If it is not,
// the test is marked failed and carries on with an empty document, where dereferencing the missing
// one would be undefined.
KestAIModelCatalogDocument decode(const QJsonArray& models,
                                  const QJsonArray& providers = QJsonArray{provider("openai")}) {
    auto doc = KestAIModelCatalogDocument::fromJsonBytes(bytes(document(models, providers)));
    EXPECT_TRUE(doc.has_value());
    return doc.value_or(KestAIModelCatalogDocument{});
}

// Works on its own copy and returns it, so calls can be nested to set several keys; a key that is
// already there is replaced.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    object.insert(key, value);
    return object;
}

// The id is built as provider/name, and the name serves for both name fields. Without a match the
// model counts as unknown to the catalogue, although its tag may still lead to an entry there.
KestAIDiscoveredLocalModel found(const QString& provider, const QString& name,
                                 std::optional<qint64> size = std::nullopt,
                                 std::optional<KestAIModelSpec> match = std::nullopt) {
    return {provider + QLatin1Char('/') + name, provider, name, name, size, std::move(match)};
}

QStringList ids(const QList<KestUnifiedModelRowItem>& rows) {
    QStringList list;
    for (const auto& row : rows)
        list << row.id;
    return list;
}

// The pointer leads into rows, so that list must stay alive and unchanged while it is used. It is
// null when no row has the id.
const KestUnifiedModelRowItem* rowOf(const QList<KestUnifiedModelRowItem>& rows, const QString& id) {
    for (const auto& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}

}  // namespace

TEST(KestUnifiedModelRows, AnEmptyCatalogueGivesTheThreeManagedRows) {
    for (KestLanguage language : {KestLanguage(KestLanguage::en), KestLanguage(KestLanguage::tr)}) {
        const auto rows = B::buildRows(KestAIModelCatalogDocument{}, {}, language, 16);
        ASSERT_EQ(ids(rows), (QStringList{"kestrolyn/kestrolyn-auto", "kestrolyn/kestrolyn-agent-pro",
                                          "kestrolyn/kestrolyn-doc-fast"}));
        const auto& router = rows[0];
        EXPECT_TRUE(router.isManagedAutoRouter && router.isKestrolynManaged && router.supportsTools &&
                    router.supportsVision);
        EXPECT_EQ(router.providerId, "kestrolyn");
        EXPECT_EQ(router.vendor, "Kestrolyn");
        EXPECT_EQ(router.contextWindow, 200000);
        // Managed rows are not weighed against the machine's memory, whatever the last argument of
        // buildRows is.
        EXPECT_EQ(router.ramFit, KestAIRamFit::cloud);
        EXPECT_FALSE(router.pricing);
        EXPECT_EQ(router.displayName, language == KestLanguage::tr ? "Kestrolyn Auto (Akıllı Maliyet Yönlendirici)"
                                                                   : "Kestrolyn Auto (Smart Cost Router)");
        EXPECT_FALSE(rows[1].isManagedAutoRouter);
        EXPECT_FALSE(rows[2].supportsReasoning);
        EXPECT_EQ(rows[2].contextWindow, 128000);
        EXPECT_EQ(rows[2].tags, (QStringList{"kestrolyn", "fast", "doc", "summary", "cheap"}));
    }
}

TEST(KestUnifiedModelRows, ACatalogueManagedModelLendsItsCapabilitiesButNotTheRoutersPrice) {
    // The same price goes to both models, so the difference found below can come only from the row
    // that receives it.
    QJsonObject priced{{"currency", "USD"}, {"inputPer1M", 2.0}, {"outputPer1M", 8.0}, {"freeTierAvailable", false}};
    QJsonObject router = with(with(model("kestrolyn-auto", "kestrolyn"), "contextWindow", 64000), "pricing", priced);
    router.insert("capabilities", capabilities(false, false));
    const QJsonObject pro =
        with(with(model("kestrolyn-agent-pro", "Kestrolyn"), "contextWindow", 1000), "pricing", priced);
    const auto rows = B::buildRows(decode({router, pro}), {}, KestLanguage::en, 16);
    ASSERT_EQ(rows.size(), 3);  // neither appears a second time
    // The catalogue's 64000 replaces the built-in 200000, and its missing capabilities switch off
    // what the router has by default. The price alone is held back, while the agent row takes it
    // over.
    EXPECT_EQ(rows[0].contextWindow, 64000);
    EXPECT_FALSE(rows[0].supportsTools || rows[0].supportsVision || rows[0].supportsReasoning);
    EXPECT_FALSE(rows[0].pricing);
    EXPECT_EQ(rows[1].contextWindow, 1000);
    ASSERT_TRUE(rows[1].pricing);
    EXPECT_EQ(rows[1].pricing->inputPer1M, 2.0);
}

TEST(KestUnifiedModelRows, OnePairOfProviderAndModelMakesOneRow) {
    QJsonObject first = model("gpt-x", "openai");
    QJsonObject second = with(with(model("gpt-x-copy", "OpenAI"), "apiModelId", "GPT-X"), "displayName", "Second");
    // Names beyond ASCII lower-case by the Unicode rules: "ÇOK-İYİ" and "çok-i̇yi̇" are one pair.
    QJsonObject wide = with(with(model("wide-1", "Örnek"), "apiModelId", "ÇOK-İYİ"), "displayName", "Wide");
    // Lower-casing İ gives two code points, an i and a combining dot, so the two ids differ in
    // length as well as in case. Folding ASCII letters alone would leave two rows.
    QJsonObject wideAgain =
        with(with(model("wide-2", "örnek"), "apiModelId", QString("ÇOK-İYİ").toLower()), "displayName", "Again");
    const auto rows = B::buildRows(decode({first, second, first, wide, wideAgain}), {}, KestLanguage::en, 16);
    // Three managed rows plus one for each pair. The openai pair comes three times, once under
    // another id and spelling, and the first entry wins in both pairs.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[3].id, "gpt-x");
    EXPECT_EQ(rows[4].id, "wide-1");
}

TEST(KestUnifiedModelRows, LocalServersMarkCatalogueModelsInstalledOrAddRowsOfTheirOwn) {
    QJsonObject qwen = with(model("ollama/qwen3:8b", "ollama", "local"), "apiModelId", "qwen3:8b");
    qwen.insert("sortOrder", 3);
    qwen.insert("localSpecs", QJsonObject{{"minRamGb", 6.0}, {"recommendedRamGb", 12.0}});
    QJsonObject gemma = with(model("ollama/gemma-catalogue", "ollama", "local"), "sortOrder", 5);
    // The tag differs in case from the gemma3:4b that the server reports, and the two must still
    // be taken for the same model.
    gemma.insert("localSpecs", QJsonObject{{"ollamaTag", "Gemma3:4B"}, {"minRamGb", 64.0}});
    QJsonObject cloud = with(model("gpt-5", "openai"), "sortOrder", 1);
    QJsonObject notHere = with(model("ollama/big", "ollama", "local"), "sortOrder", 2);
    const auto doc = decode({qwen, gemma, cloud, notHere});

    const QList<KestAIDiscoveredLocalModel> local{
        found("ollama", "qwen3:8b", 5'200'000'000, doc.model("ollama/qwen3:8b")),  // matched: no row of its own
        found("ollama", "gemma3:4b", 3'300'000'000),  // unknown, but the tag of a catalogue model
        found("lmstudio", "phi-4", 9'000'000'000),    // unknown
    };
    const auto rows = B::buildRows(doc, local, KestLanguage::en, 16);
    // Lower priorities come first after the managed rows: discovered models from 10, installed
    // catalogue models from 20, cloud models from 100, and local models that are not installed
    // from 200. Within the catalogue bands sortOrder is added, so qwen at 23 stands before gemma
    // with its larger 5.
    EXPECT_EQ(ids(rows), (QStringList{"kestrolyn/kestrolyn-auto", "kestrolyn/kestrolyn-agent-pro",
                                      "kestrolyn/kestrolyn-doc-fast", "ollama/gemma3:4b", "lmstudio/phi-4",
                                      "ollama/qwen3:8b", "ollama/gemma-catalogue", "gpt-5", "ollama/big"}));

    const auto* qwenRow = rowOf(rows, "ollama/qwen3:8b");
    EXPECT_TRUE(qwenRow->isInstalledLocally && qwenRow->isLocal);
    EXPECT_EQ(qwenRow->sortPriority, 23);
    EXPECT_EQ(qwenRow->localSizeBytes, 5'200'000'000);
    // The recommended 12 fits within the 16 passed to buildRows, while the minimum of 64 for gemma
    // below exceeds it.
    EXPECT_EQ(qwenRow->ramFit, KestAIRamFit::comfortable);
    EXPECT_EQ(qwenRow->minRamGb, 6.0);

    const auto* gemmaRow = rowOf(rows, "ollama/gemma-catalogue");
    EXPECT_TRUE(gemmaRow->isInstalledLocally);
    // The size comes over through the tag, since this model was found without a match. It
    // therefore shows twice, as a row of its own and as the catalogue row marked installed.
    EXPECT_EQ(gemmaRow->localSizeBytes, 3'300'000'000);
    EXPECT_EQ(gemmaRow->ollamaTag, "Gemma3:4B");
    EXPECT_EQ(gemmaRow->ramFit, KestAIRamFit::exceeds);

    const auto* ollamaOwn = rowOf(rows, "ollama/gemma3:4b");
    EXPECT_EQ(ollamaOwn->vendor, "Ollama");
    EXPECT_EQ(ollamaOwn->ollamaTag, "gemma3:4b");
    // This is the second model found, index 1, so 10 + 1 = 11. The matched qwen3 at index 0 uses
    // up a position although it adds no row.
    EXPECT_EQ(ollamaOwn->sortPriority, 11);  // positions count every discovered model
    EXPECT_EQ(ollamaOwn->summaryText, "Installed locally on this computer (ollama). 100% offline.");
    EXPECT_EQ(ollamaOwn->tags, (QStringList{"local", "installed", "ollama"}));

    const auto* studio = rowOf(rows, "lmstudio/phi-4");
    EXPECT_EQ(studio->vendor, "LM Studio");
    EXPECT_FALSE(studio->ollamaTag);
    EXPECT_EQ(studio->sortPriority, 12);
    EXPECT_EQ(studio->ramFit, KestAIRamFit::comfortable);
    EXPECT_TRUE(studio->supportsTools && !studio->supportsVision);
    EXPECT_EQ(studio->localSizeBytes, 9'000'000'000);
    // Index 4 is the phi-4 row, behind the three managed rows and gemma3:4b; a change of language
    // does not move it.
    EXPECT_EQ(B::buildRows(doc, local, KestLanguage::tr, 16)[4].summaryText,
              "Bu bilgisayarda yerel olarak kurulu (lmstudio). %100 çevrimdışı.");

    EXPECT_EQ(rowOf(rows, "gpt-5")->sortPriority, 101);
    // The band starts at 200 and sortOrder adds 2, so a model still to be installed comes after
    // the cloud model at 101 in spite of its local provider.
    EXPECT_EQ(rowOf(rows, "ollama/big")->sortPriority, 202);
    EXPECT_FALSE(rowOf(rows, "ollama/big")->isInstalledLocally);
    EXPECT_EQ(rowOf(rows, "gpt-5")->tags, QStringList{"test"});  // tags, then the family
}

TEST(KestUnifiedModelRows, EqualPrioritiesGoByNameIgnoringCaseAndKeepTheirOrderOnATie) {
    QJsonArray models;
    int n = 0;
    // The ids differ, so names that differ only in case are not merged. Alpha, alpha and ALPHA tie
    // and stay in the order given, where a case-sensitive sort would put ALPHA first.
    for (const char* name : {"beta", "Alpha", "alpha", "ALPHA", "gamma"})
        models.append(with(model(QStringLiteral("m%1").arg(n++)), "displayName", name));
    const auto rows = B::buildRows(decode(models), {}, KestLanguage::en, 16);
    QStringList names;
    // Starts at 3 to pass over the managed rows, which are there whatever the catalogue holds.
    for (qsizetype i = 3; i < rows.size(); ++i)
        names << rows[i].displayName;
    EXPECT_EQ(names, (QStringList{"Alpha", "alpha", "ALPHA", "beta", "gamma"}));
}

TEST(KestUnifiedModelRows, MatchesTestsTheCategoryThenTheTrimmedQuery) {
    KestUnifiedModelRowItem local;
    // The word secret occurs in the id alone, so a query for it shows whether the id is searched.
    local.id = "ollama/secret-id";
    local.apiModelId = "qwen3:8b";
    local.displayName = "Qwen 3 Eight";
    local.providerId = "ollama";
    local.vendor = "Alibaba";
    local.isLocal = true;
    local.isInstalledLocally = true;
    local.supportsReasoning = true;
    local.summaryText = "Thinks before it answers";
    local.tags = {"Multilingual"};
    // Both conditions must hold: cloud with qwen fails although the name fits, and a query of
    // spaces trims to nothing and so filters nothing out.
    struct Case {
        Category category;
        const char* query;
        bool matches;
    } cases[] = {
        {Category::all, "", true},          {Category::all, "  QWEN 3 \n", true},  // trimmed, any case
        {Category::all, "QWEN3:8B", true},                                         // API model id
        {Category::all, "alibaba", true},                                          // vendor
        {Category::all, "OLLAMA", true},                                           // provider id
        {Category::all, "before it", true},                                        // summary
        {Category::all, "multiling", true},                                        // a tag
        {Category::all, "secret", false},                                          // the id is not searched
        {Category::all, "   ", true},       {Category::cloud, "", false},  // never a local row, whatever the query
        {Category::cloud, "qwen", false},   {Category::local, "qwen", true},      {Category::installed, "", true},
        {Category::reasoning, "", true},    {Category::vision, "", false},        {Category::kestrolyn, "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(local.matches(c.category, QString::fromUtf8(c.query)), c.matches)
            << rawValue(c.category).toStdString() << " '" << c.query << "'";
}

TEST(KestUnifiedModelRows, CategoriesHaveTheirRawValuesAndTitles) {
    QStringList raw;
    for (Category c : allCases<Category>())
        raw << rawValue(c);
    EXPECT_EQ(raw, (QStringList{"all", "kestrolyn", "cloud", "local", "installed", "reasoning", "vision"}));
    // Raw values are matched exactly, so a capital letter is enough for no result.
    EXPECT_FALSE(fromRawValue<Category>(u"Local"));
    EXPECT_EQ(title(Category::reasoning, KestLanguage::tr), "Akıl Yürütme");
    EXPECT_EQ(title(Category::all, KestLanguage::en), "All");
    EXPECT_EQ(title(Category::kestrolyn, KestLanguage::de), "Kestrolyn");
    // The real figure depends on the machine that runs the test, so only a low bound can be
    // checked.
    EXPECT_GT(B::physicalMemoryGiB(), 0.1);
}
