#include "KestImageCore/Engines/KestSegmentationSettings.h"

#include "KestImageCore/Core/KestJSONFields.h"

#include <QHashFunctions>

namespace {

struct ModeRow {
    KestSegmentationMode mode;
    const char* raw;
    const char* labelEN;
    const char* labelTR;
};

// The labels name no platform engine: the masks here come from the program's own GrabCut and
// colour key.
const std::array<ModeRow, 3> kModes{{
    {KestSegmentationMode::autoAI, "autoAI", "Auto Subject AI", "Otomatik Obje AI"},
    {KestSegmentationMode::portraitAI, "portraitAI", "Portrait Person AI", "Portre İnsan AI"},
    {KestSegmentationMode::colorKeyMagic, "colorKeyMagic", "Magic Color-Key", "Sihirli Renk Anahtarı"},
}};

}  // namespace

std::array<KestSegmentationMode, 3> kestSegmentationModeAllCases() {
    return {KestSegmentationMode::autoAI, KestSegmentationMode::portraitAI, KestSegmentationMode::colorKeyMagic};
}

QString rawValue(KestSegmentationMode mode) { return QString::fromLatin1(kModes[size_t(mode)].raw); }
QString id(KestSegmentationMode mode) { return rawValue(mode); }
QString labelEN(KestSegmentationMode mode) { return QString::fromUtf8(kModes[size_t(mode)].labelEN); }
QString labelTR(KestSegmentationMode mode) { return QString::fromUtf8(kModes[size_t(mode)].labelTR); }

std::optional<KestSegmentationMode> kestSegmentationModeFromRawValue(const QString& text) {
    for (const ModeRow& row : kModes) {
        if (text == QLatin1String(row.raw)) return row.mode;
    }
    return std::nullopt;
}

size_t qHash(KestSegmentationMode mode, size_t seed) noexcept { return ::qHash(rawValue(mode), seed); }

QJsonObject KestSegmentationSettings::toJson() const {
    return QJsonObject{{"mode", rawValue(mode)},
                       {"edgeFeather", edgeFeather},
                       {"colorKeyTarget", colorKeyTarget.toJson()},
                       {"colorKeyTolerance", colorKeyTolerance},
                       {"colorKeyContiguous", colorKeyContiguous}};
}

std::optional<KestSegmentationSettings> KestSegmentationSettings::fromJson(const QJsonValue& value) {
    using namespace KestJSONFields;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> modeText = requiredString(object, "mode");
    const std::optional<double> edgeFeather = requiredDouble(object, "edgeFeather");
    const std::optional<KestRGBAColor> target = KestRGBAColor::fromJson(object.value("colorKeyTarget"));
    const std::optional<double> tolerance = requiredDouble(object, "colorKeyTolerance");
    const std::optional<bool> contiguous = requiredBool(object, "colorKeyContiguous");
    if (!modeText || !edgeFeather || !target || !tolerance || !contiguous) return std::nullopt;
    const std::optional<KestSegmentationMode> mode = kestSegmentationModeFromRawValue(*modeText);
    if (!mode) return std::nullopt;
    return KestSegmentationSettings{*mode, *edgeFeather, *target, *tolerance, *contiguous};
}
