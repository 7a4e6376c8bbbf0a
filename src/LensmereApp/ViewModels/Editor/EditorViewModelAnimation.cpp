// Extracting the animation frame on the stage with the edits, as a PNG (the playback itself is
// EditorPlayback's).
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"

#include "LensmereCore/Services/Strings/AppStrings.h"

#include <QFileInfo>

// Saves the frame on the stage as a PNG through a chain of callbacks: the full-resolution picture
// arrives first, then a save panel asks for the place, and the encode and the write run as an
// output job. The picture, the proposed name and the shared services are fixed before the panel
// opens, so moving to another frame meanwhile does not change what is written. The view model is
// held weakly, and each step after the panel checks that it still exists before touching it.
void EditorViewModel::extractCurrentFrameAsPNG() {
    withFullResolutionOutput([this](std::optional<QImage> picture) {
        if (!picture) {
            // No picture has two meanings: after a failed render nothing is saved, otherwise the
            // original source stands in, unless that is null too.
            if (lastFullResolutionRenderFailed()) return;
            if (originalSourceCG_.isNull()) return;
            picture = originalSourceCG_;
        }
        const QImage image = *picture;
        const std::optional<QString> url = currentURL();
        const QString base = url ? QFileInfo(*url).completeBaseName() : QStringLiteral("Frame");
        // currentFrameIndex_ counts from zero and the name from one: index 0 of clip.gif proposes
        // clip-frame-1.png.
        const QString proposed =
            base + QStringLiteral("-frame-") + QString::number(currentFrameIndex_ + 1) + QStringLiteral(".png");
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        std::shared_ptr<EditorOutputServices> services = outputs();
        QPointer<EditorViewModel> weak(this);
        seams_.savePanels->chooseSaveFile(proposed, {QStringLiteral("png")}, [=](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty() || !weak) return;
            const QString destination = *chosen;
            scheduler->post(weak.data(), [=] {
                if (!weak) return;
                const ImageExportOptions options(ImageExportFormat::png, 0.88, false, 1920, 1080, true, false,
                                                 ExportColorProfile::preserve);
                // The encode and the write on a worker; the toast follows on the main thread.
                weak->runOutputWrite(
                    [=] {
                        ExclusiveOutputFile::replaceAtomically(
                            destination, services->exporter.encode(image, options, std::nullopt).bytes);
                    },
                    [weak, destination](std::optional<QString> error) {
                        if (!weak) return;
                        if (error) {
                            weak->showToast(*error, true);
                            return;
                        }
                        weak->showToast(
                            S::exportedSuccessfully() + QStringLiteral(": ") + QFileInfo(destination).fileName(),
                            false);
                    },
                    {});
            });
        });
    });
}
