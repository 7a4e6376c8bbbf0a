#pragma once
// One row per shown file for the filmstrip and the grid: the strip shows every file of the folder, the grid the
// indices that pass its filter. Rows carry the folder index (cells are identified by position, so two equal
// paths make two cells) and everything a cell draws, from the view model's published maps.
//
// A change of the shown indices is applied as removals and insertions of the runs that changed, never as a
// reset, so a search keystroke keeps the delegates of the cards that still pass.
// Main thread only.
#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class BrowserBridge;

class BrowserItemModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        FolderIndexRole = Qt::UserRole + 1,
        PathRole,
        FileNameRole,
        IsCurrentRole,
        IsFavoriteRole,
        StarCountRole,
        ColorLabelRole,  // PhotoColorLabel as int; 0 = none
        LabelColorRole,
        FocusScoreRole,  // -1 when the file has no score
        FocusTextRole,
        FocusGreenRole,
        StripSourceRole,  // "" until the view model holds a thumbnail
        GridSourceRole,
    };

    explicit BrowserItemModel(BrowserBridge* bridge);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<int>& indices() const { return indices_; }
    // Replaces the shown folder indices (ascending) by removing and inserting the runs that differ.
    void setIndices(const QList<int>& indices);
    // The folder list itself changed: every row is new.
    void resetIndices(const QList<int>& indices);
    // Rows whose folder index is `folderIndex` redraw the given roles.
    void refreshFolderIndex(int folderIndex, const QList<int>& roles);
    void refreshAll(const QList<int>& roles);
    // The row showing a folder index, or -1.
    Q_INVOKABLE int rowOfFolderIndex(int folderIndex) const;

Q_SIGNALS:
    void countChanged();

private:
    BrowserBridge* bridge_;
    QList<int> indices_;
};
