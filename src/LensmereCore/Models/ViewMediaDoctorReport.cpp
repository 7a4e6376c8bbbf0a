/*
 * Codes the whole report, nesting each check through its own toJson. The score, status and ok flag
 * are written and read as held, not worked out from the checks.
 */
#include "LensmereCore/Models/ViewMediaDoctorReport.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QJsonArray>

QJsonObject ViewMediaDoctorReport::toJson() const {
    // Keeps the order of the checks; with none, an empty array is still written, because decoding
    // requires the key.
    QJsonArray list;
    for (const ViewDoctorCheck& check : checks)
        list.append(check.toJson());
    return QJsonObject{
        {"ok", ok}, {"app", app}, {"score", score}, {"status", status}, {"summary", summary}, {"checks", list},
    };
}

std::optional<ViewMediaDoctorReport> ViewMediaDoctorReport::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    ViewMediaDoctorReport report;
    KestJSONReader reader(value.toObject());
    reader.require("ok", report.ok);
    reader.require("app", report.app);
    reader.require("score", report.score);
    reader.require("status", report.status);
    reader.require("summary", report.summary);
    reader.require("checks", report.checks);
    if (reader.failed()) return std::nullopt;
    return report;
}
