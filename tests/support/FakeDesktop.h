#pragma once
// Fakes of the kit's desktop seams (KestKit/Desktop/DesktopServices.h) for tests: a clipboard that
// counts its reads and writes, an open panel that answers at once with a scripted list, and a
// workspace and a file manager that record what they were asked to show. Header only.
#include "KestKit/Desktop/DesktopServices.h"

#include <QMap>

class FakeClipboard final : public ClipboardService {
public:
    void setImage(const QImage& i) override { image_ = i; }
    void setText(const QString& t) override {
        text_ = t;
        ++writes;
    }
    QImage image() const override {
        ++reads;
        return image_;
    }
    QString text() const override { return text_; }
    QByteArray data(const QString& mime) const override {
        ++reads;
        return bytes.value(mime);
    }
    QMap<QString, QByteArray> bytes;  // MIME type → bytes
    QImage image_;
    QString text_;
    mutable int reads = 0;
    int writes = 0;
};

// Answers every request at once with `answer` (none: cancelled).
class ScriptedPanels final : public FilePanels {
public:
    void chooseFilesOrFolders(std::function<void(std::optional<QStringList>)> completion) override {
        completion(answer);
    }
    void chooseFiles(const QStringList& filters, std::function<void(std::optional<QStringList>)> completion) override {
        lastFilters = filters;
        completion(answer);
    }
    std::optional<QStringList> answer;
    QStringList lastFilters;
};

class FakeOpener final : public WorkspaceOpener {
public:
    bool open(const QUrl& url) override {
        opened << url;
        return true;
    }
    QList<QUrl> opened;
};

class FakeReveal final : public FileManagerReveal {
public:
    void reveal(const QStringList& paths) override { revealed << paths; }
    QList<QStringList> revealed;
};
