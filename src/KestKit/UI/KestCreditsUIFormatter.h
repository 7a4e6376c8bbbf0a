#pragma once
// The texts every credits and AI view shows for amounts, sizes and spending caps, and the reading of
// a cap the user typed.
//
// Credit amounts are written in the locale of the interface language (grouping, decimal mark and
// digits of "de", "tr", "ar" …) by ICU's decimal formatter, rounding half to even, with at most two
// fraction digits below 100 and none from 100 on; a negative or non-finite amount shows as 0.
// Everything a person types or edits in a cap field, and byte sizes, are locale-independent: the
// point is the decimal mark, both "," and "." are read as one, and the user's C or Qt locale never
// changes a result.
//
// Pure functions, safe from any thread (each thread keeps its own formatters). Nothing fails:
// values that cannot be shown give the fallback text the function names.
#include "KestKit/Localization/KestLanguage.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <optional>

struct KestCreditsUIFormatter {
    // The display text of a credit amount in the language's locale.
    static QString formatCredits(double amount, KestLanguage language);
    // "1.5 GB" from one binary gigabyte up, else whole binary megabytes ("500 MB"); empty below one byte.
    static QString formatBytes(qint64 bytes);

    struct LimitInput {
        bool valid = false;
        std::optional<double> value;  // none: no cap
        bool operator==(const LimitInput&) const = default;
    };
    // Empty, blank or zero: valid, no cap. Spaces inside are dropped and "," reads as ".". Not a
    // number, negative, or out of range ("1e309"): not valid.
    static LimitInput parseLimitInput(const QString& text);
    // The text a cap field starts with: empty for no cap, "1500" for whole caps, "12.50" otherwise;
    // `parseLimitInput` reads it back.
    static QString editableNumberText(std::optional<double> credits);

    // Text from the gateway (errors, warnings, codes) as the views show it: plain, with control and
    // format characters dropped (line breaks and tabs become spaces), cut after `maxCharacters`
    // user-perceived characters with "…".
    static QString plainOutsideText(const QString& text, int maxCharacters = oneLineLimit);
    static constexpr int oneLineLimit = 300;
    // Wrapped boxes show more, but a ten-kilobyte reply never pushes the popover off the screen.
    static constexpr int wrappedLimit = 600;

    // The fill of a compact progress bar `width` wide: the ratio clamped to [0, 1] (NaN: 0) of the
    // width, at least 4 while anything is used.
    static double progressFillWidth(double ratio, double width);
};

// The same functions for QML (`KestCreditsFormat.formatCredits(12.5, "tr")`).
class KestCreditsFormatQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestCreditsFormat)
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QString formatCredits(double amount, const QString& languageCode) const;
    Q_INVOKABLE QString formatBytes(qint64 bytes) const { return KestCreditsUIFormatter::formatBytes(bytes); }
    Q_INVOKABLE QString editableNumberText(double credits) const;
    Q_INVOKABLE double progressFillWidth(double ratio, double width) const {
        return KestCreditsUIFormatter::progressFillWidth(ratio, width);
    }
};
