#pragma once
// The published state of the editor, in declaration order, with each property's initial value: one
// list from which EditorViewModel declares its Q_PROPERTY, getter, setter, NOTIFY signal and member,
// so the order, the names and the initial values are written once. Every write notifies, even when
// the value is unchanged, as the views expect.
//
// X(type, name, setter, initial value). Types that contain commas use the aliases of
// EditorViewModel.h. The plain (unobserved) members and the thirteen services are declared in the
// class itself.
#define LENSMERE_EDITOR_PUBLISHED_PROPERTIES(X)                                                     \
    X(AppLanguage, language, setLanguage, AppLanguage())                                           \
    X(bool, isFollowingSystemLanguage, setIsFollowingSystemLanguage, true)                         \
    X(QStringList, folderImages, setFolderImages, {})                                              \
    X(int, currentIndex, setCurrentIndex, 0)                                                       \
    X(int, compareSecondaryIndex, setCompareSecondaryIndex, 0)                                     \
    X(QString, gridSearchText, setGridSearchText, {})                                              \
    X(bool, showFavoritesOnly, setShowFavoritesOnly, false)                                        \
    X(PathSet, favoritePaths, setFavoritePaths, {})                                                \
    X(PresetList, customPresets, setCustomPresets, {})                                             \
    X(QString, newPresetName, setNewPresetName, {})                                                \
    X(OptionalAdjustments, copiedAdjustments, setCopiedAdjustments, std::nullopt)                  \
    X(ThumbnailMap, thumbnails, setThumbnails, {})                                                 \
    X(OptionalDocumentInfo, documentInfo, setDocumentInfo, std::nullopt)                           \
    X(ExifMetadataReport, metadata, setMetadata, ExifMetadataReport::empty)                        \
    X(ImageHistogram, histogram, setHistogram, ImageHistogram::empty())                            \
    X(bool, isAnimatedImage, setIsAnimatedImage, false)                                            \
    X(bool, isPlayingAnimation, setIsPlayingAnimation, false)                                      \
    X(int, currentFrameIndex, setCurrentFrameIndex, 0)                                             \
    X(int, totalFrameCount, setTotalFrameCount, 1)                                                 \
    X(BarcodeList, detectedBarcodes, setDetectedBarcodes, {})                                      \
    X(QImage, originalDisplayImage, setOriginalDisplayImage, {})                                   \
    X(QImage, renderedDisplayImage, setRenderedDisplayImage, {})                                   \
    X(QImage, secondaryCompareImage, setSecondaryCompareImage, {})                                 \
    X(QString, secondaryCompareName, setSecondaryCompareName, {})                                  \
    X(EditAdjustments, adjustments, setAdjustments, EditAdjustments())                             \
    X(BackgroundStudioSettings, bgSettings, setBgSettings, BackgroundStudioSettings())             \
    X(AnnotationList, annotations, setAnnotations, {})                                             \
    X(OptionalAnnotation, draftAnnotation, setDraftAnnotation, std::nullopt)                       \
    X(OptionalUuid, selectedAnnotationID, setSelectedAnnotationID, std::nullopt)                   \
    X(bool, canUndo, setCanUndo, false)                                                            \
    X(bool, canRedo, setCanRedo, false)                                                            \
    X(WorkspaceViewMode, viewMode, setViewMode, WorkspaceViewMode::single)                         \
    X(InspectorTab, selectedTab, setSelectedTab, InspectorTab::adjust)                             \
    X(bool, showInspector, setShowInspector, true)                                                 \
    X(bool, showFilmstrip, setShowFilmstrip, true)                                                 \
    X(CanvasBackdrop, backdrop, setBackdrop, CanvasBackdrop::dark)                                 \
    X(bool, isSlideshowRunning, setIsSlideshowRunning, false)                                      \
    X(double, zoomScale, setZoomScale, 1.0)                                                        \
    X(QSizeF, panOffset, setPanOffset, QSizeF(0, 0))                                               \
    X(bool, isActualSizeMode, setIsActualSizeMode, false)                                          \
    X(bool, isCompareMode, setIsCompareMode, false)                                                \
    X(double, compareSplit, setCompareSplit, 0.5)                                                  \
    X(bool, isCropMode, setIsCropMode, false)                                                      \
    X(CropAspectRatio, selectedAspectRatio, setSelectedAspectRatio, CropAspectRatio::free)         \
    X(bool, isEyedropperActive, setIsEyedropperActive, false)                                      \
    X(EyedropperPurpose, eyedropperPurpose, setEyedropperPurpose, EyedropperPurpose::sampleColor)  \
    X(OptionalSampledColor, sampledColor, setSampledColor, std::nullopt)                           \
    X(AnnotationTool, activeTool, setActiveTool, AnnotationTool::arrow)                            \
    X(RGBAColor, markupColor, setMarkupColor, RGBAColor::red)                                      \
    X(double, markupStrokeWidth, setMarkupStrokeWidth, 5.0)                                        \
    X(double, markupRedactStrength, setMarkupRedactStrength, 0.72)                                 \
    X(QString, markupTextInput, setMarkupTextInput, QStringLiteral("Note"))                        \
    X(int, nextStepNumber, setNextStepNumber, 1)                                                   \
    X(bool, isProcessingAI, setIsProcessingAI, false)                                              \
    X(QString, extractedOCRText, setExtractedOCRText, {})                                          \
    X(int, extractedOCRLineCount, setExtractedOCRLineCount, 0)                                     \
    X(bool, showExportSheet, setShowExportSheet, false)                                            \
    X(ImageExportOptions, exportOptions, setExportOptions, initialExportOptions())                 \
    X(QString, estimatedExportSizeText, setEstimatedExportSizeText, QStringLiteral("…"))           \
    X(bool, showBatchSheet, setShowBatchSheet, false)                                              \
    X(ImageExportFormat, batchFormat, setBatchFormat, ImageExportFormat::jpeg)                     \
    X(double, batchQuality, setBatchQuality, 0.88)                                                 \
    X(bool, batchResizeEnabled, setBatchResizeEnabled, false)                                      \
    X(int, batchMaxEdge, setBatchMaxEdge, 1920)                                                    \
    X(bool, batchStripMetadata, setBatchStripMetadata, true)                                       \
    X(bool, batchApplyWatermark, setBatchApplyWatermark, false)                                    \
    X(bool, batchFavoritesOnly, setBatchFavoritesOnly, false)                                      \
    X(int, batchMinRating, setBatchMinRating, 0)                                                   \
    X(PhotoColorLabel, batchColorFilter, setBatchColorFilter, PhotoColorLabel::none)               \
    X(bool, isRunningBatch, setIsRunningBatch, false)                                              \
    X(QString, batchProgressText, setBatchProgressText, {})                                        \
    X(OptionalText, batchLastResultText, setBatchLastResultText, std::nullopt)                     \
    X(RatingMap, photoRatings, setPhotoRatings, {})                                                \
    X(ColorLabelMap, photoColorLabels, setPhotoColorLabels, {})                                    \
    X(FolderSortOrder, sortOrder, setSortOrder, FolderSortOrder::nameAsc)                          \
    X(bool, includeSubfolders, setIncludeSubfolders, false)                                        \
    X(OptionalText, rootOpenedURL, setRootOpenedURL, std::nullopt)                                 \
    X(int, gridMinRating, setGridMinRating, 0)                                                     \
    X(PhotoColorLabel, gridColorFilter, setGridColorFilter, PhotoColorLabel::none)                 \
    X(CompareLayoutMode, compareLayout, setCompareLayout, CompareLayoutMode::twoUp)                \
    X(QList<int>, comparePaneIndices, setComparePaneIndices, (QList<int>{0, 1, 2, 3}))             \
    X(PaneImageMap, comparePaneImages, setComparePaneImages, {})                                   \
    X(QImage, diffCompareImage, setDiffCompareImage, {})                                           \
    X(double, diffGain, setDiffGain, 3.5)                                                          \
    X(bool, isBlinkShowingSecondary, setIsBlinkShowingSecondary, false)                            \
    X(bool, isBlinkAutoRunning, setIsBlinkAutoRunning, false)                                      \
    X(bool, showClippingWarning, setShowClippingWarning, false)                                    \
    X(bool, isWindowPinnedOnTop, setIsWindowPinnedOnTop, false)                                    \
    X(double, slideshowIntervalSeconds, setSlideshowIntervalSeconds, 3.0)                          \
    X(bool, slideshowShuffle, setSlideshowShuffle, false)                                          \
    X(OptionalFocusResult, currentFocusResult, setCurrentFocusResult, std::nullopt)                \
    X(FocusScoreMap, folderFocusScores, setFolderFocusScores, {})                                  \
    X(bool, showFaceFocusOverlay, setShowFaceFocusOverlay, false)                                  \
    X(bool, isScanningFocus, setIsScanningFocus, false)                                            \
    X(OptionalText, focusStatusText, setFocusStatusText, std::nullopt)                             \
    X(bool, showDuplicatesSheet, setShowDuplicatesSheet, false)                                    \
    X(int, duplicateThreshold, setDuplicateThreshold, 6)                                           \
    X(SimilarGroupList, duplicateGroups, setDuplicateGroups, {})                                   \
    X(bool, isScanningDuplicates, setIsScanningDuplicates, false)                                  \
    X(QString, duplicateProgressText, setDuplicateProgressText, {})                                \
    X(OptionalText, duplicateResultSummary, setDuplicateResultSummary, std::nullopt)               \
    X(bool, showCreativeSheet, setShowCreativeSheet, false)                                        \
    X(CreativeOutputTab, creativeTab, setCreativeTab, CreativeOutputTab::contactSheet)             \
    X(int, contactColumns, setContactColumns, 4)                                                   \
    X(int, contactRows, setContactRows, 5)                                                         \
    X(bool, contactDarkBackground, setContactDarkBackground, false)                                \
    X(bool, contactShowFilenames, setContactShowFilenames, true)                                   \
    X(bool, contactShowDimensions, setContactShowDimensions, true)                                 \
    X(QString, contactHeaderTitle, setContactHeaderTitle, QStringLiteral("Lensmere Contact Sheet")) \
    X(StripDirection, stripDirection, setStripDirection, StripDirection::horizontal)               \
    X(int, stripSpacing, setStripSpacing, 16)                                                      \
    X(int, stripUniformEdge, setStripUniformEdge, 1200)                                            \
    X(bool, stripDarkBackground, setStripDarkBackground, true)                                     \
    X(bool, creativeUseFavoritesOnly, setCreativeUseFavoritesOnly, false)                          \
    X(bool, isRunningCreative, setIsRunningCreative, false)                                        \
    X(QString, creativeProgressText, setCreativeProgressText, {})                                  \
    X(OptionalText, creativeResultSummary, setCreativeResultSummary, std::nullopt)                 \
    X(OptionalText, creativeLastOutputURL, setCreativeLastOutputURL, std::nullopt)                 \
    X(bool, showBatchRenameSheet, setShowBatchRenameSheet, false)                                  \
    X(BatchRenameRule, renameRule, setRenameRule, initialRenameRule())                             \
    X(RenamePlan, renamePreviewItems, setRenamePreviewItems, {})                                   \
    X(RenamePairs, lastRenameUndoPairs, setLastRenameUndoPairs, {})                                \
    X(bool, isRunningRename, setIsRunningRename, false)                                            \
    X(OptionalText, renameResultSummary, setRenameResultSummary, std::nullopt)                     \
    X(QString, exifSearchText, setExifSearchText, {})                                              \
    X(EditableImageMetadata, editableMetadata, setEditableMetadata, EditableImageMetadata())       \
    X(QString, metadataKeywordsInput, setMetadataKeywordsInput, {})                                \
    X(double, metadataDateShiftHours, setMetadataDateShiftHours, 0.0)                              \
    X(bool, isSavingMetadata, setIsSavingMetadata, false)                                          \
    X(OptionalText, metadataActionSummary, setMetadataActionSummary, std::nullopt)                 \
    X(OptionalText, exifStripSummary, setExifStripSummary, std::nullopt)                           \
    X(OptionalText, ocrActionSummary, setOcrActionSummary, std::nullopt)                           \
    X(OptionalText, qrActionSummary, setQrActionSummary, std::nullopt)                             \
    X(bool, exportTargetMaxKBEnabled, setExportTargetMaxKBEnabled, false)                          \
    X(int, exportTargetMaxKB, setExportTargetMaxKB, 500)                                           \
    X(OptionalText, toastMessage, setToastMessage, std::nullopt)                                   \
    X(bool, toastIsError, setToastIsError, false)
