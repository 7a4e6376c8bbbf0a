/*
 * Matches a text against a source template with "{0}", "{1}" … placeholders and writes the values
 * found into a target template. compile() cuts the source into literals, one more than there are
 * placeholders. apply() pins the first and last literal to the ends of the text, finds the middle
 * ones from left to right and takes what lies between as values. It accepts a literal only on
 * grapheme boundaries, so no value starts or ends inside a combined character.
 */
#include "KestKit/Localization/CompiledTemplate.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// Offsets (in UTF-16 units) of every character boundary of `text`, 0 and the end included.
QList<qsizetype> boundaries(QStringView text) {
    QList<qsizetype> result;
    result.reserve(text.size() + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toStart();
    // The finder reports only boundaries after its position, so 0 is added by hand. "e" with a
    // combining accent, then "x", gives 0, 2, 3; empty text gives just 0.
    result.append(0);
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        result.append(at);
    return result;
}

QString token(int index) {
    return QLatin1Char('{') + QString::number(index) + QLatin1Char('}');
}

// Whether `at` is a character boundary; `edges` is sorted.
bool onBoundary(const QList<qsizetype>& edges, qsizetype at) {
    return std::binary_search(edges.begin(), edges.end(), at);
}

}  // namespace

int CompiledTemplate::characterCount(QStringView text) {
    return int(boundaries(text).size()) - 1;
}

QString CompiledTemplate::firstCharacters(QStringView text, int count) {
    const QList<qsizetype> edges = boundaries(text);
    // Also keeps the index below in range; `count` must not be negative.
    if (count >= edges.size() - 1) return text.toString();
    return text.left(edges[count]).toString();
}

QString CompiledTemplate::lastCharacters(QStringView text, int count) {
    const QList<qsizetype> edges = boundaries(text);
    if (count >= edges.size() - 1) return text.toString();
    // Five characters have six edges, so a count of 2 cuts at edges[3].
    return text.mid(edges[edges.size() - 1 - count]).toString();
}

std::optional<CompiledTemplate> CompiledTemplate::compile(const QString& source, const QString& target) {
    CompiledTemplate compiled;
    qsizetype position = 0;
    int n = 0;
    for (;;) {
        const QString tokenText = token(n);
        // Indexes must appear in rising order without gaps: in "{0} {2}" the search for "{1}" ends
        // the loop and "{2}" stays literal text.
        const qsizetype found = source.indexOf(tokenText, position);
        if (found < 0) break;
        compiled.sourceLiterals_.append(source.mid(position, found - position));
        ++n;
        position = found + tokenText.size();
    }
    if (n == 0) return std::nullopt;
    compiled.sourceLiterals_.append(source.mid(position));
    compiled.placeholderCount_ = n;
    int weight = 0;
    for (const QString& literal : compiled.sourceLiterals_)
        weight += characterCount(literal);
    // "{0}%" has one literal character and is refused; "{0} %" has two and compiles.
    if (weight < 2) return std::nullopt;
    compiled.literalWeight_ = weight;
    compiled.targetTemplate_ = target;
    return compiled;
}

std::optional<QString> CompiledTemplate::apply(const QString& text) const {
    const QList<qsizetype> edges = boundaries(text);
    if (edges.size() - 1 < literalWeight_) return std::nullopt;

    const QString& first = sourceLiterals_.first();
    const QString& last = sourceLiterals_.last();
    // The boundary check stops a literal "cafe" from matching a text that goes on with a combining
    // accent.
    if (!first.isEmpty() && !(text.startsWith(first) && onBoundary(edges, first.size()))) return std::nullopt;
    if (!last.isEmpty() && !(text.endsWith(last) && onBoundary(edges, text.size() - last.size()))) {
        return std::nullopt;
    }
    // `start` and `end` bound the region still open; `start` moves on with each middle literal.
    // For "{0} of {1}" and "3 of 10" they begin at 0 and 7, " of " is found at 1, and `start`
    // becomes 5.
    qsizetype start = first.size();
    const qsizetype end = text.size() - last.size();
    if (end < start) return std::nullopt;

    QList<QStringView> values;
    values.reserve(placeholderCount_);
    const QStringView whole(text);
    for (int i = 1; i < placeholderCount_; ++i) {
        const QString& middle = sourceLiterals_[i];
        // Adjacent placeholders, as in "{0}{1}", have nothing to show where one value ends.
        if (middle.isEmpty()) return std::nullopt;
        // The first occurrence inside the open region that sits on character boundaries.
        qsizetype found = -1;
        for (qsizetype from = start; from <= end - middle.size();) {
            const qsizetype at = whole.indexOf(middle, from);
            if (at < 0 || at + middle.size() > end) break;
            if (onBoundary(edges, at) && onBoundary(edges, at + middle.size())) {
                found = at;
                break;
            }
            from = at + 1;
        }
        // Empty values are refused, and an earlier choice is not retried: "1 of 2 of 3" gives "1"
        // and "2 of 3".
        if (found < 0 || found == start) return std::nullopt;
        values.append(whole.mid(start, found - start));
        start = found + middle.size();
    }
    if (end <= start) return std::nullopt;
    values.append(whole.mid(start, end - start));

    // One pass: "{i}" for a value index is replaced; anything else is copied as it stands.
    QString result;
    result.reserve(targetTemplate_.size() + text.size());
    const QString& pattern = targetTemplate_;
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern[i] == QLatin1Char('{')) {
            qsizetype j = i + 1;
            // isDigit() also accepts digits of other scripts, hence the ASCII limit.
            while (j < pattern.size() && pattern[j].isDigit() && pattern[j].unicode() < 128)
                ++j;
            if (j > i + 1 && j < pattern.size() && pattern[j] == QLatin1Char('}')) {
                const QStringView digits = QStringView(pattern).mid(i + 1, j - i - 1);
                bool ok = false;
                const int index = digits.toInt(&ok);
                // "{01}" is no token: tokens are the plain decimal form of the index.
                if (ok && index < values.size() && digits == QString::number(index)) {
                    // Inserted text is not scanned again, so a value that itself contains "{0}"
                    // stays as it is.
                    result.append(values[index]);
                    i = j + 1;
                    continue;
                }
            }
        }
        // Copies one unit only, so in "{{0}" the second brace still starts a token.
        result.append(pattern[i]);
        ++i;
    }
    return result;
}
