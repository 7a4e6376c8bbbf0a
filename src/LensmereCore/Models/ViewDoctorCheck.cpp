/*
 * Codes one finding as a flat JSON object and reads it back. Severity travels as its raw-value
 * text, so renaming a raw value breaks records already written.
 */
#include "LensmereCore/Models/ViewDoctorCheck.h"

#include "KestKit/Utilities/KestJSONReader.h"

QJsonObject ViewDoctorCheck::toJson() const {
    return QJsonObject{
        {"id", id},
        {"severity", rawValue(severity)},
        {"summary", summary},
        {"measured", measured},
        {"remediation", remediation},
        {"technicalDetail", technicalDetail},
    };
}

std::optional<ViewDoctorCheck> ViewDoctorCheck::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    ViewDoctorCheck check;
    KestJSONReader reader(value.toObject());
    reader.require("id", check.id);
    reader.require("severity", check.severity);
    reader.require("summary", check.summary);
    reader.require("measured", check.measured);
    reader.require("remediation", check.remediation);
    reader.require("technicalDetail", check.technicalDetail);
    // A default-built check has severity pass, so it must not be returned after a failed read.
    if (reader.failed()) return std::nullopt;
    return check;
}
