/*
 * Reads the frame and watermark settings out of the view model's `EditAdjustments` for QML and
 * writes changes back as a whole edited struct. The setters differ in the small change they pass
 * on: `writeRecorded` takes an undo snapshot and then goes through `writeLive`, which applies the
 * change and refreshes the preview. Sliders take the live path, with `sliderField` mapping a key
 * to its field for both reading and writing. Without a view model the getters show default
 * settings and the writers do nothing.
 */
#include "LensmereApp/Views/Inspector/StudioTabController.h"

#include "LensmereApp/Views/Inspector/TabControllerSupport.h"

#include "LensmereApp/Presenters/Inspector/StudioTabPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <iterator>

namespace SP = StudioTabPresenter;
using VM = EditorViewModel;

namespace {
// Lives as long as the program, so `adjustments()` can return a reference to it when there is no
// view model.
const EditAdjustments kDefaults{};
AppLanguage languageOf(const EditorViewModel* vm) {
    return vm ? vm->language() : AppLanguage();
}
}  // namespace

StudioTabController::StudioTabController(QObject* parent) : TabControllerBase({&VM::adjustmentsChanged}, parent) {}

const EditAdjustments& StudioTabController::adjustments() const {
    return vm() ? vm()->adjustments() : kDefaults;
}

bool StudioTabController::frameEnabled() const {
    return adjustments().beautify.enabled;
}

QVariantList StudioTabController::wallpapers() const {
    QVariantList list;
    for (const SP::WallpaperTile& tile : SP::wallpaperTiles(adjustments().beautify.wallpaper))
        list << QVariantMap{{QStringLiteral("id"), tile.id},
                            {QStringLiteral("first"), tile.gradient.first},
                            {QStringLiteral("second"), tile.gradient.second},
                            {QStringLiteral("selected"), tile.selected}};
    return list;
}

QVariantList StudioTabController::ratioChips() const {
    return chipList(SP::ratioChips(adjustments().beautify.aspectRatio));
}
bool StudioTabController::showWindowBar() const {
    return adjustments().beautify.showWindowBar;
}
bool StudioTabController::watermarkEnabled() const {
    return adjustments().watermark.enabled;
}
QString StudioTabController::watermarkText() const {
    return adjustments().watermark.text;
}
QVariantList StudioTabController::positionChips() const {
    return chipList(SP::positionChips(adjustments().watermark.position, languageOf(vm())));
}

int StudioTabController::swatchIndex() const {
    // Without a view model this looks up the default watermark colour, where the Markup tab
    // answers -1.
    return InspectorTabParts::selectedSwatchIndex(adjustments().watermark.color);
}

QVariantMap StudioTabController::texts() const {
    const AppLanguage l = languageOf(vm());
    return {{QStringLiteral("beautifyTitle"), S::beautifyTitle(l)},
            {QStringLiteral("enableBeautify"), S::enableBeautify(l)},
            {QStringLiteral("ratio"), S::socialCanvasRatio(l)},
            {QStringLiteral("windowBar"), S::showWindowBar(l)},
            {QStringLiteral("watermarkTitle"), S::watermarkTitle(l)},
            {QStringLiteral("enableWatermark"), S::enableWatermark(l)},
            {QStringLiteral("watermarkText"), S::watermarkTextLabel(l)}};
}

void StudioTabController::writeRecorded(const std::function<void(EditAdjustments&)>& change) {
    if (!vm()) return;
    // The snapshot must come before the write: taken afterwards it would hold the new value, and
    // undo would appear to do nothing.
    vm()->pushUndoSnapshot();
    writeLive(change);
}

void StudioTabController::writeLive(const std::function<void(EditAdjustments&)>& change) {
    if (!vm()) return;
    // The change is made on a copy, so the view model receives one finished value even when a
    // change touches several fields.
    EditAdjustments edited = vm()->adjustments();
    change(edited);
    vm()->setAdjustments(edited);
    // Refreshing comes last so that the preview is asked for after the new settings are in place.
    vm()->refreshPreview();
}

void StudioTabController::setFrameEnabled(bool on) {
    writeRecorded([on](EditAdjustments& a) { a.beautify.enabled = on; });
}

void StudioTabController::chooseWallpaper(int index) {
    const auto all = allCases<BeautifyWallpaper>();
    // Checked before `writeRecorded`, so a refused index leaves no undo step behind. The tiles
    // must be listed in `allCases` order for the index to mean the tile that was clicked.
    if (index < 0 || index >= int(all.size())) return;
    writeRecorded([w = all[size_t(index)]](EditAdjustments& a) { a.beautify.wallpaper = w; });
}

void StudioTabController::chooseRatio(int index) {
    // Ratios are looked up in the presenter's own order table, not in enum order, so the chips
    // must follow that table. With n entries the last index accepted is n - 1.
    if (index < 0 || index >= int(std::size(SP::kRatioOrder))) return;
    writeRecorded([r = SP::kRatioOrder[index]](EditAdjustments& a) { a.beautify.aspectRatio = r; });
}

void StudioTabController::setShowWindowBar(bool on) {
    writeRecorded([on](EditAdjustments& a) { a.beautify.showWindowBar = on; });
}

void StudioTabController::setWatermarkEnabled(bool on) {
    writeRecorded([on](EditAdjustments& a) { a.watermark.enabled = on; });
}

void StudioTabController::choosePosition(int index) {
    const auto all = allCases<WatermarkPosition>();
    if (index < 0 || index >= int(all.size())) return;
    writeRecorded([p = all[size_t(index)]](EditAdjustments& a) { a.watermark.position = p; });
}

void StudioTabController::setWatermarkText(const QString& text) {
    // The text can be captured by reference because `writeLive` runs the change before it returns.
    writeLive([&text](EditAdjustments& a) { a.watermark.text = text; });
}

void StudioTabController::pickWatermarkColor(int index) {
    if (index < 0 || index >= int(RGBAColor::palette.size())) return;
    writeLive([c = RGBAColor::palette[size_t(index)]](EditAdjustments& a) { a.watermark.color = c; });
}

QList<InspectorTabParts::SliderSetup> StudioTabController::sliderSetups() const {
    const AppLanguage l = languageOf(vm());
    return {SP::paddingSlider(l), SP::cornerRadiusSlider(l), SP::shadowSlider(l), SP::opacitySlider(l),
            SP::fontSizeSlider(l)};
}

namespace {
// The field a slider key names (const or not, after `Adjustments`).
template <typename Adjustments>
auto sliderField(Adjustments& a, const QString& key) -> decltype(&a.beautify.padding) {
    // The pointer leads into `a` and is valid only as long as that object. A const `a` gives a
    // pointer to const, so `sliderValue` can read and `writeSlider` can write through the same
    // mapping.
    if (key == QLatin1String("padding")) return &a.beautify.padding;
    if (key == QLatin1String("cornerRadius")) return &a.beautify.cornerRadius;
    if (key == QLatin1String("shadowIntensity")) return &a.beautify.shadowIntensity;
    if (key == QLatin1String("opacity")) return &a.watermark.opacity;
    if (key == QLatin1String("fontSize")) return &a.watermark.fontSize;
    // A slider added to `sliderSetups` needs a line above as well; without it the row would show 0
    // and dragging would change no field.
    return nullptr;
}
}  // namespace

double StudioTabController::sliderValue(const QString& key) const {
    const double* field = sliderField(adjustments(), key);
    return field ? *field : 0;
}

void StudioTabController::writeSlider(const QString& key, double value) {
    // A drag through three values comes here three times, each with its own refresh, while its
    // single undo snapshot comes from `beginSliderDrag`.
    writeLive([&](EditAdjustments& a) {
        if (double* field = sliderField(a, key)) *field = value;
    });
}
