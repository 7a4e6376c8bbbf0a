#pragma once
// A look the user saved: a name and an edit record without geometry, identified by a UUID fixed
// when it is made. Value type; safe from any thread. JSON: "id" (36-character UUID text), "name"
// and "adjustments" (the edit record's own form), all three required.
#include "LensmereCore/Models/EditAdjustments.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

struct CustomEditPreset {
    QUuid id;
    QString name;
    EditAdjustments adjustments;

    QJsonObject toJson() const;
    static std::optional<CustomEditPreset> fromJson(const QJsonValue& value);

    friend bool operator==(const CustomEditPreset&, const CustomEditPreset&) = default;
};
