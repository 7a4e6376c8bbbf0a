#pragma once
// A view model on the fake clock with fake seams, a scratch folder of small generated images, and
// a private data folder for each test (the library file and the Trash live there). Settings live in
// one private folder for the whole program (PrivateFolders.cpp), since QSettings reads its folder once.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/ViewModels/Fakes/FakeServices.h"
#include "support/FakeScheduler.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("data")));
        QDir().mkpath(scratch.filePath("data"));
        QDir().mkpath(scratch.filePath("photos"));
    }

    // The view model over the fakes (created on first use, so a test can prepare the library first).
    EditorViewModel& vm() {
        if (!model) {
            EditorSeams seams;
            seams.scheduler = scheduler;
            seams.imageLoading = loading;
            seams.previewRendering = rendering;
            seams.trash = trash;
            seams.filePanels = panels;
            seams.fileManagerReveal = reveal;
            seams.clipboard = clipboard;
            seams.workspaceOpener = workspace;
            if (realSeams) {
                seams.imageLoading = nullptr;
                seams.previewRendering = nullptr;
                seams.trash = nullptr;
            }
            if (customizeSeams) customizeSeams(seams);
            model = std::make_unique<EditorViewModel>(seams);
        }
        return *model;
    }

    QString photo(const QString& name) const { return QDir::cleanPath(scratch.filePath("photos/" + name)); }

    // A small gradient image file; `width` × `height` pixels.
    QString writePhoto(const QString& name, int width = 24, int height = 16) const {
        const QString path = photo(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(TestImages::writeImage(path, TestImages::makeGradient(width, height))) << path.toStdString();
        return path;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes) const {
        const QString path = photo(name);
        EXPECT_TRUE(TestImages::writeBytes(path, bytes));
        return path;
    }
    QStringList names() const {
        QStringList out;
        for (const QString& p : model->folderImages())
            out << QFileInfo(p).fileName();
        return out;
    }
    QString current() const {
        const auto url = model->currentURL();
        return url ? QFileInfo(*url).fileName() : QString();
    }
    // Lets every background job and hop finish.
    void settle() { scheduler->runUntilIdle(); }
    // As `settle`, and the user stays on the image long enough for its full-size decode to start and land.
    void settleStill() {
        settle();
        scheduler->advance(EditorViewModel::kFullDecodeStillMilliseconds);
        settle();
    }

    QTemporaryDir scratch;
    std::shared_ptr<FakeScheduler> scheduler = std::make_shared<FakeScheduler>();
    std::shared_ptr<CountingImageLoading> loading = std::make_shared<CountingImageLoading>();
    std::shared_ptr<LoggingPreviewRendering> rendering = std::make_shared<LoggingPreviewRendering>();
    std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
    std::shared_ptr<RecordingPanels> panels = std::make_shared<RecordingPanels>();
    std::shared_ptr<RecordingReveal> reveal = std::make_shared<RecordingReveal>();
    std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
    bool realSeams = false;
    // Lets a suite add the seams it needs before the view model is made.
    std::function<void(EditorSeams&)> customizeSeams;
    std::unique_ptr<EditorViewModel> model;
};
