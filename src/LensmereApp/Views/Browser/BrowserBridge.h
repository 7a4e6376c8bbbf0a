#pragma once
// What the filmstrip and the grid bind to, over the editor's view model: the file facts and position line, the
// grid's filter bar (texts, selections, counter), the two row models and the operations the views call. Every
// rule and text lives here or in BrowserPresenter; the QML files only lay out and forward clicks.
//
// The grid's shown indices and the favourite count are the view model's own (`filteredGridIndices`,
// `favoriteCountInFolder`).
//
// Main thread only. The view model is held weakly: a bridge outliving it shows nothing. Not on ViewModelRelay: the
// browser module sits below the shell's library that holds the relay, and its view-model signals go to row-level
// updates of its two models rather than to one relayed signal.
#include "LensmereApp/ViewModels/Editor/EditorViewModel.h"
#include "LensmereApp/Views/Browser/BrowserItemModel.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

class ThumbnailImageProvider;

class BrowserBridge : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* viewModel READ viewModelObject WRITE setViewModelObject NOTIFY viewModelChanged)
    Q_PROPERTY(BrowserItemModel* stripModel READ stripModel CONSTANT)
    Q_PROPERTY(BrowserItemModel* gridModel READ gridModel CONSTANT)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int folderCount READ folderCount NOTIFY folderChanged)
    // The device pixels the view's cells cover on screen: the thumbnail cache keeps a few screens of them.
    Q_PROPERTY(QSizeF shownArea READ shownArea WRITE setShownArea NOTIFY shownAreaChanged)

    Q_PROPERTY(bool hasFacts READ hasFacts NOTIFY factsChanged)
    // Whether the facts keep their place in the bar: while they are known, and while a picture is in view whose
    // facts are still being read (each key clears them for a moment, and the strip would widen and narrow again).
    Q_PROPERTY(bool factsRoom READ factsRoom NOTIFY factsRoomChanged)
    Q_PROPERTY(QString factsFileName READ factsFileName NOTIFY factsChanged)
    Q_PROPERTY(QString positionLine READ positionLine NOTIFY factsChanged)

    Q_PROPERTY(QString searchText READ searchText NOTIFY filterChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY filterChanged)
    Q_PROPERTY(QString favoritesChipText READ favoritesChipText NOTIFY filterChanged)
    Q_PROPERTY(bool includeSubfolders READ includeSubfolders NOTIFY filterChanged)
    Q_PROPERTY(bool showFavoritesOnly READ showFavoritesOnly NOTIFY filterChanged)
    Q_PROPERTY(int gridMinRating READ gridMinRating NOTIFY filterChanged)
    Q_PROPERTY(int gridColorFilter READ gridColorFilter NOTIFY filterChanged)
    Q_PROPERTY(int sortOrderIndex READ sortOrderIndex NOTIFY filterChanged)
    Q_PROPERTY(QStringList ratingChipTexts READ ratingChipTexts NOTIFY textsChanged)
    Q_PROPERTY(QStringList sortOrderNames READ sortOrderNames NOTIFY textsChanged)
    Q_PROPERTY(QVariantList colourDots READ colourDots NOTIFY textsChanged)
    Q_PROPERTY(QString searchPlaceholder READ searchPlaceholder NOTIFY textsChanged)
    Q_PROPERTY(QString subfoldersText READ subfoldersText NOTIFY textsChanged)
    Q_PROPERTY(QString revealText READ revealText NOTIFY textsChanged)
    Q_PROPERTY(QString trashText READ trashText NOTIFY textsChanged)

public:
    explicit BrowserBridge(QObject* parent = nullptr);
    ~BrowserBridge() override;

    QObject* viewModelObject() const;
    void setViewModelObject(QObject* viewModel);
    EditorViewModel* viewModel() const { return vm_.data(); }
    // Tests pass a fake file manager; the program's is the desktop's.
    void setFileManagerReveal(std::shared_ptr<FileManagerReveal> reveal);

    BrowserItemModel* stripModel() { return &strip_; }
    BrowserItemModel* gridModel() { return &grid_; }
    int currentIndex() const;
    int folderCount() const;
    QSizeF shownArea() const { return shownArea_; }
    void setShownArea(QSizeF area);

    bool hasFacts() const;
    bool factsRoom() const;
    QString factsFileName() const;
    QString positionLine() const;

    QString searchText() const;
    QString counterText() const;
    QString favoritesChipText() const;
    bool includeSubfolders() const;
    bool showFavoritesOnly() const;
    int gridMinRating() const;
    int gridColorFilter() const;
    int sortOrderIndex() const;
    QStringList ratingChipTexts() const;
    QStringList sortOrderNames() const;
    QVariantList colourDots() const;
    QString searchPlaceholder() const;
    QString subfoldersText() const;
    QString revealText() const;
    QString trashText() const;

    // --- what the cells show (also the models' data) ---
    QString pathAt(int folderIndex) const;
    bool isFavorite(const QString& path) const;
    int rating(const QString& path) const;
    int colorLabel(const QString& path) const;
    std::optional<int> focusScore(const QString& path) const;
    // "" until the view model holds a thumbnail for the file.
    QString thumbnailSource(const QString& path, int cornerRadius) const;

    // --- operations ---
    Q_INVOKABLE void selectImage(int folderIndex, bool switchToSingle);
    Q_INVOKABLE void revealCurrent();
    Q_INVOKABLE void trashCurrent();
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void chooseSortOrder(int index);
    Q_INVOKABLE void toggleSubfolders();
    Q_INVOKABLE void toggleFavoritesOnly();
    Q_INVOKABLE void setMinRating(int rating);
    Q_INVOKABLE void clickColourDot(int label);
    Q_INVOKABLE void clearColourFilter();
    // {count, cellWidth} of the adaptive columns for the grid's content width.
    Q_INVOKABLE QVariantMap gridColumns(double contentWidth) const;
    Q_INVOKABLE QColor labelColor(int label) const;

Q_SIGNALS:
    void viewModelChanged();
    void currentIndexChanged();
    void folderChanged();
    void shownAreaChanged();
    void factsChanged();
    void factsRoomChanged();
    void filterChanged();
    void textsChanged();

private:
    void connectViewModel();
    void onFolderChanged();
    void onCurrentIndexChanged();
    void onThumbnailsChanged();
    void onMarksChanged();
    void refilter();
    QList<int> filteredIndices() const;
    QString keyOf(const QString& path) const;
    void syncProvider();

    QPointer<EditorViewModel> vm_;
    std::shared_ptr<FileManagerReveal> reveal_;
    BrowserItemModel strip_;
    BrowserItemModel grid_;
    int lastCurrentIndex_ = -1;
    QSizeF shownArea_;
    // The provider told of the shown area, told again when the view goes (a grid closed keeps no pictures).
    QPointer<ThumbnailImageProvider> shownTo_;
    bool factsRoom_ = false;
    void refreshFactsRoom();
    // The revision of each file's thumbnail as last mirrored into the provider (the image's cache key).
    QHash<QString, qint64> thumbnailRevisions_;
    QList<QMetaObject::Connection> connections_;
};
