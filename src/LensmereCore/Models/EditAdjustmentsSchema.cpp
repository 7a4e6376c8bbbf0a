/*
 * Every run-time operation here is driven by the parameter table: a row carries a pointer to one
 * member of the edit record, and std::visit picks the code that suits that member's type. Lookup,
 * the neutral test, reset and hashing therefore name no field of the record itself, only field
 * types and the insides of nested records. The neutral test and the hash list the types one by
 * one, so a new type in the member variant stops the build until both handle it. Field counts
 * taken at compile time keep the table and the hashed nested records complete.
 */
#include "LensmereCore/Models/EditAdjustmentsSchema.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// Declared, never defined: it only ever appears in unevaluated initialisers. It has external linkage
// (outside the anonymous namespace) so that no compiler asks for a definition of an internal one.
namespace EditAdjustmentsSchemaDetail {
// Converts implicitly to whatever a field needs, so one placeholder can initialise a number, a
// text or a nested record.
struct AnyField {
    template <typename T>
    operator T() const;
};
}  // namespace EditAdjustmentsSchemaDetail

namespace {

using EditAdjustmentsSchemaDetail::AnyField;

// Counts the fields of an aggregate: the largest N for which T{x1, …, xN} compiles.
template <typename T, std::size_t... I>
constexpr bool initialisableWith(std::index_sequence<I...>) {
    // Inside requires, an initialiser list that does not fit gives false instead of a compile
    // error. The comma expression only repeats the placeholder once per index.
    return requires {
        T{(void(I), AnyField{})...};
    };
}
template <typename T, std::size_t N = 0>
constexpr std::size_t fieldCount() {
    // Tries one initialiser more each time and stops at the first count that fails. For RGBAColor
    // the counts 1 to 4 compile and 5 does not, so the result is 4.
    if constexpr (initialisableWith<T>(std::make_index_sequence<N + 1>()))
        return fieldCount<T, N + 1>();
    else
        return N;
}

// A field added to a record must be added to the table (and to the hash of the nested records).
static_assert(fieldCount<EditAdjustments>() == EditAdjustmentsSchema::kParameters.size(),
              "every field of EditAdjustments needs a row in the parameter table");
static_assert(fieldCount<BeautifySettings>() == 7, "hash every field of BeautifySettings");
// The nested colour counts as one field here; its four channels have their own check below.
static_assert(fieldCount<WatermarkSettings>() == 6, "hash every field of WatermarkSettings");
static_assert(fieldCount<RGBAColor>() == 4, "hash every field of RGBAColor");

// Merges the call operators of several lambdas into one overload set, so that std::visit selects
// by the exact member pointer type.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// FNV-1a over 64-bit words, finished with a mixer so that nearby values spread.
class Hasher {
public:
    void add(std::uint64_t word) {
        // Takes the lowest byte first by shifting, so the result does not depend on the machine's
        // byte order. All eight bytes count, zeros included.
        for (int i = 0; i < 8; ++i) {
            state_ ^= (word >> (8 * i)) & 0xff;
            state_ *= 0x100000001b3ull;
        }
    }
    void add(double value) {
        // 0 and −0 are equal records, so they must hash alike.
        const double normal = value == 0 ? 0.0 : value;
        std::uint64_t bits = 0;
        // Copies the bit pattern, so no precision is lost: two values that both pass as neutral
        // but differ slightly still feed different words.
        std::memcpy(&bits, &normal, sizeof bits);
        add(bits);
    }
    // The explicit cast matters: a plain int would fit several overloads equally well and the call
    // would be ambiguous.
    void add(bool value) { add(std::uint64_t(value ? 1 : 0)); }
    void add(qint64 value) { add(std::uint64_t(value)); }
    void add(const QString& text) {
        // The length goes first so that neighbouring texts cannot run together: "ab" then "c"
        // feeds other words than "a" then "bc".
        add(std::uint64_t(text.size()));
        for (const QChar c : text)
            add(std::uint64_t(c.unicode()));
    }
    template <KestRawValueEnum T>
    void add(T value) {
        add(rawValue(value));
    }
    // Leaves the state untouched, so it can be called at any point. Each mixing step is
    // reversible, hence different states never collapse into one result here.
    std::uint64_t value() const {
        std::uint64_t z = state_ + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

private:
    std::uint64_t state_ = 0xcbf29ce484222325ull;
};

}  // namespace

// Linear search with an exact, case-sensitive match. The pointer leads into the constant table, so
// it stays valid and must not be freed; an unknown key gives null.
const EditAdjustmentParameter* EditAdjustmentsSchema::find(std::string_view key) {
    for (const EditAdjustmentParameter& parameter : kParameters)
        if (parameter.key == key) return &parameter;
    return nullptr;
}

bool EditAdjustmentsSchema::isNeutral(const EditAdjustments& edit, const EditAdjustmentParameter& parameter) {
    // Neutral is looser than equal: 4 quarter turns (4 & 3 = 0) or a disabled watermark that still
    // has text are neutral, yet hash differently from the defaults. The role matters only for
    // numbers; telling render steps from decorations is left to the caller.
    return std::visit(
        Overloaded{
            [&](double EditAdjustments::*m) {
                // A number without a role is neutral at any value. For the others a NaN fails the
                // comparison and so counts as an edit.
                return parameter.role == EditIdentityRole::none ||
                       std::abs(edit.*m - parameter.neutral) < parameter.tolerance;
            },
            [&](bool EditAdjustments::*m) { return !(edit.*m); },
            [&](qint64 EditAdjustments::*m) { return (edit.*m & 3) == 0; },
            [&](std::optional<QString> EditAdjustments::*m) { return !(edit.*m) || (edit.*m)->isEmpty(); },
            [&](NormalizedCropRect EditAdjustments::*m) { return (edit.*m).isFull(); },
            [&](PhotoFilterPreset EditAdjustments::*m) { return edit.*m == PhotoFilterPreset::original; },
            [&](BeautifySettings EditAdjustments::*m) { return !(edit.*m).enabled; },
            [&](WatermarkSettings EditAdjustments::*m) { return !(edit.*m).enabled; },
        },
        parameter.member);
}

void EditAdjustmentsSchema::reset(EditAdjustments& edit, const EditAdjustmentParameter& parameter) {
    // Built once, on the first call, and only read afterwards. Values come from here and not from
    // the row's neutral number, so the two must agree or a reset field would not test as neutral.
    static const EditAdjustments neutral;
    std::visit([&](auto member) { edit.*member = neutral.*member; }, parameter.member);
}

std::uint64_t EditAdjustmentsSchema::hash(const EditAdjustments& edit) {
    Hasher h;
    // Words are fed in table order, so moving a row changes the hash of the same record.
    for (const EditAdjustmentParameter& parameter : kParameters) {
        std::visit(Overloaded{
                       [&](double EditAdjustments::*m) { h.add(edit.*m); },
                       [&](bool EditAdjustments::*m) { h.add(edit.*m); },
                       [&](qint64 EditAdjustments::*m) { h.add(edit.*m); },
                       [&](std::optional<QString> EditAdjustments::*m) {
                           // The presence flag keeps an absent path (0) apart from an empty one
                           // (1, then length 0), as the two are unequal.
                           h.add(bool(edit.*m));
                           if (edit.*m) h.add(*(edit.*m));
                       },
                       [&](NormalizedCropRect EditAdjustments::*m) {
                           const NormalizedCropRect& c = edit.*m;
                           for (const double v : {c.x, c.y, c.width, c.height})
                               h.add(v);
                       },
                       [&](PhotoFilterPreset EditAdjustments::*m) { h.add(edit.*m); },
                       [&](BeautifySettings EditAdjustments::*m) {
                           const BeautifySettings& b = edit.*m;
                           h.add(b.enabled);
                           h.add(b.wallpaper);
                           h.add(b.aspectRatio);
                           for (const double v : {b.padding, b.cornerRadius, b.shadowIntensity})
                               h.add(v);
                           h.add(b.showWindowBar);
                       },
                       [&](WatermarkSettings EditAdjustments::*m) {
                           const WatermarkSettings& w = edit.*m;
                           h.add(w.enabled);
                           h.add(w.text);
                           for (const double v : {w.opacity, w.fontSize, w.color.r, w.color.g, w.color.b, w.color.a})
                               h.add(v);
                           h.add(w.position);
                       },
                   },
                   parameter.member);
    }
    return h.value();
}

std::size_t qHash(const EditAdjustments& edit, std::size_t seed) noexcept {
    const std::uint64_t value = EditAdjustmentsSchema::hash(edit);
    // Folds the upper half into the lower, so that a 32-bit size_t still depends on all 64 bits.
    return std::size_t(value ^ (value >> 32)) ^ seed;
}
