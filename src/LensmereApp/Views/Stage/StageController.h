#pragma once
// The image stage's side of the view model for QML: every number and choice the stage draws (display size, which
// layers exist, the crop overlay's bands and handles, the split line, the heads-up texts, the face boxes) computed
// by the stage presenters from the view model's state, and the stage's gestures turned into view-model writes and
// calls. QML lays the stage out from these and forwards pointer positions in the image's own space (origin at the
// displayed image's top-left corner).
//
// The one piece of gesture state, the pan offset at the start of a pan drag, is kept here and cleared at the end of
// every pan drag. Not on ViewModelRelay: main builds the one stage controller with the view model before the window
// exists, and the view model never changes under it.
// Main thread only.
#include "LensmereApp/Presenters/Stage/StageGeometry.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantList>
#include <optional>

class EditorViewModel;

class StageController final : public QObject {
    Q_OBJECT
    // The space the stage is given; QML writes it from its own size.
    Q_PROPERTY(QSizeF container READ container WRITE setContainer NOTIFY changed)
    // How far a press moves before it pans (StageGeometry::kPanMinimumDistance).
    Q_PROPERTY(double panMinimumDistance READ panMinimumDistance CONSTANT)
    // The crop toolbar's lower edge in the stage; QML writes it. In crop mode the image keeps clear of it (and of
    // the zoom display, as far from the bottom).
    Q_PROPERTY(double cropToolbarBottom READ cropToolbarBottom WRITE setCropToolbarBottom NOTIFY changed)
    // Device pixels per logical pixel of the stage's screen; QML writes it.
    Q_PROPERTY(double devicePixelRatio READ devicePixelRatio WRITE setDevicePixelRatio NOTIFY changed)

    Q_PROPERTY(bool hasDisplayImage READ hasDisplayImage NOTIFY changed)
    // The full-size render of the part in view, over the enlarged preview, and where it lies on the displayed
    // image (in points); none while the preview is enough or the render has not landed.
    Q_PROPERTY(QImage detailImage READ detailImage NOTIFY detailChanged)
    Q_PROPERTY(QRectF detailFrame READ detailFrame NOTIFY detailChanged)
    Q_PROPERTY(QImage fittedImage READ fittedImage NOTIFY fittedImageChanged)
    Q_PROPERTY(double displayWidth READ displayWidth NOTIFY changed)
    Q_PROPERTY(double displayHeight READ displayHeight NOTIFY changed)
    // The displayed image's top-left corner in the stage (pan included).
    Q_PROPERTY(double imageX READ imageX NOTIFY changed)
    Q_PROPERTY(double imageY READ imageY NOTIFY changed)
    Q_PROPERTY(double panX READ panX NOTIFY changed)
    Q_PROPERTY(double panY READ panY NOTIFY changed)
    Q_PROPERTY(int backdrop READ backdrop NOTIFY changed)  // 0 dark, 1 checkerboard, 2 light
    Q_PROPERTY(QColor backdropColor READ backdropColor NOTIFY changed)
    Q_PROPERTY(bool checkerUnderImage READ checkerUnderImage NOTIFY changed)

    Q_PROPERTY(bool chevronsShown READ chevronsShown NOTIFY changed)
    Q_PROPERTY(bool compareShown READ compareShown NOTIFY changed)
    Q_PROPERTY(bool cropShown READ cropShown NOTIFY changed)
    Q_PROPERTY(bool markupLayerShown READ markupLayerShown NOTIFY changed)
    Q_PROPERTY(bool eyedropperLayerShown READ eyedropperLayerShown NOTIFY changed)
    Q_PROPERTY(bool faceBoxesShown READ faceBoxesShown NOTIFY changed)

    // The top hint: 0 none, 1 crop toolbar, 2 eyedropper hint.
    Q_PROPERTY(int topHint READ topHint NOTIFY changed)
    // The crop toolbar's read-out; like the overlay's shapes, announced only in crop mode.
    Q_PROPERTY(QString cropDimensionsText READ cropDimensionsText NOTIFY cropChanged)
    Q_PROPERTY(QString eyedropperHintText READ eyedropperHintText NOTIFY changed)
    Q_PROPERTY(bool zoomHudShown READ zoomHudShown NOTIFY changed)
    Q_PROPERTY(QString zoomReadout READ zoomReadout NOTIFY changed)
    Q_PROPERTY(bool actualSizeMode READ actualSizeMode NOTIFY changed)
    Q_PROPERTY(bool animationHudShown READ animationHudShown NOTIFY changed)
    Q_PROPERTY(bool playingAnimation READ playingAnimation NOTIFY changed)
    Q_PROPERTY(QString frameCounter READ frameCounter NOTIFY changed)
    Q_PROPERTY(bool busyShown READ busyShown NOTIFY changed)
    // The file in view gives no picture: one line naming it and the reason (empty otherwise).
    Q_PROPERTY(QString undecodableText READ undecodableText NOTIFY changed)
    // The small working indicator: a preview rendering, a picture loading, a save or an export running.
    Q_PROPERTY(bool workingShown READ workingShown NOTIFY workingChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

    Q_PROPERTY(double splitLineLeft READ splitLineLeft NOTIFY changed)
    Q_PROPERTY(double splitGripLeft READ splitGripLeft NOTIFY changed)
    Q_PROPERTY(double splitX READ splitX NOTIFY changed)

    // The crop overlay's shapes notify only while it is shown (and as it comes and goes).
    Q_PROPERTY(QRectF cropFrame READ cropFrame NOTIFY cropChanged)
    Q_PROPERTY(QVariantList cropBands READ cropBands NOTIFY cropChanged)      // four QRectF: top, bottom, left, right
    Q_PROPERTY(QVariantList cropHandles READ cropHandles NOTIFY cropChanged)  // eight {x, y, diameter, kind}

    Q_PROPERTY(QVariantList faceBoxes READ faceBoxes NOTIFY changed)  // QRectF in points
    Q_PROPERTY(QColor faceColor READ faceColor NOTIFY changed)
    Q_PROPERTY(QString faceLabel READ faceLabel NOTIFY changed)

public:
    explicit StageController(EditorViewModel* viewModel, QObject* parent = nullptr);

    QSizeF container() const { return container_; }
    double panMinimumDistance() const { return StageGeometry::kPanMinimumDistance; }
    void setContainer(QSizeF size);
    double cropToolbarBottom() const { return cropToolbarBottom_; }
    void setCropToolbarBottom(double bottom);
    double devicePixelRatio() const { return devicePixelRatio_; }
    void setDevicePixelRatio(double ratio);
    QImage detailImage() const;
    QImage fittedImage() const;
    QRectF detailFrame() const;

    bool hasDisplayImage() const;
    QSizeF displaySize() const;
    double displayWidth() const { return displaySize().width(); }
    double displayHeight() const { return displaySize().height(); }
    QPointF imageOrigin() const;
    double imageX() const { return imageOrigin().x(); }
    double imageY() const { return imageOrigin().y(); }
    double panX() const;
    double panY() const;
    int backdrop() const;
    QColor backdropColor() const;
    bool checkerUnderImage() const;
    bool chevronsShown() const;
    bool compareShown() const;
    bool cropShown() const;
    bool markupLayerShown() const;
    bool eyedropperLayerShown() const;
    bool faceBoxesShown() const;
    int topHint() const;
    QString cropDimensionsText() const;
    QString eyedropperHintText() const;
    bool zoomHudShown() const;
    QString zoomReadout() const;
    bool actualSizeMode() const;
    bool animationHudShown() const;
    bool playingAnimation() const;
    QString frameCounter() const;
    bool busyShown() const;
    QString undecodableText() const;
    bool workingShown() const;
    QVariantMap texts() const;
    double splitLineLeft() const;
    double splitGripLeft() const;
    double splitX() const;
    QRectF cropFrame() const;
    QVariantList cropBands() const;
    QVariantList cropHandles() const;
    QVariantList faceBoxes() const;
    QColor faceColor() const;
    QString faceLabel() const;

    // Gestures of the image area. Positions are in the displayed image's space.
    Q_INVOKABLE void panMoved(double translationX, double translationY);
    Q_INVOKABLE void panFinished();
    Q_INVOKABLE void pinchChanged(double magnification);
    Q_INVOKABLE void doubleClicked();
    Q_INVOKABLE void splitDragged(double x);
    Q_INVOKABLE void markupDragged(double x, double y);
    Q_INVOKABLE void markupFinished();
    Q_INVOKABLE void eyedropperSampled(double x, double y);
    // A crop drag begins (one undo step for the whole drag), then moves or resizes.
    Q_INVOKABLE void cropDragStarted();
    Q_INVOKABLE void cropMoved(double x, double y);
    Q_INVOKABLE void cropResized(int handle, double x, double y);

    // Buttons of the heads-up displays.
    Q_INVOKABLE void previous();
    Q_INVOKABLE void next();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomFit();
    Q_INVOKABLE void toggleActualSize();
    Q_INVOKABLE void applyCrop();
    Q_INVOKABLE void resetCrop();
    Q_INVOKABLE void stepFrame(int delta);
    Q_INVOKABLE void playPause();
    Q_INVOKABLE void extractFrame();

Q_SIGNALS:
    // Raised only when a value it notifies differs from the one last announced: loading an image writes some twenty
    // view-model properties, and each would otherwise re-run every binding of the stage.
    void changed();
    void cropChanged();
    void textsChanged();
    void detailChanged();
    void fittedImageChanged();
    void workingChanged();

private:
    StageGeometry::StageModes modes() const;
    // Announces what differs from the values last announced, then asks for the sharp view and the fitted copy.
    void relayChange();
    void announceChanges();
    QVariantList announced_;
    QVariantList announcedCrop_;
    // Tells the view model what part of the picture is in view and how large, for its sharp view.
    void requestDetail();

    EditorViewModel* vm_;
    QSizeF container_;
    double devicePixelRatio_ = 1;
    double cropToolbarBottom_ = 0;
    // The band kept free at the top and at the bottom of the room the image is fitted into (crop mode only).
    double cropInset() const;
    QSizeF fitRoom() const;
    std::optional<QSizeF> panStartOffset_;
};
