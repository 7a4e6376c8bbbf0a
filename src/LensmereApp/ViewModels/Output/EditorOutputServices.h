#pragma once
// The services the editor's output roads call from background jobs, in one shared bundle: a job
// holds the bundle, never the view model, so a job that outlives the window still has its services.
// Every service here is safe from any thread and keeps no state of its own between calls.
#include "LensmereCore/Services/Creative/CreativeOutputsService.h"
#include "LensmereCore/Services/Export/ImageExportService.h"
#include "LensmereCore/Services/Library/FolderBrowserService.h"
#include "LensmereCore/Services/Markup/RetouchAndBarcodeService.h"
#include "LensmereCore/Services/Markup/StudioEffectsService.h"
#include "LensmereCore/Services/Metadata/ImageMetadataService.h"
#include "LensmereCore/Services/Render/AnimatedImageService.h"
#include "LensmereCore/Services/Vision/VisionAIService.h"

struct EditorOutputServices {
    FolderBrowserService browser;
    ImageExportService exporter;
    ImageMetadataService metadata;
    CreativeOutputsService creative;
    StudioEffectsService studioEffects;
    VisionAIService vision;
    RetouchAndBarcodeService barcodes;
    AnimatedImageService animated;
};
