/*
 * Supplies the interface's texts in the language the caller asks for, each written here once as an
 * English and a Turkish literal. Two macro lists are the source: every list is expanded once into
 * a table of rows and once into functions named after its rows, so the two cannot drift apart. A
 * call picks a pair of literals, by function, by name or by enum position, and hands it to `t()`,
 * which asks the shared `AppStringCatalog` for the final text. Texts that carry values are filled
 * in both languages before that step. Nothing here remembers a current language: it is an argument
 * of each call, and the only state behind these functions is the catalogue's cache.
 */
#include "LensmereCore/Services/Strings/AppStrings.h"

#include "LensmereCore/Models/AnnotationTool.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"
#include "LensmereCore/Models/PhotoColorLabel.h"
#include "LensmereCore/Models/PhotoFilterPreset.h"
#include "LensmereCore/Models/WatermarkSettings.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Strings/AppStringCatalog.h"

#include <array>

namespace {

// name, English (the pack key), Turkish.
#define LENSMERE_NAMED_TEXTS(X)                                                                                                       \
    X(appSubtitle, "Fast Linux Photo Viewer & Pro Editing Studio",                                                                    \
      "Hızlı Linux Fotoğraf Görüntüleyici & Pro Düzenleme Stüdyosu")                                                                  \
    X(openPhotoOrFolder, "Open", "Aç")                                                                                                \
    X(dropHint, "Drop photos or a folder here to start browsing", "Görselleri veya klasörü buraya sürükleyip bırakın")                \
    X(dropFormatsHint, "JPG, PNG, HEIC, WebP, AVIF, GIF, TIFF, RAW, PSD · ← / → Folder · G Grid · 2 Compare",                         \
      "JPG, PNG, HEIC, WebP, AVIF, GIF, TIFF, RAW, PSD · ← / → Klasör · G Galeri · 2 Yan Yana")                                       \
    X(previousPhoto, "Previous (←)", "Önceki (←)")                                                                                    \
    X(nextPhoto, "Next (→)", "Sonraki (→)")                                                                                           \
    X(gridView, "Grid (G)", "Galeri (G)")                                                                                             \
    X(sideBySide, "Side-by-Side (2)", "Yan Yana (2)")                                                                                 \
    X(slideshow, "Slideshow", "Slayt Gösterisi")                                                                                      \
    X(batchProcess, "Batch", "Toplu")                                                                                                 \
    X(fitWindow, "Fit", "Sığdır")                                                                                                     \
    X(actualSize, "1:1 Actual Size (1)", "1:1 Gerçek Boyut (1)")                                                                      \
    X(compareSplit, "Compare", "Kıyasla")                                                                                             \
    X(cropMode, "Crop", "Kırp")                                                                                                       \
    X(eyedropper, "Color Picker", "Renk Seçici")                                                                                      \
    X(copyImage, "Copy", "Kopyala")                                                                                                   \
    X(saveOverwrite, "Save", "Kaydet")                                                                                                \
    X(exportAs, "Export", "Dışa Aktar")                                                                                               \
    X(moveToTrash, "Move to Trash", "Çöpe Taşı")                                                                                      \
    X(revealInFinder, "Show in File Manager", "Dosya Yöneticisinde Göster")                                                           \
    X(undo, "Undo", "Geri Al")                                                                                                        \
    X(redo, "Redo", "Yinele")                                                                                                         \
    X(resetAll, "Reset", "Sıfırla")                                                                                                   \
    X(tabAdjust, "Adjust", "Düzenle")                                                                                                 \
    X(tabAnnotate, "Markup", "İşaretle")                                                                                              \
    X(tabAI, "AI & BG", "AI & Zemin")                                                                                                 \
    X(tabStudio, "Studio", "Stüdyo")                                                                                                  \
    X(tabInfo, "EXIF", "EXIF")                                                                                                        \
    X(histogramTitle, "RGB Histogram", "RGB Histogram")                                                                               \
    X(transformTitle, "Transform & Crop", "Döndür & Kırp")                                                                            \
    X(rotateLeft, "Rotate L", "Sola 90°")                                                                                             \
    X(rotateRight, "Rotate R", "Sağa 90°")                                                                                            \
    X(flipH, "Flip H", "Yatay")                                                                                                       \
    X(flipV, "Flip V", "Dikey")                                                                                                       \
    X(straighten, "Straighten", "Hizala")                                                                                             \
    X(cropAspect, "Crop Ratio", "Kırpma Oranı")                                                                                       \
    X(applyCrop, "Apply Crop", "Kırpmayı Uygula")                                                                                     \
    X(resetCrop, "Reset Crop", "Kırpmayı Sıfırla")                                                                                    \
    X(autoEnhance, "Auto Enhance", "Oto İyileştir")                                                                                   \
    X(filtersTitle, "Pro Filters", "Pro Filtreler")                                                                                   \
    X(lightColorTitle, "Light, Color & Detail", "Işık, Renk & Detay")                                                                 \
    X(exposure, "Exposure", "Pozlama")                                                                                                \
    X(brightness, "Brightness", "Parlaklık")                                                                                          \
    X(contrast, "Contrast", "Kontrast")                                                                                               \
    X(saturation, "Saturation", "Doygunluk")                                                                                          \
    X(vibrance, "Vibrance", "Canlılık")                                                                                               \
    X(warmth, "Warmth", "Sıcaklık")                                                                                                   \
    X(tint, "Tint (Green/Magenta)", "Ton (Yeşil/Macenta)")                                                                            \
    X(highlights, "Highlights", "Parlak Alanlar")                                                                                     \
    X(shadows, "Shadows", "Gölgeler")                                                                                                 \
    X(clarity, "Clarity", "Netlik (Clarity)")                                                                                         \
    X(sharpness, "Sharpness", "Keskinlik")                                                                                            \
    X(vignette, "Vignette", "Vinyet")                                                                                                 \
    X(grain, "Film Grain", "Film Greni")                                                                                              \
    X(markupToolsTitle, "Markup, Spotlight & Redact", "İşaretleme, Spot & Sansür")                                                    \
    X(colorTitle, "Color", "Renk")                                                                                                    \
    X(strokeWidth, "Stroke", "Kalınlık")                                                                                              \
    X(redactStrength, "Redact Strength", "Gizleme Gücü")                                                                              \
    X(textInputLabel, "Label Text", "Eklenecek Metin")                                                                                \
    X(textPlaceholder, "Text to place on image…", "Görsele eklenecek metin…")                                                         \
    X(stepNextLabel, "Next Step", "Sonraki Adım")                                                                                     \
    X(clearMarkups, "Clear All", "Hepsini Sil")                                                                                       \
    X(removeSelectedMarkup, "Delete Selected", "Seçiliyi Sil")                                                                        \
    X(removeLastMarkup, "Remove Last", "Son İşareti Sil")                                                                             \
    X(markupHint, "Drag to draw. Use 'Select' to click & drag existing markups or press Delete.",                                     \
      "Çizmek için sürükleyin. 'Seç' ile mevcut işaretlere tıklayıp taşıyabilir veya Delete ile silebilirsiniz.")                     \
    X(bgStudioTitle, "Background Studio (Offline)", "Arka Plan Stüdyosu (Çevrimdışı)")                                                \
    X(bgEngineLabel, "Cutout Engine", "Kesim Motoru")                                                                                 \
    X(bgFillLabel, "New Background", "Yeni Arka Plan")                                                                                \
    X(removeBackground, "Remove / Replace Background", "Arka Planı Kaldır / Değiştir")                                                \
    X(reapplyBackground, "Recompute Cutout Mask", "Maskeyi Yeniden Hesapla")                                                          \
    X(restoreBackground, "Restore Original Background", "Orijinal Arka Planı Geri Al")                                                \
    X(trimTransparent, "Auto-Trim Transparent Borders", "Boş Şeffaf Kenarları Kırp")                                                  \
    X(edgeFeather, "Edge Feather", "Kenar Yumuşatma")                                                                                 \
    X(bokehBlur, "Portrait Blur (Bokeh)", "Portre Bulanıklığı (Bokeh)")                                                               \
    X(colorTolerance, "Color Tolerance", "Renk Toleransı")                                                                            \
    X(contiguousFill, "Contiguous Edges Only", "Sadece Dış Kenarlardan Sil")                                                          \
    X(pickBgKeyColor, "Pick BG Color from Image", "Görselden Zemin Rengi Seç")                                                        \
    X(extractTextOCR, "Extract Text (OCR)", "Görseldeki Metni Oku (OCR)")                                                             \
    X(scanBarcodes, "Scan QR & Barcodes", "QR Kod & Barkod Tara")                                                                     \
    X(captureScreen, "Capture", "Ekran Yakala")                                                                                       \
    X(pasteFromClipboard, "Paste Image (Ctrl+V)", "Panodan Yapıştır (Ctrl+V)")                                                        \
    X(copyEdits, "Copy Edits", "Ayarları Kopyala")                                                                                    \
    X(pasteEdits, "Paste Edits", "Ayarları Yapıştır")                                                                                 \
    X(savePreset, "Save Preset", "Ön Ayar Kaydet")                                                                                    \
    X(customPresetsTitle, "My Custom Presets", "Kayıtlı Ön Ayarlarım")                                                                \
    X(favoriteToggle, "Favorite (F)", "Favori (F)")                                                                                   \
    X(favoritesOnly, "Favorites Only ♥", "Sadece Favoriler ♥")                                                                        \
    X(socialCanvasRatio, "Canvas Aspect Ratio", "Sosyal Medya Oranı")                                                                 \
    X(extractCurrentFrame, "Save Frame as PNG", "Bu Kareyi PNG Kaydet")                                                               \
    X(copyExtractedText, "Copy Text", "Metni Kopyala")                                                                                \
    X(colorPickerTitle, "Pixel Eyedropper", "Piksel Renk Damlası")                                                                    \
    X(activateEyedropper, "Pick Color from Image", "Görselden Renk Seç")                                                              \
    X(eyedropperActiveHint, "Click any pixel on the image.", "Görselde herhangi bir piksele tıklayın.")                               \
    X(canvasBackdrop, "Canvas Backdrop", "Tuval Zemin Görünümü")                                                                      \
    X(beautifyTitle, "Screenshot & Social Frame", "Ekran Görüntüsü & Sosyal Çerçeve")                                                 \
    X(enableBeautify, "Enable Gradient Frame", "Gradient Çerçeve Aktif")                                                              \
    X(showWindowBar, "macOS Window Bar (● ● ●)", "macOS Pencere Çubuğu (● ● ●)")                                                      \
    X(paddingLabel, "Padding", "Kenar Boşluğu")                                                                                       \
    X(cornerRadiusLabel, "Corner Radius", "Köşe Yuvarlaklığı")                                                                        \
    X(shadowLabel, "Shadow Depth", "Gölge Derinliği")                                                                                 \
    X(watermarkTitle, "Watermark Studio", "Filigran (Watermark)")                                                                     \
    X(enableWatermark, "Enable Watermark", "Filigran Ekle")                                                                           \
    X(watermarkTextLabel, "Watermark Text", "Filigran Metni")                                                                         \
    X(opacityLabel, "Opacity", "Opaklık")                                                                                             \
    X(fontSizeLabel, "Font Size", "Yazı Boyutu")                                                                                      \
    X(positionLabel, "Position", "Konum")                                                                                             \
    X(fileInfoTitle, "File Details", "Dosya Bilgileri")                                                                               \
    X(cameraExifTitle, "Camera & EXIF", "Kamera & EXIF")                                                                              \
    X(gpsMapTitle, "GPS Location", "GPS Konumu")                                                                                      \
    X(stripExifNow, "Strip EXIF & GPS Metadata", "EXIF & GPS Verilerini Temizle")                                                     \
    X(noExifData, "No sensitive EXIF or GPS metadata found.", "Hassas EXIF veya GPS verisi bulunamadı.")                              \
    X(loadingMap, "Loading map…", "Harita yükleniyor…")                                                                               \
    X(openInMaps, "Open in Google Maps", "Google Maps'te Aç")                                                                         \
    X(exportTitle, "Export Image", "Görseli Dışa Aktar")                                                                              \
    X(batchTitle, "Batch Folder Processor", "Klasör Toplu İşleme")                                                                    \
    X(formatLabel, "Format", "Format")                                                                                                \
    X(qualityLabel, "Quality", "Kalite")                                                                                              \
    X(resizeToggle, "Resize Dimensions (px)", "Yeniden Boyutlandır (px)")                                                             \
    X(maxEdgeLabel, "Max Edge (px)", "Maks. Kenar (px)")                                                                              \
    X(widthLabel, "Width", "Genişlik")                                                                                                \
    X(heightLabel, "Height", "Yükseklik")                                                                                             \
    X(stripMetadataExport, "Strip EXIF & GPS metadata", "EXIF & GPS konum verilerini temizle")                                        \
    X(applyWatermarkBatch, "Apply active watermark to all images", "Aktif filigranı tüm görsellere uygula")                           \
    X(estimatedSize, "Estimated Size", "Tahmini Boyut")                                                                               \
    X(cancel, "Cancel", "Vazgeç")                                                                                                     \
    X(exportSave, "Save…", "Kaydet…")                                                                                                 \
    X(runBatch, "Export to Folder…", "Klasöre Dışa Aktar…")                                                                           \
    X(copiedToClipboard, "Image copied to clipboard", "Görsel panoya kopyalandı")                                                     \
    X(savedSuccessfully, "Changes saved", "Değişiklikler kaydedildi")                                                                 \
    X(exportedSuccessfully, "Image exported successfully", "Görsel dışa aktarıldı")                                                   \
    X(exifStripped, "EXIF & GPS metadata stripped", "EXIF & GPS verileri temizlendi")                                                 \
    X(bgRemoved, "Background isolated — pick a replacement fill or export transparent PNG",                                           \
      "Arka plan işlendi — alttan yeni zemin seçebilir veya PNG kaydedebilirsiniz")                                                   \
    X(proToolsMenu, "Pro Tools", "Pro Araçlar")                                                                                       \
    X(focusScoreTitle, "Focus Sharpness & Face Check", "Odak Keskinliği & Yüz Kontrolü")                                              \
    X(analyzeFocusNow, "Analyze Focus Score", "Odak Puanını Ölç")                                                                     \
    X(scanFolderFocus, "Score Entire Folder", "Tüm Klasörü Puanla")                                                                   \
    X(showFaceBoxes, "Show Face Focus Boxes", "Yüz Odak Kutularını Göster")                                                           \
    X(clippingWarning, "Clipping Zebra", "Pozlama Taşması")                                                                           \
    X(duplicateFinderTitle, "Duplicate & Similar Finder", "Benzer & Kopya Görsel Bulucu")                                             \
    X(scanDuplicates, "Scan Folder for Duplicates", "Klasörde Benzerleri Tara")                                                       \
    X(creativeToolsTitle, "Contact Sheet, Stitch & PDF", "İletişim Sayfası, Birleştirme & PDF")                                       \
    X(batchRenameTitle, "Batch Token Renamer", "Toplu Akıllı Yeniden Adlandırma")                                                     \
    X(metadataEditorTitle, "IPTC / EXIF Metadata Editor", "IPTC / EXIF Üstveri Düzenleyici")                                          \
    X(saveMetadataBtn, "Save Metadata to File", "Üstveriyi Dosyaya Kaydet")                                                           \
    X(searchExifPlaceholder, "Filter EXIF / IPTC tags…", "EXIF / IPTC etiketlerinde ara…")                                            \
    X(colorProfileLabel, "Color Profile", "Renk Profili")                                                                             \
    X(targetFileSizeLabel, "Target Max Size (KB)", "Hedef Maks. Boyut (KB)")                                                          \
    X(printImage, "Print…", "Yazdır…")                                                                                                \
    X(pinOnTop, "Pin Window on Top", "Pencereyi Üstte Tut")                                                                           \
    X(includeSubfolders, "Subfolders", "Alt Klasörler")                                                                               \
    X(gammaLabel, "Gamma", "Gama")                                                                                                    \
    X(denoiseLabel, "Noise Reduction", "Gürültü Azaltma")                                                                             \
    X(invertColorsLabel, "Invert Colors", "Renkleri Ters Çevir")                                                                      \
    X(upscale2xLabel, "2× Smart Detail Upscale", "2× Akıllı Çözünürlük Artır")                                                        \
    X(loadCubeLUT, "Load 3D .cube LUT…", "3D .cube LUT Yükle…")                                                                       \
    X(clearCubeLUT, "Clear LUT", "LUT Kaldır")                                                                                        \
    X(lutIntensity, "LUT Strength", "LUT Gücü")                                                                                       \
    X(noSalientSubject,                                                                                                               \
      "No salient foreground subject detected — try 'Magic Color Key' mode for flat/solid backgrounds.",                              \
      "Ön plan nesnesi algılanamadı — düz zeminler için 'Sihirli Renk Silici' modunu deneyin.")                                       \
    X(foregroundMaskFailed, "Could not generate foreground mask.", "Ön plan maskesi oluşturulamadı.")                                 \
    X(noReadableText, "No readable text detected in this image.", "Görselde okunabilir metin bulunamadı.")                            \
    X(filmstrip, "Filmstrip", "Film Şeridi")                                                                                          \
    X(inspector, "Inspector", "Denetleyici")                                                                                          \
    X(byMaker, "by Kestrolyn", "Kestrolyn tarafından")                                                                                \
    X(feedbackButtonHelp, "Listening to you — Report a bug or share an idea",                                                         \
      "Sizi dinliyoruz — Hata bildir veya fikir paylaş")                                                                              \
    X(addedToFavorites, "Added to Favorites ♥", "Favorilere eklendi ♥")                                                               \
    X(removedFromFavorites, "Removed from Favorites", "Favorilerden çıkarıldı")                                                       \
    X(shuffleOn, "Shuffle: ON ✓", "Karıştır: AÇIK ✓")                                                                                 \
    X(shuffleOff, "Shuffle: OFF", "Karıştır: KAPALI")                                                                                 \
    X(slideshowSpeed, "Slideshow Speed", "Slayt Hızı")                                                                                \
    X(autoDpi, "Auto", "Oto")                                                                                                         \
    X(maxBudgetLabel, "Max Budget (KB)", "Maks. Bütçe (KB)")                                                                          \
    X(contactSheet, "Contact Sheet", "İletişim Sayfası")                                                                              \
    X(stripStitcher, "Strip Stitcher", "Görsel Birleştir")                                                                            \
    X(multiPagePdf, "Multi-Page PDF", "Çok Sayfalı PDF")                                                                              \
    X(horizontalStrip, "Horizontal Strip →", "Yatay Şerit →")                                                                         \
    X(verticalStrip, "Vertical Strip ↓", "Dikey Şerit ↓")                                                                             \
    X(buildingPrefix, "Building: ", "Oluşturuluyor: ")                                                                                \
    X(keepCase, "Keep", "Koru")                                                                                                       \
    X(lowercaseCase, "lowercase", "küçük harf")                                                                                       \
    X(uppercaseCase, "UPPERCASE", "BÜYÜK HARF")                                                                                       \
    X(imagesWord, "images", "görsel")                                                                                                 \
    X(anyRating, "Any", "Tümü")                                                                                                       \
    X(minRating, "Min Rating", "Min. Yıldız")                                                                                         \
    X(colorLabel, "Color Label", "Renk Etiketi")                                                                                      \
    X(close, "Close", "Kapat")                                                                                                        \
    X(thresholdExactHint, "0 = Exact visual duplicates only", "0 = Yalnızca birebir kopyalar")                                        \
    X(similarityThresholdTitle, "Similarity Threshold (Hamming Distance)", "Benzerlik Eşiği (Hamming Mesafesi)")                      \
    X(viewButton, "View", "Aç")                                                                                                       \
    X(pixelDiff, "Pixel Diff", "Piksel Farkı")                                                                                        \
    X(blinkAB, "Blink A/B", "Göz Kırp A/B")                                                                                           \
    X(stopAuto, "Stop Auto", "Durdur")                                                                                                \
    X(autoBlink, "Auto Blink", "Oto Kırp")                                                                                            \
    X(fileTitle, "File", "Dosya")                                                                                                     \
    X(dimensionsLabel, "Dimensions", "Boyut")                                                                                         \
    X(fileSizeLabel, "Size", "Dosya Boyutu")                                                                                          \
    X(profileLabel, "Profile", "Profil")                                                                                              \
    X(savingMetadata, "Saving…", "Kaydediliyor…")                                                                                     \
    X(brushSize, "Brush Size", "Fırça Boyutu")                                                                                        \
    X(presetNamePlaceholder, "Preset name…", "Ön ayar adı…")                                                                          \
    X(darkBackdrop, "Dark", "Koyu")                                                                                                   \
    X(checkerboardBackdrop, "Grid", "Şeffaf")                                                                                         \
    X(lightBackdrop, "Light", "Açık")                                                                                                 \
    X(allStars, "All ★", "Tümü ★")                                                                                                    \
    X(languageMenu, "Language", "Dil")                                                                                                \
    X(editMenu, "Edit", "Düzen")                                                                                                      \
    X(navigateMenu, "Navigate", "Görünüm")                                                                                            \
    X(helpMenu, "Help", "Yardım")                                                                                                     \
    X(sendFeedbackMenuItem, "Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…")                                                \
    X(fullRenderFailed, "The edited image could not be rendered at full size; nothing was written.",                                  \
      "Düzenlenen görsel tam boyutta oluşturulamadı; hiçbir şey yazılmadı.")                                                          \
    X(noBatchMatches, "No images match the selected batch filters.", "Seçilen toplu filtrelere uyan görsel yok.")                     \
    X(nothingToExport, "⚠ No images available for export.", "⚠ Dışa aktarılacak görsel bulunamadı.")                                  \
    X(renamingFiles, "Renaming files safely…", "Dosyalar güvenle yeniden adlandırılıyor…")                                            \
    X(writingMetadata, "Writing IPTC/EXIF metadata…", "IPTC/EXIF üstverisi yazılıyor…")                                               \
    X(metadataFieldRefused, "A metadata field holds a NUL character or is too long; nothing was written.",                            \
      "Bir üstveri alanı NUL karakteri içeriyor veya çok uzun; hiçbir şey yazılmadı.")                                                \
    X(recognizingText, "Recognizing text…", "Metin okunuyor…")                                                                        \
    X(textCopied, "Text copied to clipboard", "Metin panoya kopyalandı")                                                              \
    X(scanningCodes, "Scanning image for QR & barcodes…", "Görselde QR kod ve barkod taranıyor…")                                     \
    X(noCodesDetected, "No QR code or barcode detected.", "Görselde QR kod veya barkod bulunamadı.")                                  \
    X(screenshotCaptured, "Screenshot captured — ready to annotate or beautify",                                                      \
      "Ekran görüntüsü yakalandı — işaretleyebilir veya çerçeveleyebilirsiniz")                                                       \
    X(noCaptureTool, "No screen-capture tool found (desktop portal, gnome-screenshot, grim with slurp, maim).",                       \
      "Ekran yakalama aracı bulunamadı (masaüstü portalı, gnome-screenshot, grim ile slurp, maim).")                                  \
    X(pastedImageOpened, "Opened image from clipboard", "Panodan görsel açıldı")                                                      \
    X(nothingToPaste, "No image found on the clipboard.", "Panoda yapıştırılacak görsel bulunamadı.")                                 \
    X(gridSearchPlaceholder, "Filter folder by filename…", "Klasörde ara…")                                                           \
    X(colorKeyPickHint, "Click the background color to remove", "Silmek istediğiniz arka plan rengine tıklayın")                      \
    X(beforeLabel, "BEFORE", "ÖNCESİ")                                                                                                \
    X(afterLabel, "AFTER", "SONRASI")                                                                                                 \
    X(processingLocally, "Processing on this computer…", "Bu bilgisayarda işleniyor…")                                                \
    X(imageFilesFilter, "Images", "Görseller")                                                                                        \
    X(allFilesFilter, "All files", "Tüm dosyalar")                                                                                    \
    X(gainLabel, "Gain", "Kazanç")                                                                                                    \
    X(swapAB, "Swap A ↔ B", "A ↔ B Değiştir")                                                                                         \
    X(prevB, "Prev B", "Önceki B")                                                                                                    \
    X(nextB, "Next B", "Sonraki B")                                                                                                   \
    X(diffCaption, "Amplified Pixel Difference (Black = Identical)",                                                                  \
      "Güçlendirilmiş Piksel Farkı (Siyah = Birebir Aynı)")                                                                           \
    X(sheetHeaderPlaceholder, "Sheet Header Title", "Sayfa Başlığı")                                                                  \
    X(showFilenamesToggle, "Show filenames under thumbnails", "Küçük resim altında dosya adını göster")                               \
    X(showDimensionsToggle, "Show pixel dimensions & file size", "Piksel boyutu ve dosya boyutunu göster")                            \
    X(darkPageToggle, "Dark studio page background", "Koyu stüdyo sayfa zemini")                                                      \
    X(directionLabel, "Direction", "Yön")                                                                                             \
    X(gapPx, "Gap (px)", "Boşluk (px)")                                                                                               \
    X(uniformEdgeLabel, "Uniform Cross Edge (px)", "Eşit Kenar Yüksekliği/Genişliği (px)")                                            \
    X(darkGapsToggle, "Dark background behind gaps", "Boşluklarda koyu arka plan")                                                    \
    X(albumDescription,                                                                                                               \
      "Combines all photos in this folder (or favorites only) into a single high-resolution multi-page PDF album.",                   \
      "Klasördeki tüm fotoğrafları (veya yalnızca favorileri) tek bir yüksek çözünürlüklü çok sayfalı PDF albümünde " \
      "birleştirir.")                                                                                                                 \
    X(generateSave, "Generate & Save…", "Oluştur ve Kaydet…")                                                                         \
    X(filenamePattern, "Filename Pattern", "Dosya Adı Şablonu")                                                                       \
    X(findText, "Find text", "Bul")                                                                                                   \
    X(replaceWith, "Replace with", "Değiştir")                                                                                        \
    X(caseLabel, "Case", "Harf Biçimi")                                                                                               \
    X(undoLastRename, "Undo Last Rename", "Son Adlandırmayı Geri Al")                                                                 \
    X(renameFiles, "Rename Files", "Dosyaları Yeniden Adlandır")                                                                      \
    X(discardUnsavedEdits, "Discard unsaved edits?", "Kaydedilmemiş düzenlemeler silinsin mi?")                                       \
    X(discard, "Discard", "Sil")                                                                                                      \
    X(lutProToolsTitle, "3D LUT & Pro Tools", "3D LUT & Pro Araçlar")                                                                 \
    X(ratingColorLabelTitle, "Rating & Color Label", "Yıldız Puanı & Renk Etiketi")                                                   \
    X(clearLabel, "Clear", "Temizle")                                                                                                 \
    X(noneLabel, "None", "Yok")                                                                                                       \
    X(titleField, "Title / Headline", "Başlık")                                                                                       \
    X(captionField, "Caption / Description", "Açıklama")                                                                              \
    X(authorField, "Author / Photographer", "Yazar / Fotoğrafçı")                                                                     \
    X(copyrightField, "Copyright Notice", "Telif Hakkı")                                                                              \
    X(keywordsField, "Keywords (comma-separated)", "Anahtar kelimeler (virgülle)")                                                    \
    X(exifTimeShift, "EXIF Time Shift", "EXIF Saat Kaydır")                                                                           \
    X(cannotShowMissing, "Cannot show “%1”: the file is no longer there.",                                                            \
      "“%1” gösterilemiyor: dosya artık yerinde değil.")                                                                              \
    X(cannotShowNotRegularFile, "Cannot show “%1”: it is not a regular file.",                                                        \
      "“%1” gösterilemiyor: normal bir dosya değil.")                                                                                 \
    X(cannotShowUnreadable, "Cannot show “%1”: the file cannot be read.", "“%1” gösterilemiyor: dosya okunamıyor.")                   \
    X(cannotShowEmpty, "Cannot show “%1”: the file is empty.", "“%1” gösterilemiyor: dosya boş.")                                     \
    X(cannotShowUnsupported, "Cannot show “%1”: its format is not supported.",                                                        \
      "“%1” gösterilemiyor: biçimi desteklenmiyor.")                                                                                  \
    X(cannotShowCorrupt, "Cannot show “%1”: the file is damaged or incomplete.",                                                      \
      "“%1” gösterilemiyor: dosya bozuk ya da eksik.")                                                                                \
    X(cannotShowTooLarge, "Cannot show “%1”: the image is too large to open.",                                                        \
      "“%1” gösterilemiyor: görüntü açılamayacak kadar büyük.")                                                                       \
    X(cannotShowNoSuchFrame, "Cannot show “%1”: the file holds no picture.",                                                          \
      "“%1” gösterilemiyor: dosyada görüntü yok.")                                                                                    \
    X(windowPinned, "Window pinned always on top", "Pencere en üstte sabitlendi")                                                     \
    X(windowUnpinned, "Window unpinned", "Üstte sabitleme kaldırıldı")                                                                \
    X(ratingCleared, "Rating cleared", "Yıldız puanı kaldırıldı")                                                                     \
    X(labelWord, "Label", "Etiket")                                                                                                   \
    X(colorLabelCleared, "Color label cleared", "Renk etiketi kaldırıldı")                                                            \
    X(analyzingFocus, "Analyzing edge sharpness & faces…", "Keskinlik ve yüz odağı analiz ediliyor…")                                 \
    X(needTwoPhotos, "✓ Need at least 2 photos in the folder to compare.",                                                            \
      "✓ Karşılaştırmak için klasörde en az 2 görsel gerekli.")                                                                       \
    X(computingHashes, "1/2 Computing perceptual hashes…", "1/2 Görsel parmak izleri hesaplanıyor…")                                  \
    X(noSupportedImages, "No supported images found.", "Desteklenen görsel bulunamadı.")                                              \
    X(movedToTrash, "Moved to Trash", "Dosya Çöp Kutusu'na taşındı")                                                                  \
    X(previewRenderFailed, "The preview could not be rendered.", "Önizleme oluşturulamadı.")                                          \
    X(editsCopied, "Edit adjustments copied (paste with Ctrl+Alt+V)",                                                                 \
      "Düzenleme ayarları kopyalandı (Ctrl+Alt+V ile yapıştırın)")                                                                    \
    X(copyEditsFirst, "Copy adjustments from a photo first.", "Önce başka bir fotoğraftan ayarları kopyalayın.")                      \
    X(editsPasted, "Adjustments pasted", "Düzenleme ayarları uygulandı")                                                              \
    X(savedWord, "saved", "kaydedildi")

// name, English, Turkish of the texts that hold values: %1, %2 … are filled in both languages before the finished
// text is looked up, so the packs' templates see it as they see any composed text.
#define LENSMERE_NAMED_TEMPLATES(X)                                                                                   \
    X(columnCount, "Columns: %1", "Sütun: %1")                                                                        \
    X(rowCount, "Rows: %1", "Satır: %1")                                                                              \
    X(startNumber, "Start: %1", "Başla: %1")                                                                          \
    X(fileCount, "%1 files", "%1 dosya")                                                                              \
    X(thresholdSimilarHint, "≤ %1 bits = Exact + similar burst shots", "≤ %1 bit = Birebir + seri benzer çekimler")   \
    X(groupExact, "Group #%1 · Exact Duplicate", "Grup #%1 · Birebir Kopya")                                          \
    X(groupSimilar, "Group #%1 · Similar (d ≤ %2)", "Grup #%1 · Benzer (d ≤ %2)")                                     \
    X(exportedOverBudget, "⚠ Exported above the size budget (%1 bytes): %2",                                          \
      "⚠ Boyut sınırının üzerinde aktarıldı (%1 bayt): %2")                                                           \
    X(batchExported, "✓ Exported %1 / %2 images to %3 (%4)", "✓ %1 / %2 görsel %3 klasörüne aktarıldı (%4)")          \
    X(batchExportedWithFailures, "⚠ Exported %1 / %2 images to %3 (%4), %5 failed",                                   \
      "⚠ %1 / %2 görsel %3 klasörüne aktarıldı (%4), %5 başarısız")                                                   \
    X(contactSheetPages, "%1 page(s) · %2 photos", "%1 sayfa · %2 fotoğraf")                                          \
    X(contactSheetPageFiles, "%1 page(s) · %2 photos · %3 file(s)", "%1 sayfa · %2 fotoğraf · %3 dosya")              \
    X(albumPages, "%1 PDF page(s)", "%1 PDF sayfası")                                                                 \
    X(filesRenamed, "✓ Renamed %1 file(s) (%2 skipped)", "✓ %1 dosya yeniden adlandırıldı (%2 atlandı)")              \
    X(noFilesRenamed, "✓ No files changed (%1 conflict(s) skipped)", "✓ Hiçbir dosya değişmedi (%1 çakışma atlandı)") \
    X(filenamesReverted, "✓ Reverted %1 filename(s) to original", "✓ %1 dosya adı orijinaline geri alındı")           \
    X(metadataSaved, "✓ Metadata saved (%1 tag(s) verified)", "✓ Üstveri kaydedildi (%1 etiket doğrulandı)")          \
    X(textExtracted, "✓ Extracted %1 line(s) (%2)", "✓ %1 satır metin çıkarıldı (%2)")                                \
    X(valueCopied, "%1 copied", "%1 kopyalandı")                                                                      \
    X(metadataCleaned, "✓ Cleaned %1 sensitive tag(s) — File is now metadata-free",                                   \
      "✓ %1 hassas etiket temizlendi — Dosya artık temiz")                                                            \
    X(codesDetected, "✓ Detected %1 code(s) (%2)", "✓ %1 kod bulundu (%2)")                                           \
    X(noCodesFound, "✓ Scan complete (%1) — 0 QR codes or barcodes found",                                            \
      "✓ Tarama tamamlandı (%1) — 0 QR kod veya barkod bulundu")                                                      \
    X(ratedStars, "Rated %1 ★", "%1 ★ puan verildi")                                                                  \
    X(focusScoreWithFaces, "✓ Focus Score: %1/100 (%2 face(s) · %3)", "✓ Odak Puanı: %1/100 (%2 yüz · %3)")           \
    X(focusScoreNoFaces, "✓ Focus Score: %1/100 (no faces · %2)", "✓ Odak Puanı: %1/100 (yüz yok · %2)")              \
    X(scoringProgress, "Scoring %1 / %2…", "Puanlanıyor %1 / %2…")                                                    \
    X(focusScanDone, "✓ Scored %1 photos — %2 sharp (≥52) in %3", "✓ %1 fotoğraf puanlandı — %2 keskin (≥52) · %3")   \
    X(hashingProgress, "1/2 Hashing %1 / %2 images…", "1/2 Taranıyor %1 / %2 görsel…")                                \
    X(duplicateGroupsFound, "✓ Found %1 group(s) covering %2 photos (%3)",                                            \
      "✓ %1 grupta toplam %2 benzer/kopya fotoğraf bulundu (%3)")                                                     \
    X(noDuplicatesFound, "✓ Scanned %1 photos (%2) — 0 duplicates or similar shots found",                            \
      "✓ %1 fotoğraf tarandı (%2) — 0 kopya veya benzer çekim bulundu")                                               \
    X(fileMovedToTrash, "Moved %1 to Trash", "%1 Çöp Kutusu'na taşındı")                                              \
    X(renameRecovered, "Recovered %1 file(s) from an interrupted rename.",                                            \
      "Yarım kalan yeniden adlandırmadan %1 dosya kurtarıldı.")                                                       \
    X(subfoldersIncluded, "Subfolders included (%1 images)", "Alt klasörler dahil edildi (%1 görsel)")                \
    X(currentFolderOnly, "Current folder only (%1 images)", "Yalnızca geçerli klasör (%1 görsel)")                    \
    X(lutApplied, "Applied 3D LUT: %1", "3D LUT uygulandı: %1")

// Expands the first list into rows: `#name` turns the identifier into a string, so the `undo`
// entry becomes {"undo", "Undo", "Geri Al"}. Rows keep the order of the list. The table is built
// at compile time and lives as long as the program, which is what lets `namedTexts()` hand out a
// view of it without copying. The row macro is undefined right after use, because the template
// table defines the same macro name again.
constexpr S::NamedText namedTextTable[] = {
#define LENSMERE_ROW(name, en, tr) {#name, en, tr},
    LENSMERE_NAMED_TEXTS(LENSMERE_ROW)
#undef LENSMERE_ROW
};
// Adding or removing a text stops the build until this number is changed too, so a row cannot
// appear or vanish unnoticed, for instance through a lost line continuation in the long macro. It
// counts rows and checks nothing about their wording. A repeated name is caught elsewhere: the
// list also defines one function per name, and two functions with the same name and parameter
// would not compile.
static_assert(std::size(namedTextTable) == 285, "the string table holds 285 named texts");

// Holds the templates as written, with "%1" and its followers still in them. It is kept apart from
// the table above because these texts make sense only once values are put in: `named()` searches
// only the other table and so never returns an unfilled "%1 files". The row count check above does
// not cover this table.
constexpr S::NamedText namedTemplateTable[] = {
#define LENSMERE_ROW(name, en, tr) {#name, en, tr},
    LENSMERE_NAMED_TEMPLATES(LENSMERE_ROW)
#undef LENSMERE_ROW
};

// The display-name tables below list the cases in declaration order.
static_assert(caseCount<BackgroundCutoutEngine>() == 3 && caseCount<BackgroundFillStyle>() == 8 &&
              caseCount<PhotoFilterPreset>() == 12 && caseCount<AnnotationTool>() == 15 &&
              caseCount<WatermarkPosition>() == 6 && caseCount<PhotoColorLabel>() == 7 &&
              caseCount<FolderSortOrder>() == 7);

// An English and Turkish literal travelling together, so that a lookup cannot mix up the halves of
// two different texts. It owns nothing: both members point at string literals, which last for the
// whole program. Holding plain pointers also keeps it usable in `constexpr` arrays, which the
// display-name functions below rely on, whereas a `QString` would have to be built at run time.
struct Pair {
    // UTF-8, and more than a display text: it is the key under which language packs store their
    // translation. Changing a word, a dash or an ellipsis here makes a different key, so packs
    // that still carry the old wording no longer match and their users see the English text until
    // the packs are updated.
    const char* en;
    // UTF-8, and used for Turkish itself, which is answered from here and not from packs. An empty
    // literal would show the English text to Turkish users, by the contract of `resolve()`. For
    // the pack languages the last resort is English, so this text does not turn up there.
    const char* tr;
};

// The common step for texts without values: the one-argument functions made from the first list,
// `named()` and the enum display names come through here. It stands before `namespace S` is opened
// in this file, so the call to `S::t` depends on the declaration from the included header, the
// definition coming further down.
QString lookup(const Pair& pair, AppLanguage language) {
    // Both literals are decoded before the language is looked at, since `t()` takes both and
    // leaves the choice to the catalogue. The decoding has to be UTF-8 because the literals hold
    // characters such as "←", "ş" and "★"; read as Latin-1, each of them would come out as two or
    // three wrong characters. The resulting strings own their data.
    return S::t(QString::fromUtf8(pair.en), QString::fromUtf8(pair.tr), language);
}

// %1 … %9 replaced by the values in one pass, so a value that itself holds "%2" stays as it is.
QString filledIn(const char* text, const QStringList& values) {
    // Decoding comes first so that the loop walks over UTF-16 units and not bytes: "✓" is one step
    // here, though it takes three bytes in the literal. A character that needs two units is still
    // copied intact, since its halves are appended one after the other in their original order and
    // neither can be mistaken for "%" or a digit.
    const QString source = QString::fromUtf8(text);
    QString out;
    // Only an estimate that saves reallocations, with 16 units allowed for each value: "%1 copied"
    // with one value reserves 9 + 16 = 25. A longer value, such as a long file name, makes the
    // string grow as usual, so the number has no effect on the result.
    out.reserve(source.size() + 16 * values.size());
    // The index moves by one for an ordinary character and by two for a placeholder that gets
    // filled, the second step being taken inside the body. Only `source` is scanned and only `out`
    // is written, which is why inserted text is not examined again.
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        // The bounds test must stand before the two reads of the next character, otherwise a text
        // ending in "%" would read past its end. Only "%1" to "%9" count as placeholders: "%0",
        // "%%" and a lone "%" are ordinary text. A single digit is read, so "%12" means the first
        // value followed by the character "2", and a template cannot address more than nine
        // values.
        if (c == u'%' && i + 1 < source.size() && source.at(i + 1) >= u'1' && source.at(i + 1) <= u'9') {
            // Placeholders count from one and the list from zero: "%1" gives 0, "%3" gives 2, "%9"
            // gives 8. The number decides which value goes in, not the place in the sentence, so a
            // translation may put "%2" before "%1" or use one value twice, while callers still
            // pass the values in numeric order.
            const int index = source.at(i + 1).unicode() - u'1';
            // With too few values the placeholder stays visible instead of causing an out-of-range
            // read: "Scoring %1 / %2…" given only "3" becomes "Scoring 3 / %2…". Surplus values
            // are ignored without notice. Neither case is reported, so the number of values is the
            // caller's responsibility.
            if (index < values.size()) {
                // The value goes straight to the output. For `batchExported` with a folder called
                // "x%4", the result keeps "x%4" as the folder name and puts the fourth value only
                // into the template's own "%4". Chained `QString::arg` calls would work
                // differently: the fourth call would also replace the "%4" that had arrived with
                // the folder name.
                out += values.at(index);
                // Steps over the digit; the loop's own increment then leaves the placeholder
                // behind. For "%1 files" with the value "12": at index 0 "12" is appended, the
                // index becomes 1 here and 2 in the loop header, and copying resumes at the space,
                // giving "12 files". Without this step the digit would be copied as well, giving
                // "121 files".
                ++i;
                // Skips the plain append at the end of the body, which would otherwise add the "%"
                // after the value that has just replaced it.
                continue;
            }
        }
        // Reached by ordinary characters and also by a "%" that could not be filled. In that case
        // only the "%" is copied now, and the digit follows in the next round as an ordinary
        // character, so the unfilled placeholder appears in the output exactly as it was written.
        out += c;
    }
    // With an empty value list the text comes back unchanged, placeholders included, and an empty
    // text gives an empty result.
    return out;
}

}  // namespace

namespace S {

// The point where this code meets the catalogue. It is also the entry for texts composed
// elsewhere, which bring their own English and Turkish. Template functions arrive with finished
// sentences: `fileCount({"12"}, language)` passes "12 files" and "12 dosya", so what the catalogue
// has to recognise is "12 files" and not "%1 files". The first call for a pack language may read
// pack files from disk on the calling thread; later calls are served from the cache.
QString t(const QString& en, const QString& tr, AppLanguage language) {
    // Uses the process-wide catalogue, so these functions share one cache and the standard pack
    // folders. The result is a finished string with no tie to the language setting: text already
    // shown stays as it is after the user switches language, and the caller has to ask again with
    // the new one.
    return AppStringCatalog::shared().resolve(en, tr, language);
}

// Turns one row into one function: `undo` becomes `QString undo(AppLanguage language)` returning
// `lookup({"Undo", "Geri Al"}, language)`, where the braces build a `Pair`. A row's name must
// therefore be a valid C++ identifier. Since the functions sit in `namespace S`, short names such
// as `close` do not clash with global functions of the same name. Looking a text up this way needs
// no search, unlike `named()`.
#define LENSMERE_DEFINE(name, en, tr)      \
    QString name(AppLanguage language) {   \
        return lookup({en, tr}, language); \
    }
// No semicolon follows, because each row expands to a complete function definition. The macro is
// undefined afterwards so that the next block can give the same name a different body, one that
// takes a list of values and fills both literals before calling `t()`. The two kinds differ in
// their parameters, so a name used in both lists would compile as two overloads instead of being
// rejected as a duplicate.
LENSMERE_NAMED_TEXTS(LENSMERE_DEFINE)
#undef LENSMERE_DEFINE

#define LENSMERE_DEFINE(name, en, tr)                                   \
    QString name(const QStringList& values, AppLanguage language) {     \
        return t(filledIn(en, values), filledIn(tr, values), language); \
    }
LENSMERE_NAMED_TEMPLATES(LENSMERE_DEFINE)
#undef LENSMERE_DEFINE

std::span<const NamedText> namedTexts() {
    // The view points at the static table, so it costs nothing to make and stays valid for the
    // whole run. It gives the untranslated literals in list order, which suits code that has to
    // walk over the texts, for example to compare them with a pack's keys; for display, the text
    // still has to go through a lookup.
    return namedTextTable;
}
// Separate from `namedTexts()` so that code walking the entries knows which ones contain
// placeholders. These are the forms a pack has to translate with the "%" numbers kept, since the
// values are matched by number and not by their place in the sentence.
std::span<const NamedText> namedTemplates() {
    // The same kind of view over the second static table. Showing a row directly would put "%1" on
    // the screen; the function of the same name, called with its values, is the way to a finished
    // text.
    return namedTemplateTable;
}

// For callers that hold the name as data and cannot call the function directly. The name is the
// identifier from the list, not the English text: "undo" finds "Undo" or its translation, while
// "Undo" finds nothing, because the comparison is exact and respects case. Names of templates are
// not found either, as they live in the other table.
QString named(std::string_view name, AppLanguage language) {
    // A plain linear search, up to 285 comparisons when the name is missing. The `string_view` on
    // the left makes this a comparison of characters; two bare `const char*` would compare
    // addresses. Stopping at the first hit loses nothing, since a name cannot occur twice in the
    // list without breaking the functions made from it.
    for (const NamedText& text : namedTextTable)
        if (name == text.name) return lookup({text.en, text.tr}, language);
    // An unknown name gives a null `QString`, with no message and no fallback to the name itself.
    // A mistyped name therefore shows up as blank text, and a caller that needs to notice it has
    // to test for an empty result.
    return {};
}

// This and the functions after it give enum values their display names, using the value itself as
// the position in a small table. That works only while the enumerators run from 0 upwards without
// gaps. The case counts asserted near the top guard the number of cases but not their order:
// exchanging two enumerators would still compile and would exchange their labels.
QString engineName(BackgroundCutoutEngine engine, AppLanguage language) {
    // The outer braces belong to `std::array` and the inner ones to the array inside it. The size
    // is spelled out, so one row too many is a compile error, but one row too few is not: the
    // remaining `Pair` would hold two null pointers and its case would show an empty label. When
    // adding an engine, change the asserted count, this size and the rows together. Being `static
    // constexpr`, the table is not rebuilt on each call.
    static constexpr std::array<Pair, 3> names{{
        {"Auto AI", "Oto AI"},
        {"Portrait", "Portre"},
        {"Color Key", "Renk Sil"},
    }};
    // `at()` checks the range, so a value outside the enum, say one cast from a stored number,
    // throws `std::out_of_range` instead of reading past the table. Here 0, 1 and 2 are accepted
    // and 3 throws. A negative number becomes a huge `size_t` in the cast and is refused the same
    // way.
    return lookup(names.at(static_cast<size_t>(engine)), language);
}

// Names a background fill. The Turkish column is worded on its own and is not always a literal
// translation: "Transparent" stands beside "Şeffaf PNG" and "Custom" beside "Özel Renk". Pack
// translators work from the English key alone, so details found only in the Turkish text do not
// reach them.
QString fillStyleName(BackgroundFillStyle style, AppLanguage language) {
    // Short keys such as "Custom" or "Ocean" carry no context. A pack holds one translation per
    // English text, so if the same English is used for something else, both places get the same
    // translation. Where two meanings must differ in the packs, the English wording has to differ
    // as well.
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
    // Positions 0 to 7 are valid. For example, position 4 is the "Sunset" row: Turkish gives "Gün
    // Batımı", and a pack language gives whatever is stored under "Sunset", or "Sunset" itself if
    // neither the pack nor its fallback parent has it.
    return lookup(names.at(static_cast<size_t>(style)), language);
}

// Names a photo filter. It differs from the other display-name functions in one point: one preset
// is answered before the table and the catalogue are consulted, so its name is the same in each
// language and a pack entry for it has no effect.
QString presetName(PhotoFilterPreset preset, AppLanguage language) {
    // Treated as a proper name that is not translated. The literal needs no decoding and no
    // catalogue call, and its text must agree with the "Portra" row below if either is ever
    // changed.
    if (preset == PhotoFilterPreset::portra) return QStringLiteral("Portra");
    // The "Portra" row has to stay although the early return answers that preset: it fills
    // position 4. Without it the rows behind would move up by one, so that position 5 would show
    // "Moody Dark" instead of "Cool Matte", and the last position would be left with null
    // pointers. The "&" in "B&W Noir" is a plain character; Qt buttons and menus read a single "&"
    // as a shortcut mark, so text meant for them needs it doubled.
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
    // Eleven of the twelve presets get here. Position 8, for example, is the "B&W Noir" row, which
    // gives "S&B Noir" in Turkish and the pack's entry for "B&W Noir" in a pack language.
    return lookup(names.at(static_cast<size_t>(preset)), language);
}

// Names an annotation tool. Symbols inside the names belong to the key: "Loupe 2×" is written with
// the multiplication sign and "Step ①" with a circled digit, so a pack entry typed as "Loupe 2x"
// is a different key and does not match.
QString toolName(AnnotationTool tool, AppLanguage language) {
    // Rows follow the enum, not any grouping by use, so a tool inserted in the middle of the enum
    // needs its row at the same place: one put in after "Line" would otherwise shift the twelve
    // labels from "Box" onwards. The `markupHint` text quotes the first tool as 'Select' inside
    // its own literal, so renaming that tool here means changing the hint as well, in both
    // languages.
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
    // Positions 0 to 14 are valid; 12, for instance, gives "Step ①" or "Adım ①". The circled digit
    // is fixed text and does not follow the number of the step being placed.
    return lookup(names.at(static_cast<size_t>(tool)), language);
}

// Names where a watermark is placed: four corners, the centre and a repeated diagonal pattern.
// Only the label depends on the language, so settings should keep the enum value and not this
// text, which changes with the language and with the packs.
QString watermarkPositionName(WatermarkPosition position, AppLanguage language) {
    // The four corners are easy to mix up because English names the vertical side first and
    // Turkish the horizontal one: "Bottom Right" is "Sağ Alt". Two exchanged rows would compile
    // and pass the count check, yet label one corner with the name of the other.
    static constexpr std::array<Pair, 6> names{{
        {"Bottom Right", "Sağ Alt"},
        {"Bottom Left", "Sol Alt"},
        {"Top Right", "Sağ Üst"},
        {"Top Left", "Sol Üst"},
        {"Center", "Merkez"},
        {"Tiled Diagonal", "Çapraz Döşe"},
    }};
    // Position 0 is "Bottom Right" and 5 is "Tiled Diagonal"; a value of 6 or more throws from
    // `at()` before any lookup takes place.
    return lookup(names.at(static_cast<size_t>(position)), language);
}

// Names a folder sort order. It returns only the label and does no sorting, so the order of these
// rows has to follow the enum even where another order would read better in a menu; a menu that
// wants its own order can call this function in the sequence it likes.
QString sortOrderName(FolderSortOrder order, AppLanguage language) {
    // The ranges are written with an en dash, "A–Z", and the dash is part of the key: a pack entry
    // typed with a hyphen does not match. The same goes for the star in "Highest Rating ★", which
    // a translation has to repeat if it is to be shown, since nothing adds it afterwards.
    static constexpr std::array<Pair, 7> names{{
        {"Name (A–Z)", "Ad (A–Z)"},
        {"Name (Z–A)", "Ad (Z–A)"},
        {"Newest First", "En Yeni"},
        {"Oldest First", "En Eski"},
        {"Largest Size", "En Büyük Boyut"},
        {"Smallest Size", "En Küçük Boyut"},
        {"Highest Rating ★", "En Yüksek Puan ★"},
    }};
    // Positions 0 to 6 are valid. Position 2 gives "Newest First" in English and "En Yeni" in
    // Turkish.
    return lookup(names.at(static_cast<size_t>(order)), language);
}

// Names a colour label, including the case of no label at all. That case gives the word "None" or
// its translation and not an empty string, so a caller that wants to show nothing for an
// unlabelled photo has to test the enum value and not the text.
QString colorLabelName(PhotoColorLabel label, AppLanguage language) {
    // "None" is also the English of the named text `noneLabel`, so both share one pack
    // translation, and a pack cannot tell a missing colour label from any other "None". The
    // Turkish column repeats "Yok" in both places by hand, so a change to one should be made to
    // the other if they are to stay alike.
    static constexpr std::array<Pair, 7> names{{
        {"None", "Yok"},
        {"Red", "Kırmızı"},
        {"Orange", "Turuncu"},
        {"Yellow", "Sarı"},
        {"Green", "Yeşil"},
        {"Blue", "Mavi"},
        {"Purple", "Mor"},
    }};
    // Position 0 is "None" and the six colours follow from 1 to 6, so position 3 gives "Yellow" or
    // "Sarı". As with the other tables, a value outside the range throws and does not fall back to
    // "None".
    return lookup(names.at(static_cast<size_t>(label)), language);
}

}  // namespace S
