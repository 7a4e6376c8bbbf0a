/*
 * Supplies the fixed table of canvas presets and turns presets and backdrop settings into JSON
 * objects and back. Decoding runs in two steps: every key is read into an optional first, then one
 * test rejects the record if anything is absent, so no half-filled value reaches a caller. The key
 * strings written by a toJson must match those read by its fromJson; changing one side alone makes
 * saved records unreadable.
 */
#include "KestImageCore/Engines/KestStudioBackdropOptions.h"

#include "KestKit/Utilities/KestJSONReader.h"

#include <QHashFunctions>

// MARK: - KestCanvasPreset

const QList<KestCanvasPreset>& KestCanvasPreset::allPresets() {
    // "App Store Mac" names the store's own size class, a name of a look, not of this platform.
    static const QList<KestCanvasPreset> presets{
        {"original", "Original Size", 0, 0, 0},
        {"amazon", QString::fromUtf8("Amazon / Square (2000×2000)"), 2000, 2000, 0.1},
        {"trendyol", QString::fromUtf8("Trendyol / Fashion (1200×1800)"), 1200, 1800, 0.1},
        {"etsy", QString::fromUtf8("Etsy Listing (2000×1600)"), 2000, 1600, 0.12},
        {"ig-square", QString::fromUtf8("Instagram Post (1080×1080)"), 1080, 1080, 0.12},
        {"ig-portrait", QString::fromUtf8("Instagram 4:5 (1080×1350)"), 1080, 1350, 0.12},
        {"appstore", QString::fromUtf8("App Store Mac (2880×1800)"), 2880, 1800, 0.1},
        {"social-x", QString::fromUtf8("X / OpenGraph (1600×900)"), 1600, 900, 0.12},
    };
    // The list is built on the first call, which C++ makes safe between threads, and lives until
    // the program ends, so callers may keep the reference.
    return presets;
}

QJsonObject KestCanvasPreset::toJson() const {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"width", width},
                       {"height", height},
                       {"defaultPaddingFraction", defaultPaddingFraction}};
}

// The values are not compared with allPresets(): a record with an id outside the table decodes as
// well.
std::optional<KestCanvasPreset> KestCanvasPreset::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> presetId = requiredString(object, "id");
    const std::optional<QString> name = requiredString(object, "name");
    const std::optional<int> width = requiredInt(object, "width");
    const std::optional<int> height = requiredInt(object, "height");
    const std::optional<double> padding = requiredDouble(object, "defaultPaddingFraction");
    if (!presetId || !name || !width || !height || !padding) return std::nullopt;
    // Filled by position, so this order must follow the struct's declaration; width and height are
    // both int, and swapping them would still compile.
    return KestCanvasPreset{*presetId, *name, *width, *height, *padding};
}

// MARK: - KestStudioBackdropOptions

QJsonObject KestStudioBackdropOptions::toJson() const {
    // The kind is stored as its text, such as "solidColor", so reordering the enum leaves saved
    // records readable.
    return QJsonObject{{"kind", rawValue(kind)},
                       {"primaryColor", primaryColor.toJson()},
                       {"secondaryColor", secondaryColor.toJson()},
                       {"presetID", presetID},
                       {"paddingFraction", paddingFraction},
                       {"enableStudioShadow", enableStudioShadow},
                       {"shadowOpacity", shadowOpacity},
                       {"shadowBlur", shadowBlur},
                       {"cornerRadius", cornerRadius},
                       {"watermarkText", watermarkText}};
}

// Numbers are taken as they stand: a paddingFraction of 0.9 decodes as 0.9, and limiting it is
// left to whoever uses it.
std::optional<KestStudioBackdropOptions> KestStudioBackdropOptions::fromJson(const QJsonValue& value) {
    using namespace KestJSON;
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<QString> kindText = requiredString(object, "kind");
    const std::optional<KestRGBAColor> primary = KestRGBAColor::fromJson(object.value("primaryColor"));
    const std::optional<KestRGBAColor> secondary = KestRGBAColor::fromJson(object.value("secondaryColor"));
    const std::optional<QString> presetID = requiredString(object, "presetID");
    const std::optional<double> padding = requiredDouble(object, "paddingFraction");
    const std::optional<bool> shadow = requiredBool(object, "enableStudioShadow");
    const std::optional<double> opacity = requiredDouble(object, "shadowOpacity");
    const std::optional<double> blur = requiredDouble(object, "shadowBlur");
    const std::optional<double> corner = requiredDouble(object, "cornerRadius");
    const std::optional<QString> text = requiredString(object, "watermarkText");
    if (!kindText || !primary || !secondary || !presetID || !padding || !shadow || !opacity || !blur || !corner ||
        !text)
        return std::nullopt;
    // Looked up only after the test above, because dereferencing an empty kindText would be
    // undefined. Unknown text fails the record instead of falling back to a default style.
    const std::optional<KestBackdropKind> kind = fromRawValue<KestBackdropKind>(*kindText);
    if (!kind) return std::nullopt;
    // Positional again: opacity, blur and corner are neighbouring doubles, so the compiler would
    // not notice an exchange.
    return KestStudioBackdropOptions{*kind,   *primary, *secondary, *presetID, *padding,
                                     *shadow, *opacity, *blur,      *corner,   *text};
}
