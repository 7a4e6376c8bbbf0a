#pragma once
// The texts of the editor's output roads, each composed in English and Turkish and resolved for
// the interface language (other languages look the English text up). Numbers are written in the
// C locale. Main thread or any thread: pure functions of their arguments and the language.
#include "LensmereApp/ViewModels/Editor/LongJobConvention.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QString>

namespace OutputTexts {

inline QString n(qint64 value) { return QString::number(value); }

inline QString progress(int done, int total) { return n(done) + QStringLiteral(" / ") + n(total); }

inline QString fullRenderFailed() {
    return S::t(QStringLiteral("The edited image could not be rendered at full size; nothing was written."),
                QStringLiteral("Düzenlenen görsel tam boyutta oluşturulamadı; hiçbir şey yazılmadı."));
}
inline QString printFailed() {
    return S::t(QStringLiteral("The picture could not be sent to the printer."),
                QStringLiteral("Görsel yazıcıya gönderilemedi."));
}
inline QString exportedOverBudget(const QString& name, qint64 bytes) {
    return S::t("⚠ Exported above the size budget (" + n(bytes) + " bytes): " + name,
                "⚠ Boyut sınırının üzerinde aktarıldı (" + n(bytes) + " bayt): " + name);
}

inline QString noBatchMatches() {
    return S::t(QStringLiteral("No images match the selected batch filters."),
                QStringLiteral("Seçilen toplu filtrelere uyan görsel yok."));
}
// "✓" only when every file of the run was written; otherwise "⚠" with the number that failed.
inline QString batchResult(int exported, int total, const QString& folder, const QString& elapsed) {
    if (exported == total)
        return S::t("✓ Exported " + n(exported) + " / " + n(total) + " images to " + folder + " (" + elapsed + ")",
                    "✓ " + n(exported) + " / " + n(total) + " görsel " + folder + " klasörüne aktarıldı (" + elapsed + ")");
    const QString failed = n(total - exported);
    return S::t("⚠ Exported " + n(exported) + " / " + n(total) + " images to " + folder + " (" + elapsed + "), " +
                    failed + " failed",
                "⚠ " + n(exported) + " / " + n(total) + " görsel " + folder + " klasörüne aktarıldı (" + elapsed +
                    "), " + failed + " başarısız");
}

inline QString nothingForCreative() {
    return S::t(QStringLiteral("⚠ No images available for export."), QStringLiteral("⚠ Dışa aktarılacak görsel bulunamadı."));
}
// Page files are named when the sheet went to one file per page.
inline QString contactSheetDetail(int pages, int images, int files) {
    QString en = n(pages) + " page(s) · " + n(images) + " photos";
    QString tr = n(pages) + " sayfa · " + n(images) + " fotoğraf";
    if (files > 0) {
        en += " · " + n(files) + " file(s)";
        tr += " · " + n(files) + " dosya";
    }
    return S::t(en, tr);
}
inline QString albumDetail(int images) { return S::t(n(images) + " PDF page(s)", n(images) + " PDF sayfası"); }
inline QString stripDetail(int width, int height) { return n(width) + " × " + n(height) + " px"; }

inline QString renaming() {
    return S::t(QStringLiteral("Renaming files safely…"), QStringLiteral("Dosyalar güvenle yeniden adlandırılıyor…"));
}
inline QString renamed(int count, int skipped) {
    return S::t("✓ Renamed " + n(count) + " file(s) (" + n(skipped) + " skipped)",
                "✓ " + n(count) + " dosya yeniden adlandırıldı (" + n(skipped) + " atlandı)");
}
inline QString nothingRenamed(int conflicts) {
    return S::t("✓ No files changed (" + n(conflicts) + " conflict(s) skipped)",
                "✓ Hiçbir dosya değişmedi (" + n(conflicts) + " çakışma atlandı)");
}
inline QString reverted(int count) {
    return S::t("✓ Reverted " + n(count) + " filename(s) to original",
                "✓ " + n(count) + " dosya adı orijinaline geri alındı");
}

inline QString writingMetadata() {
    return S::t(QStringLiteral("Writing IPTC/EXIF metadata…"), QStringLiteral("IPTC/EXIF üstverisi yazılıyor…"));
}
inline QString metadataSaved(int entries) {
    return S::t("✓ Metadata saved (" + n(entries) + " tag(s) verified)",
                "✓ Üstveri kaydedildi (" + n(entries) + " etiket doğrulandı)");
}
inline QString metadataFieldRefused() {
    return S::t(QStringLiteral("A metadata field holds a NUL character or is too long; nothing was written."),
                QStringLiteral("Bir üstveri alanı NUL karakteri içeriyor veya çok uzun; hiçbir şey yazılmadı."));
}

// Text recognition runs tesseract on the processor; the progress text names no engine.
inline QString recognizingText() {
    return S::t(QStringLiteral("Recognizing text…"), QStringLiteral("Metin okunuyor…"));
}
inline QString textExtracted(int lines, const QString& elapsed) {
    return S::t("✓ Extracted " + n(lines) + " line(s) (" + elapsed + ")",
                "✓ " + n(lines) + " satır metin çıkarıldı (" + elapsed + ")");
}
inline QString textCopied() {
    return S::t(QStringLiteral("Text copied to clipboard"), QStringLiteral("Metin panoya kopyalandı"));
}
inline QString copied(const QString& text) { return S::t(text + " copied", text + " kopyalandı"); }
inline QString metadataCleaned(qint64 count) {
    return S::t("✓ Cleaned " + n(count) + " sensitive tag(s) — File is now metadata-free",
                "✓ " + n(count) + " hassas etiket temizlendi — Dosya artık temiz");
}
inline QString scanningCodes() {
    return S::t(QStringLiteral("Scanning image for QR & barcodes…"), QStringLiteral("Görselde QR kod ve barkod taranıyor…"));
}
inline QString codesDetected(int count, const QString& elapsed) {
    return S::t("✓ Detected " + n(count) + " code(s) (" + elapsed + ")", "✓ " + n(count) + " kod bulundu (" + elapsed + ")");
}
inline QString noCodesSummary(const QString& elapsed) {
    return S::t("✓ Scan complete (" + elapsed + ") — 0 QR codes or barcodes found",
                "✓ Tarama tamamlandı (" + elapsed + ") — 0 QR kod veya barkod bulundu");
}
inline QString noCodesToast() {
    return S::t(QStringLiteral("No QR code or barcode detected."), QStringLiteral("Görselde QR kod veya barkod bulunamadı."));
}

inline QString captured() {
    return S::t(QStringLiteral("Screenshot captured — ready to annotate or beautify"),
                QStringLiteral("Ekran görüntüsü yakalandı — işaretleyebilir veya çerçeveleyebilirsiniz"));
}
inline QString noCaptureTool() {
    return S::t(QStringLiteral("No screen-capture tool found (desktop portal, gnome-screenshot, grim with slurp, maim)."),
                QStringLiteral("Ekran yakalama aracı bulunamadı (masaüstü portalı, gnome-screenshot, grim ile slurp, maim)."));
}
inline QString pastedImageOpened() {
    return S::t(QStringLiteral("Opened image from clipboard"), QStringLiteral("Panodan görsel açıldı"));
}
inline QString nothingToPaste() {
    return S::t(QStringLiteral("No image found on the clipboard."), QStringLiteral("Panoda yapıştırılacak görsel bulunamadı."));
}

}  // namespace OutputTexts
