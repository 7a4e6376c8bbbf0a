/*
 * Looks up a translation by exact text first and then by patterns that fill in the variable parts.
 * The constructor files each compiled pattern in one bucket, under the start or the end of its
 * source text, so a lookup tries only patterns that could fit. The key lengths used for filing and
 * for `lookup` belong together: changing one side alone would make patterns unreachable.
 */
#include "KestKit/Localization/LoadedLanguageCatalog.h"

#include <QMap>
#include <algorithm>

namespace {

std::optional<QString> tryBucket(const QHash<QString, QList<CompiledTemplate>>& buckets, const QString& bucketKey,
                                 const QString& text) {
    const auto bucket = buckets.constFind(bucketKey);
    if (bucket == buckets.constEnd()) return std::nullopt;
    // The first pattern that applies wins, so the order within the bucket decides between several
    // that fit.
    for (const CompiledTemplate& pattern : *bucket) {
        if (auto filled = pattern.apply(text)) return filled;
    }
    return std::nullopt;
}

}  // namespace

LoadedLanguageCatalog::LoadedLanguageCatalog(QHash<QString, QString> strings, const QHash<QString, QString>& templates)
    : strings_(std::move(strings)) {
    // Patterns of equal weight keep the traversal order; walking the patterns sorted makes that
    // order the same on every run.
    QMap<QString, QString> ordered;
    for (auto it = templates.begin(); it != templates.end(); ++it)
        ordered.insert(it.key(), it.value());
    for (auto it = ordered.begin(); it != ordered.end(); ++it) {
        // An empty translation would otherwise match and show nothing.
        if (it.value().isEmpty()) continue;
        std::optional<CompiledTemplate> compiled = CompiledTemplate::compile(it.key(), it.value());
        if (!compiled) continue;
        const QString& first = compiled->sourceLiterals().first();
        const QString& last = compiled->sourceLiterals().last();
        // The start is preferred and the end is used only when the first literal is too short, so
        // no pattern is filed twice. A first literal "Delete " goes under "Del"; a two-character
        // one has only those two as its key.
        if (CompiledTemplate::characterCount(first) >= 2) {
            byPrefix_[CompiledTemplate::firstCharacters(first, 3)].append(*compiled);
        } else if (CompiledTemplate::characterCount(last) >= 2) {
            bySuffix_[CompiledTemplate::lastCharacters(last, 3)].append(*compiled);
        }
        // Otherwise no bucket key can reach it: dropped.
    }
    // Puts patterns with more literal weight first, so `tryBucket` reaches them before looser ones
    // that might also fit.
    const auto heaviestFirst = [](const CompiledTemplate& a, const CompiledTemplate& b) {
        return a.literalWeight() > b.literalWeight();
    };
    // Sorted once, after all patterns are filed; the sort must be stable to keep the order set up
    // above for equal weights.
    for (auto& bucket : byPrefix_)
        std::stable_sort(bucket.begin(), bucket.end(), heaviestFirst);
    for (auto& bucket : bySuffix_)
        std::stable_sort(bucket.begin(), bucket.end(), heaviestFirst);
}

const LoadedLanguageCatalog& LoadedLanguageCatalog::empty() {
    static const LoadedLanguageCatalog catalog;
    return catalog;
}

std::optional<QString> LoadedLanguageCatalog::lookup(const std::optional<QString>& key, const QString& en) const {
    if (!strings_.isEmpty()) {
        if (key) {
            const QString value = strings_.value(*key);
            if (!value.isEmpty()) return value;
        }
        // The English text is tried also when the key is missing from the table or has an empty
        // value.
        const QString value = strings_.value(en);
        if (!value.isEmpty()) return value;
    }
    const bool patternsPossible = !byPrefix_.isEmpty() || !bySuffix_.isEmpty();
    // Texts under three characters are never matched against patterns.
    if (!patternsPossible || CompiledTemplate::characterCount(en) < 3) return std::nullopt;
    if (!byPrefix_.isEmpty()) {
        // Three characters come before two, so for "No items" the bucket "No " is asked before
        // "No", whatever the weights in each.
        if (auto filled = tryBucket(byPrefix_, CompiledTemplate::firstCharacters(en, 3), en)) return filled;
        if (auto filled = tryBucket(byPrefix_, CompiledTemplate::firstCharacters(en, 2), en)) return filled;
    }
    // Reached only when no pattern filed by its start applied, so those win over patterns filed by
    // their end, even heavier ones.
    if (!bySuffix_.isEmpty()) {
        if (auto filled = tryBucket(bySuffix_, CompiledTemplate::lastCharacters(en, 3), en)) return filled;
        if (auto filled = tryBucket(bySuffix_, CompiledTemplate::lastCharacters(en, 2), en)) return filled;
    }
    return std::nullopt;
}
