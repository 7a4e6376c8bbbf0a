/*
 * Maps rows to folder indices and answers each role by asking the bridge, so the model stores
 * nothing but the list `indices_`. Since values are not cached, a cell changes only when the
 * bridge calls one of the refresh methods, which emit `dataChanged` for the roles named. The list
 * changes either by a full reset for a new folder or by a merge that inserts and removes runs for
 * a new filter. The merge and the row lookups need the indices to be strictly ascending, and
 * callers must see to that.
 */
#include "LensmereApp/Views/Browser/BrowserItemModel.h"

#include "LensmereApp/Presenters/Browser/BrowserPresenter.h"
#include "LensmereApp/Views/Browser/BrowserBridge.h"

#include <QFileInfo>
#include <algorithm>

BrowserItemModel::BrowserItemModel(BrowserBridge* bridge) : QAbstractListModel(bridge), bridge_(bridge) {}

// A valid parent is a row, and rows of a flat list have no children.
int BrowserItemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(indices_.size());
}

QVariant BrowserItemModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= indices_.size()) return {};
    const int folderIndex = indices_[index.row()];
    // Empty when the bridge has no file for the index; the roles below then work on an empty path.
    const QString path = bridge_->pathAt(folderIndex);
    switch (role) {
        case FolderIndexRole:
            return folderIndex;
        case PathRole:
            return path;
        case FileNameRole:
            return QFileInfo(path).fileName();
        case IsCurrentRole:
            return folderIndex == bridge_->currentIndex();
        case IsFavoriteRole:
            return bridge_->isFavorite(path);
        case StarCountRole:
            return BrowserPresenter::starCount(bridge_->rating(path));
        case ColorLabelRole:
            return bridge_->colorLabel(path);
        case LabelColorRole:
            return bridge_->labelColor(bridge_->colorLabel(path));
        case FocusScoreRole:
            return bridge_->focusScore(path).value_or(-1);
        case FocusTextRole: {
            const std::optional<int> score = bridge_->focusScore(path);
            return score ? BrowserPresenter::focusBadgeText(*score) : QString();
        }
        case FocusGreenRole: {
            const std::optional<int> score = bridge_->focusScore(path);
            return score && BrowserPresenter::focusBadgeIsGreen(*score);
        }
        case StripSourceRole:
            // The corner radius is part of the source text, so strip and grid request separate
            // pictures of the same file.
            return bridge_->thumbnailSource(path, 7);
        case GridSourceRole:
            return bridge_->thumbnailSource(path, 10);
        default:
            return {};
    }
}

// QML delegates bind to these names as text, so a rename here has to be matched there.
QHash<int, QByteArray> BrowserItemModel::roleNames() const {
    return {
        {FolderIndexRole, "folderIndex"}, {PathRole, "path"},
        {FileNameRole, "fileName"},       {IsCurrentRole, "isCurrent"},
        {IsFavoriteRole, "isFavorite"},   {StarCountRole, "starCount"},
        {ColorLabelRole, "colorLabel"},   {LabelColorRole, "labelColor"},
        {FocusScoreRole, "focusScore"},   {FocusTextRole, "focusText"},
        {FocusGreenRole, "focusGreen"},   {StripSourceRole, "stripSource"},
        {GridSourceRole, "gridSource"},
    };
}

void BrowserItemModel::resetIndices(const QList<int>& indices) {
    const qsizetype before = indices_.size();
    beginResetModel();
    indices_ = indices;
    endResetModel();
    // Views learn of the new rows from the reset itself; `countChanged` serves bindings to `count`
    // and is sent only if the number differs.
    if (before != indices_.size()) Q_EMIT countChanged();
}

void BrowserItemModel::setIndices(const QList<int>& next) {
    if (next == indices_) return;
    const qsizetype before = indices_.size();
    // Both lists ascend: one merge walk finds the runs that left and the runs that arrived. indices_ is
    // edited as the walk goes, so its first `row` entries always equal the first `j` of `next`.
    int row = 0;
    qsizetype j = 0;
    // Example: 0, 1, 2, 5 becomes 0, 2, 3, 4, 5. The 0 matches, 1 is removed at row 1, 2 matches,
    // 3 and 4 are inserted as rows 2 to 3, and 5 matches. The delegates of 0, 2 and 5 survive.
    while (row < indices_.size() || j < next.size()) {
        const bool haveOld = row < indices_.size();
        const bool haveNew = j < next.size();
        if (haveOld && haveNew && indices_[row] == next[j]) {
            ++row, ++j;
            continue;
        }
        // An old index smaller than the next new one cannot occur later in `next`, so it has left.
        // With `next` used up, all remaining rows go.
        if (!haveNew || (haveOld && indices_[row] < next[j])) {
            qsizetype end = row;
            while (end < indices_.size() && (!haveNew || indices_[end] < next[j]))
                ++end;
            const int count = int(end - row);
            // The announced rows refer to the list as it stands now, with earlier runs already
            // applied. That is why `indices_` is edited run by run and not swapped at the end.
            beginRemoveRows({}, row, row + count - 1);
            indices_.remove(row, count);
            endRemoveRows();
            // `row` stays put, because the entry after the removed run has moved up into its
            // place.
            continue;
        }
        qsizetype end = j;
        while (end < next.size() && (!haveOld || next[end] < indices_[row]))
            ++end;
        const int count = int(end - j);
        beginInsertRows({}, row, row + count - 1);
        // Makes room with zeros that the copy overwrites before `endInsertRows` lets views read
        // the new rows.
        indices_.insert(row, count, 0);
        std::copy(next.begin() + j, next.begin() + end, indices_.begin() + row);
        endInsertRows();
        row += count;
        j = end;
    }
    if (before != indices_.size()) Q_EMIT countChanged();
}

void BrowserItemModel::refreshFolderIndex(int folderIndex, const QList<int>& roles) {
    // Equal indices occur once in a model; a binary search finds the row.
    const auto it = std::lower_bound(indices_.begin(), indices_.end(), folderIndex);
    // An index that is not shown, such as one filtered out of the grid or the initial -1, is
    // ignored.
    if (it == indices_.end() || *it != folderIndex) return;
    const QModelIndex at = index(int(it - indices_.begin()));
    Q_EMIT dataChanged(at, at, roles);
}

void BrowserItemModel::refreshAll(const QList<int>& roles) {
    // Without rows there is no last index, and the range would be invalid.
    if (indices_.isEmpty()) return;
    Q_EMIT dataChanged(index(0), index(int(indices_.size()) - 1), roles);
}

int BrowserItemModel::rowOfFolderIndex(int folderIndex) const {
    // Finds the first entry not below the index, so equality must still be checked: in 0, 2, 5 the
    // index 2 gives row 1, while 3 lands on the 5 and gives -1.
    const auto it = std::lower_bound(indices_.begin(), indices_.end(), folderIndex);
    return it != indices_.end() && *it == folderIndex ? int(it - indices_.begin()) : -1;
}
