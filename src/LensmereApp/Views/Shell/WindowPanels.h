#pragma once
// The window's file panels: the open panel (images and folders, several at once), the save panel (the road's
// proposed name and its types, the chosen type's extension on the answer) and the folder panel (batch export,
// new folders allowed). They answer the view model's panel adapters, which ask with signals.
//
// Each panel is a window of its own over the main window, modal to the program while it shows, and never blocks
// the event loop: the answer arrives when the user confirms or cancels. One panel shows at a time; a new request
// closes one still showing. Each kind starts in the folder it was last confirmed in (kept in the settings), else
// in the Pictures folder, else home.
//
// Ownership: created by main and living as long as the window; it owns the panel it shows. Main thread only.
// Needs the QApplication (the panels are widgets).
#include <QObject>
#include <QPointer>
#include <QStringList>

class QFileDialog;
class QWindow;
class WindowFilePanels;
class WindowSavePanels;

class WindowPanels final : public QObject {
    Q_OBJECT
public:
    WindowPanels(QWindow* window, WindowFilePanels* openPanels, WindowSavePanels* savePanels,
                 QObject* parent = nullptr);
    ~WindowPanels() override;

    void showOpenPanel();
    void showSavePanel(const QString& proposedName, const QStringList& allowedExtensions);
    void showFolderPanel();

private:
    enum class Kind { open, save, folder };
    void present(QFileDialog* dialog, Kind kind);
    void answer(Kind kind, bool accepted, const QList<QUrl>& urls);
    static QString startFolder(Kind kind);
    static void rememberFolder(Kind kind, const QString& folder);

    QPointer<QWindow> window_;
    QPointer<WindowFilePanels> openPanels_;
    QPointer<WindowSavePanels> savePanels_;
    QPointer<QFileDialog> shown_;
    Kind shownKind_ = Kind::open;
};
