/*
 * Derives the visible parts of the window from one state value, and extracts local files from a
 * drop. The visibility rules are independent of each other, so a part can be hidden while its
 * setting stays on. droppedFiles tries the parsed URL list first and falls back to reading the raw
 * list itself.
 */
#include "LensmereApp/Presenters/Shell/WorkspacePresenter.h"

#include <QMimeData>

namespace WorkspacePresenter {

bool showsWorkArea(const WorkspaceState& s) {
    return s.hasImage || s.folderImageCount > 0;
}

CentreView centreView(WorkspaceViewMode mode) {
    switch (mode) {
        case WorkspaceViewMode::grid:
            return CentreView::grid;
        case WorkspaceViewMode::sideBySide:
            return CentreView::compare;
        case WorkspaceViewMode::single:
            break;
    }
    return CentreView::stage;
}

bool filmstripShown(const WorkspaceState& s) {
    // The user's setting survives a change of mode: leaving the grid brings the filmstrip back
    // without touching showFilmstrip.
    return s.showFilmstrip && s.viewMode == WorkspaceViewMode::single && s.folderImageCount > 0;
}

bool inspectorShown(const WorkspaceState& s) {
    return s.showInspector && s.viewMode == WorkspaceViewMode::single && s.hasImage;
}

QList<QUrl> fileUrlsFromUriList(const QByteArray& uriList) {
    QList<QUrl> files;
    for (QByteArray line : uriList.split('\n')) {
        line = line.trimmed();  // drops the CR of CR LF lists
        // Lines starting with # are comments in the text/uri-list format.
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) files.append(url);
    }
    return files;
}

QList<QUrl> droppedFiles(const QMimeData& mime) {
    QList<QUrl> files;
    for (const QUrl& url : mime.urls()) {
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) files.append(url);
    }
    // Only an empty first pass leads here, so files are never listed twice from both sources.
    if (files.isEmpty() && mime.hasFormat(QStringLiteral("text/uri-list"))) {
        files = fileUrlsFromUriList(mime.data(QStringLiteral("text/uri-list")));
    }
    return files;
}

}  // namespace WorkspacePresenter
