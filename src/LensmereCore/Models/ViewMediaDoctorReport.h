#pragma once
// The media doctor's report: whether nothing is critical, the app name ("Lensmere"), a score of
// 0…100, the status word ("healthy", "warning", "critical"), a summary line and the checks in the
// order they ran. Coded with exactly the field names as keys; decoding requires every key (a
// missing key or a wrong type fails the whole record).
// Value type; safe from any thread.
#include "LensmereCore/Models/ViewDoctorCheck.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

struct ViewMediaDoctorReport {
    bool ok = true;
    QString app;
    qint64 score = 0;
    QString status;
    QString summary;
    QList<ViewDoctorCheck> checks;

    QJsonObject toJson() const;
    static std::optional<ViewMediaDoctorReport> fromJson(const QJsonValue& value);

    friend bool operator==(const ViewMediaDoctorReport&, const ViewMediaDoctorReport&) = default;
};
