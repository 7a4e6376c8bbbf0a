#pragma once
// The desktop around the editor's writing and capturing roads, each behind a small interface so
// that tests use fakes: the save and folder panels, the printer, the screen-capture tool and the
// file references on the clipboard. The adapters below are the program's.
//
// Threading: the panels, the print panel and the clipboard are main-thread only; `ScreenCaptureTool`
// blocks and is called from a background task. Failure: a panel that is cancelled answers none;
// a capture that produced no file answers false; nothing throws.
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class SavePanels {
public:
    virtual ~SavePanels() = default;
    // A save panel proposing `proposedName`; `allowedExtensions` (lower case, no dot) limits the
    // types offered, empty allows any. The completion receives the chosen path or none.
    virtual void chooseSaveFile(const QString& proposedName, const QStringList& allowedExtensions,
                                std::function<void(std::optional<QString>)> completion) = 0;
    // A folder panel that may create folders.
    virtual void chooseFolder(std::function<void(std::optional<QString>)> completion) = 0;
};

// The window shows the dialogs: the adapter asks with a signal and is answered through `finish…`.
// A new request drops the completion of one still unanswered.
class WindowSavePanels final : public QObject, public SavePanels {
    Q_OBJECT
public:
    using QObject::QObject;
    void chooseSaveFile(const QString& proposedName, const QStringList& allowedExtensions,
                        std::function<void(std::optional<QString>)> completion) override;
    void chooseFolder(std::function<void(std::optional<QString>)> completion) override;
    Q_INVOKABLE void finishSavePanel(bool accepted, const QUrl& url);
    Q_INVOKABLE void finishFolderPanel(bool accepted, const QUrl& url);

Q_SIGNALS:
    void savePanelRequested(const QString& proposedName, const QStringList& allowedExtensions);
    void folderPanelRequested();

private:
    std::function<void(std::optional<QString>)> pendingSave_;
    std::function<void(std::optional<QString>)> pendingFolder_;
};

// Where a picture goes on a page: centred, scaled down to fit, never enlarged.
namespace PrintLayout {
QRect placement(QSize picture, QRect page);
void paint(QPainter& painter, const QImage& picture, QRect page);
}  // namespace PrintLayout

// Printing in two steps: the panel on the main thread, then the page painted on a worker (a
// QPainter may paint on a QPrinter outside the GUI thread), so scaling a full-size picture onto
// the page never stalls the window.
class QPrinter;

class ImagePrinter {
public:
    virtual ~ImagePrinter() = default;
    // The printer with the user's choices; none when the panel was cancelled. Main thread.
    virtual std::shared_ptr<QPrinter> choosePrinter() = 0;
    // One page with the picture placed by PrintLayout; false when the printer would not start.
    // Any thread but the GUI thread, one call per printer.
    virtual bool print(QPrinter& printer, const QImage& picture) const;
};

// QPrintDialog over a QPrinter; needs the QApplication the program creates.
class DialogImagePrinter final : public ImagePrinter {
public:
    std::shared_ptr<QPrinter> choosePrinter() override;
};

// A QPrinter writing a PDF file, without a panel (what tests print to).
class PdfImagePrinter final : public ImagePrinter {
public:
    explicit PdfImagePrinter(QString path) : path_(std::move(path)) {}
    std::shared_ptr<QPrinter> choosePrinter() override;
    const QString& path() const { return path_; }

private:
    QString path_;
};

class ScreenCaptureTool {
public:
    virtual ~ScreenCaptureTool() = default;
    // Lets the user capture a region into `target` (PNG) and returns once the capture ended: true
    // when a file is there. `unavailable` is set when no capture tool exists at all.
    virtual bool capture(const QString& target, bool* unavailable) = 0;
};

// The first that is present, run by argument list (never a shell line): the desktop portal's
// Screenshot call over the session bus, then gnome-screenshot, grim with slurp, maim, found on PATH.
class DesktopScreenCapture final : public ScreenCaptureTool {
public:
    bool capture(const QString& target, bool* unavailable) override;
    // The tool command lines tried after the portal, for the tools present on PATH, in order.
    static QList<QStringList> toolCommands(const QString& target);

private:
    // The portal's answer: none when no portal answers on the bus (the tools are tried then),
    // else whether the user's capture was copied to `target`.
    static std::optional<bool> captureThroughPortal(const QString& target);
};

// Receives the portal's Response signal for one request, on the thread that waits for it.
class PortalResponse final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    uint code = 2;
    QString uri;
    bool answered = false;

public Q_SLOTS:
    void response(uint responseCode, const QVariantMap& results);

Q_SIGNALS:
    void finished();
};

class PasteboardFiles {
public:
    virtual ~PasteboardFiles() = default;
    // The local files the clipboard refers to (text/uri-list), in clipboard order.
    virtual QStringList filePaths() const = 0;
};

class SystemPasteboardFiles final : public PasteboardFiles {
public:
    QStringList filePaths() const override;
};
