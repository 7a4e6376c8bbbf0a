#pragma once
// The merged texts of one language: plain translations by text key or English text, and the
// translated patterns filed by the first (or, failing that, the last) 2 to 3 characters of their
// literal text, so that a lookup tries only a handful of patterns, the most specific first.
//
// Threading: an immutable value; copies are cheap (implicitly shared tables) and independent.
#include "KestKit/Localization/CompiledTemplate.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

class LoadedLanguageCatalog {
public:
    LoadedLanguageCatalog() = default;  // the empty catalogue
    LoadedLanguageCatalog(QHash<QString, QString> strings, const QHash<QString, QString>& templates);

    static const LoadedLanguageCatalog& empty();

    // The translation of `key` (when given), else of the English text, else of the first pattern
    // the English text fits; none when nothing translates it. Empty translations never count.
    std::optional<QString> lookup(const std::optional<QString>& key, const QString& en) const;

    bool isEmpty() const { return strings_.isEmpty() && byPrefix_.isEmpty() && bySuffix_.isEmpty(); }
    const QHash<QString, QString>& strings() const { return strings_; }
    const QHash<QString, QList<CompiledTemplate>>& byPrefix() const { return byPrefix_; }
    const QHash<QString, QList<CompiledTemplate>>& bySuffix() const { return bySuffix_; }

private:
    QHash<QString, QString> strings_;
    QHash<QString, QList<CompiledTemplate>> byPrefix_;
    QHash<QString, QList<CompiledTemplate>> bySuffix_;
};
