#pragma once
// The rules of the EXIF tab: the star and label rows with their Clear and None links, the file-detail rows, the
// metadata list's rows and its strip pill, the editor's hour stepper and save pill, and the GPS block (the
// position and link rules are the location map's). Every number is written in the C locale.
// Pure functions; safe from any thread.
#include "LensmereApp/Presenters/Inspector/LocationMap.h"
#include "LensmereCore/Models/ExifMetadataReport.h"
#include "LensmereCore/Models/ImageDocumentInfo.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QColor>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace InfoTabPresenter {

struct StarRow {
    std::array<bool, 5> filled{};  // star i+1 is filled when i+1 ≤ rating
    bool showsClear = false;
};
// The rating of the file in view, 0 without one; out-of-range stored values are held to 0…5.
StarRow starRow(bool hasCurrentFile, int rating);

struct LabelDot {
    PhotoColorLabel label;
    QColor colour;
    QString help;  // the label's name
    bool selected = false;
};
struct LabelRow {
    QList<LabelDot> dots;  // red, orange, yellow, green, blue, purple
    bool showsNone = false;
};
LabelRow labelRow(PhotoColorLabel current, AppLanguage language);

struct InfoRowText {
    QString label;
    QString value;
};
// File, Dimensions and Size always; Profile and DPI only when known: three to five rows.
QList<InfoRowText> fileDetailRows(const ImageDocumentInfo& info, AppLanguage language);

// A metadata value as the list shows it: whole up to 4096 characters, else its start and "…". A file may carry
// a caption of any size; laid out whole, one of 100 kB holds the window for seconds at every redraw of the list.
// The search still looks at the whole value.
inline constexpr qsizetype kShownValueLimit = 4096;
QString shownValue(const QString& value);

// The strip pill shows only while the report counts a sensitive tag.
inline bool showsStripPill(qint64 sensitiveTagCount) {
    return sensitiveTagCount >= 1;
}

// The capture-time shift runs over −720…720 hours in whole steps and reads "%+.0fh": +0h, -36h, +720h.
inline constexpr double kShiftLimitHours = 720;
double clampedShiftHours(double hours);
double steppedShiftHours(double hours, int steps);
QString shiftText(double hours);

struct SavePill {
    QString title;
    bool enabled = true;
};
// "Saving…" and disabled while a write runs, so a second save cannot start.
SavePill savePill(bool isSavingMetadata, AppLanguage language);

// The GPS block: only with both coordinates valid; the live map only where the build has one.
inline LocationMap::GpsBlock gpsBlock(const ExifMetadataReport& report, bool mapAvailable) {
    return LocationMap::gpsBlock(report.latitude, report.longitude, mapAvailable);
}

inline constexpr double kMapHeight = 175;
inline constexpr double kMapCornerRadius = 10;

}  // namespace InfoTabPresenter
