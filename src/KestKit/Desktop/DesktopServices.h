#pragma once
// The desktop around the editor, each behind a small interface so that tests use fakes: the Trash,
// showing a file in the file manager, the clipboard, the open panel and opening links or files.
// The adapters below are the program's; each states the rule it follows on Linux.
//
// Threading: main thread only (the clipboard and QDesktopServices require it). Failure: the Trash
// reports its failure with a description for the toast; the others report nothing.
#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class TrashService {
public:
    struct Outcome {
        bool moved = false;
        QString locationInTrash;   // where the file now lies, when moved
        QString errorDescription;  // shown as it stands, when not moved
    };
    virtual ~TrashService() = default;
    virtual Outcome moveToTrash(const QString& path) = 0;
};

// The freedesktop Trash, written here: the home Trash for files on its volume, else the volume's own.
// The Trash folders are created first (mode 0700), the info file is written (its path escaped) before
// the file is renamed into "files", and the place the file goes to must lie inside a Trash folder
// ("$XDG_DATA_HOME/Trash/files", or a volume's ".Trash/$uid/files" or ".Trash-$uid/files"); anything
// else is reported as a failure. Nothing is ever deleted or copied: a file that cannot be moved stays
// where it is, and its info file is taken away again.
class FreedesktopTrash final : public TrashService {
public:
    Outcome moveToTrash(const QString& path) override;
    // The ".trashinfo" text for a file whose "Path" is these bytes, trashed at this local time.
    static QByteArray infoFileContents(const QByteArray& pathBytes, const QDateTime& deleted);
    // "$XDG_DATA_HOME/Trash".
    static QString homeTrashDirectory();
    // True when `location` lies in the "files" folder of a Trash folder.
    static bool liesInsideTrash(const QString& location);
};

class FileManagerReveal {
public:
    virtual ~FileManagerReveal() = default;
    virtual void reveal(const QStringList& paths) = 0;
};

// The session bus' org.freedesktop.FileManager1.ShowItems; without a bus or a file manager that
// answers, the folder of the first file opens through the desktop's default handler.
class DesktopFileManagerReveal final : public FileManagerReveal {
public:
    void reveal(const QStringList& paths) override;
};

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual void setImage(const QImage& image) = 0;
    virtual void setText(const QString& text) = 0;
    virtual QImage image() const = 0;
    virtual QString text() const = 0;
    // The clipboard's bytes of one MIME type ("image/png", "image/tiff"), empty when it holds none.
    virtual QByteArray data(const QString& mimeType) const {
        (void)mimeType;
        return {};
    }
};

// QGuiApplication::clipboard().
class SystemClipboard final : public ClipboardService {
public:
    void setImage(const QImage& image) override;
    void setText(const QString& text) override;
    QImage image() const override;
    QString text() const override;
    QByteArray data(const QString& mimeType) const override;
};

class WorkspaceOpener {
public:
    virtual ~WorkspaceOpener() = default;
    // True when a handler took it.
    virtual bool open(const QUrl& url) = 0;
};

// QDesktopServices (xdg-open).
class DesktopWorkspaceOpener final : public WorkspaceOpener {
public:
    bool open(const QUrl& url) override;
};

// The open panel. The completion receives the chosen paths, or none when the panel was cancelled;
// it may run later, after the caller has returned.
class FilePanels {
public:
    virtual ~FilePanels() = default;
    virtual void chooseFilesOrFolders(std::function<void(std::optional<QStringList>)> completion) = 0;
    // Files only, several at once, of the given name filters ("*.png" …). Panels that cannot filter
    // show their files-or-folders panel; callers check what comes back.
    virtual void chooseFiles(const QStringList& nameFilters,
                             std::function<void(std::optional<QStringList>)> completion) {
        (void)nameFilters;
        chooseFilesOrFolders(std::move(completion));
    }
};

// The window shows the dialog: this adapter asks for it with a signal and is answered through
// `finishOpenPanel`. A new request drops the completion of one still unanswered.
class WindowFilePanels final : public QObject, public FilePanels {
    Q_OBJECT
public:
    using QObject::QObject;
    void chooseFilesOrFolders(std::function<void(std::optional<QStringList>)> completion) override;
    Q_INVOKABLE void finishOpenPanel(bool accepted, const QList<QUrl>& urls);

Q_SIGNALS:
    void openPanelRequested();

private:
    std::function<void(std::optional<QStringList>)> pending_;
};
