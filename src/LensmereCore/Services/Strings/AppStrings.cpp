#include "LensmereCore/Services/Strings/AppStrings.h"

#include "LensmereCore/Models/AnnotationTool.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Models/PhotoFilterPreset.h"
#include "LensmereCore/Models/WatermarkSettings.h"
#include "LensmereCore/Services/Strings/AppStringCatalog.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"

#include <array>

namespace {

// name, English (the pack key), Turkish.
#define LENSMERE_NAMED_TEXTS(X) \
    X(appSubtitle, "Fast Linux Photo Viewer & Pro Editing Studio", "Hızlı Linux Fotoğraf Görüntüleyici & Pro Düzenleme Stüdyosu") \
    X(openPhotoOrFolder, "Open", "Aç") \
    X(dropHint, "Drop photos or a folder here to start browsing", "Görselleri veya klasörü buraya sürükleyip bırakın") \
    X(dropFormatsHint, "JPG, PNG, HEIC, WebP, AVIF, GIF, TIFF, RAW, PSD · ← / → Folder · G Grid · 2 Compare", "JPG, PNG, HEIC, WebP, AVIF, GIF, TIFF, RAW, PSD · ← / → Klasör · G Galeri · 2 Yan Yana") \
    X(previousPhoto, "Previous (←)", "Önceki (←)") \
    X(nextPhoto, "Next (→)", "Sonraki (→)") \
    X(gridView, "Grid (G)", "Galeri (G)") \
    X(sideBySide, "Side-by-Side (2)", "Yan Yana (2)") \
    X(slideshow, "Slideshow", "Slayt Gösterisi") \
    X(batchProcess, "Batch", "Toplu") \
    X(fitWindow, "Fit", "Sığdır") \
    X(actualSize, "1:1 Actual Size (1)", "1:1 Gerçek Boyut (1)") \
    X(compareSplit, "Compare", "Kıyasla") \
    X(cropMode, "Crop", "Kırp") \
    X(eyedropper, "Color Picker", "Renk Seçici") \
    X(copyImage, "Copy", "Kopyala") \
    X(saveOverwrite, "Save", "Kaydet") \
    X(exportAs, "Export", "Dışa Aktar") \
    X(moveToTrash, "Move to Trash", "Çöpe Taşı") \
    X(revealInFinder, "Show in File Manager", "Dosya Yöneticisinde Göster") \
    X(undo, "Undo", "Geri Al") \
    X(redo, "Redo", "Yinele") \
    X(resetAll, "Reset", "Sıfırla") \
    X(tabAdjust, "Adjust", "Düzenle") \
    X(tabAnnotate, "Markup", "İşaretle") \
    X(tabAI, "AI & BG", "AI & Zemin") \
    X(tabStudio, "Studio", "Stüdyo") \
    X(tabInfo, "EXIF", "EXIF") \
    X(histogramTitle, "RGB Histogram", "RGB Histogram") \
    X(transformTitle, "Transform & Crop", "Döndür & Kırp") \
    X(rotateLeft, "Rotate L", "Sola 90°") \
    X(rotateRight, "Rotate R", "Sağa 90°") \
    X(flipH, "Flip H", "Yatay") \
    X(flipV, "Flip V", "Dikey") \
    X(straighten, "Straighten", "Hizala") \
    X(cropAspect, "Crop Ratio", "Kırpma Oranı") \
    X(applyCrop, "Apply Crop", "Kırpmayı Uygula") \
    X(resetCrop, "Reset Crop", "Kırpmayı Sıfırla") \
    X(autoEnhance, "Auto Enhance", "Oto İyileştir") \
    X(filtersTitle, "Pro Filters", "Pro Filtreler") \
    X(lightColorTitle, "Light, Color & Detail", "Işık, Renk & Detay") \
    X(exposure, "Exposure", "Pozlama") \
    X(brightness, "Brightness", "Parlaklık") \
    X(contrast, "Contrast", "Kontrast") \
    X(saturation, "Saturation", "Doygunluk") \
    X(vibrance, "Vibrance", "Canlılık") \
    X(warmth, "Warmth", "Sıcaklık") \
    X(tint, "Tint (Green/Magenta)", "Ton (Yeşil/Macenta)") \
    X(highlights, "Highlights", "Parlak Alanlar") \
    X(shadows, "Shadows", "Gölgeler") \
    X(clarity, "Clarity", "Netlik (Clarity)") \
    X(sharpness, "Sharpness", "Keskinlik") \
    X(vignette, "Vignette", "Vinyet") \
    X(grain, "Film Grain", "Film Greni") \
    X(markupToolsTitle, "Markup, Spotlight & Redact", "İşaretleme, Spot & Sansür") \
    X(colorTitle, "Color", "Renk") \
    X(strokeWidth, "Stroke", "Kalınlık") \
    X(redactStrength, "Redact Strength", "Gizleme Gücü") \
    X(textInputLabel, "Label Text", "Eklenecek Metin") \
    X(textPlaceholder, "Text to place on image…", "Görsele eklenecek metin…") \
    X(stepNextLabel, "Next Step", "Sonraki Adım") \
    X(clearMarkups, "Clear All", "Hepsini Sil") \
    X(removeSelectedMarkup, "Delete Selected", "Seçiliyi Sil") \
    X(removeLastMarkup, "Remove Last", "Son İşareti Sil") \
    X(markupHint, "Drag to draw. Use 'Select' to click & drag existing markups or press Delete.", "Çizmek için sürükleyin. 'Seç' ile mevcut işaretlere tıklayıp taşıyabilir veya Delete ile silebilirsiniz.") \
    X(bgStudioTitle, "Background Studio (Offline)", "Arka Plan Stüdyosu (Çevrimdışı)") \
    X(bgEngineLabel, "Cutout Engine", "Kesim Motoru") \
    X(bgFillLabel, "New Background", "Yeni Arka Plan") \
    X(removeBackground, "Remove / Replace Background", "Arka Planı Kaldır / Değiştir") \
    X(reapplyBackground, "Recompute Cutout Mask", "Maskeyi Yeniden Hesapla") \
    X(restoreBackground, "Restore Original Background", "Orijinal Arka Planı Geri Al") \
    X(trimTransparent, "Auto-Trim Transparent Borders", "Boş Şeffaf Kenarları Kırp") \
    X(edgeFeather, "Edge Feather", "Kenar Yumuşatma") \
    X(bokehBlur, "Portrait Blur (Bokeh)", "Portre Bulanıklığı (Bokeh)") \
    X(colorTolerance, "Color Tolerance", "Renk Toleransı") \
    X(contiguousFill, "Contiguous Edges Only", "Sadece Dış Kenarlardan Sil") \
    X(pickBgKeyColor, "Pick BG Color from Image", "Görselden Zemin Rengi Seç") \
    X(extractTextOCR, "Extract Text (OCR)", "Görseldeki Metni Oku (OCR)") \
    X(scanBarcodes, "Scan QR & Barcodes", "QR Kod & Barkod Tara") \
    X(captureScreen, "Capture", "Ekran Yakala") \
    X(pasteFromClipboard, "Paste Image (Ctrl+V)", "Panodan Yapıştır (Ctrl+V)") \
    X(copyEdits, "Copy Edits", "Ayarları Kopyala") \
    X(pasteEdits, "Paste Edits", "Ayarları Yapıştır") \
    X(savePreset, "Save Preset", "Ön Ayar Kaydet") \
    X(customPresetsTitle, "My Custom Presets", "Kayıtlı Ön Ayarlarım") \
    X(favoriteToggle, "Favorite (F)", "Favori (F)") \
    X(favoritesOnly, "Favorites Only ♥", "Sadece Favoriler ♥") \
    X(socialCanvasRatio, "Canvas Aspect Ratio", "Sosyal Medya Oranı") \
    X(extractCurrentFrame, "Save Frame as PNG", "Bu Kareyi PNG Kaydet") \
    X(copyExtractedText, "Copy Text", "Metni Kopyala") \
    X(colorPickerTitle, "Pixel Eyedropper", "Piksel Renk Damlası") \
    X(activateEyedropper, "Pick Color from Image", "Görselden Renk Seç") \
    X(eyedropperActiveHint, "Click any pixel on the image.", "Görselde herhangi bir piksele tıklayın.") \
    X(canvasBackdrop, "Canvas Backdrop", "Tuval Zemin Görünümü") \
    X(beautifyTitle, "Screenshot & Social Frame", "Ekran Görüntüsü & Sosyal Çerçeve") \
    X(enableBeautify, "Enable Gradient Frame", "Gradient Çerçeve Aktif") \
    X(showWindowBar, "macOS Window Bar (● ● ●)", "macOS Pencere Çubuğu (● ● ●)") \
    X(paddingLabel, "Padding", "Kenar Boşluğu") \
    X(cornerRadiusLabel, "Corner Radius", "Köşe Yuvarlaklığı") \
    X(shadowLabel, "Shadow Depth", "Gölge Derinliği") \
    X(watermarkTitle, "Watermark Studio", "Filigran (Watermark)") \
    X(enableWatermark, "Enable Watermark", "Filigran Ekle") \
    X(watermarkTextLabel, "Watermark Text", "Filigran Metni") \
    X(opacityLabel, "Opacity", "Opaklık") \
    X(fontSizeLabel, "Font Size", "Yazı Boyutu") \
    X(positionLabel, "Position", "Konum") \
    X(fileInfoTitle, "File Details", "Dosya Bilgileri") \
    X(cameraExifTitle, "Camera & EXIF", "Kamera & EXIF") \
    X(gpsMapTitle, "GPS Location", "GPS Konumu") \
    X(stripExifNow, "Strip EXIF & GPS Metadata", "EXIF & GPS Verilerini Temizle") \
    X(noExifData, "No sensitive EXIF or GPS metadata found.", "Hassas EXIF veya GPS verisi bulunamadı.") \
    X(loadingMap, "Loading map…", "Harita yükleniyor…") \
    X(openInMaps, "Open in Google Maps", "Google Maps'te Aç") \
    X(exportTitle, "Export Image", "Görseli Dışa Aktar") \
    X(batchTitle, "Batch Folder Processor", "Klasör Toplu İşleme") \
    X(formatLabel, "Format", "Format") \
    X(qualityLabel, "Quality", "Kalite") \
    X(resizeToggle, "Resize Dimensions (px)", "Yeniden Boyutlandır (px)") \
    X(maxEdgeLabel, "Max Edge (px)", "Maks. Kenar (px)") \
    X(widthLabel, "Width", "Genişlik") \
    X(heightLabel, "Height", "Yükseklik") \
    X(stripMetadataExport, "Strip EXIF & GPS metadata", "EXIF & GPS konum verilerini temizle") \
    X(applyWatermarkBatch, "Apply active watermark to all images", "Aktif filigranı tüm görsellere uygula") \
    X(estimatedSize, "Estimated Size", "Tahmini Boyut") \
    X(cancel, "Cancel", "Vazgeç") \
    X(exportSave, "Save…", "Kaydet…") \
    X(runBatch, "Export to Folder…", "Klasöre Dışa Aktar…") \
    X(copiedToClipboard, "Image copied to clipboard", "Görsel panoya kopyalandı") \
    X(savedSuccessfully, "Changes saved", "Değişiklikler kaydedildi") \
    X(exportedSuccessfully, "Image exported successfully", "Görsel dışa aktarıldı") \
    X(exifStripped, "EXIF & GPS metadata stripped", "EXIF & GPS verileri temizlendi") \
    X(bgRemoved, "Background isolated — pick a replacement fill or export transparent PNG", "Arka plan işlendi — alttan yeni zemin seçebilir veya PNG kaydedebilirsiniz") \
    X(proToolsMenu, "Pro Tools", "Pro Araçlar") \
    X(focusScoreTitle, "Focus Sharpness & Face Check", "Odak Keskinliği & Yüz Kontrolü") \
    X(analyzeFocusNow, "Analyze Focus Score", "Odak Puanını Ölç") \
    X(scanFolderFocus, "Score Entire Folder", "Tüm Klasörü Puanla") \
    X(showFaceBoxes, "Show Face Focus Boxes", "Yüz Odak Kutularını Göster") \
    X(clippingWarning, "Clipping Zebra", "Pozlama Taşması") \
    X(duplicateFinderTitle, "Duplicate & Similar Finder", "Benzer & Kopya Görsel Bulucu") \
    X(scanDuplicates, "Scan Folder for Duplicates", "Klasörde Benzerleri Tara") \
    X(creativeToolsTitle, "Contact Sheet, Stitch & PDF", "İletişim Sayfası, Birleştirme & PDF") \
    X(batchRenameTitle, "Batch Token Renamer", "Toplu Akıllı Yeniden Adlandırma") \
    X(metadataEditorTitle, "IPTC / EXIF Metadata Editor", "IPTC / EXIF Üstveri Düzenleyici") \
    X(saveMetadataBtn, "Save Metadata to File", "Üstveriyi Dosyaya Kaydet") \
    X(searchExifPlaceholder, "Filter EXIF / IPTC tags…", "EXIF / IPTC etiketlerinde ara…") \
    X(colorProfileLabel, "Color Profile", "Renk Profili") \
    X(targetFileSizeLabel, "Target Max Size (KB)", "Hedef Maks. Boyut (KB)") \
    X(printImage, "Print…", "Yazdır…") \
    X(pinOnTop, "Pin Window on Top", "Pencereyi Üstte Tut") \
    X(includeSubfolders, "Subfolders", "Alt Klasörler") \
    X(gammaLabel, "Gamma", "Gama") \
    X(denoiseLabel, "Noise Reduction", "Gürültü Azaltma") \
    X(invertColorsLabel, "Invert Colors", "Renkleri Ters Çevir") \
    X(upscale2xLabel, "2× Smart Detail Upscale", "2× Akıllı Çözünürlük Artır") \
    X(loadCubeLUT, "Load 3D .cube LUT…", "3D .cube LUT Yükle…") \
    X(clearCubeLUT, "Clear LUT", "LUT Kaldır") \
    X(lutIntensity, "LUT Strength", "LUT Gücü")

constexpr S::NamedText namedTextTable[] = {
#define LENSMERE_ROW(name, en, tr) {#name, en, tr},
    LENSMERE_NAMED_TEXTS(LENSMERE_ROW)
#undef LENSMERE_ROW
};
static_assert(std::size(namedTextTable) == 157, "the string table holds 157 named texts");

// The display-name tables below list the cases in declaration order.
static_assert(caseCount<BackgroundCutoutEngine>() == 3 && caseCount<BackgroundFillStyle>() == 8 &&
              caseCount<PhotoFilterPreset>() == 12 && caseCount<AnnotationTool>() == 15 &&
              caseCount<WatermarkPosition>() == 6 && caseCount<PhotoColorLabel>() == 7 &&
              caseCount<FolderSortOrder>() == 7);

struct Pair {
    const char* en;
    const char* tr;
};

QString lookup(const Pair& pair, AppLanguage language) {
    return S::t(QString::fromUtf8(pair.en), QString::fromUtf8(pair.tr), language);
}

}  // namespace

namespace S {

QString t(const QString& en, const QString& tr, AppLanguage language) {
    return AppStringCatalog::shared().resolve(en, tr, language);
}

#define LENSMERE_DEFINE(name, en, tr) \
    QString name(AppLanguage language) { return lookup({en, tr}, language); }
LENSMERE_NAMED_TEXTS(LENSMERE_DEFINE)
#undef LENSMERE_DEFINE

std::span<const NamedText> namedTexts() { return namedTextTable; }

QString engineName(BackgroundCutoutEngine engine, AppLanguage language) {
    static constexpr std::array<Pair, 3> names{{
        {"Auto AI", "Oto AI"},
        {"Portrait", "Portre"},
        {"Color Key", "Renk Sil"},
    }};
    return lookup(names.at(static_cast<size_t>(engine)), language);
}

QString fillStyleName(BackgroundFillStyle style, AppLanguage language) {
    static constexpr std::array<Pair, 8> names{{
        {"Transparent", "Şeffaf PNG"},
        {"Bokeh Blur", "Portre Bokeh"},
        {"Studio White", "Beyaz Stüdyo"},
        {"Studio Black", "Siyah Stüdyo"},
        {"Sunset", "Gün Batımı"},
        {"Ocean", "Okyanus"},
        {"Aurora", "Aurora"},
        {"Custom", "Özel Renk"},
    }};
    return lookup(names.at(static_cast<size_t>(style)), language);
}

QString presetName(PhotoFilterPreset preset, AppLanguage language) {
    if (preset == PhotoFilterPreset::portra) return QStringLiteral("Portra");
    static constexpr std::array<Pair, 12> names{{
        {"Original", "Orijinal"},
        {"Vivid", "Canlı"},
        {"Cinematic", "Sinematik"},
        {"Warm Film", "Sıcak Film"},
        {"Portra", "Portra"},
        {"Cool Matte", "Serin Mat"},
        {"Moody Dark", "Koyu Dramatik"},
        {"Dramatic", "Dramatik"},
        {"B&W Noir", "S&B Noir"},
        {"B&W Silver", "S&B Gümüş"},
        {"Fade", "Soluk"},
        {"Crisp", "Keskin"},
    }};
    return lookup(names.at(static_cast<size_t>(preset)), language);
}

QString toolName(AnnotationTool tool, AppLanguage language) {
    static constexpr std::array<Pair, 15> names{{
        {"Select", "Seç / Taşı"},
        {"Arrow", "Ok"},
        {"Line", "Çizgi"},
        {"Box", "Kutu"},
        {"Fill Box", "Dolu Kutu"},
        {"Oval", "Daire"},
        {"Highlight", "Fosforlu"},
        {"Spotlight", "Spot Işık"},
        {"Loupe 2×", "Büyüteç 2×"},
        {"Spot Heal", "Leke Sil"},
        {"Pen", "Kalem"},
        {"Text", "Metin"},
        {"Step ①", "Adım ①"},
        {"Blur", "Bulanık"},
        {"Pixelate", "Pikselle"},
    }};
    return lookup(names.at(static_cast<size_t>(tool)), language);
}

QString watermarkPositionName(WatermarkPosition position, AppLanguage language) {
    static constexpr std::array<Pair, 6> names{{
        {"Bottom Right", "Sağ Alt"},
        {"Bottom Left", "Sol Alt"},
        {"Top Right", "Sağ Üst"},
        {"Top Left", "Sol Üst"},
        {"Center", "Merkez"},
        {"Tiled Diagonal", "Çapraz Döşe"},
    }};
    return lookup(names.at(static_cast<size_t>(position)), language);
}

QString sortOrderName(FolderSortOrder order, AppLanguage language) {
    static constexpr std::array<Pair, 7> names{{
        {"Name (A–Z)", "Ad (A–Z)"},
        {"Name (Z–A)", "Ad (Z–A)"},
        {"Newest First", "En Yeni"},
        {"Oldest First", "En Eski"},
        {"Largest Size", "En Büyük Boyut"},
        {"Smallest Size", "En Küçük Boyut"},
        {"Highest Rating ★", "En Yüksek Puan ★"},
    }};
    return lookup(names.at(static_cast<size_t>(order)), language);
}

QString colorLabelName(PhotoColorLabel label, AppLanguage language) {
    static constexpr std::array<Pair, 7> names{{
        {"None", "Yok"},
        {"Red", "Kırmızı"},
        {"Orange", "Turuncu"},
        {"Yellow", "Sarı"},
        {"Green", "Yeşil"},
        {"Blue", "Mavi"},
        {"Purple", "Mor"},
    }};
    return lookup(names.at(static_cast<size_t>(label)), language);
}

}  // namespace S
