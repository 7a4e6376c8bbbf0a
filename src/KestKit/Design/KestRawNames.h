#pragma once
// The raw-value table of a design enumeration: one name per case, in declaration order, from which
// the raw text, the exact (case-sensitive) decoding, JSON decoding and the list of cases follow.
// Constant data; safe from any thread.
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>

template <typename Enum, std::size_t N>
struct KestRawNames {
    std::array<const char*, N> names;

    QString raw(Enum value) const { return QString::fromLatin1(names[std::size_t(value)]); }

    std::optional<Enum> fromRaw(const QString& text) const {
        for (std::size_t i = 0; i < N; ++i)
            if (text == QLatin1String(names[i])) return Enum(i);
        return std::nullopt;
    }

    // Only a JSON string names a case.
    std::optional<Enum> fromJson(const QJsonValue& value) const {
        return value.isString() ? fromRaw(value.toString()) : std::nullopt;
    }

    QList<Enum> all() const {
        QList<Enum> cases;
        for (std::size_t i = 0; i < N; ++i) cases.append(Enum(i));
        return cases;
    }
};
