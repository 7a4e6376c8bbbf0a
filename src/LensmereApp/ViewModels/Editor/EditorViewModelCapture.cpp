// Printing the edited image, capturing the screen with the desktop's tool, and pasting files or
// image data from the clipboard. Captures and pasted images go to a private folder of the user's,
// under names that never collide, and are then opened like any other file.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Output/ExclusiveOutputFile.h"
#include "LensmereApp/ViewModels/Output/OutputTexts.h"

#include "KestKit/Utilities/KestError.h"

#include <unistd.h>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QWindow>

// Printing and capturing start on the view model, hand the slow part to a worker with copies of
// what it needs, and come back through a callback that checks the view model still exists; pasting
// runs straight through in the caller. Capture and paste share this folder, and both prepare it
// with makePrivateFolder before writeNew puts a file in it. It lies under XDG_RUNTIME_DIR when
// that names an existing directory, otherwise under the temp path with the user id in the name, so
// user 1000 gets lensmere-1000/LensmereCaptures and users sharing one temp directory stay apart.
QString EditorViewModel::capturesFolderPath() {
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir(QDir::tempPath()).filePath(QStringLiteral("lensmere-") + QString::number(::getuid()));
    return QDir(base).filePath(QStringLiteral("LensmereCaptures"));
}

// The panel first, so the key gets its answer at once; the full-size picture is rendered and
// painted onto the page on workers. A picture rendered for an image no longer in view is not printed.
void EditorViewModel::printCurrentImage() {
    // The flag is raised only once a printer is chosen, so a dismissed panel leaves nothing to
    // undo. After that every ending has to clear it, or this check would refuse all later prints.
    if (isPrintingImage_ || !hasImage()) return;
    std::shared_ptr<QPrinter> printer = seams_.printer->choosePrinter();
    if (!printer) return;
    setIsPrintingImage(true);
    QPointer<EditorViewModel> weak(this);
    const auto clearBusy = [weak] {
        if (weak) weak->setIsPrintingImage(false);
    };
    std::shared_ptr<ImagePrinter> printing = seams_.printer;
    withFullResolutionOutput(
        [this, printer, printing, clearBusy](std::optional<QImage> rendered) {
            if (!rendered) {
                // An empty result does not always mean failure: if no render failed and the
                // original picture exists, that original is printed instead. With no original
                // either, the job ends without a message.
                if (lastFullResolutionRenderFailed() || originalSourceCG_.isNull()) {
                    clearBusy();
                    if (lastFullResolutionRenderFailed()) showToast(OutputTexts::fullRenderFailed(), true);
                    return;
                }
                rendered = originalSourceCG_;
            }
            const QImage picture = *rendered;
            runOutputWrite(
                [printer, printing, picture] {
                    if (!printing->print(*printer, picture)) throw KestError(OutputTexts::printFailed());
                },
                [this, clearBusy](std::optional<QString> error) {
                    clearBusy();
                    if (error) showToast(*error, true);
                },
                clearBusy);
        },
        clearBusy);
}

void EditorViewModel::openCapturedFile(const QString& path) {
    openURLs({path});
}

void EditorViewModel::captureInteractiveScreenshot() {
    const QString folder = capturesFolderPath();
    ExclusiveOutputFile::makePrivateFolder(folder);
    // The stamp is taken before the capture and counts whole seconds, so two captures can share
    // one; writeNew has to tell their files apart.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // The tool writes a hidden file; it gets its unique name once it is there.
    const QString target = QDir(folder).filePath(
        QStringLiteral(".capture-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".png"));
    // Only windows visible now are hidden and remembered, so one that was already hidden is not
    // brought up afterwards. The pointers are guarded because a window may be destroyed while the
    // tool runs.
    QList<QPointer<QWindow>> hidden;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        hidden << QPointer<QWindow>(window);
        window->hide();
    }
    std::shared_ptr<ScreenCaptureTool> tool = seams_.screenCapture;
    std::shared_ptr<Scheduler> scheduler = seams_.scheduler;
    QPointer<EditorViewModel> weak(this);
    scheduler->runDetached(TaskPriority::userInitiated, [=](const TaskHandle&) {
        bool unavailable = false;
        const bool captured = tool->capture(target, &unavailable);
        // Stays empty when the capture fails, its file cannot be read or the new file cannot be
        // written; the posted step takes empty as nothing to open.
        QString written;
        if (captured) {
            QFile file(target);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.readAll();
                file.close();
                // An exception must not leave the worker here, since the hidden file still has to
                // be removed and the windows shown again.
                try {
                    written = ExclusiveOutputFile::writeNew(folder, QStringLiteral("Screenshot-") + stamp,
                                                            QStringLiteral("png"), bytes);
                } catch (...) {
                }
            }
        }
        QFile::remove(target);
        scheduler->post(weak.data(), [=] {
            // Restoring the windows comes before every early return, so a failed capture does not
            // leave the application invisible.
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
            if (written.isEmpty()) return;
            weak->openCapturedFile(written);
            weak->setSelectedTab(InspectorTab::annotate);
            weak->showToast(OutputTexts::captured(), false);
        });
    });
}

void EditorViewModel::pasteImageFromClipboard() {
    // Files win over image data when the clipboard offers both, and they are opened from their own
    // paths without a copy in the captures folder.
    const QStringList files = seams_.pasteboardFiles->filePaths();
    if (!files.isEmpty()) {
        openURLs(files);
        return;
    }
    const QImage image = seams_.clipboard->image();
    QByteArray png;
    // A missing image and a failed encoding both leave the bytes empty, so the single check below
    // covers the two cases and no empty file is written.
    if (!image.isNull()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) png.clear();
    }
    if (png.isEmpty()) {
        showToast(OutputTexts::nothingToPaste(), true);
        return;
    }
    const QString folder = capturesFolderPath();
    ExclusiveOutputFile::makePrivateFolder(folder);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString written;
    try {
        written =
            ExclusiveOutputFile::writeNew(folder, QStringLiteral("Clipboard-") + stamp, QStringLiteral("png"), png);
    } catch (const std::exception& error) {
        showToast(QString::fromUtf8(error.what()), true);
        return;
    }
    openCapturedFile(written);
    showToast(OutputTexts::pastedImageOpened(), false);
}
