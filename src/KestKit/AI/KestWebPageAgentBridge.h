#pragma once
// The programs with which an agent reads and acts on the page in a host's web view, and the two
// rules the agent loop needs around them. Each `…Script` function returns one JavaScript program,
// an immediately invoked function that the host runs with its view's script evaluation
// (QWebEnginePage::runJavaScript) and that returns one JSON text.
//
// Every value written into a program goes in as a JSON string literal (`jsonStringLiteral`, which
// also escapes "/" and U+2028/U+2029), so no page or model text can change what a program does;
// numbers are clamped first. The programs keep their state in three page globals:
// "__kestRefMap" (reference → element of the last snapshot), "__kestLastSnapshot" (what the next
// diff compares with) and "__kestAgentHighlightRing" (the id of the ring drawn around the element
// acted on). Page errors are caught inside the programs and come back as `ok` false.
//
// Enter and Return are a send in most composers: the key program fires them into an editable
// field only when the host says the user confirmed; otherwise it fires nothing and answers
// `ok` false with `requiresConfirmation` true.
//
// Threading: pure functions, safe from any thread.
#include <QString>
#include <QStringList>
#include <optional>

class KestWebPageAgentBridge {
public:
    KestWebPageAgentBridge() = delete;

    // mode "all" (any unknown mode too), "forms", "buttons" or "links"; maxNodes 10…200,
    // maxTextChars 400…16000.
    static QString snapshotScript(int maxNodes, int maxTextChars, const QString& mode, bool diff);
    // maxChars 500…20000; a longer text keeps its end.
    static QString extractTextScript(int maxChars);
    static QString inspectTargetScript(const QString& target);
    static QString clickScript(const QString& target, const std::optional<QString>& label = std::nullopt);
    static QString fillScript(const QString& target, const QString& value,
                              const std::optional<QString>& label = std::nullopt);
    static QString pressKeyScript(const QString& key, bool userConfirmed = false);
    // direction "top", "bottom", "up" or anything else for down (any case); amount 80…3000.
    static QString scrollScript(const QString& direction, int amount);

    // Whether a click could send, pay, buy, delete and the like, so the host asks the user first.
    static bool isRiskyAction(const QString& target, const std::optional<QString>& label = std::nullopt,
                              const std::optional<QString>& resolvedElementText = std::nullopt);
    // Whether a key press in an editable field would count as a send (Enter, Return).
    static bool isSubmitKey(const QString& key);
    static const QStringList& riskyButtonPatterns();

    // The short text of a snapshot result that goes into the model's prompt; anything that is not
    // a JSON object comes back unchanged.
    static QString formatCompactSnapshot(const QString& fromJSON);

    static QString jsonStringLiteral(const QString& text);
};
