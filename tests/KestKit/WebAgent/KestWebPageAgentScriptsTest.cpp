// Every page program of the agent, run in a real web engine page on small fixture pages: the test
// checks what the program answered and what it did to the page. The program starts its own Xvfb
// and shows the page in a view on the xcb platform, as a host does.
#include "KestKit/AI/KestWebPageAgentBridge.h"

#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// Lives in the global namespace, beside QString: GoogleTest finds PrintTo by argument-dependent
// lookup, which would miss it inside the unnamed namespace below. With it a failed comparison
// shows readable text in quotes.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Bridge = KestWebPageAgentBridge;

// Shared by the tests and set by main() before they run; the view owns it. Since a page carries
// its document and window variables from one test to the next, a test starts with load(), which
// replaces both.
QWebEnginePage* page = nullptr;

// Runs `script` in the page and gives what it returned (a JSON text for our programs).
QVariant evaluate(const QString& script) {
    // Turns the asynchronous answer into a plain return value: the callback fills these locals
    // while a nested event loop keeps the engine's messages moving.
    QVariant result;
    bool done = false;
    QEventLoop loop;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
        loop.quit();
    });
    // Bounds the wait at 60 seconds. With the loop as the receiver, the timer dies with it and
    // cannot fire into a later call.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The check matters when the callback has already run: quit() on a loop that is not running is
    // lost, so exec() would then sit until the timer ends it.
    if (!done) loop.exec();
    EXPECT_TRUE(done) << "the page never answered";
    return result;
}

// For programs that answer with the text of one JSON object; plain statements go through
// evaluate(), since their undefined result would fail here. The checks are non-fatal: on a bad
// answer the caller gets an empty object, so its own comparisons fail instead of crashing.
QJsonObject run(const QString& script) {
    const QVariant text = evaluate(script);
    EXPECT_EQ(text.typeId(), QMetaType::QString) << script.left(200).toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(text.toString().toUtf8());
    EXPECT_TRUE(document.isObject()) << text.toString().toStdString();
    return document.object();
}

// Reads page state for a comparison. A result without a text form, such as undefined, becomes an
// empty string.
QString pageValue(const QString& expression) {
    return evaluate(expression).toString();
}

// The second argument is the address the document takes, which snapshots report and diffs compare;
// the HTML itself comes from memory. Gives false when the load fails or takes longer than 60
// seconds.
bool load(const QString& html, const QString& url = QStringLiteral("https://fixture.test/page")) {
    bool finished = false, ok = false;
    QEventLoop loop;
    // Connected before setHtml(), so a load that finishes early is still noticed through
    // `finished`.
    const auto connection = QObject::connect(page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
        finished = true;
        ok = success;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    page->setHtml(html, QUrl(url));
    if (!finished) loop.exec();
    QObject::disconnect(connection);
    return ok;
}

// Waits for a condition that the page reaches on its own (timers of the highlight ring).
bool waitForPage(const QString& condition) {
    // Polls about every 50 ms. The pause is an event loop rather than a sleep, so the engine's
    // messages are still handled between two tries. The deadline is tested between tries, not
    // during one.
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        if (evaluate(condition).toBool()) return true;
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

// A missing key, or a value that is no array, gives an empty list, so comparing with the expected
// rows also catches a wrongly shaped answer.
QStringList lines(const QJsonObject& result, const char* key) {
    QStringList out;
    for (const QJsonValue& value : result.value(QLatin1String(key)).toArray())
        out.append(value.toString());
    return out;
}

// Ten controls here should be listed, and five should not: those with display:none,
// visibility:hidden, opacity:0 or a 1 px box, and the empty span, which has a role but no content.
// Both click listeners use the capture phase and log to window.clicks, one on the document and one
// inside the shadow root, so a click in the shadow root leaves two entries.
const char* const kInbox = R"HTML(<!doctype html><html><head><title>Inbox</title></head><body>
<main>
  <h1>Messages</h1>
  <p>Hello   there,
  friend</p>
  <a href="/settings">Settings</a>
  <button id="send" aria-label="Send message">&gt;</button>
  <button disabled>Archive</button>
  <input type="password" id="pw" value="hunter2">
  <input type="text" id="name" placeholder="Your name">
  <input type="text" id="empty">
  <textarea id="notes">draft</textarea>
  <div role="button" title="Options">⋮</div>
  <div contenteditable="true" id="composer" style="min-height:20px"></div>
  <button style="display:none">Hidden</button>
  <button style="visibility:hidden">Invisible</button>
  <button style="opacity:0">Clear</button>
  <button style="width:1px;height:1px;padding:0;border:0;overflow:hidden">Tiny</button>
  <span role="button" data-testid="emoji"></span>
  <div id="host"></div>
</main>
<script>
  const shadow = document.getElementById('host').attachShadow({mode: 'open'});
  shadow.innerHTML = '<button id="deep">Deep action</button>';
  window.clicks = [];
  document.addEventListener('click', e => clicks.push(e.target.id || e.target.tagName), true);
  shadow.addEventListener('click', e => clicks.push(e.target.id), true);
</script></body></html>)HTML";

}  // namespace

TEST(KestWebPageAgentScriptsTest, SnapshotListsVisibleControlsWithReferencesThatActLater) {
    ASSERT_TRUE(load(QString::fromUtf8(kInbox)));
    const QJsonObject result = run(Bridge::snapshotScript(60, 4000, "all", false));
    EXPECT_TRUE(result.value("ok").toBool());
    EXPECT_FALSE(result.value("isDiff").toBool());
    EXPECT_EQ(result.value("title"), "Inbox");
    EXPECT_EQ(result.value("url"), "https://fixture.test/page");
    // The rows fix which source names a control: aria-label wins over the text ">", a placeholder
    // or title serves where there is one, and a nameless field is still listed. The password's
    // seven characters appear as four dots, so neither the value nor its length gets out. The
    // shadow root's button is numbered in the same series as the document's controls.
    const QStringList expected{
        R"(@e1 [a] "Settings")",
        R"(@e2 [button] "Send message")",
        R"(@e3 [button] "Archive" (disabled))",
        R"(@e4 [input:password] val="••••")",
        R"(@e5 [input:text] "Your name")",
        R"(@e6 [input:text])",
        R"(@e7 [textarea] "draft" val="draft")",
        R"(@e8 [button] "Options")",
        R"(@e9 [textbox])",
        R"(@e10 [button] "Deep action")",
    };
    EXPECT_EQ(lines(result, "elements"), expected);
    EXPECT_EQ(result.value("nodeCount").toInt(), expected.size());
    // Runs of blanks and the line break inside the paragraph fold to one space, while separate
    // blocks stay on separate lines.
    EXPECT_TRUE(result.value("text").toString().startsWith("Messages\nHello there, friend\nSettings"))
        << result.value("text").toString().toStdString();

    // References from the snapshot, in the document and inside the shadow root; "@10" means "@e10".
    EXPECT_EQ(run(Bridge::clickScript("@e2")).value("clicked"), "Send message");
    EXPECT_EQ(run(Bridge::clickScript("@10")).value("clicked"), "Deep action");
    EXPECT_EQ(pageValue("clicks.join(',')"), "send,host,deep");  // the document sees the shadow host
    const QJsonObject inspected = run(Bridge::inspectTargetScript("@e8"));
    EXPECT_EQ(inspected.value("tag"), "div");
    // Inspecting joins the title and the visible text, where the snapshot row for the same element
    // shows the title alone.
    EXPECT_EQ(inspected.value("label"), "Options ⋮");
    // Once the page removes the element, its reference finds nothing.
    evaluate("document.getElementById('send').remove()");
    // The reference stays bound to the removed element: it does not slide on to the next button.
    // Numbers are given out afresh by the next snapshot, as the links query below shows, where
    // Settings is @e1.
    const QJsonObject gone = run(Bridge::clickScript("@e2"));
    EXPECT_FALSE(gone.value("ok").toBool());
    EXPECT_EQ(gone.value("error"), "Target not found: @e2");
    // Compares the whole object, so an extra field would fail too. The parentheses keep the
    // preprocessor from splitting the braced list at its commas.
    EXPECT_EQ(run(Bridge::inspectTargetScript("@e2")), (QJsonObject{{"ok", false}, {"found", false}, {"label", ""}}));
    // This text is invalid CSS, for which querySelector throws; the program must turn that into an
    // ordinary "not found" answer.
    EXPECT_EQ(run(Bridge::inspectTargetScript("##not a selector")).value("found"), false);

    // Modes narrow the query.
    EXPECT_EQ(lines(run(Bridge::snapshotScript(60, 4000, "links", false)), "elements"),
              QStringList{R"(@e1 [a] "Settings")"});
    // Send was removed above, so the three are Archive, the div with role="button" and the one in
    // the shadow root: the mode goes by role as well as by tag.
    EXPECT_EQ(run(Bridge::snapshotScript(60, 4000, "buttons", false)).value("nodeCount").toInt(), 3);
}

TEST(KestWebPageAgentScriptsTest, NumbersAreClampedBeforeTheyReachThePage) {
    // 300 buttons are more than the upper limit of 200, so the counts below come from the limits
    // and not from the page running out.
    QString many = "<title>Many</title><main>";
    for (int i = 0; i < 300; ++i)
        many += QStringLiteral("<button>Button number %1</button>").arg(i);
    ASSERT_TRUE(load(many + "</main>"));
    // A request for 0 elements is raised to 10, and one for 5000 is lowered to 200.
    EXPECT_EQ(run(Bridge::snapshotScript(0, 400, "buttons", false)).value("nodeCount").toInt(), 10);
    EXPECT_EQ(run(Bridge::snapshotScript(5000, 400, "buttons", false)).value("nodeCount").toInt(), 200);
    const QString text = run(Bridge::snapshotScript(10, 100, "all", false)).value("text").toString();
    // The requested 100 characters are raised to 400; then come one line break and the 12
    // characters of "…[truncated]", 413 in total.
    EXPECT_EQ(text.size(), 400 + 1 + 12);
    EXPECT_TRUE(text.endsWith("\n…[truncated]"));
    // The text program keeps the end of a long page.
    const QString tail = run(Bridge::extractTextScript(1)).value("text").toString();
    // A limit of 1 is raised to 500. The size is exactly 500, so unlike the snapshot this program
    // adds no mark where it cuts.
    EXPECT_EQ(tail.size(), 500);
    EXPECT_TRUE(tail.endsWith("Button number 299"));
}

TEST(KestWebPageAgentScriptsTest, DiffSnapshotsReportWhatChangedOnTheSameAddressOnly) {
    // A new document has no earlier diff snapshot to compare with, so the order of the calls below
    // matters: the first one sets the baseline, and the later ones are measured against it.
    ASSERT_TRUE(load("<title>A</title><main><p>First line</p><button>One</button></main>"));
    EXPECT_FALSE(run(Bridge::snapshotScript(50, 2000, "all", true)).value("isDiff").toBool());  // nothing before it
    const QJsonObject same = run(Bridge::snapshotScript(50, 2000, "all", true));
    EXPECT_TRUE(same.value("isDiff").toBool());
    EXPECT_TRUE(same.value("unchanged").toBool());
    EXPECT_EQ(Bridge::formatCompactSnapshot(QString::fromUtf8(QJsonDocument(same).toJson())),
              "PAGE (DIFF · UNCHANGED): A | https://fixture.test/page\nNo changes since previous snapshot.");

    evaluate(
        "document.querySelector('main').insertAdjacentHTML('beforeend', '<p>Second line</p><button>Two</button>')");
    // The added button is @e2 because numbers follow its place in the whole page, not in the list
    // of additions; nodeCount likewise counts both buttons. The added text holds the new paragraph
    // and the new button's caption, one to a line.
    const QJsonObject changed = run(Bridge::snapshotScript(50, 2000, "all", true));
    EXPECT_FALSE(changed.value("unchanged").toBool());
    EXPECT_EQ(lines(changed, "addedElements"), QStringList{R"(@e2 [button] "Two")"});
    EXPECT_EQ(changed.value("removedCount").toInt(), 0);
    EXPECT_EQ(changed.value("addedText"), "Second line\nTwo");
    EXPECT_EQ(changed.value("nodeCount").toInt(), 2);

    // Another address (the page moved on by itself): a full result, and that address becomes the one the
    // next diff compares with.
    evaluate(
        "history.pushState({}, '', '/other'); document.querySelector('main').innerHTML = '<button>Other</button>'");
    // pushState changes the address without loading a document, so the page's variables survive
    // and it is the address alone that rules out a diff here.
    const QJsonObject moved = run(Bridge::snapshotScript(50, 2000, "all", true));
    EXPECT_FALSE(moved.value("isDiff").toBool());
    EXPECT_EQ(lines(moved, "elements"), QStringList{R"(@e1 [button] "Other")"});
    EXPECT_TRUE(run(Bridge::snapshotScript(50, 2000, "all", true)).value("unchanged").toBool());
}

TEST(KestWebPageAgentScriptsTest, TextTargetsPreferTheExactTextThenTheShortest) {
    ASSERT_TRUE(load(R"(<main>
        <div id="long">Open the archive of all old reports</div>
        <span id="short">Archive folder</span>
        <a id="exact" href="#">  ARCHIVE </a>
        <button id="labelled" aria-label="Compose"></button></main>)"));
    // All three texts contain the word, but the link equals it once blanks and case are ignored.
    // The label comes back trimmed, with its capitals kept.
    EXPECT_EQ(run(Bridge::inspectTargetScript("text=archive")).value("label"), "ARCHIVE");
    evaluate("document.getElementById('exact').remove()");
    // With the exact match gone, the 14 characters of "Archive folder" win over the 35 of the
    // sentence, although the sentence comes first in the document.
    EXPECT_EQ(run(Bridge::inspectTargetScript("text=archive")).value("label"), "Archive folder");
    // The prefix may be in capitals and be followed by a blank. The button has no text, so the
    // match is made on its aria-label.
    EXPECT_EQ(run(Bridge::inspectTargetScript("TEXT= compose")).value("tag"), "button");
    EXPECT_EQ(run(Bridge::inspectTargetScript("text=nowhere")).value("found"), false);
}

TEST(KestWebPageAgentScriptsTest, FillReachesEditorsAsTypingWouldAndRefusesOtherElements) {
    ASSERT_TRUE(load(R"(<main><footer><div contenteditable="true" role="textbox" id="composer"></div></footer>
        <textarea id="notes"></textarea><p id="para">Not a field</p></main>
        <script>window.events = []; document.addEventListener('input', e => events.push(e.target.id + ':input'));
        document.addEventListener('change', e => events.push(e.target.id + ':change'));</script>)"));
    // Holds what could break a program that pasted it in as code: a closing script tag, the line
    // separator U+2028, both kinds of quote and a template placeholder. It must arrive as 16 plain
    // characters.
    const QString hostile = QString::fromUtf16(u"</script>\u2028'\"${x}");
    const QJsonObject editable = run(Bridge::fillScript("#composer", hostile));
    EXPECT_EQ(editable.value("mode"), "contenteditable");
    EXPECT_EQ(editable.value("length").toInt(), hostile.size());
    // Reading textContent shows that the tag went in as text: parsed as markup, it would be
    // missing here.
    EXPECT_EQ(pageValue("document.getElementById('composer').textContent"), hostile);

    EXPECT_EQ(run(Bridge::fillScript("#notes", "Dear team,\nthanks.")).value("mode"), "textarea");
    EXPECT_EQ(pageValue("document.getElementById('notes').value"), "Dear team,\nthanks.");
    // The log is exact: an editor gets one input event, a textarea gets input and then change, and
    // neither event is sent twice.
    EXPECT_EQ(pageValue("events.join(' ')"), "composer:input notes:input notes:change");

    // A target that exists but cannot be edited is an error; the composer is used just when
    // nothing matches, as the next fill shows. That fill also replaces the earlier text instead of
    // adding to it.
    const QJsonObject refused = run(Bridge::fillScript("#para", "x"));
    EXPECT_EQ(refused.value("error"), "Target is not an editable field (p)");
    // No target that matches: the page's composer takes the text.
    EXPECT_EQ(run(Bridge::fillScript("#missing", "via fallback")).value("mode"), "contenteditable");
    EXPECT_EQ(pageValue("document.getElementById('composer').textContent"), "via fallback");
}

TEST(KestWebPageAgentScriptsTest, ClickDrawsARingThatGoesAwayAndReportsThrownErrors) {
    // The second button has its own click property, which hides the built-in method, so a program
    // that calls click() on it runs into the thrown error.
    ASSERT_TRUE(load(R"(<main><button id="go" style="margin:40px">Go on</button><button id="bad">Bad</button>
        <script>document.getElementById('bad').click = function () { throw new Error('page refused'); };</script></main>)"));
    EXPECT_EQ(run(Bridge::clickScript("#go", QStringLiteral("Next step"))).value("clicked"), "Go on");
    // The window variable holds the id of the ring's element. Its text has to be read soon after
    // the click, as the ring removes itself on a timer.
    EXPECT_EQ(pageValue("document.getElementById(window.__kestAgentHighlightRing).textContent"), "AI · Next step");
    // This is the largest signed 32-bit value, the highest z-index the engine keeps, so page
    // content cannot be given a higher one.
    EXPECT_EQ(pageValue("getComputedStyle(document.getElementById(window.__kestAgentHighlightRing)).zIndex"),
              "2147483647");
    EXPECT_TRUE(waitForPage("document.getElementById(window.__kestAgentHighlightRing) === null"));
    const QJsonObject failed = run(Bridge::clickScript("#bad"));
    EXPECT_FALSE(failed.value("ok").toBool());
    // The page's own message comes back as the error, and the answer is still a JSON object rather
    // than a failed script.
    EXPECT_EQ(failed.value("error"), "page refused");
}

TEST(KestWebPageAgentScriptsTest, EnterInAnEditableFieldWaitsForTheUser) {
    ASSERT_TRUE(load(R"(<main><textarea id="box"></textarea><button id="b">B</button></main>
        <script>window.keys = []; document.addEventListener('keydown', e => keys.push(e.target.id + ':' + e.key));</script>)"));
    // The key program takes no target: it acts on whatever has the focus, so the tests choose the
    // receiver by focusing it first.
    evaluate("document.getElementById('box').focus()");
    const QJsonObject held = run(Bridge::pressKeyScript("Enter"));
    EXPECT_FALSE(held.value("ok").toBool());
    EXPECT_TRUE(held.value("requiresConfirmation").toBool());
    // The refusal comes before any key event is sent, so the page's listeners see nothing of the
    // held Enter.
    EXPECT_EQ(pageValue("keys.join(',')"), "");
    EXPECT_TRUE(run(Bridge::pressKeyScript("a")).value("ok").toBool());
    // The second argument says that the user has confirmed, which lets Enter through in the same
    // field. Other keys, like the "a" above, need no confirmation.
    EXPECT_TRUE(run(Bridge::pressKeyScript("Enter", true)).value("ok").toBool());
    evaluate("document.getElementById('b').focus()");
    EXPECT_TRUE(run(Bridge::pressKeyScript("Enter")).value("ok").toBool());  // a button is no text field
    EXPECT_EQ(pageValue("keys.join(',')"), "box:a,box:Enter,b:Enter");
}

TEST(KestWebPageAgentScriptsTest, ScrollMovesTheMainRegionInAnyCase) {
    // 5000 px of content in a 200 px box leaves 4800 px to scroll. The calls build on each other,
    // as each starts where the one before it stopped.
    ASSERT_TRUE(load(R"(<main style="height:200px;overflow:auto"><div style="height:5000px">Tall</div></main>)"));
    const QJsonObject bottom = run(Bridge::scrollScript("BOTTOM", 0));
    EXPECT_EQ(bottom.value("direction"), "bottom");
    EXPECT_EQ(bottom.value("progressPercent").toInt(), 100);
    // The requested 50000 px is cut to 3000, so the position goes from 4800 to 1800; 1800 / 4800
    // is 37.5 %, reported as 38.
    EXPECT_EQ(run(Bridge::scrollScript("Up", 50000)).value("progressPercent").toInt(), 38);  // by 3000 of 4800
    EXPECT_EQ(run(Bridge::scrollScript("top", 100)).value("progressPercent").toInt(), 0);
    // An unknown direction counts as down and a distance of 1 is raised to 80; 80 / 4800 is 1.67
    // %, reported as 2.
    EXPECT_EQ(run(Bridge::scrollScript("sideways", 1)).value("progressPercent").toInt(), 2);  // down by 80
}

TEST(KestWebPageAgentScriptsTest, HostilePagesStillAnswerOneJsonText) {
    // Text that could end a script or a line, nested shadow roots, a frame, and a very large page.
    QString hostile = QString::fromUtf16(
        u"<title>\u2028</script>\"</title><main><button>Say \"hi\" &lt;/script&gt; \u2028 now</button>"
        u"<iframe srcdoc=\"<button>Inside</button>\"></iframe><div id=h></div></main>"
        u"<script>let r = document.getElementById('h').attachShadow({mode:'open'});"
        u"for (let i = 0; i < 60; i++) { const d = document.createElement('div');"
        u" r.appendChild(d); r = d.attachShadow({mode:'open'}); }"
        u"r.innerHTML = '<button>Deepest</button>';</script>");
    ASSERT_TRUE(load(hostile));
    const QJsonObject result = run(Bridge::snapshotScript(200, 400, "all", false));
    // The line separator counts as white space in a label and folds into a single blank; the title
    // below keeps it. Quotes inside a label are not escaped in the row.
    EXPECT_EQ(lines(result, "elements").value(0), QString::fromUtf16(u"@e1 [button] \"Say \"hi\" </script> now\""));
    EXPECT_EQ(result.value("title"), QString::fromUtf16(u"\u2028</script>\""));
    EXPECT_FALSE(Bridge::formatCompactSnapshot(QString::fromUtf8(QJsonDocument(result).toJson())).isEmpty());
    // If this target closed the string it is placed in, the script would throw and give no JSON.
    // Instead it comes back unchanged in the error.
    EXPECT_EQ(run(Bridge::clickScript(QString::fromUtf16(u"');throw 1;//\u2028"))).value("error").toString(),
              QString::fromUtf16(u"Target not found: ');throw 1;//\u2028"));

    // The page builds its 50000 links itself, which keeps the HTML passed to setHtml() small. The
    // inline script has run by the time the load finishes.
    ASSERT_TRUE(
        load("<main id=m></main><script>let h = ''; for (let i = 0; i < 50000; i++) h += '<span><a href=\"#' + i + "
             "'\">Link ' + i + '</a></span>';"
             "document.getElementById('m').innerHTML = h;</script>"));
    const QJsonObject large = run(Bridge::snapshotScript(200, 16000, "links", false));
    EXPECT_EQ(large.value("nodeCount").toInt(), 200);
    EXPECT_TRUE(large.value("text").toString().endsWith("…[truncated]"));

    // Cuts count characters, never splitting a pair of surrogates.
    const QString smile = QString::fromUtf16(u"\U0001F600");
    // Each smile takes two UTF-16 units, so the label is 190 units but 95 characters long. The cut
    // leaves 90 whole characters; counting units would leave 45.
    ASSERT_TRUE(load("<main><button>" + smile.repeated(95) + "</button></main>"));
    EXPECT_EQ(lines(run(Bridge::snapshotScript(10, 400, "all", false)), "elements").value(0),
              "@e1 [button] \"" + smile.repeated(90) + "…\"");

    // A page without a body.
    ASSERT_TRUE(load("<title>x</title>"));
    // document.body is null from here on. Reading text still succeeds, and filling reports an
    // error because there is no composer to fall back on either.
    evaluate("document.documentElement.removeChild(document.body)");
    EXPECT_TRUE(run(Bridge::extractTextScript(500)).value("ok").toBool());
    EXPECT_EQ(run(Bridge::fillScript("body", "x")).value("error"), "Input element not found: body");
}

int main(int argc, char** argv) {
    QProcess xvfb;
    // With -displayfd the server picks a free display number itself and writes it to standard
    // output, so runs side by side do not fight over a fixed one.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted(60000)) {
        fprintf(stderr, "Xvfb could not be started: scripts/setup installs it\n");
        return 1;
    }
    QByteArray number;
    const QDeadlineTimer started(60000);
    // The number may arrive in pieces, so only the line break proves it complete: "1" could be the
    // start of "12". A server that exits ends the loop early. The waitFor calls need no event
    // loop, and no application exists yet.
    while (!number.contains('\n') && !started.hasExpired() && xvfb.state() == QProcess::Running) {
        xvfb.waitForReadyRead(1000);
        number += xvfb.readAllStandardOutput();
    }
    if (!number.contains('\n')) {
        fprintf(stderr, "no X server could be started\n");
        return 1;
    }
    // The environment has to be ready before QApplication is built, because its constructor loads
    // the platform plugin and connects to the display. An output of "99\n" becomes ":99".
    qputenv("DISPLAY", ":" + number.trimmed());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    // The engine's sandbox refuses to run as root, as the tests do in CI.
    if (geteuid() == 0) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --no-sandbox");
    // Takes effect only when set before the application object exists; the web engine relies on
    // shared contexts to show its pages.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int result = 1;
    {
        // The block destroys the view, the profile and the application before the X server is
        // stopped; an xcb client that loses its server is ended by force, which would spoil the
        // exit code.
        QApplication app(argc, argv);
        // A shown view of a desktop size, as a host has: a page without one lays out in no width at all.
        QWebEngineProfile profile;  // off the record: nothing of the fixtures is kept
        // Declared after the profile so that it goes first, taking its page along: a profile must
        // outlive the pages that use it.
        QWebEngineView view;
        page = new QWebEnginePage(&profile, &view);
        view.setPage(page);
        view.resize(1000, 700);
        view.show();
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.kill();
    xvfb.waitForFinished();
    return result;
}
