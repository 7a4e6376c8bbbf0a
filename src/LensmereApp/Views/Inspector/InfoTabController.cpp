/*
 * Translates between the view model and the maps and lists that QML binds to. Getters compute
 * their result on each read and fall back to neutral values when there is no view model; user
 * actions write to the view model, whose signals are regrouped here into the signals QML listens
 * to. The map adds a loop of its own: a GPS change may open the map plugin, and each change of the
 * plugin's state announces the GPS block again.
 */
#include "LensmereApp/Views/Inspector/InfoTabController.h"

#include "LensmereApp/Presenters/Inspector/InfoTabPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Inspector/TabControllerSupport.h"
#include "LensmereApp/Views/Map/LocationMapSetup.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QDesktopServices>

namespace IP = InfoTabPresenter;
using VM = EditorViewModel;

// The base gets an empty signal list because attached makes the connections itself, one group of
// properties at a time.
InfoTabController::InfoTabController(QObject* parent)
    : ViewModelRelay({}, parent),
      opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      mapAvailable_(locationMapReady()) {
    // Returning here leaves gpsChanged unconnected, so no GPS change can open the plugin where a
    // map cannot be made.
    if (!mapAvailable_) return;
    registerLocationMapQmlModule();
    // The web engine is opened only for a map that shows, and a plugin that fails to open leaves the link only.
    connect(&LocationMapPlugin::program(), &LocationMapPlugin::stateChanged, this, &InfoTabController::gpsChanged);
    // A state change emits gpsChanged, which runs openMapWhenShown again, so the plugin's open
    // must bear repeated calls.
    connect(this, &InfoTabController::gpsChanged, this, &InfoTabController::openMapWhenShown);
}

// The flag is fixed at construction, while usable can change as the plugin opens or fails. Testing
// the flag first keeps the plugin program out of reach when no map can be made.
bool InfoTabController::mapAvailable() const {
    return mapAvailable_ && LocationMapPlugin::program().usable();
}

// Asks gps() for the same showsMap that QML sees, so the plugin is opened under exactly the
// condition that makes the map frame appear.
void InfoTabController::openMapWhenShown() {
    if (gps().value(QStringLiteral("showsMap")).toBool()) LocationMapPlugin::program().open();
}

void InfoTabController::attached(EditorViewModel& vm) {
    const auto relay = [this](auto... emitters) { return emitting(this, emitters...); };
    using C = InfoTabController;
    // The stars and labels are looked up by the current URL, so they go stale when the photo or
    // the folder changes, not just when a rating or label is set.
    for (auto signal : {&VM::renderedDisplayImageChanged, &VM::currentIndexChanged, &VM::folderImagesChanged,
                        &VM::photoRatingsChanged, &VM::photoColorLabelsChanged})
        connect(&vm, signal, this, relay(&C::marksChanged));
    connect(&vm, &VM::documentInfoChanged, this, relay(&C::fileChanged));
    // The coordinates are part of the metadata, so the GPS block is announced together with the
    // list. The search text only filters the list and leaves the map alone.
    connect(&vm, &VM::metadataChanged, this, relay(&C::entriesChanged, &C::gpsChanged));
    connect(&vm, &VM::exifSearchTextChanged, this, relay(&C::entriesChanged));
    for (auto signal : {&VM::exifStripSummaryChanged, &VM::isSavingMetadataChanged, &VM::metadataActionSummaryChanged})
        connect(&vm, signal, this, relay(&C::outcomesChanged));
    for (auto signal :
         {&VM::editableMetadataChanged, &VM::metadataKeywordsInputChanged, &VM::metadataDateShiftHoursChanged})
        connect(&vm, signal, this, relay(&C::editorChanged));
    // Label help, file rows, the save pill and the texts all build their wording in their getters,
    // so a new language is announced to every group.
    connect(&vm, &VM::languageChanged, this, [this] { emitAll(); });
}

void InfoTabController::viewModelSwapped() {
    emitAll();
}

void InfoTabController::emitAll() {
    Q_EMIT marksChanged();
    Q_EMIT fileChanged();
    Q_EMIT entriesChanged();
    Q_EMIT outcomesChanged();
    Q_EMIT editorChanged();
    Q_EMIT gpsChanged();
    Q_EMIT textsChanged();
}

bool InfoTabController::hasImage() const {
    return vm() && vm()->hasImage();
}

// With no view model or no current photo, the presenter gets false and a rating of 0, and rating()
// is not called without a URL.
QVariantMap InfoTabController::stars() const {
    const std::optional<QString> url = vm() ? vm()->currentURL() : std::nullopt;
    const IP::StarRow row = IP::starRow(url.has_value(), url ? vm()->rating(*url) : 0);
    QVariantList filled;
    for (bool f : row.filled)
        filled << f;
    return {{QStringLiteral("filled"), filled}, {QStringLiteral("showsClear"), row.showsClear}};
}

// Each dot carries its label as a number, the same one chooseLabel takes back when the dot is
// clicked.
QVariantMap InfoTabController::labels() const {
    const std::optional<QString> url = vm() ? vm()->currentURL() : std::nullopt;
    const IP::LabelRow row =
        IP::labelRow(url ? vm()->colorLabel(*url) : PhotoColorLabel::none, vm() ? vm()->language() : AppLanguage());
    QVariantList dots;
    for (const IP::LabelDot& dot : row.dots)
        dots << QVariantMap{{QStringLiteral("label"), int(dot.label)},
                            {QStringLiteral("colour"), dot.colour},
                            {QStringLiteral("help"), dot.help},
                            {QStringLiteral("selected"), dot.selected}};
    return {{QStringLiteral("dots"), dots}, {QStringLiteral("showsNone"), row.showsNone}};
}

QVariantList InfoTabController::fileRows() const {
    QVariantList rows;
    if (!vm() || !vm()->documentInfo()) return rows;
    for (const IP::InfoRowText& row : IP::fileDetailRows(*vm()->documentInfo(), vm()->language()))
        rows << QVariantMap{{QStringLiteral("label"), row.label}, {QStringLiteral("value"), row.value}};
    return rows;
}

// Tests the unfiltered metadata, so a search that matches nothing leaves this true while entries()
// is empty. QML can thus tell "no data" from "no match".
bool InfoTabController::hasEntries() const {
    return vm() && !vm()->metadata().entries.isEmpty();
}

QVariantList InfoTabController::entries() const {
    QVariantList rows;
    if (!vm()) return rows;
    for (const ExifMetadataReport::Entry& entry : vm()->filteredMetadataEntries())
        rows << QVariantMap{{QStringLiteral("id"), entry.id()},
                            {QStringLiteral("label"), entry.label()},
                            {QStringLiteral("value"), IP::shownValue(entry.value())}};
    return rows;
}

// hasEntries must come first: it also proves that there is a view model before the tag count is
// read.
bool InfoTabController::showsStripPill() const {
    return hasEntries() && IP::showsStripPill(vm()->metadata().sensitiveTagCount);
}

QString InfoTabController::searchText() const {
    return vm() ? vm()->exifSearchText() : QString();
}

QVariantMap InfoTabController::stripOutcome() const {
    return outcomeLineMap(OutcomeLine::jobLine(vm() ? vm()->exifStripSummary() : std::nullopt));
}

// Joins two sources: four fields come from the metadata struct, while the keywords are the
// separate input text. setField splits them the same way.
QVariantMap InfoTabController::editor() const {
    if (!vm()) return {};
    const EditableImageMetadata& fields = vm()->editableMetadata();
    return {{QStringLiteral("title"), fields.title},
            {QStringLiteral("caption"), fields.caption},
            {QStringLiteral("author"), fields.author},
            {QStringLiteral("copyright"), fields.copyright},
            {QStringLiteral("keywords"), vm()->metadataKeywordsInput()}};
}

// The buttons go by the clamped hours, not the stored ones. At the upper limit hours equals
// kShiftLimitHours, so canIncrease is false; one step lower both comparisons hold.
QVariantMap InfoTabController::shift() const {
    const double hours = IP::clampedShiftHours(vm() ? vm()->metadataDateShiftHours() : 0);
    return {{QStringLiteral("hours"), hours},
            {QStringLiteral("text"), IP::shiftText(hours)},
            {QStringLiteral("canDecrease"), hours > -IP::kShiftLimitHours},
            {QStringLiteral("canIncrease"), hours < IP::kShiftLimitHours}};
}

QVariantMap InfoTabController::savePill() const {
    const IP::SavePill pill = IP::savePill(vm() && vm()->isSavingMetadata(), vm() ? vm()->language() : AppLanguage());
    return {{QStringLiteral("title"), pill.title}, {QStringLiteral("enabled"), pill.enabled}};
}

QVariantMap InfoTabController::saveOutcome() const {
    return outcomeLineMap(OutcomeLine::jobLine(vm() ? vm()->metadataActionSummary() : std::nullopt));
}

QVariantMap InfoTabController::gps() const {
    const LocationMap::GpsBlock block = vm() ? IP::gpsBlock(vm()->metadata(), mapAvailable()) : LocationMap::GpsBlock{};
    const bool mapReady = block.showsMap && LocationMapPlugin::program().state() == LocationMapPlugin::State::ready;
    QVariantMap map{{QStringLiteral("visible"), block.visible},
                    {QStringLiteral("showsMap"), block.showsMap},
                    {QStringLiteral("mapReady"), mapReady}};
    // Dereferencing the coordinates relies on the block being visible only when there is a view
    // model whose metadata has both. Otherwise 0.0 is sent, which is also a real coordinate, so
    // QML must go by "visible" and not by the numbers.
    map.insert(QStringLiteral("latitude"), block.visible ? *vm()->metadata().latitude : 0.0);
    map.insert(QStringLiteral("longitude"), block.visible ? *vm()->metadata().longitude : 0.0);
    return map;
}

QVariantMap InfoTabController::texts() const {
    const AppLanguage l = vm() ? vm()->language() : AppLanguage();
    return {{QStringLiteral("ratingTitle"), S::ratingColorLabelTitle(l)},
            {QStringLiteral("clear"), S::clearLabel(l)},
            {QStringLiteral("none"), S::noneLabel(l)},
            {QStringLiteral("fileTitle"), S::fileInfoTitle(l)},
            {QStringLiteral("cameraTitle"), S::cameraExifTitle(l)},
            {QStringLiteral("searchPlaceholder"), S::searchExifPlaceholder(l)},
            {QStringLiteral("strip"), S::stripExifNow(l)},
            {QStringLiteral("noData"), S::noExifData(l)},
            {QStringLiteral("editorTitle"), S::metadataEditorTitle(l)},
            {QStringLiteral("titleField"), S::titleField(l)},
            {QStringLiteral("captionField"), S::captionField(l)},
            {QStringLiteral("authorField"), S::authorField(l)},
            {QStringLiteral("copyrightField"), S::copyrightField(l)},
            {QStringLiteral("keywordsField"), S::keywordsField(l)},
            {QStringLiteral("timeShift"), S::exifTimeShift(l)},
            {QStringLiteral("gpsTitle"), S::gpsMapTitle(l)},
            {QStringLiteral("openInMaps"), S::openInMaps(l)},
            {QStringLiteral("loadingMap"), S::loadingMap(l)}};
}

QUrl InfoTabController::mapViewSource() const {
    return QUrl(LocationMapPlugin::viewSource());
}

void InfoTabController::rate(int stars) {
    if (vm()) vm()->setRating(stars);
}

void InfoTabController::chooseLabel(int label) {
    // The range test has to precede the cast, and it relies on none and purple being the lowest
    // and highest labels.
    if (!vm() || label < int(PhotoColorLabel::none) || label > int(PhotoColorLabel::purple)) return;
    vm()->setColorLabel(PhotoColorLabel(label));
}

void InfoTabController::setSearchText(const QString& text) {
    // An unchanged text is not written, so a text field that echoes the value it was just given
    // does not set off another round of filtering.
    if (vm() && vm()->exifSearchText() != text) vm()->setExifSearchText(text);
}

void InfoTabController::stripMetadata() {
    if (vm()) vm()->stripExifMetadataNow();
}

void InfoTabController::setField(const QString& field, const QString& text) {
    if (!vm()) return;
    // Keywords are not a member of the metadata struct, so they take their own setter and return
    // before the field lookup.
    if (field == QLatin1String("keywords")) {
        if (vm()->metadataKeywordsInput() != text) vm()->setMetadataKeywordsInput(text);
        return;
    }
    EditableImageMetadata fields = vm()->editableMetadata();
    QString* target = field == QLatin1String("title")       ? &fields.title
                      : field == QLatin1String("caption")   ? &fields.caption
                      : field == QLatin1String("author")    ? &fields.author
                      : field == QLatin1String("copyright") ? &fields.copyright
                                                            : nullptr;
    // An unknown field name leaves target null, so the null test must stay ahead of the comparison
    // that dereferences it.
    if (!target || *target == text) return;
    *target = text;
    vm()->setEditableMetadata(fields);
}

void InfoTabController::stepShift(int steps) {
    if (!vm()) return;
    const double next = IP::steppedShiftHours(vm()->metadataDateShiftHours(), steps);
    // If the presenter returns the hours already stored, nothing is written.
    if (next != vm()->metadataDateShiftHours()) vm()->setMetadataDateShiftHours(next);
}

void InfoTabController::saveMetadata() {
    // The saving state is tested here as well as in the pill, so a second call during a save does
    // not start another one.
    if (vm() && !vm()->isSavingMetadata()) vm()->saveEditedMetadataToFile();
}

void InfoTabController::openMapsLink() {
    if (!vm()) return;
    // Passes false for the map because only the link is wanted; it therefore opens whether or not
    // a live map can be made.
    const LocationMap::GpsBlock block = IP::gpsBlock(vm()->metadata(), false);
    if (block.visible && block.link.isValid()) opener_(block.link);
}
