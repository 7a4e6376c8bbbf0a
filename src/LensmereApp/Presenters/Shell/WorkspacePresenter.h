#pragma once
// What the main window shows, as a function of the view model's state: the welcome state or the work area, the
// centre view, whether the filmstrip and the inspector column are there, the window's locale; and which files a
// drop hands to the opening operation. Pure functions; safe from any thread.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

class QMimeData;

namespace WorkspacePresenter {

enum class WorkspaceViewMode { single, grid, sideBySide };
enum class CentreView { stage, grid, compare };

inline constexpr int kInspectorPanelWidth = 320;
inline constexpr int kInspectorContentWidth = 292;
inline constexpr int kToastTopSpace = 60;

struct WorkspaceState {
    bool hasImage = false;
    int folderImageCount = 0;
    WorkspaceViewMode viewMode = WorkspaceViewMode::single;
    bool showInspector = true;
    bool showFilmstrip = true;
};

// The work area as soon as there is a folder list or a rendered image; the welcome state otherwise.
bool showsWorkArea(const WorkspaceState& state);
CentreView centreView(WorkspaceViewMode mode);
// Only in the single-image mode, and only with something to show.
bool filmstripShown(const WorkspaceState& state);
bool inspectorShown(const WorkspaceState& state);

// The local files of one drop, in their order: the URL list of the drag (file URLs only, however they were
// spelled: text/uri-list with CR LF and percent escapes, or the platform's URL list). Anything that is not a
// local file (web addresses, plain text, images without a file) is left out; an empty result opens nothing.
QList<QUrl> droppedFiles(const QMimeData& mime);
QList<QUrl> fileUrlsFromUriList(const QByteArray& uriList);

}  // namespace WorkspacePresenter
