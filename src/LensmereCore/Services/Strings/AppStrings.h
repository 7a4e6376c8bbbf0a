/*
 * Turns a request for interface text into a finished QString through free functions, so a
 * misspelled text is a compile error instead of a wrong label at run time. A caller gives the
 * values or the enumerator first, where the text takes one, and the language last; what comes back
 * is ready to draw. One function takes the text's name as a string, and there a wrong name shows
 * up only when it runs. The NamedText rows expose the same texts in both source languages, so a
 * check can walk them without calling the functions. Functions and rows share one order, which
 * ties every addition here to a row at the same place.
 */
#pragma once
// The application's bilingual string table. Every text the window shows is written here in English and in
// Turkish, one that holds values as a named template (`t` remains for the few composed of other named texts and
// for the views' own checks); the 35 other languages look the whole English text up in the language packs,
// character for character, and show English when no pack has it.
//
// Every function takes the language to answer in, by default the current choice read afresh at
// each call, so views that read texts while drawing follow a language change at their next redraw.
// Texts that name the original platform's tools use the words true on Linux: the file manager
// instead of the Finder, Ctrl instead of the Command key.
//
// Threading: no state of its own; safe from any thread (the pack cache is AppStringCatalog's).
// Failure: none; a non-empty English text always gives a non-empty result.
#include "LensmereCore/Services/Strings/AppLanguageEngine.h"

#include <QString>
#include <QStringList>
#include <span>
#include <string_view>

// These opaque declarations let the display-name functions take the enumerations by value without
// including their headers. A scoped enum declared with no underlying type is an int, so its size
// is already known here. If a definition elsewhere names another type, such as quint8, the same
// type has to be written here, or a source file that sees both will not compile. A caller that
// names an enumerator still needs the header that defines it.
enum class BackgroundCutoutEngine;
enum class BackgroundFillStyle;
enum class PhotoFilterPreset;
enum class AnnotationTool;
// These declarations have to stay outside namespace S. Moved inside it, they would declare new
// types such as S::WatermarkPosition, unrelated to the global ones, and callers passing the global
// enumerators would no longer match the functions.
enum class WatermarkPosition;
enum class FolderSortOrder;
enum class PhotoColorLabel;

namespace S {

// The general entry for texts composed at the call site: both languages finished, values included.
QString t(const QString& en, const QString& tr, AppLanguage language = AppLanguage::current());

// The named texts, in declaration order.
QString appSubtitle(AppLanguage language = AppLanguage::current());
// The default argument belongs to this declaration alone: the definition has to write a plain
// `AppLanguage language`, because repeating the default in the same scope is an error. It is
// evaluated in the caller, before the body runs, so the function itself cannot tell an explicit
// language from the current one.
QString openPhotoOrFolder(AppLanguage language = AppLanguage::current());
QString dropHint(AppLanguage language = AppLanguage::current());
QString dropFormatsHint(AppLanguage language = AppLanguage::current());
QString previousPhoto(AppLanguage language = AppLanguage::current());
QString nextPhoto(AppLanguage language = AppLanguage::current());
QString gridView(AppLanguage language = AppLanguage::current());
QString sideBySide(AppLanguage language = AppLanguage::current());
QString slideshow(AppLanguage language = AppLanguage::current());
// From appSubtitle to savedWord every function has the same type, QString(AppLanguage), so a view
// can keep a table of function pointers and ask for a text only when it draws. Default arguments
// do not travel with a pointer: a call through one has to pass the language itself, for example
// `entry.text(AppLanguage::current())`.
QString batchProcess(AppLanguage language = AppLanguage::current());
QString fitWindow(AppLanguage language = AppLanguage::current());
QString actualSize(AppLanguage language = AppLanguage::current());
QString compareSplit(AppLanguage language = AppLanguage::current());
QString cropMode(AppLanguage language = AppLanguage::current());
QString eyedropper(AppLanguage language = AppLanguage::current());
QString copyImage(AppLanguage language = AppLanguage::current());
QString saveOverwrite(AppLanguage language = AppLanguage::current());
QString exportAs(AppLanguage language = AppLanguage::current());
QString moveToTrash(AppLanguage language = AppLanguage::current());
// The function name and the text may differ in wording, as here, where the name says Finder and
// the text speaks of the file manager. To find the function behind a text seen on screen, search
// the English wording in the NamedText rows, not the function names.
QString revealInFinder(AppLanguage language = AppLanguage::current());
QString undo(AppLanguage language = AppLanguage::current());
QString redo(AppLanguage language = AppLanguage::current());
QString resetAll(AppLanguage language = AppLanguage::current());
QString tabAdjust(AppLanguage language = AppLanguage::current());
QString tabAnnotate(AppLanguage language = AppLanguage::current());
QString tabAI(AppLanguage language = AppLanguage::current());
QString tabStudio(AppLanguage language = AppLanguage::current());
QString tabInfo(AppLanguage language = AppLanguage::current());
// A view that wants a title in capitals should not call QString::toUpper on the result. That
// conversion ignores the language and turns the Turkish "i" into "I", where Turkish writes "İ";
// QLocale::toUpper with a Turkish locale takes this into account.
QString histogramTitle(AppLanguage language = AppLanguage::current());
QString transformTitle(AppLanguage language = AppLanguage::current());
QString rotateLeft(AppLanguage language = AppLanguage::current());
QString rotateRight(AppLanguage language = AppLanguage::current());
QString flipH(AppLanguage language = AppLanguage::current());
QString flipV(AppLanguage language = AppLanguage::current());
QString straighten(AppLanguage language = AppLanguage::current());
QString cropAspect(AppLanguage language = AppLanguage::current());
QString applyCrop(AppLanguage language = AppLanguage::current());
QString resetCrop(AppLanguage language = AppLanguage::current());
QString autoEnhance(AppLanguage language = AppLanguage::current());
QString filtersTitle(AppLanguage language = AppLanguage::current());
QString lightColorTitle(AppLanguage language = AppLanguage::current());
// A name such as "exposure" may also be held as a string in a table elsewhere and resolved through
// named(). The compiler does not see that link: after renaming this function and its row, a table
// still holding the old string builds without a warning and gets an empty label. Search for the
// quoted name as well when renaming any of these.
QString exposure(AppLanguage language = AppLanguage::current());
QString brightness(AppLanguage language = AppLanguage::current());
QString contrast(AppLanguage language = AppLanguage::current());
QString saturation(AppLanguage language = AppLanguage::current());
QString vibrance(AppLanguage language = AppLanguage::current());
QString warmth(AppLanguage language = AppLanguage::current());
QString tint(AppLanguage language = AppLanguage::current());
QString highlights(AppLanguage language = AppLanguage::current());
QString shadows(AppLanguage language = AppLanguage::current());
QString clarity(AppLanguage language = AppLanguage::current());
QString sharpness(AppLanguage language = AppLanguage::current());
QString vignette(AppLanguage language = AppLanguage::current());
QString grain(AppLanguage language = AppLanguage::current());
QString markupToolsTitle(AppLanguage language = AppLanguage::current());
QString colorTitle(AppLanguage language = AppLanguage::current());
QString strokeWidth(AppLanguage language = AppLanguage::current());
QString redactStrength(AppLanguage language = AppLanguage::current());
QString textInputLabel(AppLanguage language = AppLanguage::current());
QString textPlaceholder(AppLanguage language = AppLanguage::current());
QString stepNextLabel(AppLanguage language = AppLanguage::current());
QString clearMarkups(AppLanguage language = AppLanguage::current());
QString removeSelectedMarkup(AppLanguage language = AppLanguage::current());
QString removeLastMarkup(AppLanguage language = AppLanguage::current());
QString markupHint(AppLanguage language = AppLanguage::current());
QString bgStudioTitle(AppLanguage language = AppLanguage::current());
QString bgEngineLabel(AppLanguage language = AppLanguage::current());
QString bgFillLabel(AppLanguage language = AppLanguage::current());
QString removeBackground(AppLanguage language = AppLanguage::current());
QString reapplyBackground(AppLanguage language = AppLanguage::current());
QString restoreBackground(AppLanguage language = AppLanguage::current());
QString trimTransparent(AppLanguage language = AppLanguage::current());
QString edgeFeather(AppLanguage language = AppLanguage::current());
QString bokehBlur(AppLanguage language = AppLanguage::current());
QString colorTolerance(AppLanguage language = AppLanguage::current());
QString contiguousFill(AppLanguage language = AppLanguage::current());
QString pickBgKeyColor(AppLanguage language = AppLanguage::current());
// A declaration with no definition still compiles and fails only at link time, and only if
// something calls it. When adding a text, do the declaration, the definition and the row together,
// so that a gap is not noticed first by the next caller.
QString extractTextOCR(AppLanguage language = AppLanguage::current());
QString scanBarcodes(AppLanguage language = AppLanguage::current());
QString captureScreen(AppLanguage language = AppLanguage::current());
QString pasteFromClipboard(AppLanguage language = AppLanguage::current());
QString copyEdits(AppLanguage language = AppLanguage::current());
QString pasteEdits(AppLanguage language = AppLanguage::current());
QString savePreset(AppLanguage language = AppLanguage::current());
QString customPresetsTitle(AppLanguage language = AppLanguage::current());
QString favoriteToggle(AppLanguage language = AppLanguage::current());
QString favoritesOnly(AppLanguage language = AppLanguage::current());
QString socialCanvasRatio(AppLanguage language = AppLanguage::current());
QString extractCurrentFrame(AppLanguage language = AppLanguage::current());
QString copyExtractedText(AppLanguage language = AppLanguage::current());
QString colorPickerTitle(AppLanguage language = AppLanguage::current());
QString activateEyedropper(AppLanguage language = AppLanguage::current());
// The result is a QString returned by value, a snapshot in the language of that moment. Drawn
// directly it stays current, but once stored in a member or handed to a widget it keeps the old
// language until the owner asks again and sets it anew.
QString eyedropperActiveHint(AppLanguage language = AppLanguage::current());
QString canvasBackdrop(AppLanguage language = AppLanguage::current());
QString beautifyTitle(AppLanguage language = AppLanguage::current());
QString enableBeautify(AppLanguage language = AppLanguage::current());
QString showWindowBar(AppLanguage language = AppLanguage::current());
QString paddingLabel(AppLanguage language = AppLanguage::current());
QString cornerRadiusLabel(AppLanguage language = AppLanguage::current());
QString shadowLabel(AppLanguage language = AppLanguage::current());
QString watermarkTitle(AppLanguage language = AppLanguage::current());
QString enableWatermark(AppLanguage language = AppLanguage::current());
QString watermarkTextLabel(AppLanguage language = AppLanguage::current());
QString opacityLabel(AppLanguage language = AppLanguage::current());
QString fontSizeLabel(AppLanguage language = AppLanguage::current());
QString positionLabel(AppLanguage language = AppLanguage::current());
QString fileInfoTitle(AppLanguage language = AppLanguage::current());
QString cameraExifTitle(AppLanguage language = AppLanguage::current());
QString gpsMapTitle(AppLanguage language = AppLanguage::current());
QString stripExifNow(AppLanguage language = AppLanguage::current());
QString noExifData(AppLanguage language = AppLanguage::current());
QString loadingMap(AppLanguage language = AppLanguage::current());
QString openInMaps(AppLanguage language = AppLanguage::current());
QString exportTitle(AppLanguage language = AppLanguage::current());
QString batchTitle(AppLanguage language = AppLanguage::current());
QString formatLabel(AppLanguage language = AppLanguage::current());
QString qualityLabel(AppLanguage language = AppLanguage::current());
QString resizeToggle(AppLanguage language = AppLanguage::current());
QString maxEdgeLabel(AppLanguage language = AppLanguage::current());
// The length of a label depends on the language, so a column measured from the English word can
// cut off the Turkish one or that of a language pack. Measure the string that was actually
// returned, and measure again after a language change.
QString widthLabel(AppLanguage language = AppLanguage::current());
QString heightLabel(AppLanguage language = AppLanguage::current());
QString stripMetadataExport(AppLanguage language = AppLanguage::current());
QString applyWatermarkBatch(AppLanguage language = AppLanguage::current());
QString estimatedSize(AppLanguage language = AppLanguage::current());
QString cancel(AppLanguage language = AppLanguage::current());
QString exportSave(AppLanguage language = AppLanguage::current());
QString runBatch(AppLanguage language = AppLanguage::current());
QString copiedToClipboard(AppLanguage language = AppLanguage::current());
QString savedSuccessfully(AppLanguage language = AppLanguage::current());
QString exportedSuccessfully(AppLanguage language = AppLanguage::current());
QString exifStripped(AppLanguage language = AppLanguage::current());
QString bgRemoved(AppLanguage language = AppLanguage::current());
QString proToolsMenu(AppLanguage language = AppLanguage::current());
QString focusScoreTitle(AppLanguage language = AppLanguage::current());
QString analyzeFocusNow(AppLanguage language = AppLanguage::current());
QString scanFolderFocus(AppLanguage language = AppLanguage::current());
QString showFaceBoxes(AppLanguage language = AppLanguage::current());
QString clippingWarning(AppLanguage language = AppLanguage::current());
QString duplicateFinderTitle(AppLanguage language = AppLanguage::current());
QString scanDuplicates(AppLanguage language = AppLanguage::current());
QString creativeToolsTitle(AppLanguage language = AppLanguage::current());
QString batchRenameTitle(AppLanguage language = AppLanguage::current());
QString metadataEditorTitle(AppLanguage language = AppLanguage::current());
QString saveMetadataBtn(AppLanguage language = AppLanguage::current());
QString searchExifPlaceholder(AppLanguage language = AppLanguage::current());
QString colorProfileLabel(AppLanguage language = AppLanguage::current());
QString targetFileSizeLabel(AppLanguage language = AppLanguage::current());
QString printImage(AppLanguage language = AppLanguage::current());
QString pinOnTop(AppLanguage language = AppLanguage::current());
QString includeSubfolders(AppLanguage language = AppLanguage::current());
QString gammaLabel(AppLanguage language = AppLanguage::current());
QString denoiseLabel(AppLanguage language = AppLanguage::current());
QString invertColorsLabel(AppLanguage language = AppLanguage::current());
QString upscale2xLabel(AppLanguage language = AppLanguage::current());
QString loadCubeLUT(AppLanguage language = AppLanguage::current());
QString clearCubeLUT(AppLanguage language = AppLanguage::current());
QString lutIntensity(AppLanguage language = AppLanguage::current());
QString noSalientSubject(AppLanguage language = AppLanguage::current());
QString foregroundMaskFailed(AppLanguage language = AppLanguage::current());
QString noReadableText(AppLanguage language = AppLanguage::current());
QString filmstrip(AppLanguage language = AppLanguage::current());
QString inspector(AppLanguage language = AppLanguage::current());
QString byMaker(AppLanguage language = AppLanguage::current());
QString feedbackButtonHelp(AppLanguage language = AppLanguage::current());
// Paired states such as this one and removedFromFavorites, or shuffleOn and shuffleOff, are
// separate functions with no flag to choose between them. The caller has to branch on the new
// state, after the change and not before it, or the message will tell the opposite of what
// happened.
QString addedToFavorites(AppLanguage language = AppLanguage::current());
QString removedFromFavorites(AppLanguage language = AppLanguage::current());
QString shuffleOn(AppLanguage language = AppLanguage::current());
QString shuffleOff(AppLanguage language = AppLanguage::current());
QString slideshowSpeed(AppLanguage language = AppLanguage::current());
QString autoDpi(AppLanguage language = AppLanguage::current());
QString maxBudgetLabel(AppLanguage language = AppLanguage::current());
QString contactSheet(AppLanguage language = AppLanguage::current());
QString stripStitcher(AppLanguage language = AppLanguage::current());
QString multiPagePdf(AppLanguage language = AppLanguage::current());
QString horizontalStrip(AppLanguage language = AppLanguage::current());
QString verticalStrip(AppLanguage language = AppLanguage::current());
QString buildingPrefix(AppLanguage language = AppLanguage::current());
// The text of an option is for display only. Code should keep its own value for the chosen option
// and not compare or store this string: a choice saved as the English text would no longer match
// after the user switches to Turkish.
QString keepCase(AppLanguage language = AppLanguage::current());
QString lowercaseCase(AppLanguage language = AppLanguage::current());
QString uppercaseCase(AppLanguage language = AppLanguage::current());
// A text joined with others before it goes to t() has to be fetched twice, once in English and
// once in Turkish, with the language passed explicitly. With the default, both halves would come
// back in the current language. With Turkish active, the English argument would then hold a
// Turkish word, and no pack could match it.
QString imagesWord(AppLanguage language = AppLanguage::current());
QString anyRating(AppLanguage language = AppLanguage::current());
QString minRating(AppLanguage language = AppLanguage::current());
// This is a plain text with no link to a particular label. The name of one PhotoColorLabel value
// comes from colorLabelName, which takes the enumerator.
QString colorLabel(AppLanguage language = AppLanguage::current());
// Qualify this one as S::close. Inside a QWidget subclass an unqualified close() finds the member
// that closes the widget, even under a using-directive, because member names are looked up first.
QString close(AppLanguage language = AppLanguage::current());
QString thresholdExactHint(AppLanguage language = AppLanguage::current());
QString similarityThresholdTitle(AppLanguage language = AppLanguage::current());
QString viewButton(AppLanguage language = AppLanguage::current());
QString pixelDiff(AppLanguage language = AppLanguage::current());
QString blinkAB(AppLanguage language = AppLanguage::current());
QString stopAuto(AppLanguage language = AppLanguage::current());
QString autoBlink(AppLanguage language = AppLanguage::current());
QString fileTitle(AppLanguage language = AppLanguage::current());
QString dimensionsLabel(AppLanguage language = AppLanguage::current());
QString fileSizeLabel(AppLanguage language = AppLanguage::current());
QString profileLabel(AppLanguage language = AppLanguage::current());
QString savingMetadata(AppLanguage language = AppLanguage::current());
QString brushSize(AppLanguage language = AppLanguage::current());
QString presetNamePlaceholder(AppLanguage language = AppLanguage::current());
QString darkBackdrop(AppLanguage language = AppLanguage::current());
QString checkerboardBackdrop(AppLanguage language = AppLanguage::current());
QString lightBackdrop(AppLanguage language = AppLanguage::current());
QString allStars(AppLanguage language = AppLanguage::current());
QString languageMenu(AppLanguage language = AppLanguage::current());
QString editMenu(AppLanguage language = AppLanguage::current());
QString navigateMenu(AppLanguage language = AppLanguage::current());
QString helpMenu(AppLanguage language = AppLanguage::current());
QString sendFeedbackMenuItem(AppLanguage language = AppLanguage::current());
QString fullRenderFailed(AppLanguage language = AppLanguage::current());
QString noBatchMatches(AppLanguage language = AppLanguage::current());
QString nothingToExport(AppLanguage language = AppLanguage::current());
// The current language is read anew for every text, so a long job that fetches several messages
// can change language halfway when the user switches. To keep one report in one language, read
// AppLanguage::current() once at the start and pass that value to each call.
QString renamingFiles(AppLanguage language = AppLanguage::current());
QString writingMetadata(AppLanguage language = AppLanguage::current());
QString metadataFieldRefused(AppLanguage language = AppLanguage::current());
QString recognizingText(AppLanguage language = AppLanguage::current());
QString textCopied(AppLanguage language = AppLanguage::current());
QString scanningCodes(AppLanguage language = AppLanguage::current());
// Takes no values, unlike noCodesFound, which requires a list. The two are separate texts and
// cannot stand in for each other by adding or dropping the argument.
QString noCodesDetected(AppLanguage language = AppLanguage::current());
QString screenshotCaptured(AppLanguage language = AppLanguage::current());
QString noCaptureTool(AppLanguage language = AppLanguage::current());
QString pastedImageOpened(AppLanguage language = AppLanguage::current());
QString nothingToPaste(AppLanguage language = AppLanguage::current());
QString gridSearchPlaceholder(AppLanguage language = AppLanguage::current());
QString colorKeyPickHint(AppLanguage language = AppLanguage::current());
QString beforeLabel(AppLanguage language = AppLanguage::current());
QString afterLabel(AppLanguage language = AppLanguage::current());
QString processingLocally(AppLanguage language = AppLanguage::current());
QString imageFilesFilter(AppLanguage language = AppLanguage::current());
QString allFilesFilter(AppLanguage language = AppLanguage::current());
QString gainLabel(AppLanguage language = AppLanguage::current());
QString swapAB(AppLanguage language = AppLanguage::current());
QString prevB(AppLanguage language = AppLanguage::current());
QString nextB(AppLanguage language = AppLanguage::current());
QString diffCaption(AppLanguage language = AppLanguage::current());
QString sheetHeaderPlaceholder(AppLanguage language = AppLanguage::current());
QString showFilenamesToggle(AppLanguage language = AppLanguage::current());
QString showDimensionsToggle(AppLanguage language = AppLanguage::current());
QString darkPageToggle(AppLanguage language = AppLanguage::current());
QString directionLabel(AppLanguage language = AppLanguage::current());
QString gapPx(AppLanguage language = AppLanguage::current());
QString uniformEdgeLabel(AppLanguage language = AppLanguage::current());
QString darkGapsToggle(AppLanguage language = AppLanguage::current());
QString albumDescription(AppLanguage language = AppLanguage::current());
QString generateSave(AppLanguage language = AppLanguage::current());
QString filenamePattern(AppLanguage language = AppLanguage::current());
QString findText(AppLanguage language = AppLanguage::current());
QString replaceWith(AppLanguage language = AppLanguage::current());
QString caseLabel(AppLanguage language = AppLanguage::current());
QString undoLastRename(AppLanguage language = AppLanguage::current());
QString renameFiles(AppLanguage language = AppLanguage::current());
QString discardUnsavedEdits(AppLanguage language = AppLanguage::current());
QString discard(AppLanguage language = AppLanguage::current());
QString lutProToolsTitle(AppLanguage language = AppLanguage::current());
QString ratingColorLabelTitle(AppLanguage language = AppLanguage::current());
QString clearLabel(AppLanguage language = AppLanguage::current());
QString noneLabel(AppLanguage language = AppLanguage::current());
QString titleField(AppLanguage language = AppLanguage::current());
QString captionField(AppLanguage language = AppLanguage::current());
QString authorField(AppLanguage language = AppLanguage::current());
QString copyrightField(AppLanguage language = AppLanguage::current());
QString keywordsField(AppLanguage language = AppLanguage::current());
QString exifTimeShift(AppLanguage language = AppLanguage::current());
// The eight cannotShow texts differ by reason, but nothing here maps an error to its text: the
// caller that knows the reason makes the choice. None of them takes a value, so a view that wants
// to name the file has to show the name separately. A new reason needs a new function and row here
// and a new branch in each place that chooses.
QString cannotShowMissing(AppLanguage language = AppLanguage::current());
QString cannotShowNotRegularFile(AppLanguage language = AppLanguage::current());
QString cannotShowUnreadable(AppLanguage language = AppLanguage::current());
QString cannotShowEmpty(AppLanguage language = AppLanguage::current());
QString cannotShowUnsupported(AppLanguage language = AppLanguage::current());
QString cannotShowCorrupt(AppLanguage language = AppLanguage::current());
QString cannotShowTooLarge(AppLanguage language = AppLanguage::current());
QString cannotShowNoSuchFrame(AppLanguage language = AppLanguage::current());
QString windowPinned(AppLanguage language = AppLanguage::current());
QString windowUnpinned(AppLanguage language = AppLanguage::current());
// Clearing has its own text without a value, while ratedStars takes a list, so the caller decides
// between them before it formats any number.
QString ratingCleared(AppLanguage language = AppLanguage::current());
QString labelWord(AppLanguage language = AppLanguage::current());
QString colorLabelCleared(AppLanguage language = AppLanguage::current());
QString analyzingFocus(AppLanguage language = AppLanguage::current());
QString needTwoPhotos(AppLanguage language = AppLanguage::current());
QString computingHashes(AppLanguage language = AppLanguage::current());
QString noSupportedImages(AppLanguage language = AppLanguage::current());
// Takes no values; fileMovedToTrash is the variant that does. Pick by whether there is something
// to fill in.
QString movedToTrash(AppLanguage language = AppLanguage::current());
QString previewRenderFailed(AppLanguage language = AppLanguage::current());
QString editsCopied(AppLanguage language = AppLanguage::current());
QString copyEditsFirst(AppLanguage language = AppLanguage::current());
QString editsPasted(AppLanguage language = AppLanguage::current());
QString savedWord(AppLanguage language = AppLanguage::current());

// The named texts that hold values, filled in before the finished text is looked up: %1 is values[0].
QString columnCount(const QStringList& values, AppLanguage language = AppLanguage::current());
// The number is part of the text by the time it is looked up, so rowCount({"3"}) and
// rowCount({"4"}) are two different keys. A pack that holds the finished text for 3 does not
// thereby answer for 4.
QString rowCount(const QStringList& values, AppLanguage language = AppLanguage::current());
// Values arrive as strings, so the caller formats every number, and the formatting becomes part of
// the lookup key. QString::number(1200) gives "1200", while an American English QLocale gives
// "1,200"; the two finished texts differ, and a pack entry written for one does not match the
// other.
QString startNumber(const QStringList& values, AppLanguage language = AppLanguage::current());
QString fileCount(const QStringList& values, AppLanguage language = AppLanguage::current());
QString thresholdSimilarHint(const QStringList& values, AppLanguage language = AppLanguage::current());
QString groupExact(const QStringList& values, AppLanguage language = AppLanguage::current());
QString groupSimilar(const QStringList& values, AppLanguage language = AppLanguage::current());
// The list type says nothing about how many values the template needs or in what order, so a short
// or swapped list compiles. Read the template's row before writing a call: the first element goes
// to %1, the second to %2, and so on. Reordering the placeholders of a template means checking
// every caller.
QString exportedOverBudget(const QStringList& values, AppLanguage language = AppLanguage::current());
QString batchExported(const QStringList& values, AppLanguage language = AppLanguage::current());
// Success with failures is a text of its own and not a suffix added to batchExported. A text glued
// together from two results would reach no pack as a whole, and its word order would be fixed to
// English.
QString batchExportedWithFailures(const QStringList& values, AppLanguage language = AppLanguage::current());
QString contactSheetPages(const QStringList& values, AppLanguage language = AppLanguage::current());
QString contactSheetPageFiles(const QStringList& values, AppLanguage language = AppLanguage::current());
QString albumPages(const QStringList& values, AppLanguage language = AppLanguage::current());
QString filesRenamed(const QStringList& values, AppLanguage language = AppLanguage::current());
// Still takes a list although its name speaks of no files: the argument has no default, so a call
// without values does not compile.
QString noFilesRenamed(const QStringList& values, AppLanguage language = AppLanguage::current());
QString filenamesReverted(const QStringList& values, AppLanguage language = AppLanguage::current());
QString metadataSaved(const QStringList& values, AppLanguage language = AppLanguage::current());
QString textExtracted(const QStringList& values, AppLanguage language = AppLanguage::current());
QString valueCopied(const QStringList& values, AppLanguage language = AppLanguage::current());
QString metadataCleaned(const QStringList& values, AppLanguage language = AppLanguage::current());
QString codesDetected(const QStringList& values, AppLanguage language = AppLanguage::current());
QString noCodesFound(const QStringList& values, AppLanguage language = AppLanguage::current());
QString ratedStars(const QStringList& values, AppLanguage language = AppLanguage::current());
QString focusScoreWithFaces(const QStringList& values, AppLanguage language = AppLanguage::current());
// The caller chooses between this and focusScoreWithFaces. They are separate templates, so a list
// built for one must not be passed to the other without comparing their placeholders.
QString focusScoreNoFaces(const QStringList& values, AppLanguage language = AppLanguage::current());
QString scoringProgress(const QStringList& values, AppLanguage language = AppLanguage::current());
QString focusScanDone(const QStringList& values, AppLanguage language = AppLanguage::current());
QString hashingProgress(const QStringList& values, AppLanguage language = AppLanguage::current());
QString duplicateGroupsFound(const QStringList& values, AppLanguage language = AppLanguage::current());
QString noDuplicatesFound(const QStringList& values, AppLanguage language = AppLanguage::current());
QString fileMovedToTrash(const QStringList& values, AppLanguage language = AppLanguage::current());
QString renameRecovered(const QStringList& values, AppLanguage language = AppLanguage::current());
QString subfoldersIncluded(const QStringList& values, AppLanguage language = AppLanguage::current());
QString currentFolderOnly(const QStringList& values, AppLanguage language = AppLanguage::current());
QString lutApplied(const QStringList& values, AppLanguage language = AppLanguage::current());

// Display names of the enumerations the window lists. "Portra" is a name, never translated.
QString engineName(BackgroundCutoutEngine engine, AppLanguage language = AppLanguage::current());
// Each of these functions takes its own scoped enum, which does not convert to another enum or
// from an int, so passing the wrong kind of value is a compile error. The opposite change is not
// caught here: a new enumerator compiles against this header unchanged, so the function's
// definition has to be extended by hand.
QString fillStyleName(BackgroundFillStyle style, AppLanguage language = AppLanguage::current());
// Covers the values of PhotoFilterPreset only. A preset name that exists just as a string has no
// enumerator and is shown as it is, without passing through here.
QString presetName(PhotoFilterPreset preset, AppLanguage language = AppLanguage::current());
QString toolName(AnnotationTool tool, AppLanguage language = AppLanguage::current());
QString watermarkPositionName(WatermarkPosition position, AppLanguage language = AppLanguage::current());
QString sortOrderName(FolderSortOrder order, AppLanguage language = AppLanguage::current());
QString colorLabelName(PhotoColorLabel label, AppLanguage language = AppLanguage::current());

// The English and Turkish texts of every named text, in declaration order, for checks and tools.
struct NamedText {
    // A plain character pointer, so comparing it with another by == compares addresses and not
    // letters. Wrap it in a std::string_view first, as the parameter of named() suggests.
    const char* name;
    // The wording here is what the language packs are matched against. Changing a single
    // character, for example three dots to one ellipsis sign, makes the pack languages fall back
    // to English for that text until the packs carry the new wording. In a template the
    // placeholders are still unfilled, so the row shows the pattern and not the finished key.
    const char* en;
    // A row has room for English and Turkish alone. A check of any other language has to start
    // from `en` and go through its pack. In a template, both texts need the same set of
    // placeholders, since one list of values serves either language.
    const char* tr;
};
// A span owns nothing, so the rows have to live in storage that outlasts every caller, such as a
// static array; a span over a local array would dangle on return. Find a row by its name and not
// by a remembered index: a text inserted in the middle moves every later row by one.
std::span<const NamedText> namedTexts();
// The templates are a separate span, so a check meant to cover the whole table has to walk both.
std::span<const NamedText> namedTemplates();
// The named text called `name` (as a table elsewhere names it, e.g. the edit parameters' labels); empty for a
// name the table does not hold.
QString named(std::string_view name, AppLanguage language = AppLanguage::current());

}  // namespace S
