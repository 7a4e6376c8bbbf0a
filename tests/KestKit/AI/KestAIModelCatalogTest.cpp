/*
 * Exercises the model catalogue as plain values, without network or files: JSON from the fixture
 * builders is decoded, then asked for its records, texts, prices, memory fit and lookups. Whole
 * documents go through decode, which takes two routes and expects one outcome, so what a test sees
 * afterwards holds for both. Variants with one key changed come from with, and local models with
 * chosen memory bounds from localModel. The tests keep nothing between them, so their order does
 * not matter.
 */
#include "KestKit/AI/KestAIModelCatalog.h"

#include "KestKit/AI/CatalogFixtures.h"

#include <gtest/gtest.h>
#include <QSet>
#include <functional>

using namespace CatalogFixtures;

namespace {

// Bytes and a parsed JSON value take different roads into the records; both must agree.
std::optional<KestAIModelCatalogDocument> decode(const QJsonObject& object) {
    // Two rejections compare equal as well, so the agreement is checked for bad documents as much
    // as for good ones. A mismatch is reported but does not stop the caller, which goes on with
    // the result from the bytes.
    const auto fromBytes = KestAIModelCatalogDocument::fromJsonBytes(bytes(object));
    EXPECT_EQ(fromBytes, KestAIModelCatalogDocument::fromJson(object));
    return fromBytes;
}

// Works on its own copy, so the object passed in can be used again. Undefined takes the key out
// while Null stores a null, which lets a row tell a missing member from a null one.
QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value) {
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

// Starts from a decoded fixture model and replaces its localSpecs with an empty record, so the two
// bounds given here are the only ones stated. A nullopt means "not stated", which ramFit answers
// with a default, and not 0.
KestAIModelSpec localModel(std::optional<double> minRam, std::optional<double> recommendedRam) {
    KestAIModelSpec m = *KestAIModelSpec::fromJson(model("m", "ollama", "local"));
    m.localSpecs = KestAILocalModelSpecs{};
    m.localSpecs->minRamGb = minRam;
    m.localSpecs->recommendedRamGb = recommendedRam;
    return m;
}

}  // namespace

TEST(KestAIModelCatalogTest, OneFaultyRecordRejectsTheWholeDocument) {
    const QJsonObject good = model("good");
    // The sound model has to decode by itself first, or every rejection below could have a cause
    // other than the key its row breaks.
    ASSERT_TRUE(decode(document({good})));
    // Each row breaks one key of the second model (or of the provider); the document as a whole fails.
    struct Row {
        const char* what;
        std::function<QJsonObject(QJsonObject)> breakModel;
    };
    // Nothing is converted to fit: "128000" is not an integer, 1 is not a flag and 1.5 is not
    // rounded. 2^63 is one more than the largest qint64, 9223372036854775807, so it is refused
    // rather than wrapped or clamped. An optional record such as pricing may be left out, but once
    // there it must be complete and of the right types, so pricing without a currency fails.
    const Row rows[] = {
        {"missing sortOrder", [](QJsonObject m) { return with(m, "sortOrder", QJsonValue::Undefined); }},
        {"null contextWindow", [](QJsonObject m) { return with(m, "contextWindow", QJsonValue::Null); }},
        {"fraction in an integer", [](QJsonObject m) { return with(m, "maxOutputTokens", 1.5); }},
        {"string in an integer", [](QJsonObject m) { return with(m, "contextWindow", "128000"); }},
        {"2^63 in an integer", [](QJsonObject m) { return with(m, "sortOrder", 9223372036854775808.0); }},
        {"number in a flag", [](QJsonObject m) { return with(m, "supportsTemperature", 1); }},
        {"missing tags", [](QJsonObject m) { return with(m, "tags", QJsonValue::Undefined); }},
        {"missing reasoningEffortLevels",
         [](QJsonObject m) { return with(m, "reasoningEffortLevels", QJsonValue::Undefined); }},
        {"number inside aliases",
         [](QJsonObject m) {
             return with(m, "aliases", QJsonArray{"a", 2});
         }},
        {"capability missing",
         [](QJsonObject m) {
             QJsonObject c = m["capabilities"].toObject();
             c.remove("audioOutput");
             return with(m, "capabilities", c);
         }},
        {"pricing without currency",
         [](QJsonObject m) {
             return with(m, "pricing", QJsonObject{{"freeTierAvailable", true}});
         }},
        {"localSpecs with a text for memory",
         [](QJsonObject m) {
             return with(m, "localSpecs", QJsonObject{{"minRamGb", "8"}});
         }},
        {"performance score as fraction",
         [](QJsonObject m) {
             return with(m, "performance", QJsonObject{{"speedTier", "fast"}, {"qualityScore", 80.5}});
         }},
        {"summary without tr",
         [](QJsonObject m) {
             return with(m, "summary", QJsonObject{{"en", "x"}});
         }},
    };
    for (const Row& row : rows)
        EXPECT_FALSE(decode(document({good, row.breakModel(model("bad"))}))) << row.what;
    // The same strictness holds outside the models: a provider lacking one flag, and a fraction in
    // the document's own ttlSeconds.
    EXPECT_FALSE(decode(document({good}, {with(provider("p"), "requiresApiKey", QJsonValue::Undefined)})));
    EXPECT_FALSE(decode(with(document({good}), "ttlSeconds", 3600.5)));
    // Not JSON, or JSON that is not an object.
    for (const QByteArray& text :
         {QByteArray("<html>"), QByteArray("[1]"), QByteArray("{\"models\": [NaN]}"), QByteArray()})
        EXPECT_FALSE(KestAIModelCatalogDocument::fromJsonBytes(text)) << text.constData();
}

TEST(KestAIModelCatalogTest, OptionalFieldsDecodeEmptyAndRoundTripWithoutNulls) {
    QJsonObject full = model("full");
    full.insert("pricing", QJsonObject{{"currency", "USD"}, {"freeTierAvailable", false}, {"inputPer1M", 3}});
    // An empty object is not a missing one: it decodes to a record with nothing set and is written
    // back as {}. The null releaseDate on the next line does count as missing and is left out on
    // the way back.
    full.insert("localSpecs", QJsonObject{});
    full.insert("releaseDate", QJsonValue::Null);
    // This is 2^53 + 1. A double can't hold it and would give 9007199254740992, so both decoding
    // routes must keep integers as integers.
    full.insert("contextWindow", qint64(9007199254740993));
    const auto doc = decode(with(document({model("bare"), full}), "schemaVersion", 99));
    ASSERT_TRUE(doc);
    // A schema version of 99 is kept as read; decoding does not refuse it.
    EXPECT_EQ(doc->schemaVersion, 99);
    const KestAIModelSpec& bare = doc->models[0];
    EXPECT_FALSE(bare.pricing || bare.performance || bare.localSpecs || bare.releaseDate || bare.knowledgeCutoff ||
                 bare.license);
    const KestAIModelSpec& rich = doc->models[1];
    EXPECT_EQ(rich.contextWindow, qint64(9007199254740993));  // 64-bit exact, past a double's precision
    ASSERT_TRUE(rich.pricing && rich.localSpecs);
    EXPECT_EQ(rich.pricing->inputPer1M, 3.0);
    EXPECT_FALSE(rich.pricing->outputPer1M);
    EXPECT_EQ(*rich.localSpecs, KestAILocalModelSpecs{});
    EXPECT_FALSE(rich.releaseDate);

    // The compact form has no blanks after colons, which the search for "localSpecs":{} relies on.
    // The search for null covers the whole text, so no fixture string may contain that word.
    const QByteArray encoded = QJsonDocument(doc->toJson()).toJson(QJsonDocument::Compact);
    EXPECT_FALSE(encoded.contains("null"));
    EXPECT_FALSE(encoded.contains("releaseDate"));
    EXPECT_FALSE(encoded.contains("outputPer1M"));
    EXPECT_TRUE(encoded.contains("\"localSpecs\":{}"));
    EXPECT_EQ(KestAIModelCatalogDocument::fromJsonBytes(encoded), doc);
    // Equal records must hash alike, and this one has been through JSON and back. Different hashes
    // for different records are no general promise; the next check merely shows that these two are
    // told apart.
    EXPECT_EQ(qHash(*KestAIModelSpec::fromJson(rich.toJson())), qHash(rich));
    EXPECT_NE(qHash(rich), qHash(bare));
}

TEST(KestAIModelCatalogTest, TextsResolveByLanguageWithoutTrimming) {
    // The Turkish text comes first in the braces and the English second.
    const KestAILocalizedText noTurkish{"", "English"};
    const KestAILocalizedText noEnglish{"Türkçe", ""};
    EXPECT_EQ(noTurkish.resolved(KestLanguage::tr), "English");
    // German has no text of its own here, so it takes English, and Turkish when English is empty.
    EXPECT_EQ(noEnglish.resolved(KestLanguage::de), "Türkçe");
    // Only an empty text is passed over. A single blank is not empty, so it is returned as it
    // stands.
    EXPECT_EQ((KestAILocalizedText{"Türkçe", " "}).resolved(KestLanguage::en), " ");
    EXPECT_EQ((KestAILocalizedText{"", ""}).resolved(KestLanguage::tr), "");
    const KestAILocalizedList list{{}, {"one"}};
    EXPECT_EQ(list.resolved(KestLanguage::tr), QStringList{"one"});
    EXPECT_EQ((KestAILocalizedList{{"bir"}, {}}).resolved(KestLanguage::ja), QStringList{"bir"});
}

TEST(KestAIModelCatalogTest, LocalFreeAndMemoryFitFollowTheirRules) {
    KestAIProviderSpec p;
    for (const auto& [deployment, local] : std::vector<std::pair<QString, bool>>{
             {"local", true}, {"LOCAL", true}, {"local ", false}, {" local", false}, {"cloud", false}}) {
        // Case is ignored but blanks are not: "LOCAL" is local, "local " is not.
        p.deployment = deployment;
        EXPECT_EQ(p.isLocal(), local) << deployment.toStdString();
    }

    const auto pricing = [](std::optional<double> in, std::optional<double> out, bool freeTier) {
        KestAIModelPricing x;
        x.inputPer1M = in;
        x.outputPer1M = out;
        x.freeTierAvailable = freeTier;
        return x;
    };
    // An unstated price does not stand in the way: nothing in and 0 out is free, while 0 in and
    // 0.5 out is not. A free tier does not make a paid model free, so 3 in stays paid with the
    // flag set.
    EXPECT_TRUE(pricing(std::nullopt, 0, false).isFree());
    EXPECT_FALSE(pricing(0, 0.5, false).isFree());
    EXPECT_FALSE(pricing(3, std::nullopt, true).isFree());

    const KestAIModelSpec unstated = localModel(std::nullopt, std::nullopt);  // min 8, rec 12
    // Both bounds are inclusive: 12 is comfortable and 8 still tight, while 7.9 falls short. NaN
    // compares false with any bound, so it ends as exceeds instead of passing.
    for (const auto& [host, fit] : std::vector<std::pair<double, KestAIRamFit>>{{16, KestAIRamFit::comfortable},
                                                                                {12, KestAIRamFit::comfortable},
                                                                                {10, KestAIRamFit::tight},
                                                                                {8, KestAIRamFit::tight},
                                                                                {7.9, KestAIRamFit::exceeds},
                                                                                {std::nan(""), KestAIRamFit::exceeds}})
        EXPECT_EQ(unstated.ramFit(host), fit) << host;
    // An unstated recommendation is one and a half times the minimum: 20 * 1.5 = 30, so 29.9 is
    // tight and 30 comfortable. The 12 above comes from 8 in the same way.
    EXPECT_EQ(localModel(20, std::nullopt).ramFit(29.9), KestAIRamFit::tight);
    EXPECT_EQ(localModel(20, std::nullopt).ramFit(30), KestAIRamFit::comfortable);
    // Bounds stated the wrong way round are not reordered.
    EXPECT_EQ(localModel(16, 8).ramFit(10), KestAIRamFit::comfortable);
    // Either lack is enough for the cloud answer: a local model without specs here, and below one
    // that has specs but is deployed in the cloud, whatever the host's memory.
    KestAIModelSpec noSpecs = unstated;
    noSpecs.localSpecs.reset();
    EXPECT_EQ(noSpecs.ramFit(64), KestAIRamFit::cloud);
    KestAIModelSpec cloud = unstated;
    cloud.deployment = "cloud";
    EXPECT_EQ(cloud.ramFit(1), KestAIRamFit::cloud);
}

TEST(KestAIModelCatalogTest, LookupsAndTheFilteredListKeepCatalogueOrder) {
    QJsonObject first = model("gpt-x");
    first.insert("aliases", QJsonArray{"llama3.2"});  // another model's id as an alias: the first one wins
    first.insert("recommendedFor", QJsonArray{"coding"});
    first.insert("capabilities", capabilities(true, false));
    QJsonObject second = model("llama3.2", "ollama", "local");
    second.insert("aliases", QJsonArray{"llama-small"});
    second.insert("capabilities", capabilities(true, true));
    QJsonObject third = model("vision-only", "OpenAI");
    third.insert("apiModelId", "vision-2026-01");
    third.insert("capabilities", capabilities(false, true));
    const auto doc = decode(document({first, second, third}, {provider("openai"), provider("ollama", "local")}));
    ASSERT_TRUE(doc);

    EXPECT_EQ(doc->provider("OPENAI")->id, "openai");
    // Provider ids are compared without regard to case but are not trimmed, whereas the model
    // lookup below does trim.
    EXPECT_FALSE(doc->provider(" openai"));
    EXPECT_EQ(doc->model("  LLAMA-SMALL \n")->id, "llama3.2");
    // Models are tried one after another, each with all its names. "llama3.2" meets the alias of
    // gpt-x before it reaches the model with that very id, so catalogue order decides, not the
    // kind of name.
    EXPECT_EQ(doc->model("llama3.2")->id, "gpt-x");
    // The apiModelId is a name for lookup too, again in any case.
    EXPECT_EQ(doc->model("Vision-2026-01")->id, "vision-only");
    EXPECT_FALSE(doc->model(""));
    EXPECT_FALSE(doc->model("   "));
    EXPECT_FALSE(doc->model("nothing"));

    const auto ids = [](const QList<KestAIModelSpec>& models) {
        QStringList out;
        for (const auto& m : models)
            out << m.id;
        return out;
    };
    // An empty text as the deployment filter means no filter, just as nullopt does.
    EXPECT_EQ(ids(doc->filteredModels(std::nullopt, QString())), (QStringList{"gpt-x", "llama3.2", "vision-only"}));
    // The third model's provider is written "OpenAI", so this filter ignores case, as the
    // deployment filter does. The use filter below does not: "Coding" finds nothing.
    EXPECT_EQ(ids(doc->filteredModels("openai")), (QStringList{"gpt-x", "vision-only"}));
    EXPECT_EQ(ids(doc->filteredModels(std::nullopt, "LOCAL")), QStringList{"llama3.2"});
    EXPECT_EQ(ids(doc->filteredModels(std::nullopt, std::nullopt, "coding")), QStringList{"gpt-x"});
    EXPECT_TRUE(doc->filteredModels(std::nullopt, std::nullopt, "Coding").isEmpty());
    // Both flags must hold at once. Each of the other two models has one of the capabilities, and
    // just the second has both.
    EXPECT_EQ(ids(doc->filteredModels(std::nullopt, std::nullopt, std::nullopt, true, true)), QStringList{"llama3.2"});
}

TEST(KestAIModelCatalogTest, SyncRecordsDecodeTheirOriginExactly) {
    const auto meta =
        KestAIModelSyncMeta::fromJson(QJsonObject{{"sourceUrl", "https://x.test"}, {"origin", "localCache"}});
    ASSERT_TRUE(meta);
    EXPECT_EQ(*meta, KestAIModelSyncMeta("https://x.test", KestAICatalogOrigin::localCache));
    EXPECT_FALSE(meta->etag || meta->lastSyncedAt || meta->lastCheckedAt || meta->catalogVersion);
    // The origin must match letter for letter, so "localcache" rejects the whole record instead of
    // falling back to some default origin.
    EXPECT_FALSE(KestAIModelSyncMeta::fromJson(QJsonObject{{"sourceUrl", "https://x.test"}, {"origin", "localcache"}}));
    EXPECT_FALSE(KestAIModelSyncMeta::fromJson(QJsonObject{{"origin", "remote"}}));
    EXPECT_FALSE(fromRawValue<KestAICatalogOrigin>(u"Remote"));
    EXPECT_EQ(rawValue(KestAIRamFit::exceeds), "exceeds");

    KestAIModelSyncMeta full("https://x.test", KestAICatalogOrigin::remote);
    full.etag = "\"abc\"";
    full.lastCheckedAt = "2026-12-27T10:00:00Z";
    const QJsonObject encoded = full.toJson();
    // A time that was not set is left out of the JSON, not written as null, even though the other
    // time is present.
    EXPECT_FALSE(encoded.contains("lastSyncedAt"));
    EXPECT_EQ(encoded["origin"].toString(), "remote");
    EXPECT_EQ(KestAIModelSyncMeta::fromJson(encoded), full);
}
