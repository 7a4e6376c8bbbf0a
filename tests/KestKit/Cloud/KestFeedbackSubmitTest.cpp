// The post of a report: the checks before any traffic, the bytes the server receives (checked against a
// body this test assembles itself), and the reading of every kind of answer, against the loopback stub.
#include "KestKit/Cloud/KestFeedbackService.h"
#include "support/LoopbackHttpStub.h"

#include <gtest/gtest.h>
#include <QNetworkAccessManager>
#include <QRegularExpression>

namespace {

// Builds a report that passes all the checks, so a test can spoil one thing and know what caused
// the failure. E-mail, subject and message carry outer blanks on purpose, to show that trimming
// happens. The base address is the stub's own, so the stub must outlive the submission's use.
KestFeedbackSubmission note(const LoopbackHttpStub& stub) {
    KestFeedbackSubmission s;
    s.appName = QStringLiteral("Lensmere");
    s.version = {QStringLiteral("1.4.2"), QStringLiteral("87")};
    s.kind = KestFeedbackKind::bug;
    s.email = QStringLiteral("  a@b.cd ");
    s.subject = QStringLiteral(" Crash ");
    s.message = QStringLiteral("  It crashes on open.  ");
    s.language = KestLanguage::en;
    s.baseURL = stub.origin();
    return s;
}

// The data is taken by value and moved on, which spares a second copy of the multi-megabyte
// screenshots used below.
KestFeedbackScreenshot shot(const QString& name, QByteArray data, const QString& mime = QStringLiteral("image/png")) {
    return {QUuid::createUuid(), name, mime, std::move(data)};
}

// The failure's case, or none when the call succeeded.
std::optional<KestFeedbackError::Case> failureOf(const std::function<void()>& call) {
    // Only feedback errors are turned into a value. Another exception type passes through and
    // fails the calling test, instead of being mistaken for an expected refusal.
    try {
        call();
    } catch (const KestFeedbackError& error) {
        return error.kind();
    }
    return std::nullopt;
}

}  // namespace

TEST(KestFeedbackSubmitTest, ChecksComeInOrderBeforeAnyTraffic) {
    LoopbackHttpStub stub;
    QNetworkAccessManager session;
    using C = KestFeedbackError::Case;
    // The change is applied to a fresh valid note, so cases cannot affect one another and their
    // order does not matter.
    struct Case {
        const char* what;
        std::function<void(KestFeedbackSubmission&)> change;
        C expected;
    };
    // Lengths are counted after trimming and in visible characters. " @b.c " shrinks to four, and
    // the accents pile onto the dot so that six code units make two characters. Likewise the
    // accented message has well over ten code units and is still too short. The case that spoils
    // both fields proves that the e-mail is checked before the message.
    const QList<Case> cases{
        {"no dot", [](auto& s) { s.email = QStringLiteral("ab@cdef"); }, C::invalidEmail},
        {"four characters", [](auto& s) { s.email = QStringLiteral(" @b.c "); }, C::invalidEmail},
        {"combining marks only", [](auto& s) { s.email = QStringLiteral("@.\u0301\u0301\u0301\u0301"); },
         C::invalidEmail},
        {"e-mail before message",
         [](auto& s) {
             s.email = QStringLiteral("x");
             s.message = QStringLiteral("short");
         },
         C::invalidEmail},
        {"nine characters", [](auto& s) { s.message = QStringLiteral("  123456789  "); }, C::messageTooShort},
        {"ten graphemes of twenty code units",
         [](auto& s) { s.message = QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"); },
         C::messageTooShort},
        {"six screenshots",
         [](auto& s) {
             // Six is one more than the five allowed. The one-byte screenshots keep the size check
             // from being the cause.
             for (int i = 0; i < 6; ++i)
                 s.screenshots << shot("a.png", "x");
         },
         C::tooManyScreenshots},
        {"one byte over", [](auto& s) { s.screenshots << shot("a.png", QByteArray(5'242'881, 'x')); },
         C::screenshotTooLarge},
        {"plain http elsewhere", [](auto& s) { s.baseURL = QStringLiteral("http://example.test"); },
         C::invalidEndpoint},
        {"no host", [](auto& s) { s.baseURL = QStringLiteral("https://"); }, C::invalidEndpoint},
        {"other scheme", [](auto& s) { s.baseURL = QStringLiteral("file:///etc"); }, C::invalidEndpoint},
    };
    for (const Case& c : cases) {
        KestFeedbackSubmission s = note(stub);
        c.change(s);
        // If the submission went through, failureOf would return an empty optional, which differs
        // from every expected case and fails with the case's label.
        EXPECT_EQ(failureOf([&] { KestFeedbackService::submit(s, session); }), c.expected) << c.what;
    }
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST(KestFeedbackSubmitTest, TheServerReceivesExactlyTheAssembledRequest) {
    LoopbackHttpStub stub;
    // The status is 201 and not 200, and the count and message differ from the built-in fallbacks,
    // so the receipt compared below can only come from this body.
    stub.serve({201,
                "Created",
                "application/json",
                R"({"reference_code":"FB-42","attachments_count":2,"message":"Got it"})",
                {}});
    QNetworkAccessManager session;
    KestFeedbackSubmission s = note(stub);
    // The line break in the name would start a header of its own if it reached the User-Agent
    // unfiltered. The body is different: there the name is expected with its line break intact.
    s.appName = QStringLiteral("Lens\r\nX-Evil: 1");
    s.kind = KestFeedbackKind::newApp;
    s.subject = QStringLiteral(" a ");  // fewer than 3 characters: the name and the kind's title
    // The explicit length is needed because the bytes hold a NUL, at which the plain constructor
    // would stop; 14 also counts the literal's closing NUL. The line break and two dashes look
    // like the start of a part delimiter, so the content must travel untouched.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\r\n--", 14);
    // Quotes and line breaks would end the quoted filename early, so they are dropped and the
    // server sees "my shot.png". The second file is 5,242,880 bytes, exactly the limit, which
    // together with the refused 5,242,881 pins the boundary.
    s.screenshots << shot(QStringLiteral("my \"shot\"\r\n.png"), png)
                  << shot(QStringLiteral("b.jpg"), QByteArray(5'242'880, '\xff'), QStringLiteral("image/jpeg"));

    const KestFeedbackReceipt receipt = KestFeedbackService::submit(s, session);
    EXPECT_EQ(receipt, (KestFeedbackReceipt{QStringLiteral("FB-42"), 2, QStringLiteral("Got it")}));
    ASSERT_EQ(stub.requests().size(), 1);
    const LoopbackHttpStub::Request& r = stub.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/api/v1/feedback");
    EXPECT_EQ(r.header("Accept"), "application/json");
    // The carriage return and line feed are removed, not replaced, so the two halves of the name
    // run together in one header value.
    EXPECT_EQ(r.header("User-Agent"), "Kestrolyn/LensX-Evil: 1 KestKit");
    EXPECT_TRUE(r.header("X-Evil").isEmpty());
    // The boundary is random for each request, so it is captured from the header and reused to
    // build the expected body. The pattern also fixes its form: a prefix and an upper-case UUID.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^multipart/form-data; boundary=(KestFeedback-[0-9A-F]{8}-[0-9A-F]{4}-"
                                          "[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"))
            .match(QString::fromLatin1(r.header("Content-Type")));
    ASSERT_TRUE(m.hasMatch()) << r.header("Content-Type").toStdString();
    const QByteArray b = "--" + m.captured(1).toLatin1();

    QByteArray expected;
    // Text parts carry no content type of their own, and their values go out as UTF-8. The line
    // break at the end belongs to the next delimiter, which is why the next part starts directly
    // with the dashes.
    const auto field = [&](const char* name, const QString& value) {
        expected += b + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value.toUtf8() + "\r\n";
    };
    field("type", "new_app");
    // For a new app idea the slug is the fixed word, not one derived from the name, since the
    // program does not exist yet.
    field("program_slug", "new_app");
    field("program_name", s.appName);
    field("email", "a@b.cd");  // no sender name: that part is left out
    // " a " trims to one character, below the minimum of three, so the subject is composed from
    // the untrimmed name, a dash and the English title of the kind.
    field("subject", s.appName + QStringLiteral(" — New App Idea"));
    field("message", "It crashes on open.");
    field("app_version", "1.4.2");
    field("os_info", KestFeedbackService::currentOSDescription());
    field("locale", "en");
    field("source", "desktop_app");
    expected += b +
                "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"my shot.png\"\r\n"
                "Content-Type: image/png\r\n\r\n" +
                png + "\r\n";
    expected += b +
                "\r\nContent-Disposition: form-data; name=\"screenshots[]\"; filename=\"b.jpg\"\r\n"
                "Content-Type: image/jpeg\r\n\r\n" +
                s.screenshots[1].data + "\r\n";
    expected += b + "--\r\n";
    // The sizes are compared first because they give a readable hint on failure. The bytes are
    // compared as a plain truth value so that a mismatch does not print over five megabytes.
    EXPECT_EQ(r.body.size(), expected.size());
    EXPECT_TRUE(r.body == expected);
}

TEST(KestFeedbackSubmitTest, AnswersBecomeReceiptsOrTheRightError) {
    LoopbackHttpStub stub;
    QNetworkAccessManager session;
    KestFeedbackSubmission s = note(stub);
    // Three screenshots make the fallback count recognisable: 3 means the number sent was used,
    // and 1 means the server's own count was.
    s.screenshots << shot("a.png", "x") << shot("b.png", "y") << shot("c.png", "z");
    const QString thanks = QStringLiteral("Thank you! Your feedback has been received.");
    // A case expects either a receipt or an error text. When the receipt is empty, the call has to
    // throw.
    struct Case {
        const char* what;
        LoopbackHttpStub::Reply reply;
        bool chunked;
        std::optional<KestFeedbackReceipt> receipt;
        QString error;
    };
    const QByteArray html = "<html><body>Welcome</body></html>";
    // A success status always gives a receipt, however odd the body, since the report has been
    // accepted. Each unusable member falls back alone: 2.5 and "2" are no counts but 1.0 is, and a
    // numeric reference becomes the fixed one. A missing message becomes the thanks, while an
    // empty one is kept. With a failing status, an empty or non-text message gives way to the
    // status code.
    const QList<Case> cases{
        {"number as reference, no count",
         {201, "Created", "application/json", R"({"reference_code":7})", {}},
         false,
         KestFeedbackReceipt{"KEST-FB-OK", 3, thanks},
         {}},
        {"2.5 is no whole number",
         {200, "OK", "application/json", R"({"attachments_count":2.5,"message":""})", {}},
         false,
         KestFeedbackReceipt{"KEST-FB-OK", 3, ""},
         {}},
        {"count as text",
         {200, "OK", "application/json", R"({"attachments_count":"2","reference_code":"R"})", {}},
         true,
         KestFeedbackReceipt{"R", 3, thanks},
         {}},
        {"whole count, chunked",
         {200, "OK", "application/json", R"({"attachments_count":1.0,"reference_code":"R"})", {}},
         true,
         KestFeedbackReceipt{"R", 1, thanks},
         {}},
        {"html", {200, "OK", "text/html", html, {}}, false, KestFeedbackReceipt{"KEST-FB-OK", 3, thanks}, {}},
        {"a JSON list",
         {200, "OK", "application/json", "[1,2]", {}},
         false,
         KestFeedbackReceipt{"KEST-FB-OK", 3, thanks},
         {}},
        {"10 MB of html",
         {200, "OK", "text/html", QByteArray(10'000'000, 'h'), {}},
         false,
         KestFeedbackReceipt{"KEST-FB-OK", 3, thanks},
         {}},
        {"500 with empty message",
         {500, "Internal", "application/json", R"({"message":""})", {}},
         false,
         {},
         "HTTP 500"},
        {"422 with message",
         {422, "Unprocessable", "application/json", R"({"message":"Bad <b>e-mail</b>"})", {}},
         true,
         {},
         "Bad <b>e-mail</b>"},
        {"message of wrong type", {400, "Bad", "application/json", R"({"message":5})", {}}, false, {}, "HTTP 400"},
        {"redirect is not followed",
         {302, "Found", "", "", {{"Location", "https://elsewhere.test/"}}},
         false,
         {},
         "HTTP 302"},
        {"10 MB of error page",
         {503, "Unavailable", "text/html", QByteArray(10'000'000, 'e'), {}},
         false,
         {},
         "HTTP 503"},
    };
    for (const Case& c : cases) {
        // A chunked answer announces no length in advance, so the body has to be collected to its
        // end before it is parsed.
        if (c.chunked)
            stub.serveChunked(c.reply, 3);
        else
            stub.serve(c.reply);
        try {
            const KestFeedbackReceipt receipt = KestFeedbackService::submit(s, session);
            // Stops the test when a failing status produced a receipt, and guards the dereference
            // in the next line.
            ASSERT_TRUE(c.receipt) << c.what;
            EXPECT_EQ(receipt, *c.receipt) << c.what << ": " << receipt.referenceCode.toStdString() << " "
                                           << receipt.attachmentsCount << " " << receipt.message.toStdString();
        } catch (const KestFeedbackError& error) {
            // A case that should succeed but throws also ends here. Its expected text is empty, so
            // the comparison of texts reports it.
            EXPECT_EQ(error.kind(), KestFeedbackError::Case::serverRejected) << c.what;
            EXPECT_EQ(error.errorDescription(), c.error) << c.what;
        }
    }
}

TEST(KestFeedbackSubmitTest, StalledAndRefusingServersAreNetworkFailuresNamingTheHostTried) {
    LoopbackHttpStub stub;
    QNetworkAccessManager session;
    const KestFeedbackSubmission s = note(stub);
    stub.stall();
    try {
        KestFeedbackService::submit(s, session, 300);
        // FAIL records the failure and returns from the test without throwing, so the handler
        // below does not swallow it.
        FAIL() << "a stalled server gave a receipt";
    } catch (const KestFeedbackError& error) {
        EXPECT_EQ(error.kind(), KestFeedbackError::Case::networkFailure);
        // The comparison stops at the opening parenthesis because the reason inside comes from the
        // network layer and may vary.
        EXPECT_TRUE(error.errorDescription().startsWith(QStringLiteral("Could not reach 127.0.0.1 (")));
    }
    // The stub did receive the report before it fell silent. Sending it again could file the same
    // report twice, so exactly one request is allowed.
    EXPECT_EQ(stub.requests().size(), 1) << "no retry";
    stub.refuse();
    EXPECT_EQ(failureOf([&] { KestFeedbackService::submit(s, session, 5000); }),
              KestFeedbackError::Case::networkFailure);
    // The count stays at one because a refused connection delivers no request to record.
    EXPECT_EQ(stub.requests().size(), 1);
}
