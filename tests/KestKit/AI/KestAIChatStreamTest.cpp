// Streamed chat replies from loopback stubs: server-sent events and JSON lines split at every byte,
// every line ending, the balance carried along, failures, bounds, stalls and cancellation.
#include "KestKit/AI/ChatFixture.h"

#include <gtest/gtest.h>
#include <QTest>

using Reply = LoopbackHttpStub::Reply;
using Script = LoopbackHttpStub::Script;

namespace {

// Single-byte pieces put a break at every possible place: inside "data:", between \r and \n, and
// within a JSON token. A parser that relies on whole lines arriving together fails here.
QList<QByteArray> everyByte(const QByteArray& text) {
    QList<QByteArray> pieces;
    for (char c : text)
        pieces << QByteArray(1, c);
    return pieces;
}

// The zero is the pause between pieces, so the bytes follow one another without waiting.
Script events(const QByteArray& text, KestHTTPHeaders headers = {}) {
    return {{200, "OK", "text/event-stream", {}, std::move(headers)}, everyByte(text), 0, true, false};
}

}  // namespace

TEST(KestAIChatStreamTest, ServerSentEventsArriveInPiecesWithTheBalanceReportedOnceAtTheEnd) {
    ChatFixture f;
    // Mixed line endings, the lines a reader must skip, "data:" without a blank, a bare object, a
    // bare [DONE] that does not end anything, a chunk with parts, and lines after the real end.
    const QByteArray body =
        ": keep-alive\r\n"
        "event: message\rid: 7\nretry: 100\r\n"
        "data:{\"choices\":[{\"delta\":{\"content\":\"Hel\"}}],\"kestrolyn_billing\":{\"credits_available\":90}}\n\n"
        "{\"choices\":[{\"delta\":{\"content\":\"lo\"}}]}\r"
        "[DONE]\n"
        "data: {\"choices\":[{\"delta\":{\"content\":[{\"text\":\" wo\"},{\"x\":1},{\"text\":\"rld\"}]}}]}\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"\"}}],\"kestrolyn_billing\":{\"available_usd\":\"2.5\"}}\n"
        "data: {broken json\n"
        "data: \xff\xfe\n"
        "data: [DONE]\n"
        "data: {\"choices\":[{\"delta\":{\"content\":\"never\"}}]}\n";
    // The headers give a starting balance of 3 dollars and 100 credits. The body then updates the
    // two parts separately: credits become 90 in the first chunk, and dollars become 2.5 later,
    // sent as a string.
    f.gateway.serveScript(events(body, {{"X-Kestrol-Available-Usd", "3"}, {"X-Kestrol-Credits-Available", "100"}}));
    auto stream = f.client->completeStreaming("sys", "user", f.credits());
    const auto [pieces, error] = f.drain(*stream);
    // The two parts with text are joined into the one piece " world", and the part without text is
    // skipped. The empty content yields no piece, and neither do the broken JSON and the invalid
    // UTF-8. Nothing after "data: [DONE]" arrives.
    EXPECT_EQ(pieces, (QStringList{"Hel", "lo",
                                   " wo"
                                   "rld"}));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Both the headers and two chunks carried a balance, yet a single merged update is expected.
    ASSERT_EQ(f.billing.size(), 1u);
    EXPECT_EQ(f.billing[0], (KestAIBillingBalance{2.5, 90}));

    const auto& request = f.gateway.requests().last();
    EXPECT_EQ(request.header("Accept"), "text/event-stream");
    EXPECT_EQ(bodyOf(request)["stream"], true);
    EXPECT_EQ(request.header("Authorization"), "Bearer saved-token-1");

    // The end of the body ends the reading too, and reports what was gathered from the headers.
    f.gateway.serveScript(events("data: {\"choices\":[{\"text\":\"t\"}]}" /* no line break at the end */,
                                 {{"X-Kestrol-Credits-Available", "5"}}));
    stream = f.client->completeStreaming("s", "u", f.credits());
    // The last line has no line break and must still be parsed when the body ends. Its text sits
    // directly in the choice instead of in a delta.
    EXPECT_EQ(f.drain(*stream).first, QStringList{"t"});
    ASSERT_EQ(f.billing.size(), 2u);
    // No dollar amount was sent, so it stays absent rather than becoming zero, and nothing carries
    // over from the first stream.
    EXPECT_EQ(f.billing[1], (KestAIBillingBalance{std::nullopt, 5}));
}

TEST(KestAIChatStreamTest, OllamaLinesEndAtTheirDoneLine) {
    ChatFixture f;
    f.other.serveScript({{200, "OK", "application/x-ndjson", {}, {}},
                         everyByte("{\"message\":{\"content\":\"a\"},\"done\":false}\n"
                                   "not json\n"
                                   "{\"response\":\"b\"}\r\n"
                                   "{\"message\":{\"content\":\"x\"},\"done\":true}\n"
                                   "{\"message\":{\"content\":\"after\"}}\n"),
                         0,
                         true,
                         false});
    auto stream = f.client->completeStreaming(
        "s", "u", f.config(KestAIProvider::ollamaLocal, f.other.origin() + "/api/chat"), QString("k"));
    const auto [pieces, error] = f.drain(*stream);
    // The line marked done still delivers its own "x" before it ends the stream, so "after" is not
    // read. Text is taken from both message.content and response, and the line that is not JSON is
    // passed over.
    EXPECT_EQ(pieces, (QStringList{"a", "b", "x"}));
    EXPECT_TRUE(error.isEmpty());
    const auto& request = f.other.requests().last();
    EXPECT_TRUE(request.header("Accept").isEmpty());
    // The call was given the key "k", yet for the local provider it must not be sent.
    EXPECT_TRUE(request.header("Authorization").isEmpty());
    EXPECT_EQ(bodyOf(request)["stream"], true);
    EXPECT_TRUE(f.billing.empty());
}

TEST(KestAIChatStreamTest, FailuresEndTheStreamAfterThePiecesBeforeThem) {
    // Short time-outs, so that the stalled reply below fails quickly.
    ChatFixture f({400, 600});
    const KestAIConfig openAI = f.config(KestAIProvider::openAI, f.other.origin() + "/v1/chat/completions");
    const QByteArray first = "data: {\"choices\":[{\"delta\":{\"content\":\"first\"}}]}\n";
    struct Case {
        const char* what;
        Script script;
        QStringList pieces;
        QString error;  // the English message, or "transport <code>"
    };
    // The long error body has 100000 characters, of which the message keeps 300. The oversized
    // event is an unfinished line of more than 10 MB that follows a good one, so "first" must
    // still arrive before the error. The stall also sends one good line and then goes silent. HTML
    // sent with status 200 holds no event lines and ends as an empty reply without an error.
    const Case cases[] = {
        {"a spent budget",
         {{402, "Payment Required", "application/json", {}, {}},
          {R"({"error":{"code":"app_budget_exceeded","app":"Lensmere"}})"},
          0,
          true,
          false},
         {},
         "Lensmere reached its Kestrolyn credit spending limit. Increase or remove the limit from the Credits menu or "
         "kestrolyn.com/en/usage, or switch to your own API key / local Ollama."},
        {"a long error body is read only so far",
         {{500, "Oops", "text/plain", {}, {}}, {QByteArray(100000, 'e')}, 0, true, false},
         {},
         "HTTP 500: " + QString(300, u'e')},
        {"an event of 10 MB",
         {{200, "OK", "text/event-stream", {}, {}},
          {first, "data: {\"choices\":[{\"delta\":{\"content\":\"" + QByteArray(10 << 20, 'x')},
          0,
          true,
          false},
         {"first"},
         "Provider returned an empty response."},
        {"a stall",
         {{200, "OK", "text/event-stream", {}, {}}, {first}, 0, true, true},
         {"first"},
         QStringLiteral("transport %1").arg(int(QNetworkReply::TimeoutError))},
        {"HTML", {{200, "OK", "text/html", {}, {}}, {"<html>\n<body>hi</body>\n</html>\n"}, 0, true, false}, {}, ""},
    };
    for (const Case& c : cases) {
        f.other.serveScript(c.script);
        auto stream = f.client->completeStreaming("s", "u", openAI, QString("k"));
        const auto [pieces, error] = f.drain(*stream);
        EXPECT_EQ(pieces, c.pieces) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    // An address that cannot be used fails the stream, not the call.
    auto stream = f.client->completeStreaming("s", "u", f.config(KestAIProvider::openAI, "file:///etc/passwd"));
    EXPECT_EQ(f.drain(*stream).second, "Invalid AI endpoint URL.");
    // A refused connection.
    f.other.refuse();
    stream = f.client->completeStreaming("s", "u", openAI);
    // The exact network error code is left open, so only the prefix is compared.
    EXPECT_TRUE(f.drain(*stream).second.startsWith("transport"));
}

TEST(KestAIChatStreamTest, AStreamThatKeepsSendingOutlivesItsTimeOut) {
    // Both limits are well below the length of the whole reply, so the stream survives only if the
    // time-out measures silence and starts again when data arrives.
    ChatFixture f({1000, 1000});
    QList<QByteArray> pieces;
    for (int i = 0; i < 25; ++i)
        pieces << "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n";
    // 25 pieces 100 ms apart: two and a half seconds in all, never more than a tenth of one silent.
    f.other.serveScript({{200, "OK", "text/event-stream", {}, {}}, pieces, 100, true, false});
    auto stream = f.client->completeStreaming("s", "u", f.config(KestAIProvider::openAI, f.other.origin() + "/v1/c"));
    const auto [got, error] = f.drain(*stream);
    EXPECT_EQ(got.size(), 25);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

TEST(KestAIChatStreamTest, DroppingTheStreamCancelsTheRequestWithoutABalance) {
    ChatFixture f;
    QList<QByteArray> pieces;
    for (int i = 0; i < 200; ++i)
        pieces << "data: {\"choices\":[{\"delta\":{\"content\":\"p\"}}],\"kestrolyn_billing\":{\"available_usd\":1}}\n";
    // 200 pieces 20 ms apart take about four seconds, so the server is still sending when the
    // stream is dropped after the first one.
    f.gateway.serveScript({{200, "OK", "text/event-stream", {}, {}}, pieces, 20, true, false});
    auto stream = f.client->completeStreaming("s", "u", f.credits());
    EXPECT_EQ(stream->next(), "p");
    stream.reset();
    // The server notices the closed connection some time later, so the test polls while running
    // the event loop. The 30 seconds are an upper bound, not a wait.
    QTRY_VERIFY_WITH_TIMEOUT(f.gateway.clientClosedEarly(), 30000);
    EXPECT_LT(f.gateway.piecesSent(), 200);
    // The piece that was read carried a balance, but balances are reported at the end of a reply
    // and this one never reached it.
    EXPECT_TRUE(f.billing.empty());

    // Cancelled while reading: the stream ends without an error.
    f.gateway.serveScript({{200, "OK", "text/event-stream", {}, {}}, pieces, 20, true, false});
    stream = f.client->completeStreaming("s", "u", f.credits());
    EXPECT_EQ(stream->next(), "p");
    stream->cancel();
    // Cancelling by hand counts as a normal end: next() returns nothing instead of throwing.
    EXPECT_EQ(stream->next(), std::nullopt);
    EXPECT_TRUE(f.billing.empty());
}

TEST(KestAIChatStreamTest, PiecesCanBeHandedToTheGUIThread) {
    ChatFixture f;
    f.other.serveScript(
        events("data: {\"choices\":[{\"delta\":{\"content\":\"a\"}}]}\ndata: "
               "{\"choices\":[{\"delta\":{\"content\":\"b\"}}]}\n"));
    // The context belongs to this thread, and the callbacks run here. That is why they can fill
    // plain local variables without a lock.
    QObject context;
    QStringList got;
    bool finished = false;
    std::exception_ptr failure;
    auto stream = f.client->completeStreaming("s", "u", f.config(KestAIProvider::openAI, f.other.origin() + "/v1/c"),
                                              std::nullopt, &context,
                                              {[&](const QString& piece) { got << piece; },
                                               [&](std::exception_ptr error) {
                                                   finished = true;
                                                   failure = error;
                                               }});
    // The macro runs the event loop while it waits, which queued callbacks need in order to be
    // delivered. It also keeps the captured locals alive until the final callback has come.
    QTRY_VERIFY_WITH_TIMEOUT(finished, 30000);
    EXPECT_EQ(got, (QStringList{"a", "b"}));
    // A null exception pointer marks a stream that ended normally.
    EXPECT_FALSE(failure);
}

TEST(KestAIChatStreamTest, AReaderThatFallsBehindGetsEveryPieceInOrder) {
    ChatFixture f;
    QList<QByteArray> pieces;
    // Numbering the pieces lets the reader detect a lost, repeated or swapped one.
    for (int i = 0; i < 10000; ++i)
        pieces << "data: {\"choices\":[{\"delta\":{\"content\":\"p" + QByteArray::number(i) + "\"}}]}\n";
    f.other.serveScript({{200, "OK", "text/event-stream", {}, {}}, pieces, 0, true, false});
    auto stream = f.client->completeStreaming("s", "u", f.config(KestAIProvider::openAI, f.other.origin() + "/v1/c"));
    // Not reading for a while lets the reply pile up past the point where reading pauses.
    QTest::qWait(300);
    int expected = 0;
    bool inOrder = true;
    // After a mismatch && skips the comparison and with it expected++, so the count stops there.
    // If p5 were missing, p6 would be compared with p5, expected would stay at 6, and both checks
    // below would fail. Pieces missing at the end show in the count alone.
    while (auto piece = stream->next())
        inOrder = inOrder && *piece == QStringLiteral("p%1").arg(expected++);
    EXPECT_EQ(expected, 10000);
    EXPECT_TRUE(inOrder);
}
