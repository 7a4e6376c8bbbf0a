/*
 * Turns segmentation modes into English or Turkish labels, and settings into JSON and back. Labels
 * are looked up by the mode's position, while JSON stores its raw text, so the two depend on
 * different tables.
 */
#include "KestImageCore/Engines/KestSegmentationSettings.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>

namespace {

// Rows match modes by position alone: a row left out still compiles and leaves null pointers,
// which give an empty label.
struct ModeRow {
    const char* labelEN;
    const char* labelTR;
};

// The labels name no platform engine: the masks here come from the program's own GrabCut and
// colour key.
// By case.
const std::array<ModeRow, caseCount<KestSegmentationMode>()> kModes{{
    {"Auto Subject AI", "Otomatik Obje AI"},
    {"Portrait Person AI", "Portre İnsan AI"},
    {"Magic Color-Key", "Sihirli Renk Anahtarı"},
}};

}  // namespace

QString labelEN(KestSegmentationMode mode) {
    return QString::fromUtf8(kModes[size_t(mode)].labelEN);
}
QString labelTR(KestSegmentationMode mode) {
    return QString::fromUtf8(kModes[size_t(mode)].labelTR);
}

QJsonObject KestSegmentationSettings::toJson() const {
    // Stored as text, so reordering the modes leaves saved records readable.
    return QJsonObject{{"mode", rawValue(mode)},
                       {"edgeFeather", edgeFeather},
                       {"colorKeyTarget", colorKeyTarget.toJson()},
                       {"colorKeyTolerance", colorKeyTolerance},
                       {"colorKeyContiguous", colorKeyContiguous}};
}

std::optional<KestSegmentationSettings> KestSegmentationSettings::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> modeText = requiredString(object, "mode");
    const std::optional<double> edgeFeather = requiredDouble(object, "edgeFeather");
    const std::optional<KestRGBAColor> target = KestRGBAColor::fromJson(object.value("colorKeyTarget"));
    const std::optional<double> tolerance = requiredDouble(object, "colorKeyTolerance");
    const std::optional<bool> contiguous = requiredBool(object, "colorKeyContiguous");
    // Tests presence, not value: a stored false or 0 passes. It must precede the dereferences
    // below.
    if (!modeText || !edgeFeather || !target || !tolerance || !contiguous) return std::nullopt;
    const std::optional<KestSegmentationMode> mode = fromRawValue<KestSegmentationMode>(*modeText);
    if (!mode) return std::nullopt;
    // Filled by position: swapping the two double fields in the struct would compile and silently
    // exchange feather and tolerance.
    return KestSegmentationSettings{*mode, *edgeFeather, *target, *tolerance, *contiguous};
}
