#pragma once
// The texts of the editor's output roads, named entries of the string table resolved for the
// interface language (other languages look the English text up). Numbers are written in the
// C locale. Main thread or any thread: pure functions of their arguments and the language.
#include "LensmereApp/ViewModels/Editor/LongJobConvention.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QString>

namespace OutputTexts {

inline QString n(qint64 value) {
    return QString::number(value);
}

inline QString progress(int done, int total) {
    return n(done) + QStringLiteral(" / ") + n(total);
}

inline QString fullRenderFailed() {
    return S::fullRenderFailed();
}
inline QString printFailed() {
    return S::t(QStringLiteral("The picture could not be sent to the printer."),
                QStringLiteral("Görsel yazıcıya gönderilemedi."));
}
inline QString exportedOverBudget(const QString& name, qint64 bytes) {
    return S::exportedOverBudget({n(bytes), name});
}

inline QString noBatchMatches() {
    return S::noBatchMatches();
}
// "✓" only when every file of the run was written; otherwise "⚠" with the number that failed.
inline QString batchResult(int exported, int total, const QString& folder, const QString& elapsed) {
    if (exported == total) return S::batchExported({n(exported), n(total), folder, elapsed});
    return S::batchExportedWithFailures({n(exported), n(total), folder, elapsed, n(total - exported)});
}

inline QString nothingForCreative() {
    return S::nothingToExport();
}
// Page files are named when the sheet went to one file per page.
inline QString contactSheetDetail(int pages, int images, int files) {
    if (files > 0) return S::contactSheetPageFiles({n(pages), n(images), n(files)});
    return S::contactSheetPages({n(pages), n(images)});
}
inline QString albumDetail(int images) {
    return S::albumPages({n(images)});
}
inline QString stripDetail(int width, int height) {
    return n(width) + " × " + n(height) + " px";
}

inline QString renaming() {
    return S::renamingFiles();
}
inline QString renamed(int count, int skipped) {
    return S::filesRenamed({n(count), n(skipped)});
}
inline QString nothingRenamed(int conflicts) {
    return S::noFilesRenamed({n(conflicts)});
}
inline QString reverted(int count) {
    return S::filenamesReverted({n(count)});
}

inline QString writingMetadata() {
    return S::writingMetadata();
}
inline QString metadataSaved(int entries) {
    return S::metadataSaved({n(entries)});
}
inline QString metadataFieldRefused() {
    return S::metadataFieldRefused();
}

// Text recognition runs tesseract on the processor; the progress text names no engine.
inline QString recognizingText() {
    return S::recognizingText();
}
inline QString textExtracted(int lines, const QString& elapsed) {
    return S::textExtracted({n(lines), elapsed});
}
inline QString textCopied() {
    return S::textCopied();
}
inline QString copied(const QString& text) {
    return S::valueCopied({text});
}
inline QString metadataCleaned(qint64 count) {
    return S::metadataCleaned({n(count)});
}
inline QString scanningCodes() {
    return S::scanningCodes();
}
inline QString codesDetected(int count, const QString& elapsed) {
    return S::codesDetected({n(count), elapsed});
}
inline QString noCodesSummary(const QString& elapsed) {
    return S::noCodesFound({elapsed});
}
inline QString noCodesToast() {
    return S::noCodesDetected();
}

inline QString captured() {
    return S::screenshotCaptured();
}
inline QString noCaptureTool() {
    return S::noCaptureTool();
}
inline QString pastedImageOpened() {
    return S::pastedImageOpened();
}
inline QString nothingToPaste() {
    return S::nothingToPaste();
}

}  // namespace OutputTexts
