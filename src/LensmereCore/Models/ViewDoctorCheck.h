#pragma once
// One finding of the media doctor: an identifier ("metal_gpu", "imageio_codecs",
// "display_colorspace", "target_image" — machine-readable keys kept as the report defines them),
// a severity, a one-line summary, what was measured, what to do and machine-readable key=value
// facts. Coded with exactly the field names as keys, the severity as its raw value; decoding
// requires every key (a missing key or a wrong type fails the whole record).
// Value type; safe from any thread.
#include "KestKit/Utilities/KestRawValueEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

enum class ViewDoctorSeverity { pass, warning, critical };

template <>
struct KestRawValues<ViewDoctorSeverity> {
    static constexpr std::array<std::pair<ViewDoctorSeverity, std::string_view>, 3> table{{
        {ViewDoctorSeverity::pass, "pass"},
        {ViewDoctorSeverity::warning, "warning"},
        {ViewDoctorSeverity::critical, "critical"},
    }};
};
KEST_CHECK_RAW_VALUES(ViewDoctorSeverity);

struct ViewDoctorCheck {
    QString id;
    ViewDoctorSeverity severity = ViewDoctorSeverity::pass;
    QString summary;
    QString measured;
    QString remediation;
    QString technicalDetail;

    QJsonObject toJson() const;
    static std::optional<ViewDoctorCheck> fromJson(const QJsonValue& value);

    friend bool operator==(const ViewDoctorCheck&, const ViewDoctorCheck&) = default;
};
