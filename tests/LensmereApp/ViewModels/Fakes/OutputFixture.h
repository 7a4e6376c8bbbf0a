#pragma once
// The editor on fakes, with the output roads' seams: save and folder panels that answer with a
// path the test chooses, a clipboard and its file references, a capture tool, a PDF printer. The
// output services themselves are the real ones, writing into the scratch folder.
#include "LensmereApp/ViewModels/Fakes/EditorFixture.h"

#include <QCryptographicHash>
#include <QDirIterator>

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnvironment() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class AnsweringSavePanels final : public SavePanels {
public:
    void chooseSaveFile(const QString& proposedName, const QStringList& allowedExtensions,
                        std::function<void(std::optional<QString>)> completion) override {
        proposed << proposedName;
        allowed = allowedExtensions;
        completion(answer);
    }
    void chooseFolder(std::function<void(std::optional<QString>)> completion) override {
        ++folderRequests;
        completion(answer);
    }
    std::optional<QString> answer;  // none: the user cancels
    QStringList proposed;
    QStringList allowed;
    int folderRequests = 0;
};

class FakeClipboard final : public ClipboardService, public PasteboardFiles {
public:
    void setImage(const QImage& value) override { image_ = value; }
    void setText(const QString& value) override {
        text_ = value;
        ++writes;
    }
    QImage image() const override { return image_; }
    QString text() const override { return text_; }
    QStringList filePaths() const override { return files; }
    QStringList files;
    int writes = 0;

private:
    QImage image_;
    QString text_;
};

class OutputFixture : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        customizeSeams = [this](EditorSeams& seams) {
            seams.savePanels = savePanels;
            seams.clipboard = clipboard;
            seams.pasteboardFiles = clipboard;
            seams.printer = std::make_shared<PdfImagePrinter>(scratch.filePath("printed.pdf"));
        };
    }
    // Opens the photo and lets its loading finish, the full-size decode too.
    void open(const QString& path) {
        vm().openURLs({path});
        settleStill();
    }
    static QByteArray digest(const QString& path) {
        return QCryptographicHash::hash(TestImages::readBytes(path), QCryptographicHash::Sha256);
    }
    // Names in a folder, hidden ones included, sorted.
    static QStringList entries(const QString& folder) {
        QStringList out = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        return out;
    }
    static QByteArray head(const QString& path, int bytes = 4) { return TestImages::readBytes(path).left(bytes); }
    static bool isJpeg(const QString& path) { return head(path, 2) == QByteArray("\xFF\xD8", 2); }
    static bool isPng(const QString& path) { return head(path, 4) == QByteArray("\x89PNG", 4); }

    std::shared_ptr<AnsweringSavePanels> savePanels = std::make_shared<AnsweringSavePanels>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};
