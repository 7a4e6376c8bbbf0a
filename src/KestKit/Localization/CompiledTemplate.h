#pragma once
// One translated pattern, ready to recognise English texts built from it at run time ("Page 3 of
// 10" from "Page {0} of {1}") and to fill its translation with the values found.
//
// Lengths count user-perceived characters (grapheme clusters), and a literal only matches where
// it starts and ends on character boundaries of the text, so a letter never splits from its accent.
// Filling is one pass over the translation: a value that itself holds "{1}" is never scanned again.
// Threading: an immutable value. Failure: compiling or applying gives none.
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

class CompiledTemplate {
public:
    // None when the pattern has no "{0}", or its literal text is shorter than 2 characters.
    static std::optional<CompiledTemplate> compile(const QString& source, const QString& target);

    // The filled translation, or none when the text does not fit the pattern (every value must be
    // non-empty; values end at the first occurrence of the literal that follows them).
    std::optional<QString> apply(const QString& text) const;

    const QList<QString>& sourceLiterals() const { return sourceLiterals_; }
    int placeholderCount() const { return placeholderCount_; }
    const QString& targetTemplate() const { return targetTemplate_; }
    int literalWeight() const { return literalWeight_; }

    // Character counting and cutting, shared with the catalogue's bucket keys.
    static int characterCount(QStringView text);
    static QString firstCharacters(QStringView text, int count);
    static QString lastCharacters(QStringView text, int count);

private:
    CompiledTemplate() = default;

    QList<QString> sourceLiterals_;
    int placeholderCount_ = 0;
    QString targetTemplate_;
    int literalWeight_ = 0;
};
