/*
 * Implements the edit record's neutrality tests, quarter turns and JSON form. Neutrality and JSON
 * both walk the schema's parameter table, whose entries pair a key and a role with a pointer to a
 * member, so a field missing from that table would be neither tested nor stored.
 */
#include "LensmereCore/Models/EditAdjustments.h"

#include "KestKit/Utilities/KestJSONReader.h"
#include "LensmereCore/Models/EditAdjustmentsSchema.h"

#include <cmath>

namespace {

// Widened so that a count at the edge of the 64-bit range turns without overflowing.
qint64 addQuarterTurns(qint64 turns, int added) {
    // The remainder lies between −3 and 3, so it fits the narrower type again.
    return static_cast<qint64>((static_cast<__int128>(turns) + added) % 4);
}

// Joins several lambdas into one callable, so that std::visit picks a branch by the type of the
// member pointer.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Stops at the first field that is not neutral. Fields with the role none are skipped, so they can
// differ without the record counting as edited.
bool allNeutral(const EditAdjustments& edit, bool withDecorations) {
    for (const EditAdjustmentParameter& parameter : EditAdjustmentsSchema::kParameters) {
        if (parameter.role == EditIdentityRole::none) continue;
        if (parameter.role == EditIdentityRole::decoration && !withDecorations) continue;
        if (!EditAdjustmentsSchema::isNeutral(edit, parameter)) return false;
    }
    return true;
}

QString keyOf(const EditAdjustmentParameter& parameter) {
    return QString::fromLatin1(parameter.key.data(), qsizetype(parameter.key.size()));
}

}  // namespace

bool EditAdjustments::isColorAndTransformIdentity() const {
    return allNeutral(*this, false);
}

bool EditAdjustments::isIdentity() const {
    return allNeutral(*this, true);
}

void EditAdjustments::rotateClockwise() {
    quarterTurns = addQuarterTurns(quarterTurns, 1);
}

// Three clockwise turns equal one the other way. Adding 3 instead of subtracting 1 keeps a count
// from 0 up non-negative: 0 becomes 3, and 3 becomes 6 % 4 = 2.
void EditAdjustments::rotateCounterClockwise() {
    quarterTurns = addQuarterTurns(quarterTurns, 3);
}

QJsonObject EditAdjustments::toJson() const {
    QJsonObject object;
    for (const EditAdjustmentParameter& parameter : EditAdjustmentsSchema::kParameters) {
        const QString key = keyOf(parameter);
        // The two lambdas with exact types win over the generic one, which takes the remaining
        // member types.
        std::visit(
            Overloaded{
                [&](std::optional<QString> EditAdjustments::*m) {
                    // The only key that is left out: no path, no key.
                    if (this->*m) object.insert(key, *(this->*m));
                },
                [&](PhotoFilterPreset EditAdjustments::*m) { object.insert(key, KestJSON::encodeEnum(this->*m)); },
                [&](auto m) {
                    // Decided at compile time for each member type: nested records write
                    // themselves, and plain numbers and flags go in directly.
                    if constexpr (requires { (this->*m).toJson(); })
                        object.insert(key, (this->*m).toJson());
                    else
                        object.insert(key, this->*m);
                },
            },
            parameter.member);
    }
    return object;
}

std::optional<EditAdjustments> EditAdjustments::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    EditAdjustments edit;
    KestJSONReader reader(value.toObject());
    // An absent key leaves the default that the new record already holds, unlike the nested
    // records, which require all their keys.
    for (const EditAdjustmentParameter& parameter : EditAdjustmentsSchema::kParameters) {
        // Keys are string literals, so their views end in a NUL.
        std::visit([&](auto m) { reader.readIfPresent(parameter.key.data(), edit.*m); }, parameter.member);
    }
    if (reader.failed()) return std::nullopt;
    return edit;
}
