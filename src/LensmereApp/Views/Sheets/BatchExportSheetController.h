#pragma once
// The batch export sheet's side of the view model for QML: the header count (the whole folder, before any
// filter), the pickers' entries, the quality read-out, the favourites toggle, the running line, the outcome box
// and the buttons' enabled states, each from the batch presenter; and the settings' writes, which call nothing.
// The run is the view model's. Keeps no state of its own. Main thread only.
#include "LensmereApp/Views/Sheets/SheetController.h"

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariantMap>

class BatchExportSheetController : public SheetController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString capsuleText READ capsuleText NOTIFY changed)
    Q_PROPERTY(int formatIndex READ formatIndex NOTIFY changed)
    Q_PROPERTY(bool qualityVisible READ qualityVisible NOTIFY changed)
    Q_PROPERTY(double quality READ quality NOTIFY changed)
    Q_PROPERTY(double qualityMinimum READ qualityMinimum CONSTANT)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY changed)
    Q_PROPERTY(bool resizeEnabled READ resizeEnabled NOTIFY changed)
    Q_PROPERTY(int maxEdge READ maxEdge NOTIFY changed)
    Q_PROPERTY(bool stripMetadata READ stripMetadata NOTIFY changed)
    Q_PROPERTY(bool applyWatermark READ applyWatermark NOTIFY changed)
    Q_PROPERTY(QString favouritesText READ favouritesText NOTIFY changed)
    Q_PROPERTY(bool favouritesEnabled READ favouritesEnabled NOTIFY changed)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY changed)
    Q_PROPERTY(QStringList ratingChoices READ ratingChoices NOTIFY changed)
    Q_PROPERTY(int minRating READ minRating NOTIFY changed)
    Q_PROPERTY(QStringList colorChoices READ colorChoices NOTIFY changed)
    Q_PROPERTY(int colorIndex READ colorIndex NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    // Its own signal: a run's progress, one line per image, redraws that line alone.
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString outcomeText READ outcomeText NOTIFY changed)
    Q_PROPERTY(QString outcomeTint READ outcomeTint NOTIFY changed)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY changed)
    Q_PROPERTY(bool exportEnabled READ exportEnabled NOTIFY changed)

public:
    explicit BatchExportSheetController(QObject* parent = nullptr);

    QVariantMap texts() const;
    QString capsuleText() const;
    int formatIndex() const;
    bool qualityVisible() const;
    double quality() const;
    double qualityMinimum() const;
    QString qualityText() const;
    bool resizeEnabled() const;
    int maxEdge() const;
    bool stripMetadata() const;
    bool applyWatermark() const;
    QString favouritesText() const;
    bool favouritesEnabled() const;
    bool favouritesOnly() const;
    QStringList ratingChoices() const;
    int minRating() const;
    QStringList colorChoices() const;
    int colorIndex() const;
    bool running() const;
    QString progressText() const;
    QString outcomeText() const;
    QString outcomeTint() const;
    bool closeEnabled() const;
    bool exportEnabled() const;

    Q_INVOKABLE void chooseFormat(int index);
    Q_INVOKABLE void setQuality(double quality);
    Q_INVOKABLE void setResizeEnabled(bool enabled);
    // Stored as typed: the run, not the field, raises a small edge.
    Q_INVOKABLE void commitMaxEdge(int edge);
    Q_INVOKABLE void setStripMetadata(bool strip);
    Q_INVOKABLE void setApplyWatermark(bool apply);
    Q_INVOKABLE void setFavouritesOnly(bool only);
    Q_INVOKABLE void chooseMinRating(int index);
    Q_INVOKABLE void chooseColor(int index);
    Q_INVOKABLE void close();
    Q_INVOKABLE void exportToFolder();

Q_SIGNALS:
    void progressChanged();

protected:
    void attached(EditorViewModel& vm) override;

private:
    int folderCount() const;
    int favouriteCount() const;
};
