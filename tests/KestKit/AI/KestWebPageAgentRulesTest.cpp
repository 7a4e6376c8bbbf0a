// The parts of the page agent that run in the host: the risky-click rule, the prompt text of a
// snapshot and the literals every program embeds. The programs themselves run in a real web engine
// (tests/KestKit/WebAgent).
#include "KestKit/AI/KestWebPageAgentBridge.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>

using Bridge = KestWebPageAgentBridge;

TEST(KestWebPageAgentRulesTest, RiskyClicksAreWholeWordsOrSendMarkers) {
    struct Row {
        QString target;
        std::optional<QString> label;
        std::optional<QString> resolved;
        bool risky;
    };
    const Row rows[] = {
        {"@e4", "SEND", std::nullopt, true},              // ends with a space and the word, any case
        {"@e4", "Sender settings", std::nullopt, false},  // only the start of a longer word
        {"@e4", "Ödeme", std::nullopt, false},
        {"button[aria-label=\"SEND\"]", std::nullopt, std::nullopt, true},  // marker after lower-casing
        {"#x", std::nullopt, "Satın al", true},
        {"#x", "Confirm payment now", std::nullopt, true},
        {"text=delete", std::nullopt, std::nullopt, true},  // "=" right before the word
        {"div.toolbar", "\"Remove\"", std::nullopt, true},  // the word in quotes
        {"#reply-box", std::nullopt, std::nullopt, false},
        {"[data-testid=\"compose-send-button\"]", std::nullopt, std::nullopt, true},
        {"@e1", "Open the orders page", std::nullopt, false},
        {"  ", " ", "\n", false},
        {"Pay", std::nullopt, std::nullopt, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Bridge::isRiskyAction(row.target, row.label, row.resolved), row.risky)
            << row.target.toStdString() << " / " << row.label.value_or("-").toStdString();
    EXPECT_EQ(Bridge::riskyButtonPatterns().size(), 27);
    for (const char* key : {"Enter", "return", " NumpadEnter "})
        EXPECT_TRUE(Bridge::isSubmitKey(key)) << key;
    for (const char* key : {"Tab", "e", "Escape"})
        EXPECT_FALSE(Bridge::isSubmitKey(key)) << key;
}

TEST(KestWebPageAgentRulesTest, CompactSnapshotHasTheFullAndTheDiffForms) {
    EXPECT_EQ(
        Bridge::formatCompactSnapshot(
            R"({"ok":true,"isDiff":false,"title":"Inbox","url":"https://m.example/","nodeCount":2,"elements":["@e1 [button] \"Send\"","@e2 [textbox]"],"text":"Hello\nWorld"})"),
        "PAGE: Inbox | https://m.example/\nREFS (2):\n@e1 [button] \"Send\"\n@e2 [textbox]\nCONTENT:\nHello\nWorld");
    EXPECT_EQ(Bridge::formatCompactSnapshot(R"({"isDiff":true,"unchanged":true,"title":"","url":"u"})"),
              "PAGE (DIFF · UNCHANGED): (untitled) | u\nNo changes since previous snapshot.");
    EXPECT_EQ(
        Bridge::formatCompactSnapshot(
            R"({"isDiff":true,"unchanged":false,"title":"T","url":"u","nodeCount":9,"addedElements":["@e9 [a] \"New\""],"removedCount":3,"addedText":"fresh"})"),
        "PAGE (DIFF): T | u [total refs: 9, +1/-3]\nNEW REFS (1):\n@e9 [a] \"New\"\nNEW CONTENT:\nfresh");
    // Missing or mistyped members count as empty; the node count falls back to the added elements.
    EXPECT_EQ(Bridge::formatCompactSnapshot(
                  R"({"isDiff":true,"title":7,"addedElements":["a","b"],"removedCount":"2","nodeCount":1e300})"),
              "PAGE (DIFF): (untitled) |  [total refs: 2, +2/-0]\nNEW REFS (2):\na\nb");
    EXPECT_EQ(Bridge::formatCompactSnapshot(R"({"elements":"none","text":["x"]})"), "PAGE: (untitled) | ");
    for (const char* notAnObject : {"[1,2]", "plain words", "", "{\"broken\":"})
        EXPECT_EQ(Bridge::formatCompactSnapshot(notAnObject), notAnObject);
}

TEST(KestWebPageAgentRulesTest, LiteralsEscapeWhatCouldEndAScriptOrALine) {
    EXPECT_EQ(Bridge::jsonStringLiteral("</script>"), R"("<\/script>")");
    EXPECT_EQ(Bridge::jsonStringLiteral(QString::fromUtf16(u"a\u2028b\u2029c")), R"("a\u2028b\u2029c")");
    EXPECT_EQ(Bridge::jsonStringLiteral("q\"\\\n\x01"), R"("q\"\\\n\u0001")");
    EXPECT_EQ(Bridge::jsonStringLiteral(""), "\"\"");
    // Whatever the text, the literal reads back as that same text.
    const QString hostile = QString::fromUtf16(u"'); alert(1); //\u2028</script><!-- \"${x}\" \U0001F600");
    EXPECT_EQ(
        QJsonDocument::fromJson(("[" + Bridge::jsonStringLiteral(hostile) + "]").toUtf8()).array().at(0).toString(),
        hostile);
}
