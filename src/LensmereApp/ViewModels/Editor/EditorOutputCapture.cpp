// Output's roads to and from the desktop: printing the edited image, extracting the animation frame on
// the stage as a PNG, capturing the screen with the desktop's tool, and pasting files or image data from
// the clipboard. Captures and pasted images go to a private folder of the user's, under names that never
// collide, and are then opened like any other file.
#include "LensmereApp/ViewModels/Editor/EditorOutput.h"
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/EditorOutputServices.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "KestKit/Utilities/KestError.h"
#include "LensmereCore/Services/Strings/AppStrings.h"

#include <unistd.h>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

// The runtime folder is used when XDG_RUNTIME_DIR names an existing directory. Otherwise the user
// id goes into the fallback name, so users who share one temporary folder get separate places: uid
// 1000 gives lensmere-1000/LensmereCaptures under it. The path is only composed here; callers
// create the folder before writing.
QString EditorOutput::capturesFolderPath() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir(QDir::tempPath()).filePath(QStringLiteral("lensmere-") + QString::number(::getuid()));
    return QDir(base).filePath(QStringLiteral("LensmereCaptures"));
}

// The panel first, so the key gets its answer at once; the full-size picture is rendered and
// painted onto the page on workers. A picture rendered for an image no longer in view is not printed.
void EditorOutput::printCurrentImage() {
    // The busy flag turns away a second request while one is under way. It is set only after a
    // printer has been chosen, so leaving the panel without one changes nothing.
    if (vm_.isPrintingImage() || !vm_.hasImage()) return;
    std::shared_ptr<QPrinter> printer = seams_.printer->choosePrinter();
    if (!printer) return;
    vm_.setIsPrintingImage(true);
    QPointer<EditorViewModel> weak(&vm_);
    // Every way out has to reach this, or the flag stays set and line one of this method refuses
    // later prints. It is called in the callbacks below and also handed on as the last argument of
    // both view model calls. The weak pointer makes it harmless once the view model is gone.
    const auto clearBusy = [weak] {
        if (weak) weak->setIsPrintingImage(false);
    };
    std::shared_ptr<ImagePrinter> printing = seams_.printer;
    vm_.withFullResolutionOutput(
        [this, printer, printing, clearBusy](std::optional<QImage> rendered) {
            // No picture has two meanings here. After a failed render, or with no source pixels,
            // the user is told and the job ends; otherwise the original source is printed in its
            // place.
            if (!rendered) {
                if (vm_.lastFullResolutionRenderFailed() || vm_.originalSourceCG().isNull()) {
                    clearBusy();
                    showFullRenderFailure();
                    return;
                }
                rendered = vm_.originalSourceCG();
            }
            // A copy that the worker's closure can own; QImage shares its pixels between copies,
            // so this is cheap.
            const QImage picture = *rendered;
            vm_.runOutputWrite(
                [printer, printing, picture] {
                    // The printer reports failure by returning false, while this step has no
                    // return value, so the failure is passed on as an exception.
                    if (!printing->print(*printer, picture)) throw KestError(OutputTexts::printFailed());
                },
                [this, clearBusy](std::optional<QString> error) {
                    clearBusy();
                    if (error) vm_.showToast(*error, true);
                },
                clearBusy);
        },
        clearBusy);
}

// Three stages: hide the app's windows on the main thread, capture and store the picture on a
// worker, then come back to restore the windows and open the file.
void EditorOutput::captureInteractiveScreenshot() {
    const QString folder = capturesFolderPath();
    ExclusiveOutputFile::makePrivateFolder(folder);
    // Taken before the tool runs, so the name carries the moment the capture was asked for, not
    // when the user finished selecting. It is exact to the second; telling apart two captures with
    // one stamp is left to writeNew.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The tool writes a hidden file; it gets its unique name once it is there.
    const QString target = QDir(folder).filePath(
        QStringLiteral(".capture-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    // Only windows visible now are hidden and remembered, so one that was already hidden is not
    // brought up afterwards. QPointer turns null if a window is destroyed while the tool runs.
    QList<QPointer<QWindow>> hidden;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        hidden << QPointer<QWindow>(window);
        window->hide();
    }
    std::shared_ptr<ScreenCaptureTool> tool = seams_.screenCapture;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(&vm_);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        // Set by the tool to tell "no tool to run" from a capture that merely returned false; the
        // two end differently below.
        bool unavailable = false;
        const bool captured = tool->capture(target, &unavailable);
        QString written;
        if (captured) {
            QFile file(target);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                file.close();
                try {
                    written = ExclusiveOutputFile::writeNew(folder, QStringLiteral("Screenshot-") + stamp,
                                                            QStringLiteral("png"), bytes);
                } catch (...) {
                }
            }
        }
        // Runs on every path, captured or not: the hidden file is only a stopover, and the lasting
        // picture is the copy made by writeNew.
        QFile::remove(target);
        // Qt windows may be touched only on the GUI thread, hence the hop back.
        scheduler->post(weak.data(), [=] {
            // The windows come back before any outcome is looked at, so none of the early returns
            // below can leave the app hidden.
            for (const QPointer<QWindow>& window : hidden) {
                if (!window) continue;
                window->show();
                window->raise();
                window->requestActivate();
            }
            if (!weak) return;
            if (unavailable) {
                weak->showToast(OutputTexts::noCaptureTool(), true);
                return;
            }
            // Empty when the capture returned false, its file could not be opened, or the copy
            // could not be written.
            if (written.isEmpty()) return;
            weak->openURLs({written});
            weak->setSelectedTab(EditorViewModel::InspectorTab::annotate);
            weak->showToast(OutputTexts::captured(), false);
        });
    });
}

void EditorOutput::pasteImageFromClipboard() {
    // File paths win over image data: a clipboard that offers both opens the files themselves and
    // writes nothing to the captures folder.
    const QStringList files = seams_.pasteboardFiles->filePaths();
    if (!files.isEmpty()) {
        vm_.openURLs(files);
        return;
    }
    const QImage image = seams_.clipboard->image();
    QByteArray png;
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed encode may leave partial bytes in the buffer. Clearing them lets the one
        // emptiness test below cover both a clipboard without an image and an image that could not
        // be encoded.
        if (!image.save(&buffer, "PNG")) png.clear();
    }
    if (png.isEmpty()) {
        vm_.showToast(OutputTexts::nothingToPaste(), true);
        return;
    }
    const QString folder = capturesFolderPath();
    ExclusiveOutputFile::makePrivateFolder(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString written;
    try {
        // The name returned is the one actually used, which may differ from the stamp, so it is
        // this value that gets opened.
        written =
            ExclusiveOutputFile::writeNew(folder, QStringLiteral("Clipboard-") + stamp, QStringLiteral("png"), png);
    } catch (const std::exception& error) {
        vm_.showToast(QString::fromUtf8(error.what()), true);
        return;
    }
    vm_.openURLs({written});
    vm_.showToast(OutputTexts::pastedImageOpened(), false);
}

void EditorOutput::extractCurrentFrameAsPNG() {
    vm_.withFullResolutionOutput([this](std::optional<QImage> picture) {
        if (!picture) {
            if (vm_.lastFullResolutionRenderFailed()) return;
            if (vm_.originalSourceCG().isNull()) return;
            // Without a rendering, and with no render failure, the source pixels are the frame to
            // save.
            picture = vm_.originalSourceCG();
        }
        const QImage image = *picture;
        const std::optional<QString> url = vm_.currentURL();
        // completeBaseName drops only the last suffix, and the frame index counts from zero: frame
        // index 4 of walk.v2.gif is proposed as walk.v2-frame-5.png.
        const QString base = url ? QFileInfo(*url).completeBaseName() : QStringLiteral("Frame");
        const QString proposed =
            base + QStringLiteral("-frame-") + QString::number(vm_.currentFrameIndex() + 1) + QStringLiteral(".png");
        // The closures below hold these by shared pointer and reach the view model through the
        // weak one, so they do not depend on this object still existing when the panel answers.
        std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
        std::shared_ptr<EditorOutputServices> services = vm_.outputs();
        QPointer<EditorViewModel> weak(&vm_);
        seams_.savePanels->chooseSaveFile(proposed, {QStringLiteral("png")}, [=](std::optional<QString> chosen) {
            if (!chosen || chosen->isEmpty() || !weak) return;
            const QString destination = *chosen;
            // The write starts from a posted hop instead of inside the panel's callback, so the
            // view model has to be checked again on arrival.
            scheduler->post(weak.data(), [=] {
                if (!weak) return;
                // The options are fixed here and not taken from the export sheet, so its chosen
                // format and sizes have no influence on the extracted frame.
                const ImageExportOptions options(ImageExportFormat::png, 0.88, false, 1920, 1080, true, false,
                                                 ExportColorProfile::preserve);
                // The encode and the write on a worker; the toast follows on the main thread.
                weak->runOutputWrite(
                    [=] {
                        // The encode is an argument and therefore finishes first; if it throws,
                        // the destination has not been touched.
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

// ---------------------------------------------------------------------------------------------
// The view model's operations of these roads

QString EditorViewModel::capturesFolderPath() {
    // A static call, so the path can be asked for without an EditorOutput at hand.
    return EditorOutput::capturesFolderPath();
}
// This and the forwarders below go through output_, which must be set before they are called.
void EditorViewModel::printCurrentImage() {
    output_->printCurrentImage();
}
void EditorViewModel::captureInteractiveScreenshot() {
    output_->captureInteractiveScreenshot();
}
void EditorViewModel::pasteImageFromClipboard() {
    output_->pasteImageFromClipboard();
}
void EditorViewModel::extractCurrentFrameAsPNG() {
    output_->extractCurrentFrameAsPNG();
}
