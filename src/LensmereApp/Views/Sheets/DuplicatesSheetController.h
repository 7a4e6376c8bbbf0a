#pragma once
// The duplicate finder's side of the view model for QML: the header count, the threshold and its caption, the scan
// button's state, the progress and result lines and the group cards, each from the batch sheets presenter; and the
// stepper, the scan, View, Trash and Close turned into view-model calls. Keeps no state of its own.
//
// The cards change only with the groups, the focus scores and the language (signal groupsChanged), and the
// thumbnails only with the thumbnail map (thumbnailsChanged), so a scan's progress or a thumbnail arriving does
// not rebuild hundreds of cards. A card is a map {title, countText, rows}; a row {url, name, focusText} (an
// empty focusText means no Focus line). Main thread only.
#include "LensmereApp/Views/Sheets/SheetController.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QRectF>
#include <QVariantList>
#include <QVariantMap>

class DuplicatesSheetController : public SheetController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString capsuleText READ capsuleText NOTIFY changed)
    Q_PROPERTY(int threshold READ threshold NOTIFY changed)
    Q_PROPERTY(int thresholdMinimum READ thresholdMinimum CONSTANT)
    Q_PROPERTY(int thresholdMaximum READ thresholdMaximum CONSTANT)
    Q_PROPERTY(QString thresholdCaption READ thresholdCaption NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)
    Q_PROPERTY(bool scanEnabled READ scanEnabled NOTIFY changed)
    Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
    Q_PROPERTY(QString progressText READ progressText NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(QString summaryTint READ summaryTint NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
    Q_PROPERTY(int thumbnailsRevision READ thumbnailsRevision NOTIFY thumbnailsChanged)
    Q_PROPERTY(double groupListMaximumHeight READ groupListMaximumHeight CONSTANT)

public:
    explicit DuplicatesSheetController(QObject* parent = nullptr);

    QVariantMap texts() const;
    QString capsuleText() const;
    int threshold() const;
    int thresholdMinimum() const;
    int thresholdMaximum() const;
    QString thresholdCaption() const;
    bool scanning() const;
    bool scanEnabled() const;
    bool progressShown() const;
    QString progressText() const;
    QString summaryText() const;
    QString summaryTint() const;
    QVariantList groups() const;
    int thumbnailsRevision() const { return thumbnailsRevision_; }
    double groupListMaximumHeight() const;

    // The row's thumbnail as the thumbnail provider's address (empty when there is none yet): the provider decodes
    // and crops it on its workers, never on the GUI thread.
    Q_INVOKABLE QString thumbnailSource(const QString& url) const;
    Q_INVOKABLE bool hasThumbnail(const QString& url) const;

    Q_INVOKABLE void stepThreshold(int delta);
    Q_INVOKABLE void scan();
    // Opens the file in the editor and closes the sheet; nothing when the file has left the folder.
    Q_INVOKABLE void view(const QString& url);
    // At once, without asking.
    Q_INVOKABLE void trash(const QString& url);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void groupsChanged();
    void thumbnailsChanged();

protected:
    void attached(EditorViewModel& vm) override;

private:
    int thumbnailsRevision_ = 0;
};
