#pragma once
// String-valued enumerations of the image model. Each enumeration is an `enum class` whose cases are
// declared in the order the user sees them, plus one specialisation of `RawValues<E>` holding the
// table of (case, raw value) pairs in that same order. Everything else — `rawValue`, `id`,
// `fromRawValue`, `allCases`, hashing — is derived from that one table, so a case can never be listed
// in one place and forgotten in another (a static_assert checks the order).
//
// Raw values are the texts stored in files and compared by callers: case-sensitive, exact.
// Threading: pure functions, safe from any thread. Failure: an unknown text gives std::nullopt.
#include <QHashFunctions>
#include <QString>
#include <QAnyStringView>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

template <typename E>
struct RawValues;  // specialised once per enumeration: `static constexpr std::array<std::pair<E, std::string_view>, N> table`

template <typename E>
concept RawValueEnum = std::is_enum_v<E> && requires { RawValues<E>::table; };

namespace RawValueEnumDetail {
// The table must list every case once, in declaration order, starting at 0: cases index the table.
template <typename E, std::size_t N>
consteval bool inDeclarationOrder(const std::array<std::pair<E, std::string_view>, N>& table) {
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].first) != i || table[i].second.empty()) return false;
    }
    return true;
}
}  // namespace RawValueEnumDetail

#define LENSMERE_CHECK_RAW_VALUES(E)                                                  \
    static_assert(RawValueEnumDetail::inDeclarationOrder(RawValues<E>::table),         \
                  #E ": raw-value table must list every case in declaration order")

template <RawValueEnum E>
constexpr std::size_t caseCount() {
    return RawValues<E>::table.size();
}

// Every case in declaration order.
template <RawValueEnum E>
constexpr std::array<E, RawValues<E>::table.size()> allCases() {
    std::array<E, RawValues<E>::table.size()> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = RawValues<E>::table[i].first;
    return cases;
}

template <RawValueEnum E>
constexpr std::string_view rawValueView(E value) {
    return RawValues<E>::table[static_cast<std::size_t>(value)].second;
}

template <RawValueEnum E>
QString rawValue(E value) {
    const std::string_view text = rawValueView(value);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// The identifier of a case is its raw value.
template <RawValueEnum E>
QString id(E value) {
    return rawValue(value);
}

template <RawValueEnum E>
std::optional<E> fromRawValue(QAnyStringView text) {
    for (const auto& [value, raw] : RawValues<E>::table) {
        if (QAnyStringView::compare(text, QLatin1String(raw.data(), qsizetype(raw.size()))) == 0) return value;
    }
    return std::nullopt;
}

// Hashable by raw value: the case index identifies the raw value one to one.
template <RawValueEnum E>
constexpr size_t qHash(E value, size_t seed = 0) noexcept {
    return ::qHash(static_cast<std::underlying_type_t<E>>(value), seed);
}
