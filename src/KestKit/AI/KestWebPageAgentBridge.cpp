/*
 * Builds JavaScript programs that read a web page or act on it, and turns the snapshot's JSON
 * answer into compact text. Each builder quotes or limits its arguments, puts them into a script
 * body and wraps that with the helpers it needs in a function returning JSON text. State between
 * programs lives in the page's window object: a snapshot stores the elements behind refs such as
 * "@e3", which inspect, click and fill look up later, and its content, which the next diff
 * compares with. A ref therefore needs an earlier snapshot in the same document. isRiskyAction is
 * a verdict for the caller to act on, since the click and fill builders do not ask it.
 */
#include "KestKit/AI/KestWebPageAgentBridge.h"

#include "KestKit/Utilities/KestJSONWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// Text helpers shared by the programs. Cuts count code points, so a cut never splits a
// surrogate pair.
const char* const kTextHelpers = R"JS(
  // Loops over characters run in the page's interpreter (these programs never get hot), so texts
  // without surrogates take the native slice.
  function kestCut(s, n) {
    if (s.length <= n) return s;
    if (!/[\uD800-\uDFFF]/.test(s.slice(0, n))) return s.slice(0, n);
    var count = 0, at = 0;
    while (at < s.length && count < n) {
      var c = s.charCodeAt(at);
      at += c >= 0xD800 && c <= 0xDBFF && at + 1 < s.length ? 2 : 1;
      count++;
    }
    return s.slice(0, at);
  }
  function kestLength(s) {
    var pairs = s.match(/[\uD800-\uDBFF][\uDC00-\uDFFF]/g);
    return s.length - (pairs ? pairs.length : 0);
  }
  function kestTail(s, n) {
    if (s.length <= n || kestLength(s) <= n) return s;
    if (!/[\uD800-\uDFFF]/.test(s.slice(s.length - n))) return s.slice(s.length - n);
    var count = 0, at = s.length;
    while (at > 0 && count < n) {
      var c = s.charCodeAt(at - 1);
      at -= c >= 0xDC00 && c <= 0xDFFF && at - 2 >= 0 ? 2 : 1;
      count++;
    }
    return s.slice(at);
  }
  function kestClean(s, n) {
    s = String(s == null ? '' : s).replace(/\s+/g, ' ').trim();
    return s.length > n && kestLength(s) > n ? kestCut(s, n) + '\u2026' : s;
  }
  function kestVisibleText(el) { try { return String((el && el.innerText) || ''); } catch (e) { return ''; } }
  function kestLines(el) {
    var t = '';
    try { t = el ? String(el.innerText || '') : ''; } catch (e) { t = ''; }
    var out = [];
    var parts = t.split(/[\r\n]+/);
    for (var i = 0; i < parts.length; i++) {
      var l = parts[i];
      // Most lines come out of innerText clean already; only those with odd blanks pay for the rewrite.
      if (/\s\s|^\s|\s$|[^\S ]/.test(l)) l = l.replace(/\s+/g, ' ').trim();
      if (l.length > 0) out.push(l);
    }
    return out;
  }
)JS";

// The target lookup of inspect, click and fill: "@3" or "@e3" from the last snapshot (while the
// element is still in the document), "text=" by visible text, else a CSS selector.
const char* const kFindHelper = R"JS(
  function kestFind(t) {
    t = String(t);
    if (/^@\d+$/.test(t)) t = '@e' + t.slice(1);
    if (t.charAt(0) === '@') {
      var map = window.__kestRefMap;
      var hit = map && Object.prototype.hasOwnProperty.call(map, t) ? map[t] : null;
      return hit && hit.isConnected ? hit : null;
    }
    if (/^text=/i.test(t)) {
      var needle = t.slice(5).trim().toLowerCase();
      var cands = document.querySelectorAll('a, button, [role="button"], [role="listitem"], [role="row"], span, div');
      var best = null, bestRaw = 0;
      for (var i = 0; i < cands.length; i++) {
        var c = cands[i];
        var raw = kestVisibleText(c);
        var text = (raw || c.getAttribute('aria-label') || '').replace(/\s+/g, ' ').trim().toLowerCase();
        if (!text) continue;
        if (text === needle) return c;
        if (text.indexOf(needle) >= 0 && (best === null || text.length < bestRaw)) { best = c; bestRaw = raw.length; }
      }
      return best;
    }
    try { return document.querySelector(t); } catch (e) { return null; }
  }
)JS";

// Draws a ring 3 pixels outside the element. When the left or top edge is held at 0, the size is
// still taken from the far edge: an element from 1 to 101 gets left 0 and width 104. The fade
// starts at 1250 ms and lasts 350, so removal at 1650 comes after it. The fixed id allows one ring
// at a time, and the ring ignores the pointer so that it does not block the page. Errors are
// swallowed because a ring that cannot be drawn must not stop the action it marks.
const char* const kRingHelper = R"JS(
  function kestRing(el, badge) {
    try {
      var r = el.getBoundingClientRect();
      if (!(r.width >= 2 && r.height >= 2) || !document.body) return;
      var id = window.__kestAgentHighlightRing || (window.__kestAgentHighlightRing = 'kest-agent-highlight-ring');
      var old = document.getElementById(id);
      if (old) old.remove();
      var left = Math.max(0, r.left - 3), top = Math.max(0, r.top - 3);
      var box = document.createElement('div');
      box.id = id;
      box.style.cssText = 'position:fixed;box-sizing:border-box;left:' + left + 'px;top:' + top + 'px;width:' +
        (r.right + 3 - left) + 'px;height:' + (r.bottom + 3 - top) + 'px;border:2px solid #38E8FF;border-radius:8px;' +
        'box-shadow:0 0 14px rgba(56,232,255,0.55);pointer-events:none;z-index:2147483647;opacity:1;' +
        'transition:opacity 0.35s ease-out;';
      if (badge) {
        var pill = document.createElement('div');
        pill.textContent = 'AI \u00b7 ' + kestCut(String(badge), 36);
        pill.style.cssText = 'position:absolute;left:0;top:-22px;white-space:nowrap;padding:3px 8px;border-radius:9px;' +
          'color:#38E8FF;background:#071921;font:600 10px system-ui,sans-serif;pointer-events:none;';
        box.appendChild(pill);
      }
      document.body.appendChild(box);
      setTimeout(function () { box.style.opacity = '0'; }, 1250);
      setTimeout(function () { box.remove(); }, 1650);
    } catch (e) {}
  }
)JS";

// One program: the helpers it needs and its body inside an immediately invoked function whose
// every failure still answers one JSON text.
QString program(const QString& helpers, const QString& body) {
    // The helpers stand outside the try as plain function declarations, local to this one run. The
    // body has to return its JSON itself: without a return the script would yield undefined.
    return QStringLiteral("(function () {\n  'use strict';\n") + helpers + QStringLiteral("  try {\n") + body +
           QStringLiteral(
               "\n  } catch (e) {\n    return JSON.stringify({ok: false, error: String((e && e.message) || e)});\n"
               "  }\n})();\n");
}

// Makes numbers strings so that they can go into the same arg call as the quoted texts.
QString number(int value) {
    return QString::number(value);
}

// Dependencies are not tracked here: kFindHelper calls kestVisibleText and kRingHelper calls
// kestCut, both defined in kTextHelpers, so a program that lists either must list kTextHelpers
// too. The order does not matter, because JavaScript hoists function declarations.
QString helpers(std::initializer_list<const char*> parts) {
    QString all;
    for (const char* part : parts)
        all += QString::fromUtf8(part);
    return all;
}

// An absent label becomes "", which JavaScript treats as false, so `badge || resolved` moves on to
// the next choice.
QString literalOrEmpty(const std::optional<QString>& text) {
    return KestWebPageAgentBridge::jsonStringLiteral(text.value_or(QString()));
}

// The JSON was made inside a page, so its types are checked: a missing key or another type gives
// an empty string.
QString textMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

// Items that are not strings are skipped, so the list can be shorter than the array: ["a", 3, "b"]
// gives two lines.
QStringList textList(const QJsonObject& object, const char* key) {
    QStringList lines;
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray()) return lines;
    for (const QJsonValue& item : value.toArray())
        if (item.isString()) lines.append(item.toString());
    return lines;
}

// A count from the page: a whole, finite number in range, else absent.
std::optional<qint64> countMember(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) return std::nullopt;
    const double count = value.toDouble();
    // The upper bound lies below 2^53, where a double still holds whole numbers exactly, and well
    // inside qint64, so the cast below is defined. Values such as -1 or 2.5 are absent, and the
    // caller uses its own fallback.
    if (!std::isfinite(count) || count < 0 || count > 9.0e15 || std::trunc(count) != count) return std::nullopt;
    return qint64(count);
}

}  // namespace

// Returns the text with its quotes, ready to stand as an expression in a script. Quotes and
// backslashes in the text have to be escaped here, or they would end the literal early: a"b
// becomes "a\"b".
QString KestWebPageAgentBridge::jsonStringLiteral(const QString& text) {
    QByteArray json = KestJSONWriter::compact(QJsonValue(text));
    // A JSON string has at least its two quotes; anything shorter is replaced by an empty literal
    // so that the script still parses.
    if (json.size() < 2) return QStringLiteral("\"\"");
    // Line and paragraph separators end a line inside a script in older engines.
    json.replace("\xE2\x80\xA8", "\\u2028");
    // The search strings are the UTF-8 bytes of the two separators. The escape means the same
    // character to JavaScript, so the value does not change.
    json.replace("\xE2\x80\xA9", "\\u2029");
    return QString::fromUtf8(json);
}

// Walks the document and its open shadow roots, lists shown elements as numbered refs and adds the
// main region's text. Every run replaces the ref map and counts from @e1 again, so an older "@e3"
// may now name another element. With diff, only changes against the last stored snapshot are
// returned, but a changed URL or a first run still gives the full form. Element lines are compared
// with their ref included: a button inserted at the top renumbers the lines after it, and they
// come back as added with their new refs.
QString KestWebPageAgentBridge::snapshotScript(int maxNodes, int maxTextChars, const QString& mode, bool diff) {
    // A request for 500 elements lists at most 200, and a request for 0 still lists up to 10.
    const int nodes = std::clamp(maxNodes, 10, 200);
    // The limit counts code points, so a surrogate pair is one. A full text keeps its beginning
    // and gets a truncation mark; the new text of a diff keeps its end, without a mark.
    const int chars = std::clamp(maxTextChars, 400, 16000);
    // An unknown mode takes the wide selector, and the hasOwnProperty test keeps a mode like
    // "constructor" from finding an inherited member. A label comes from aria-label or title, then
    // the element's text, placeholder and data-testid; an element without one is listed only if it
    // is an input, a textarea or editable. Password values show as four dots whatever their
    // length. The values go in through a single arg call, which does not look for placeholders
    // inside inserted text, so a mode containing "%1" stays as it is. A percent sign followed by a
    // digit must not be added to the script itself.
    const QString body = QStringLiteral(R"JS(
    var maxNodes = %1, maxTextChars = %2, mode = %3, diff = %4;
    var queries = {
      forms: 'input, textarea, select, [role="textbox"], [contenteditable="true"], button[type="submit"]',
      buttons: 'button, [role="button"], input[type="submit"], input[type="button"]',
      links: 'a[href]'
    };
    var query = Object.prototype.hasOwnProperty.call(queries, mode) ? queries[mode] :
      'a[href], button, input, textarea, select, [role="button"], [role="textbox"], [role="listitem"], [role="row"], ' +
      '[contenteditable="true"], [tabindex="0"]';
    var roots = [document], known = new Set([document]);
    for (var ri = 0; ri < roots.length && roots.length < 40; ri++) {
      var everything;
      try { everything = roots[ri].querySelectorAll('*'); } catch (e) { continue; }
      for (var ei = 0; ei < everything.length; ei++) {
        var shadow = everything[ei].shadowRoot;
        if (shadow && !known.has(shadow)) { known.add(shadow); roots.push(shadow); }
      }
    }
    // The element's computed style when it is shown, else null. The box comes first: an element
    // without one (display none included) costs no style lookup.
    function shownStyle(el) {
      var r = el.getBoundingClientRect();
      if (!(r.width > 1 && r.height > 1)) return null;
      var cs = getComputedStyle(el);
      return cs.display !== 'none' && cs.visibility !== 'hidden' && parseFloat(cs.opacity) !== 0 ? cs : null;
    }
    var refMap = Object.create(null);
    window.__kestRefMap = refMap;
    var seen = new Set(), elements = [];
    outer:
    for (var qi = 0; qi < roots.length; qi++) {
      var matches;
      try { matches = roots[qi].querySelectorAll(query); } catch (e) { continue; }
      for (var mi = 0; mi < matches.length; mi++) {
        if (elements.length >= maxNodes) break outer;
        var el = matches[mi];
        if (seen.has(el)) continue;
        seen.add(el);
        var style = shownStyle(el);
        if (!style) continue;
        var tag = String(el.tagName || '').toLowerCase();
        var role = el.getAttribute('role');
        var editable = el.isContentEditable === true;
        var label = kestClean(el.getAttribute('aria-label') || el.getAttribute('title') || '', 80);
        if (!label) {
          // An element holding only text shows its text as it is (less collapsed blanks): the
          // costly innerText walk is needed only where child elements may hide or add text.
          var plain = el.childElementCount === 0 && tag !== 'input' && tag !== 'select' && tag !== 'textarea' &&
            style.textTransform === 'none';
          label = kestClean((plain ? el.textContent : kestVisibleText(el)) || el.textContent || '', 90);
        }
        if (!label) label = kestClean(el.getAttribute('placeholder') || '', 60);
        if (!label) label = el.getAttribute('data-testid') || '';
        var field = tag === 'input' || tag === 'textarea' || tag === 'select';
        if (!label && !(tag === 'input' || tag === 'textarea' || editable)) continue;
        var kind = editable || role === 'textbox' ? 'textbox' : role === 'button' ? 'button' :
          (tag === 'input' && el.hasAttribute('type')) ? 'input:' + el.getAttribute('type') : tag;
        var ref = '@e' + (elements.length + 1);
        refMap[ref] = el;
        var line = ref + ' [' + kind + ']';
        if (label) line += ' "' + label + '"';
        if (field && el.value) {
          var secret = tag === 'input' && String(el.type).toLowerCase() === 'password';
          line += ' val="' + (secret ? '\u2022\u2022\u2022\u2022' : kestClean(el.value, 60)) + '"';
        }
        if (el.disabled === true || el.getAttribute('aria-disabled') === 'true') line += ' (disabled)';
        elements.push(line);
      }
    }
    var region = document.querySelector('main, [role="main"], #main') || document.body;
    var lines = kestLines(region);
    var text = lines.join('\n');
    if (text.length > maxTextChars && kestLength(text) > maxTextChars) text = kestCut(text, maxTextChars) + '\n\u2026[truncated]';
    var previous = window.__kestLastSnapshot;
    var url = String(location.href), title = String(document.title || '');
    window.__kestLastSnapshot = {url: url, title: title, elements: elements, lines: lines};
    if (diff && previous && previous.url === url) {
      var before = new Set(previous.elements || []), now = new Set(elements), lineSet = new Set(previous.lines || []);
      var added = elements.filter(function (e) { return !before.has(e); });
      var removed = 0;
      before.forEach(function (e) { if (!now.has(e)) removed++; });
      var addedText = lines.filter(function (l) { return !lineSet.has(l); }).join('\n');
      addedText = kestTail(addedText, maxTextChars);
      return JSON.stringify({ok: true, isDiff: true,
        unchanged: added.length === 0 && removed === 0 && addedText.length === 0 && title === previous.title,
        title: title, url: url, nodeCount: elements.length, addedElements: added, removedCount: removed,
        addedText: addedText});
    }
    return JSON.stringify({ok: true, isDiff: false, title: title, url: url, nodeCount: elements.length,
      elements: elements, text: text});)JS")
                             .arg(number(nodes), number(chars), jsonStringLiteral(mode),
                                  diff ? QStringLiteral("true") : QStringLiteral("false"));
    return program(helpers({kTextHelpers}), body);
}

// Keeps the last maxChars code points, so a page that grows downwards, such as a conversation,
// keeps its newest lines. The limit is held between 500 and 20000.
QString KestWebPageAgentBridge::extractTextScript(int maxChars) {
    // A selector list finds the first match in document order, not in the order written here; the
    // body serves when nothing matches.
    const QString body = QStringLiteral(R"JS(
    var maxChars = %1;
    var region = document.querySelector('#main, main, [role="main"], .messages-layout, ' +
      '[data-testid="conversation-panel-messages"]') || document.body;
    var text = kestTail(kestLines(region).join('\n'), maxChars);
    return JSON.stringify({ok: true, title: String(document.title || ''), url: String(location.href), text: text});)JS")
                             .arg(number(std::clamp(maxChars, 500, 20000)));
    return program(helpers({kTextHelpers}), body);
}

// Describes the target without focusing, scrolling or clicking it. The label joins whichever of
// aria-label, title, data-testid and visible text are not empty, the last cut to 80 code points.
QString KestWebPageAgentBridge::inspectTargetScript(const QString& target) {
    // kestFind reads "@3" as "@e3" and gives null once that element has left the document. For
    // "text=send" an exact "Send" wins even when "Send a file" comes earlier, because a partial
    // match is only remembered while the search goes on. An invalid CSS selector also gives null,
    // which is reported as not found.
    const QString body = QStringLiteral(R"JS(
    var el = kestFind(%1);
    if (!el) return JSON.stringify({ok: false, found: false, label: ''});
    var parts = [el.getAttribute('aria-label'), el.getAttribute('title'), el.getAttribute('data-testid'),
      kestCut(kestVisibleText(el).replace(/\s+/g, ' ').trim(), 80)].filter(function (p) { return !!p; });
    return JSON.stringify({ok: true, found: true, tag: String(el.tagName || '').toLowerCase(), label: parts.join(' ')});)JS")
                             .arg(jsonStringLiteral(target));
    // Text and selector lookups search the document alone, while a ref can reach into an open
    // shadow root, because the snapshot stored the element itself.
    return program(helpers({kTextHelpers, kFindHelper}), body);
}

// The label is only the text on the ring's badge. Without one, the badge shows the element's own
// label, which is also what the answer returns as `clicked`.
QString KestWebPageAgentBridge::clickScript(const QString& target, const std::optional<QString>& label) {
    // The order matters: the ring is placed at the element's position in the window, so scrolling
    // comes first and is instant, and the label is read before the click, which may change or
    // remove the element. A failed scroll or focus is ignored, but an exception from click() is
    // returned as an error. The answer ok means that click() was called, not that the page did
    // something in response.
    const QString body = QStringLiteral(R"JS(
    var target = %1, badge = %2;
    var el = kestFind(target);
    if (!el) return JSON.stringify({ok: false, error: 'Target not found: ' + target});
    try { el.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'}); } catch (e) {}
    try { el.focus(); } catch (e) {}
    var resolved = kestCut(String(el.getAttribute('aria-label') || kestVisibleText(el) ||
      String(el.tagName || '').toLowerCase()).replace(/\s+/g, ' ').trim(), 80);
    kestRing(el, badge || resolved || 'Click');
    try { el.click(); } catch (e) { return JSON.stringify({ok: false, error: String((e && e.message) || e)}); }
    return JSON.stringify({ok: true, clicked: resolved});)JS")
                             .arg(jsonStringLiteral(target), literalOrEmpty(label));
    return program(helpers({kTextHelpers, kFindHelper, kRingHelper}), body);
}

// When the target finds nothing, a list of common message boxes and text inputs is tried in the
// order written, and the first one present is filled. The error for a missing element is returned
// only if those fail too.
QString KestWebPageAgentBridge::fillScript(const QString& target, const QString& value,
                                           const std::optional<QString>& label) {
    // In an editable element the whole content is selected first, so that insertText replaces the
    // old text instead of adding to it, and the browser sends the input event itself. If the
    // command is refused, the text is set directly and the event is sent by hand. Inputs and
    // textareas need both events by hand, since a value set from a script fires none. A select is
    // answered with the not-editable error. The returned length counts UTF-16 units, so one emoji
    // outside the basic plane counts as 2.
    const QString body =
        QStringLiteral(R"JS(
    var target = %1, value = %2, badge = %3;
    var el = kestFind(target);
    var composers = ['footer [contenteditable="true"][role="textbox"]', '[data-testid="conversation-compose-box-input"]',
      '#editable-message-text', '[role="textbox"][contenteditable="true"]', 'textarea', 'input[type="text"]',
      'input[type="search"]'];
    for (var i = 0; !el && i < composers.length; i++) el = document.querySelector(composers[i]);
    if (!el) return JSON.stringify({ok: false, error: 'Input element not found: ' + target});
    try { el.scrollIntoView({block: 'center', behavior: 'instant'}); } catch (e) {}
    try { el.focus(); } catch (e) {}
    kestRing(el, badge || 'Draft');
    var tag = String(el.tagName || '').toLowerCase();
    if (el.isContentEditable) {
      try {
        var selection = window.getSelection(), range = document.createRange();
        range.selectNodeContents(el);
        selection.removeAllRanges();
        selection.addRange(range);
        if (!document.execCommand('insertText', false, value)) {
          el.textContent = value;
          el.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText', data: value}));
        }
      } catch (e) {
        el.textContent = value;
        el.dispatchEvent(new Event('input', {bubbles: true}));
      }
      return JSON.stringify({ok: true, mode: 'contenteditable', length: value.length});
    }
    if (tag === 'input' || tag === 'textarea') {
      // The native setter, so that page frameworks that wrap `value` see the change.
      var proto = tag === 'textarea' ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
      var setter = Object.getOwnPropertyDescriptor(proto, 'value');
      if (setter && setter.set) setter.set.call(el, value); else el.value = value;
      el.dispatchEvent(new Event('input', {bubbles: true}));
      el.dispatchEvent(new Event('change', {bubbles: true}));
      return JSON.stringify({ok: true, mode: tag, length: value.length});
    }
    return JSON.stringify({ok: false, error: 'Target is not an editable field (' + tag + ')'});)JS")
            .arg(jsonStringLiteral(target), jsonStringLiteral(value), jsonStringLiteral(label.value_or(QString())));
    return program(helpers({kTextHelpers, kFindHelper, kRingHelper}), body);
}

// The key goes to whatever has the focus, so a click or fill has to set it first. An Enter-like
// key in an editable field is held back and answered with requiresConfirmation unless
// userConfirmed is true; with the focus elsewhere it is sent. The key is judged here, but the
// field only in the page, because the focus is known only when the script runs.
QString KestWebPageAgentBridge::pressKeyScript(const QString& key, bool userConfirmed) {
    // Input types are excluded by a list, so those not on it, such as email or date, count as
    // editable and need the confirmation. Events made by a script reach the page's handlers but do
    // not trigger the browser's own typing, so sending "a" inserts no letter by itself.
    const QString body =
        QStringLiteral(R"JS(
    var key = %1, confirmed = %2, submit = %3;
    var el = document.activeElement || document.body;
    if (!el) return JSON.stringify({ok: false, key: key, error: 'No element to receive the key'});
    var tag = String(el.tagName || '').toLowerCase();
    var type = tag === 'input' ? String(el.type || 'text').toLowerCase() : '';
    var editable = el.isContentEditable === true || tag === 'textarea' || (tag === 'input' &&
      ['button', 'submit', 'reset', 'image', 'checkbox', 'radio', 'file', 'color', 'range'].indexOf(type) < 0);
    if (submit && editable && !confirmed)
      return JSON.stringify({ok: false, key: key, requiresConfirmation: true,
        error: 'Pressing ' + key + ' in an editable field can send it; the user has to confirm first.'});
    ['keydown', 'keypress', 'keyup'].forEach(function (type) {
      el.dispatchEvent(new KeyboardEvent(type, {key: key, code: key, bubbles: true, cancelable: true}));
    });
    return JSON.stringify({ok: true, key: key});)JS")
            .arg(jsonStringLiteral(key), userConfirmed ? QStringLiteral("true") : QStringLiteral("false"),
                 isSubmitKey(key) ? QStringLiteral("true") : QStringLiteral("false"));
    return program(QString(), body);
}

// The amount is in pixels, held between 80 and 3000, and plays no part for "top" and "bottom". Any
// direction other than "top", "bottom" or "up" scrolls down.
QString KestWebPageAgentBridge::scrollScript(const QString& direction, int amount) {
    // Instant scrolling lets the new position be read straight away for the percentage: scrollTop
    // 600 with a scrollHeight of 2000 and a clientHeight of 800 gives 600 / 1200, or 50. Content
    // that fits leaves nothing to scroll; the divisor is then held at 1 and the result is 0.
    const QString body = QStringLiteral(R"JS(
    var direction = %1, amount = %2;
    var c = document.querySelector('[data-testid="conversation-panel-messages"], .MessageList, [role="main"], main') ||
      document.scrollingElement || document.documentElement;
    if (!c) return JSON.stringify({ok: false, error: 'No scrollable container'});
    if (direction === 'top') c.scrollTo({top: 0, behavior: 'instant'});
    else if (direction === 'bottom') c.scrollTo({top: c.scrollHeight, behavior: 'instant'});
    else c.scrollBy({top: direction === 'up' ? -amount : amount, behavior: 'instant'});
    var progress = Math.round(c.scrollTop / Math.max(1, c.scrollHeight - c.clientHeight) * 100);
    return JSON.stringify({ok: true, direction: direction, progressPercent: progress});)JS")
                             .arg(jsonStringLiteral(direction.toLower()), number(std::clamp(amount, 80, 3000)));
    return program(QString(), body);
}

// Entries must be lower case, because isRiskyAction compares them with lower-cased text. Some
// Turkish words also stand in plain ASCII spelling, such as "gonder", to catch text written
// without the Turkish letters. Their order has no effect, as one hit decides.
const QStringList& KestWebPageAgentBridge::riskyButtonPatterns() {
    static const QStringList patterns{QStringLiteral("send"),         QStringLiteral("gönder"),
                                      QStringLiteral("gonder"),       QStringLiteral("reply"),
                                      QStringLiteral("yanıtla"),      QStringLiteral("pay"),
                                      QStringLiteral("öde"),          QStringLiteral("ode"),
                                      QStringLiteral("checkout"),     QStringLiteral("buy"),
                                      QStringLiteral("satın al"),     QStringLiteral("satin al"),
                                      QStringLiteral("purchase"),     QStringLiteral("order"),
                                      QStringLiteral("sipariş"),      QStringLiteral("delete"),
                                      QStringLiteral("sil"),          QStringLiteral("remove"),
                                      QStringLiteral("kaldır"),       QStringLiteral("kaldir"),
                                      QStringLiteral("block"),        QStringLiteral("engelle"),
                                      QStringLiteral("report"),       QStringLiteral("şikayet"),
                                      QStringLiteral("transfer"),     QStringLiteral("confirm payment"),
                                      QStringLiteral("onayla ve öde")};
    return patterns;
}

// True when the joined texts contain a send marker or one of the risky words. A bare ref such as
// "@e4" has no words to judge and gives false, so for refs the verdict depends on the label or the
// resolved element text being passed.
bool KestWebPageAgentBridge::isRiskyAction(const QString& target, const std::optional<QString>& label,
                                           const std::optional<QString>& resolvedElementText) {
    // The spaces keep the end of one part from merging with the start of the next, and trimming
    // lets the start and end tests below see real words: "@e4" with the label "Send now" becomes
    // "@e4 send now".
    const QString text = (target + QLatin1Char(' ') + label.value_or(QString()) + QLatin1Char(' ') +
                          resolvedElementText.value_or(QString()))
                             .toLower()
                             .trimmed();
    if (text.isEmpty()) return false;
    // Markers match anywhere in the text, without word limits, so they also catch selectors:
    // "send-button" is found inside [data-testid="compose-send-button"], where no word test would
    // hit.
    static const QStringList markers{QStringLiteral("data-testid=\"send\""), QStringLiteral("data-icon=\"send\""),
                                     QStringLiteral("aria-label=\"send\""),  QStringLiteral("aria-label=\"gönder\""),
                                     QStringLiteral("send-button"),          QStringLiteral("message-send")};
    for (const QString& marker : markers)
        if (text.contains(marker)) return true;
    for (const QString& word : riskyButtonPatterns()) {
        const QString spaced = QLatin1Char(' ') + word;
        // A word counts only when it is the whole text, is bounded by spaces or the ends of the
        // text, follows an equals sign or stands in double quotes. "@e7 order history" hits
        // "order" and "text=pay" hits "pay", but "blocked" does not hit "block".
        if (text == word || text.contains(spaced + QLatin1Char(' ')) || text.startsWith(word + QLatin1Char(' ')) ||
            text.endsWith(spaced) || text.contains(QLatin1Char('=') + word) ||
            text.contains(QLatin1Char('"') + word + QLatin1Char('"')))
            return true;
    }
    return false;
}

// Case and surrounding blanks do not matter, so " Enter " counts. pressKeyScript passes the answer
// into its script as `submit`.
bool KestWebPageAgentBridge::isSubmitKey(const QString& key) {
    const QString name = key.trimmed().toLower();
    return name == QLatin1String("enter") || name == QLatin1String("return") || name == QLatin1String("numpadenter") ||
           name == QLatin1String("\n") || name == QLatin1String("\r");
}

QString KestWebPageAgentBridge::formatCompactSnapshot(const QString& fromJSON) {
    const QJsonDocument document = QJsonDocument::fromJson(fromJSON.toUtf8());
    // Text that is not a JSON object is handed back as it came, so the reader still sees what the
    // page answered.
    if (!document.isObject()) return fromJSON;
    const QJsonObject result = document.object();
    QString title = textMember(result, "title");
    if (title.isEmpty()) title = QStringLiteral("(untitled)");
    const QString url = textMember(result, "url");
    const bool isDiff = result.value(QLatin1String("isDiff")).toBool(false);
    QStringList lines;
    // The ref lines are the same as in the previous snapshot here, so the reader can keep using
    // the refs already known and they are not repeated.
    if (isDiff && result.value(QLatin1String("unchanged")).toBool(false))
        return QStringLiteral("PAGE (DIFF · UNCHANGED): ") + title + QStringLiteral(" | ") + url +
               QStringLiteral("\nNo changes since previous snapshot.");
    if (isDiff) {
        const QStringList added = textList(result, "addedElements");
        // nodeCount covers all listed elements, not just the new ones. If it is missing or not a
        // whole number, the number of added lines takes its place.
        const qint64 nodes = countMember(result, "nodeCount").value_or(added.size());
        const qint64 removed = countMember(result, "removedCount").value_or(0);
        // All five values go in through one arg call, so a title that contains "%2" is not filled
        // in a second time. Twelve refs with two added and one removed end the line with "[total
        // refs: 12, +2/-1]".
        lines.append(
            QStringLiteral("PAGE (DIFF): %1 | %2 [total refs: %3, +%4/-%5]")
                .arg(title, url, QString::number(nodes), QString::number(added.size()), QString::number(removed)));
        // Headings appear only when something stands under them, here and in the full form. A diff
        // in which only the title changed is therefore the header line alone, with +0/-0.
        if (!added.isEmpty()) {
            lines.append(QStringLiteral("NEW REFS (%1):").arg(added.size()));
            lines += added;
        }
        const QString addedText = textMember(result, "addedText");
        if (!addedText.isEmpty()) {
            lines.append(QStringLiteral("NEW CONTENT:"));
            lines.append(addedText);
        }
    } else {
        lines.append(QStringLiteral("PAGE: ") + title + QStringLiteral(" | ") + url);
        // These lines already begin with their refs, as the snapshot script wrote them, so they
        // are taken over unchanged and in page order within each root.
        const QStringList elements = textList(result, "elements");
        if (!elements.isEmpty()) {
            lines.append(QStringLiteral("REFS (%1):").arg(elements.size()));
            lines += elements;
        }
        const QString text = textMember(result, "text");
        if (!text.isEmpty()) {
            lines.append(QStringLiteral("CONTENT:"));
            lines.append(text);
        }
    }
    return lines.join(QLatin1Char('\n'));
}
