#pragma once
// Enumerations with raw values, for every module. Each enumeration is an `enum class` whose cases
// are declared in the order the user sees them, plus one specialisation of `KestRawValues<E>`
// holding the table of (case, raw value) pairs in that same order. The raw value is a text
// (`std::string_view`) or an integer (`int`). Everything else — `rawValue`, `id`, `fromRawValue`,
// `allCases`, `caseCount`, hashing and the list a QML view shows (`kestEnumModel`) — is derived from
// that one table, so a case can never be listed in one place and forgotten in another (a
// static_assert checks the order).
//
// Display names: a module gives its cases the names users see by declaring `QString displayName(E)`
// beside the enumeration (found by argument-dependent lookup); `kestDisplayName` and `kestEnumModel`
// then use it, and fall back to the raw value for an enumeration that has none.
//
// Raw texts are the texts stored in files and compared by callers: case-sensitive, exact.
// Threading: pure functions, safe from any thread. Failure: an unknown raw value gives std::nullopt.
#include <QAnyStringView>
#include <QHashFunctions>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

template <typename E>
struct KestRawValues;  // specialised once per enumeration: `static constexpr std::array<std::pair<E, Raw>, N> table`

template <typename E>
concept KestRawValueEnum = std::is_enum_v<E> && requires {
    KestRawValues<E>::table;
};

namespace KestRawValueEnumDetail {

template <typename E>
using Raw = std::remove_cvref_t<decltype(KestRawValues<E>::table[0].second)>;

template <typename E>
concept TextRaw = std::same_as<Raw<E>, std::string_view>;

// The table must list every case once, in declaration order: numbered from 0 (implicitly), case i
// is at index i, so none can be left out before the last; numbered otherwise, the numbers rise.
// Raw texts are never empty; raw values are unique.
template <typename E, typename R, std::size_t N>
consteval bool inDeclarationOrder(const std::array<std::pair<E, R>, N>& table) {
    const bool fromZero = N > 0 && static_cast<std::underlying_type_t<E>>(table[0].first) == 0;
    for (std::size_t i = 0; i < N; ++i) {
        if (fromZero && static_cast<std::size_t>(table[i].first) != i) return false;
        if constexpr (std::same_as<R, std::string_view>) {
            if (table[i].second.empty()) return false;
        }
        if (i > 0 && !(static_cast<std::underlying_type_t<E>>(table[i - 1].first) <
                       static_cast<std::underlying_type_t<E>>(table[i].first)))
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (table[j].second == table[i].second) return false;
        }
    }
    return true;
}

// Where a case sits in its table: its own number when the cases are numbered 0, 1, 2 …, else found.
template <KestRawValueEnum E>
constexpr std::size_t indexOf(E value) {
    constexpr auto& table = KestRawValues<E>::table;
    const auto number = static_cast<std::size_t>(value);
    if (number < table.size() && table[number].first == value) return number;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].first == value) return i;
    }
    return 0;  // not a declared case: cannot happen for a value made from a case
}

}  // namespace KestRawValueEnumDetail

#define KEST_CHECK_RAW_VALUES(E)                                                       \
    static_assert(KestRawValueEnumDetail::inDeclarationOrder(KestRawValues<E>::table), \
                  #E ": raw-value table must list every case once, in declaration order")

template <KestRawValueEnum E>
constexpr std::size_t caseCount() {
    return KestRawValues<E>::table.size();
}

// Every case in declaration order.
template <KestRawValueEnum E>
constexpr std::array<E, KestRawValues<E>::table.size()> allCases() {
    std::array<E, KestRawValues<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i)
        cases[i] = KestRawValues<E>::table[i].first;
    return cases;
}

// The raw value as the table holds it (a string_view or an int).
template <KestRawValueEnum E>
constexpr KestRawValueEnumDetail::Raw<E> rawValueView(E value) {
    return KestRawValues<E>::table[KestRawValueEnumDetail::indexOf(value)].second;
}

// A text raw value as a QString; an integer one as an int.
template <KestRawValueEnum E>
auto rawValue(E value) {
    if constexpr (KestRawValueEnumDetail::TextRaw<E>) {
        const std::string_view text = rawValueView(value);
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    } else {
        return rawValueView(value);
    }
}

// The identifier of a case is its raw value.
template <KestRawValueEnum E>
auto id(E value) {
    return rawValue(value);
}

template <KestRawValueEnum E>
requires KestRawValueEnumDetail::TextRaw<E> std::optional<E> fromRawValue(QAnyStringView text) {
    for (const auto& [value, raw] : KestRawValues<E>::table) {
        if (QAnyStringView::compare(text, QLatin1String(raw.data(), qsizetype(raw.size()))) == 0) return value;
    }
    return std::nullopt;
}

template <KestRawValueEnum E>
requires(!KestRawValueEnumDetail::TextRaw<E>) constexpr std::optional<E> fromRawValue(
    KestRawValueEnumDetail::Raw<E> number) {
    for (const auto& [value, raw] : KestRawValues<E>::table) {
        if (raw == number) return value;
    }
    return std::nullopt;
}

// Hashable by case: the case identifies the raw value one to one.
template <KestRawValueEnum E>
constexpr size_t qHash(E value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::underlying_type_t<E>>(value), seed);
}

// The name users see: the enumeration's `displayName(E)` when it declares one, else the raw value.
template <KestRawValueEnum E>
QString kestDisplayName(E value) {
    if constexpr (requires {
                      { displayName(value) } -> std::convertible_to<QString>;
                  }) {
        return displayName(value);
    } else if constexpr (KestRawValueEnumDetail::TextRaw<E>) {
        return rawValue(value);
    } else {
        return QString::number(rawValue(value));
    }
}

// Every case in declaration order as a list a QML view can show and bind to: each entry a map with
// "rawValue" (text or number, as stored) and "displayName".
template <KestRawValueEnum E>
QVariantList kestEnumModel() {
    QVariantList entries;
    for (const E value : allCases<E>()) {
        entries.append(QVariantMap{{QStringLiteral("rawValue"), QVariant::fromValue(rawValue(value))},
                                   {QStringLiteral("displayName"), kestDisplayName(value)}});
    }
    return entries;
}
