// The suite's own JSON reader: exactly the JSON grammar (what it refuses matters as much as what it
// reads), strings and numbers decoded as the standard reader decodes them, and records read from
// bytes exactly as from a parsed document.
#include "KestKit/System/KestLiveStatus.h"
#include "KestKit/System/KestSuiteJSON.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using KestSuiteJSON::parse;

// Only acceptance is compared here; what an accepted text decodes to is checked in the next test.
TEST(KestSuiteJSON, GrammarExactly) {
    struct Row {
        QByteArray text;
        bool ok;
    };
    const Row rows[] = {
        {"{}", true},
        {" {\"a\" : [1, -2.5e3, true, false, null, {\"b\": \"c\"}]}\r\n\t", true},
        {"\xEF\xBB\xBF{}", true},                            // a byte-order mark
        {"{\"s\":\"caf\xC3\xA9 \xF0\x9F\x98\x80\"}", true},  // two- and four-byte UTF-8
        {"", false},
        {"   ", false},
        {"{", false},
        {"{}}", false},
        {"{} x", false},
        {"{,}", false},
        {"{\"a\":1,}", false},
        {"[1,]", false},
        {"{\"a\" 1}", false},
        {"{a:1}", false},
        {"{'a':1}", false},
        {"{\"a\":01}", false},
        {"{\"a\":-}", false},
        {"{\"a\":1.}", false},
        {"{\"a\":.5}", false},
        {"{\"a\":1e}", false},
        {"{\"a\":+1}", false},
        {"{\"a\":NaN}", false},
        {"{\"a\":Infinity}", false},
        {"{\"a\":1e400}", false},
        {"{\"a\":-1e400}", false},
        {"{\"a\":1e-400}", false},
        {"{\"a\":tru}", false},
        {"{\"a\":nul}", false},
        {"{\"a\":\"tab\there\"}", false},  // a raw control character
        {"{\"a\":\"\\x\"}", false},
        {"{\"a\":\"\\u12\"}", false},
        {"{\"a\":\"\\u12G4\"}", false},
        {"{\"a\":\"\\ud800\"}", false},
        {"{\"a\":\"\\udc00\"}", false},
        {"{\"a\":\"\\ud800\\u0041\"}", false},
        {"{\"a\":\"\xC0\x80\"}", false},          // overlong
        {"{\"a\":\"\xE0\x80\x80\"}", false},      // overlong
        {"{\"a\":\"\xED\xA0\x80\"}", false},      // an encoded surrogate
        {"{\"a\":\"\xF4\x90\x80\x80\"}", false},  // past U+10FFFF
        {"{\"a\":\"\xF5\x80\x80\x80\"}", false},
        {"{\"a\":\"\xFF\"}", false},
        {"{\"a\":\"\xC3\"}", false},
        {"{\"a\":\"\xC3(\"}", false},
        {"{\"a\":\"open", false},
        {QByteArray(64, '[') + QByteArray(64, ']'), true},
        {QByteArray(65, '[') + QByteArray(65, ']'), false},  // deeper than anything the suite writes
    };
    // EXPECT keeps the loop going after a mismatch, and the printed text tells which row failed.
    for (const Row& row : rows)
        EXPECT_EQ(parse(row.text).has_value(), row.ok) << row.text.toStdString();
}

TEST(KestSuiteJSON, StringsAndNumbersAsTheStandardReaderGivesThem) {
    // The raw literals hand the backslashes to the parser unchanged. The key k appears twice, max
    // is 2^63 - 1 and over is 2^63, one more than a qint64 can hold.
    const QByteArray text = R"({"s":"q\" b\\ s\/ \b\f\n\r\t \u00e9 \ud83d\ude00 plain","k":"a","k":"last",)"
                            R"("max":9223372036854775807,"over":9223372036854775808,)"
                            R"("neg":-0,"real":2.5,"exp":1E2})";
    const std::optional<KestSuiteJSON::Value> tree = parse(text);
    // The lines below dereference the tree, so a failed parse has to end the test here.
    ASSERT_TRUE(tree);
    // The standard reader serves as the reference for the string s only; the numbers are compared
    // with literals.
    const QJsonObject standard = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(tree->member("s")->string(), standard.value(QStringLiteral("s")).toString());
    EXPECT_EQ(tree->member("k")->string(), QStringLiteral("last"));  // the last of duplicate keys
    EXPECT_EQ(tree->member("max")->integer, std::numeric_limits<qint64>::max());
    EXPECT_TRUE(tree->member("max")->isInteger);
    // An integer too large for qint64 is still accepted, but only as a double. 2^63 is a power of
    // two, so the double holds it exactly and the next line can compare with plain equality.
    EXPECT_FALSE(tree->member("over")->isInteger);
    EXPECT_EQ(tree->member("over")->number, 9223372036854775808.0);
    // Minus zero counts as an integer, and its sign is gone in the integer field.
    EXPECT_TRUE(tree->member("neg")->isInteger);
    EXPECT_EQ(tree->member("neg")->integer, 0);
    EXPECT_EQ(tree->member("real")->number, 2.5);
    EXPECT_EQ(tree->member("exp")->number, 100.0);
    // A missing key gives a result that tests false, so callers must check it before they
    // dereference it.
    EXPECT_FALSE(tree->member("absent"));
}

// Every record read from bytes must equal the record read from the same text by the standard reader.
TEST(KestSuiteJSON, RecordsFromBytesMatchRecordsFromDocuments) {
    const QDateTime now = QDateTime::fromString(QStringLiteral("2025-03-01T09:30:00Z"), Qt::ISODate);
    KestMemoryLiveStatus memory;
    memory.timestamp = now;
    memory.senderPID = 41;
    // The umlaut and the quotes force UTF-8 and escaping through both readers.
    memory.diskPoolNames = {QStringLiteral("Pöol \"A\"")};
    memory.frozenPIDs = {1, 2};
    memory.offloadProgress =
        KestMemoryOffloadLiveProgress::make(now, true, false, 2, 4, 0.25, "a", "b", "c", "", 1, 2, {"x"}, "warning");
    // toJson gives an optional that is dereferenced unchecked, so the record above must stay one
    // that can be written: dated, and with finite numbers.
    const QJsonObject base = *memory.toJson();

    // The list ends up with 55 objects: the untouched record, and for each of six keys one with
    // the key removed and eight with a value of another kind or size.
    QList<QJsonObject> variants{base};
    for (const char* key :
         {"senderPID", "usedPercent", "diskPoolNames", "offloadProgress", "timestamp", "swapEncrypted"}) {
        QJsonObject removed = base;
        removed.remove(QLatin1String(key));
        variants << removed;
        // The numbers probe the conversions: 2.5 is no integer, 2^40 does not fit in 32 bits and
        // 1e30 does not fit in 64.
        for (const QJsonValue& value :
             {QJsonValue(QJsonValue::Null), QJsonValue(2.5), QJsonValue(QStringLiteral("7")), QJsonValue(true),
              QJsonValue(qint64(1) << 40), QJsonValue(1e30), QJsonValue(QJsonArray{1}), QJsonValue(QJsonObject{})}) {
            QJsonObject changed = base;
            changed.insert(QLatin1String(key), value);
            variants << changed;
        }
    }
    for (const QJsonObject& json : variants) {
        const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
        // The test does not say which variants are acceptable, only that both paths give the same
        // answer for each.
        EXPECT_EQ(KestMemoryLiveStatus::fromJsonBytes(bytes), KestMemoryLiveStatus::fromJson(json))
            << bytes.toStdString();
        // The Pomodoro and to-do readers get the memory record's text on purpose: they too must
        // agree on input that was written for another record.
        EXPECT_EQ(KestPomodoroLiveStatus::fromJsonBytes(bytes), KestPomodoroLiveStatus::fromJson(json))
            << bytes.toStdString();
        EXPECT_EQ(KestTodoLiveStatus::fromJsonBytes(bytes), KestTodoLiveStatus::fromJson(json)) << bytes.toStdString();
    }

    const auto tile =
        KestLiveActivityTile::make(KestSuiteApp::of(KestAppIdentity::kestMemory), now, 41, "T\u00fcrk", "\u00c7", "1",
                                   QStringLiteral("2"), 0.5, {}, KestLiveActivityTile::Tone::warning, 3);
    // The replacements below work on copies, because QByteArray::replace changes the array in
    // place and each check needs the good text again.
    QByteArray tileBytes = QJsonDocument(*tile.toJson()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(KestLiveActivityTile::fromJsonBytes(tileBytes), tile);
    // An escaped spelling of a member or tone is still that text.
    EXPECT_EQ(
        KestLiveActivityTile::fromJsonBytes(QByteArray(tileBytes).replace("\"KestMemory\"", "\"Kest\\u004demory\"")),
        tile);
    // Member names and tones are matched with their exact case. Had the replacement found nothing,
    // the good tile would be read and this check would fail.
    EXPECT_FALSE(
        KestLiveActivityTile::fromJsonBytes(QByteArray(tileBytes).replace("\"KestMemory\"", "\"kestmemory\"")));
    EXPECT_FALSE(KestLiveActivityTile::fromJsonBytes(QByteArray(tileBytes).replace("\"warning\"", "\"Warning\"")));
    // An empty array is valid JSON, but a record has to be an object.
    EXPECT_FALSE(KestLiveActivityTile::fromJsonBytes("[]"));
}
