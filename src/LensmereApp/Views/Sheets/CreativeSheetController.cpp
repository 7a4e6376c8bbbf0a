/*
 * Connects a QML sheet for contact sheets, strips and albums to the editor view model. Getters
 * turn the stored settings into numbers, labels and button states; the steppers and pickers check
 * or limit their input before writing it back. generate() hands the job to the view model, whose
 * progress, summary and output location then come back through the getters. Once there is an
 * output, reveal() passes it to reveal_, the one thing this controller holds for itself.
 */
#include "LensmereApp/Views/Sheets/CreativeSheetController.h"

#include "KestKit/Desktop/DesktopServices.h"
#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"
#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace CP = CreativeRenameSheetsPresenter;
using Tab = EditorViewModel::CreativeOutputTab;
using VM = EditorViewModel;

// Progress and language signals are missing from this list because attached() ties them to
// progressChanged and textsChanged. reveal_ starts with the desktop's file manager, so the sheet
// works without a call to setFileManagerReveal().
CreativeSheetController::CreativeSheetController(QObject* parent)
    : SheetController(
          {&VM::folderImagesChanged, &VM::favoritePathsChanged, &VM::creativeTabChanged, &VM::contactHeaderTitleChanged,
           &VM::contactColumnsChanged, &VM::contactRowsChanged, &VM::contactShowFilenamesChanged,
           &VM::contactShowDimensionsChanged, &VM::contactDarkBackgroundChanged, &VM::stripDirectionChanged,
           &VM::stripSpacingChanged, &VM::stripUniformEdgeChanged, &VM::stripDarkBackgroundChanged,
           &VM::creativeUseFavoritesOnlyChanged, &VM::isRunningCreativeChanged, &VM::creativeResultSummaryChanged,
           &VM::creativeLastOutputURLChanged},
          parent),
      reveal_(std::make_shared<DesktopFileManagerReveal>()) {}

CreativeSheetController::~CreativeSheetController() = default;

void CreativeSheetController::attached(EditorViewModel& vm) {
    connect(&vm, &VM::creativeProgressTextChanged, this, [this] { Q_EMIT progressChanged(); });
    // A language change raises progressChanged too, because buildingText() words its line in the
    // current language and notifies through that signal, not through textsChanged.
    connect(&vm, &VM::languageChanged, this, [this] {
        Q_EMIT progressChanged();
        Q_EMIT textsChanged();
    });
    Q_EMIT progressChanged();
    Q_EMIT textsChanged();
}

// Replaces the current target and shares ownership of the new one. A null pointer is accepted and
// makes reveal() do nothing.
void CreativeSheetController::setFileManagerReveal(std::shared_ptr<FileManagerReveal> reveal) {
    reveal_ = std::move(reveal);
}

QString CreativeSheetController::capsuleText() const {
    return BatchSheetsPresenter::imagesCapsule(vm() ? int(vm()->folderImages().size()) : 0, language());
}
QStringList CreativeSheetController::segments() const {
    return CP::creativeSegments(language());
}
int CreativeSheetController::tab() const {
    // The enum value doubles as the position in segments(), so the segments must keep the order
    // contact sheet, strip, album.
    return vm() ? int(vm()->creativeTab()) : 0;
}
QString CreativeSheetController::headerTitle() const {
    return vm() ? vm()->contactHeaderTitle() : QString();
}
int CreativeSheetController::columns() const {
    return vm() ? vm()->contactColumns() : 0;
}
int CreativeSheetController::rows() const {
    return vm() ? vm()->contactRows() : 0;
}
QString CreativeSheetController::columnsText() const {
    return CP::columnsLabel(columns(), language());
}
QString CreativeSheetController::rowsText() const {
    return CP::rowsLabel(rows(), language());
}
bool CreativeSheetController::showFilenames() const {
    return vm() && vm()->contactShowFilenames();
}
bool CreativeSheetController::showDimensions() const {
    return vm() && vm()->contactShowDimensions();
}
bool CreativeSheetController::darkPage() const {
    return vm() && vm()->contactDarkBackground();
}
QStringList CreativeSheetController::directionSegments() const {
    return CP::stripDirectionSegments(language());
}
int CreativeSheetController::direction() const {
    return vm() ? int(vm()->stripDirection()) : 0;
}
int CreativeSheetController::gap() const {
    return vm() ? vm()->stripSpacing() : 0;
}
QString CreativeSheetController::gapText() const {
    return CP::gapLabel(gap());
}
int CreativeSheetController::uniformEdge() const {
    return vm() ? vm()->stripUniformEdge() : 0;
}
int CreativeSheetController::uniformEdgeMinimum() const {
    return CP::kMinimumUniformEdge;
}
bool CreativeSheetController::stripDark() const {
    return vm() && vm()->stripDarkBackground();
}
bool CreativeSheetController::favouritesOnly() const {
    return vm() && vm()->creativeUseFavoritesOnly();
}
QString CreativeSheetController::favouritesText() const {
    // The text and favouritesEnabled() use the same count of favourites in the open folder, or 0
    // without a view model, so the label and the enabled state agree.
    return BatchSheetsPresenter::favouritesToggleText(vm() ? vm()->favoriteCountInFolder() : 0, language());
}
bool CreativeSheetController::favouritesEnabled() const {
    return BatchSheetsPresenter::favouritesToggleEnabled(vm() ? vm()->favoriteCountInFolder() : 0);
}
bool CreativeSheetController::running() const {
    return vm() && vm()->isRunningCreative();
}
QString CreativeSheetController::buildingText() const {
    // The presenter is called even when nothing runs, with whatever progress text is stored;
    // whether a job is under way is told by running() alone.
    return CP::buildingLine(vm() ? vm()->creativeProgressText() : QString(), language());
}
bool CreativeSheetController::summaryShown() const {
    return vm() && vm()->creativeResultSummary().has_value();
}
QString CreativeSheetController::summary() const {
    return vm() ? vm()->creativeResultSummary().value_or(QString()) : QString();
}
bool CreativeSheetController::summaryOrange() const {
    return CP::creativeOutcomeIsOrange(summary());
}
QString CreativeSheetController::summaryTint() const {
    return summaryOrange() ? QStringLiteral("orange") : QStringLiteral("green");
}
bool CreativeSheetController::revealShown() const {
    // reveal() dereferences the output URL on the strength of this answer, so the presenter's rule
    // must stay false whenever there is no URL, even if a summary is shown.
    return vm() && CP::showInFileManagerVisible(summaryShown(), vm()->creativeLastOutputURL().has_value());
}
bool CreativeSheetController::closeEnabled() const {
    return CP::creativeButtons(running(), vm() ? int(vm()->folderImages().size()) : 0).closeEnabled;
}
bool CreativeSheetController::generateEnabled() const {
    // Counts the whole folder, not the favourites, so switching the favourites filter on does not
    // affect whether the button is enabled.
    return CP::creativeButtons(running(), vm() ? int(vm()->folderImages().size()) : 0).generateEnabled;
}

QVariantMap CreativeSheetController::texts() const {
    const AppLanguage l = language();
    return {
        {QStringLiteral("title"), S::creativeToolsTitle(l)},
        {QStringLiteral("headerPlaceholder"), S::sheetHeaderPlaceholder(l)},
        {QStringLiteral("showFilenames"), S::showFilenamesToggle(l)},
        {QStringLiteral("showDimensions"), S::showDimensionsToggle(l)},
        {QStringLiteral("darkPage"), S::darkPageToggle(l)},
        {QStringLiteral("direction"), S::directionLabel(l)},
        {QStringLiteral("gap"), S::gapPx(l)},
        {QStringLiteral("edge"), S::uniformEdgeLabel(l)},
        {QStringLiteral("stripDark"), S::darkGapsToggle(l)},
        {QStringLiteral("album"), S::albumDescription(l)},
        {QStringLiteral("reveal"), S::revealInFinder(l)},
        {QStringLiteral("close"), S::close(l)},
        {QStringLiteral("generate"), S::generateSave(l)},
    };
}

void CreativeSheetController::chooseTab(int tab) {
    // The bounds are the first and last tabs of the enum, which makes the cast valid: 0 to 2 pass,
    // and -1 or 3 is ignored. A tab added at the end needs the upper bound moved.
    if (vm() && tab >= int(Tab::contactSheet) && tab <= int(Tab::multiPagePDF)) vm()->setCreativeTab(Tab(tab));
}
void CreativeSheetController::setHeaderTitle(const QString& title) {
    if (vm()) vm()->setContactHeaderTitle(title);
}
void CreativeSheetController::stepColumns(int delta) {
    // Only the sign of delta counts, so stepColumns(5) at 3 columns asks for 4, not 8. The last
    // two arguments are the limits, 1 to 8 columns here and 1 to 10 rows in stepRows(), which
    // allows at most 80 cells on a page.
    if (vm() && delta != 0) vm()->setContactColumns(CP::stepped(vm()->contactColumns(), delta > 0 ? 1 : -1, 1, 8));
}
void CreativeSheetController::stepRows(int delta) {
    if (vm() && delta != 0) vm()->setContactRows(CP::stepped(vm()->contactRows(), delta > 0 ? 1 : -1, 1, 10));
}
void CreativeSheetController::setShowFilenames(bool on) {
    if (vm()) vm()->setContactShowFilenames(on);
}
void CreativeSheetController::setShowDimensions(bool on) {
    if (vm()) vm()->setContactShowDimensions(on);
}
void CreativeSheetController::setDarkPage(bool on) {
    if (vm()) vm()->setContactDarkBackground(on);
}
void CreativeSheetController::chooseDirection(int direction) {
    // Numbers other than 0 and 1 are dropped, so a stray value cannot fall through to vertical.
    // direction() casts the enum back and relies on horizontal being 0 and vertical 1.
    if (vm() && (direction == 0 || direction == 1))
        vm()->setStripDirection(direction == 0 ? StripDirection::horizontal : StripDirection::vertical);
}
void CreativeSheetController::stepGap(int delta) {
    // Moves by kGapStep within 0 to 120: from a gap of 8, a press up asks for 12 and a press down
    // for 4, whatever the size of delta.
    if (vm() && delta != 0)
        vm()->setStripSpacing(CP::stepped(vm()->stripSpacing(), delta > 0 ? CP::kGapStep : -CP::kGapStep, 0, 120));
}
void CreativeSheetController::setUniformEdge(int edge) {
    // Holds the edge at both ends before storing it: an entry of 0 becomes kMinimumUniformEdge and
    // an oversized one kMaximumUniformEdge. The export therefore never gets an out-of-range edge
    // from this setter.
    if (vm()) vm()->setStripUniformEdge(std::clamp(edge, CP::kMinimumUniformEdge, CP::kMaximumUniformEdge));
}
void CreativeSheetController::setStripDark(bool on) {
    if (vm()) vm()->setStripDarkBackground(on);
}
void CreativeSheetController::setFavouritesOnly(bool on) {
    // Switching on needs a folder that allows the filter, but switching off does not. Otherwise a
    // filter left on when the last favourite goes could not be cleared from the sheet.
    if (vm() && (!on || favouritesEnabled())) vm()->setCreativeUseFavoritesOnly(on);
}
void CreativeSheetController::generate() {
    // Judges the state at the time of the call and not what the button last showed, so a request
    // that is no longer allowed is dropped.
    if (vm() && generateEnabled()) vm()->runCreativeOutputExport();
}
void CreativeSheetController::reveal() {
    // The order matters: the view model and the target must exist before they are used, and
    // revealShown() guards the dereference of the output URL on the next line. If a new job has
    // cleared the URL, a late press ends here.
    if (!vm() || !reveal_ || !revealShown()) return;
    reveal_->reveal(CP::revealTargets(*vm()->creativeLastOutputURL()));
}
void CreativeSheetController::close() {
    // A close request is dropped while closeEnabled() is false, so the sheet stays open even if
    // QML calls this directly.
    if (vm() && closeEnabled()) vm()->setShowCreativeSheet(false);
}
