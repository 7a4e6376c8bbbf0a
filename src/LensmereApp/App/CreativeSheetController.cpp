/*
 * Backs the creative output sheet in QML, which makes contact sheets, photo strips and PDF albums,
 * with the options living in the EditorViewModel. Getters read them on each call, and setters
 * limit their input before storing it there. Returning signals are split into changed,
 * progressChanged and textsChanged, so frequent progress updates do not re-read every option.
 * generate() starts the export; once its summary and output URL are in the view model, reveal()
 * can show the result through reveal_.
 */
#include "LensmereApp/App/CreativeSheetController.h"

#include "LensmereApp/Presenters/Sheets/BatchSheetsPresenter.h"
#include "LensmereApp/Presenters/Sheets/CreativeRenameSheetsPresenter.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Seams/DesktopServices.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <algorithm>

namespace CP = CreativeRenameSheetsPresenter;
using Tab = EditorViewModel::CreativeOutputTab;

// Starts with the desktop's file manager, so reveal() works without further setup;
// setFileManagerReveal() can replace it later.
CreativeSheetController::CreativeSheetController(QObject* parent)
    : QObject(parent), reveal_(std::make_shared<DesktopFileManagerReveal>()) {}

CreativeSheetController::~CreativeSheetController() = default;

QObject* CreativeSheetController::viewModel() const { return vm_.data(); }

// A wrong type is treated as null, and the same object is ignored so that its signals are not
// connected twice.
void CreativeSheetController::setViewModel(QObject* viewModel) {
    auto* vm = qobject_cast<EditorViewModel*>(viewModel);
    if (vm == vm_) return;
    // Cuts every connection from the former view model to this object at once, including the
    // lambdas, because this was given as their context.
    if (vm_) disconnect(vm_, nullptr, this, nullptr);
    vm_ = vm;
    if (vm_) {
        const auto relay = [this] { Q_EMIT changed(); };
        using VM = EditorViewModel;
        for (auto signal :
             {&VM::folderImagesChanged, &VM::favoritePathsChanged, &VM::creativeTabChanged,
              &VM::contactHeaderTitleChanged, &VM::contactColumnsChanged, &VM::contactRowsChanged,
              &VM::contactShowFilenamesChanged, &VM::contactShowDimensionsChanged, &VM::contactDarkBackgroundChanged,
              &VM::stripDirectionChanged, &VM::stripSpacingChanged, &VM::stripUniformEdgeChanged,
              &VM::stripDarkBackgroundChanged, &VM::creativeUseFavoritesOnlyChanged, &VM::isRunningCreativeChanged,
              &VM::creativeResultSummaryChanged, &VM::creativeLastOutputURLChanged, &VM::languageChanged})
            connect(vm_, signal, this, relay);
        connect(vm_, &VM::creativeProgressTextChanged, this, [this] { Q_EMIT progressChanged(); });
        // The progress line is translated as well, since buildingText() takes the language, so a
        // language change has to refresh it along with the captions.
        connect(vm_, &VM::languageChanged, this, [this] {
            Q_EMIT progressChanged();
            Q_EMIT textsChanged();
        });
    }
    // Sent even when the new view model is null, so that QML drops the former values and shows the
    // neutral ones.
    Q_EMIT changed();
    Q_EMIT progressChanged();
    Q_EMIT textsChanged();
}

// A null pointer is accepted and turns reveal() into a call without effect; it does not bring back
// the default.
void CreativeSheetController::setFileManagerReveal(std::shared_ptr<FileManagerReveal> reveal) {
    reveal_ = std::move(reveal);
}

namespace {
AppLanguage languageOf(const EditorViewModel* vm) { return vm ? vm->language() : AppLanguage(); }
}  // namespace

QString CreativeSheetController::capsuleText() const {
    return BatchSheetsPresenter::imagesCapsule(vm_ ? int(vm_->folderImages().size()) : 0, languageOf(vm_));
}
QStringList CreativeSheetController::segments() const { return CP::creativeSegments(languageOf(vm_)); }
int CreativeSheetController::tab() const { return vm_ ? int(vm_->creativeTab()) : 0; }
QString CreativeSheetController::headerTitle() const { return vm_ ? vm_->contactHeaderTitle() : QString(); }
// The 0 stands for "no view model" and lies below the minimum of 1 that stepColumns() uses; the
// same holds for rows().
int CreativeSheetController::columns() const { return vm_ ? vm_->contactColumns() : 0; }
int CreativeSheetController::rows() const { return vm_ ? vm_->contactRows() : 0; }
QString CreativeSheetController::columnsText() const { return CP::columnsLabel(columns(), languageOf(vm_)); }
QString CreativeSheetController::rowsText() const { return CP::rowsLabel(rows(), languageOf(vm_)); }
bool CreativeSheetController::showFilenames() const { return vm_ && vm_->contactShowFilenames(); }
bool CreativeSheetController::showDimensions() const { return vm_ && vm_->contactShowDimensions(); }
bool CreativeSheetController::darkPage() const { return vm_ && vm_->contactDarkBackground(); }
QStringList CreativeSheetController::directionSegments() const {
    return CP::stripDirectionSegments(languageOf(vm_));
}
int CreativeSheetController::direction() const { return vm_ ? int(vm_->stripDirection()) : 0; }
int CreativeSheetController::gap() const { return vm_ ? vm_->stripSpacing() : 0; }
QString CreativeSheetController::gapText() const { return CP::gapLabel(gap()); }
int CreativeSheetController::uniformEdge() const { return vm_ ? vm_->stripUniformEdge() : 0; }
int CreativeSheetController::uniformEdgeMinimum() const { return CP::kMinimumUniformEdge; }
bool CreativeSheetController::stripDark() const { return vm_ && vm_->stripDarkBackground(); }
bool CreativeSheetController::favouritesOnly() const { return vm_ && vm_->creativeUseFavoritesOnly(); }
// The text and the enabled state both use the count of favourites inside the current folder, not
// of all favourites.
QString CreativeSheetController::favouritesText() const {
    return BatchSheetsPresenter::favouritesToggleText(vm_ ? vm_->favoriteCountInFolder() : 0, languageOf(vm_));
}
bool CreativeSheetController::favouritesEnabled() const {
    return BatchSheetsPresenter::favouritesToggleEnabled(vm_ ? vm_->favoriteCountInFolder() : 0);
}
bool CreativeSheetController::running() const { return vm_ && vm_->isRunningCreative(); }
QString CreativeSheetController::buildingText() const {
    return CP::buildingLine(vm_ ? vm_->creativeProgressText() : QString(), languageOf(vm_));
}
// Shown as soon as a summary is present, even an empty one; summary() alone cannot tell an empty
// text from a missing one.
bool CreativeSheetController::summaryShown() const { return vm_ && vm_->creativeResultSummary().has_value(); }
QString CreativeSheetController::summary() const {
    return vm_ ? vm_->creativeResultSummary().value_or(QString()) : QString();
}
bool CreativeSheetController::summaryOrange() const { return CP::creativeOutcomeIsOrange(summary()); }
// Anything not judged orange is green, including the empty text before the first run, so the tint
// means something only while summaryShown() is true.
QString CreativeSheetController::summaryTint() const {
    return summaryOrange() ? QStringLiteral("orange") : QStringLiteral("green");
}
// Needs both facts: a run can leave a summary without having written a file, and then there is no
// URL to show.
bool CreativeSheetController::revealShown() const {
    return vm_ && CP::showInFileManagerVisible(summaryShown(), vm_->creativeLastOutputURL().has_value());
}
// Close and generate take their state from the same running flag and image count, and the actions
// below test these getters again, so button and action agree.
bool CreativeSheetController::closeEnabled() const {
    return CP::creativeButtons(running(), vm_ ? int(vm_->folderImages().size()) : 0).closeEnabled;
}
bool CreativeSheetController::generateEnabled() const {
    return CP::creativeButtons(running(), vm_ ? int(vm_->folderImages().size()) : 0).generateEnabled;
}

QVariantMap CreativeSheetController::texts() const {
    const AppLanguage l = languageOf(vm_);
    return {
        {QStringLiteral("title"), S::creativeToolsTitle(l)},
        {QStringLiteral("headerPlaceholder"), S::t(QStringLiteral("Sheet Header Title"), QStringLiteral("Sayfa Başlığı"), l)},
        {QStringLiteral("showFilenames"),
         S::t(QStringLiteral("Show filenames under thumbnails"), QStringLiteral("Küçük resim altında dosya adını göster"), l)},
        {QStringLiteral("showDimensions"),
         S::t(QStringLiteral("Show pixel dimensions & file size"),
              QStringLiteral("Piksel boyutu ve dosya boyutunu göster"), l)},
        {QStringLiteral("darkPage"),
         S::t(QStringLiteral("Dark studio page background"), QStringLiteral("Koyu stüdyo sayfa zemini"), l)},
        {QStringLiteral("direction"), S::t(QStringLiteral("Direction"), QStringLiteral("Yön"), l)},
        {QStringLiteral("gap"), S::t(QStringLiteral("Gap (px)"), QStringLiteral("Boşluk (px)"), l)},
        {QStringLiteral("edge"),
         S::t(QStringLiteral("Uniform Cross Edge (px)"), QStringLiteral("Eşit Kenar Yüksekliği/Genişliği (px)"), l)},
        {QStringLiteral("stripDark"),
         S::t(QStringLiteral("Dark background behind gaps"), QStringLiteral("Boşluklarda koyu arka plan"), l)},
        {QStringLiteral("album"),
         S::t(QStringLiteral("Combines all photos in this folder (or favorites only) into a single high-resolution "
                             "multi-page PDF album."),
              QStringLiteral("Klasördeki tüm fotoğrafları (veya yalnızca favorileri) tek bir yüksek çözünürlüklü çok "
                             "sayfalı PDF albümünde birleştirir."),
              l)},
        {QStringLiteral("reveal"), S::revealInFinder(l)},
        {QStringLiteral("close"), S::t(QStringLiteral("Close"), QStringLiteral("Kapat"), l)},
        {QStringLiteral("generate"), S::t(QStringLiteral("Generate & Save…"), QStringLiteral("Oluştur ve Kaydet…"), l)},
    };
}

// The two enumerators act as the lowest and highest tab, so a tab added outside that span stays
// unreachable until the test is widened.
void CreativeSheetController::chooseTab(int tab) {
    if (vm_ && tab >= int(Tab::contactSheet) && tab <= int(Tab::multiPagePDF)) vm_->setCreativeTab(Tab(tab));
}
void CreativeSheetController::setHeaderTitle(const QString& title) {
    if (vm_) vm_->setContactHeaderTitle(title);
}
// Uses only the sign of delta, so a fast wheel turn of 3 asks for one column, as 1 does. The
// limits are 1 to 8 columns; 0 leaves the value alone.
void CreativeSheetController::stepColumns(int delta) {
    if (vm_ && delta != 0) vm_->setContactColumns(CP::stepped(vm_->contactColumns(), delta > 0 ? 1 : -1, 1, 8));
}
// Works like stepColumns(), but with up to 10 rows.
void CreativeSheetController::stepRows(int delta) {
    if (vm_ && delta != 0) vm_->setContactRows(CP::stepped(vm_->contactRows(), delta > 0 ? 1 : -1, 1, 10));
}
void CreativeSheetController::setShowFilenames(bool on) {
    if (vm_) vm_->setContactShowFilenames(on);
}
void CreativeSheetController::setShowDimensions(bool on) {
    if (vm_) vm_->setContactShowDimensions(on);
}
void CreativeSheetController::setDarkPage(bool on) {
    if (vm_) vm_->setContactDarkBackground(on);
}
// Maps the numbers by name instead of casting, and ignores all but 0 and 1. direction() casts the
// enum back to a number, so horizontal has to remain 0 and vertical 1 for the selected segment to
// match.
void CreativeSheetController::chooseDirection(int direction) {
    if (vm_ && (direction == 0 || direction == 1))
        vm_->setStripDirection(direction == 0 ? StripDirection::horizontal : StripDirection::vertical);
}
// One call moves by kGapStep pixels whatever the size of delta, within 0 to 120, where 0 puts the
// photos edge to edge.
void CreativeSheetController::stepGap(int delta) {
    if (vm_ && delta != 0)
        vm_->setStripSpacing(CP::stepped(vm_->stripSpacing(), delta > 0 ? CP::kGapStep : -CP::kGapStep, 0, 120));
}
// Takes a typed number rather than a step, so it is clamped, not refused: one below
// kMinimumUniformEdge is stored as that minimum.
void CreativeSheetController::setUniformEdge(int edge) {
    if (vm_) vm_->setStripUniformEdge(std::clamp(edge, CP::kMinimumUniformEdge, CP::kMaximumUniformEdge));
}
void CreativeSheetController::setStripDark(bool on) {
    if (vm_) vm_->setStripDarkBackground(on);
}
// Switching off is accepted at any time, switching on only while the folder allows it. Otherwise a
// filter left on after the last favourite was removed could not be turned off again.
void CreativeSheetController::setFavouritesOnly(bool on) {
    if (vm_ && (!on || favouritesEnabled())) vm_->setCreativeUseFavoritesOnly(on);
}
void CreativeSheetController::generate() {
    if (vm_ && generateEnabled()) vm_->runCreativeOutputExport();
}
// The URL is dereferenced with no test of its own, so revealShown() has to stay false whenever
// creativeLastOutputURL() is empty.
void CreativeSheetController::reveal() {
    if (!vm_ || !reveal_ || !revealShown()) return;
    reveal_->reveal(CP::revealTargets(*vm_->creativeLastOutputURL()));
}
// Only clears the flag in the view model, and not while closeEnabled() is false.
void CreativeSheetController::close() {
    if (vm_ && closeEnabled()) vm_->setShowCreativeSheet(false);
}
