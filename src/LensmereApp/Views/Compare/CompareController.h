#pragma once
// The side-by-side compare view's side of the view model for QML: the picker's titles, the gain, the zoom text, the
// two-up panes, the four-up slots, the difference image and the blink bar, each computed by the compare presenter
// from the view model's state, and the view's buttons and drags turned into view-model writes and calls.
//
// QML makes one per compare view and hands it the view model. Panes are maps: hasFile, index, url, name, image,
// hasFocus, focusText, focusGreen and stars (five booleans); a four-up slot has `present` as well. The one piece of
// gesture state, the pan offset at the start of a drag, is kept here and cleared at the end of every drag.
// Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class CompareController : public ViewModelRelay {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int layout READ layout NOTIFY changed)  // 0 two-up, 1 four-up, 2 pixel diff, 3 blink
    Q_PROPERTY(QStringList layoutTitles READ layoutTitles NOTIFY changed)
    Q_PROPERTY(double gain READ gain NOTIFY changed)
    Q_PROPERTY(QString gainText READ gainText NOTIFY changed)
    Q_PROPERTY(double zoom READ zoom NOTIFY viewportChanged)
    Q_PROPERTY(double panX READ panX NOTIFY viewportChanged)
    Q_PROPERTY(double panY READ panY NOTIFY viewportChanged)
    Q_PROPERTY(bool panAllowed READ panAllowed NOTIFY viewportChanged)
    // How far a drag moves before it pans, as on the stage.
    Q_PROPERTY(double panMinimumDistance READ panMinimumDistance CONSTANT)
    Q_PROPERTY(QString zoomReadout READ zoomReadout NOTIFY viewportChanged)
    Q_PROPERTY(QVariantList twoUpPanes READ twoUpPanes NOTIFY changed)
    Q_PROPERTY(QVariantList fourUpSlots READ fourUpSlots NOTIFY changed)
    Q_PROPERTY(QImage diffImage READ diffImage NOTIFY changed)
    Q_PROPERTY(QVariantMap blink READ blink NOTIFY changed)  // showingB, badge, name, image
    Q_PROPERTY(QString autoBlinkTitle READ autoBlinkTitle NOTIFY changed)
    Q_PROPERTY(bool autoBlinkRunning READ autoBlinkRunning NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    // Symbol-table names by role (previous, next, star, starFilled, zoomOut, zoomIn, swap, autoBlink, diffCaption).
    Q_PROPERTY(QVariantMap symbols READ symbols NOTIFY changed)
    // What a viewport without a picture shows: nothing over its fill.
    Q_PROPERTY(QImage noImage READ noImage CONSTANT)

public:
    explicit CompareController(QObject* parent = nullptr);

    int layout() const;
    QStringList layoutTitles() const;
    double gain() const;
    QString gainText() const;
    double zoom() const;
    double panX() const;
    double panY() const;
    bool panAllowed() const;
    double panMinimumDistance() const;
    QString zoomReadout() const;
    QVariantList twoUpPanes() const;
    QVariantList fourUpSlots() const;
    QImage diffImage() const;
    QVariantMap blink() const;
    QString autoBlinkTitle() const;
    bool autoBlinkRunning() const;
    QVariantMap texts() const;
    QVariantMap symbols() const;
    QImage noImage() const { return {}; }

    // The image's frame in a viewport of this size under the shared zoom and pan.
    Q_INVOKABLE QRectF imageFrame(double viewportWidth, double viewportHeight, QSize imageSize) const;

    Q_INVOKABLE void chooseLayout(int layout);
    Q_INVOKABLE void setGain(double gain);
    Q_INVOKABLE void swapBlink();
    Q_INVOKABLE void toggleAutoBlink();
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void zoomFit();
    Q_INVOKABLE void panMoved(double translationX, double translationY);
    Q_INVOKABLE void panFinished();
    // Star k of the pane showing the file `url` (the pane's `url`); the view model clears the rating when k is the
    // current one. A file no longer in the folder list is left alone: the pane was drawn before it went.
    Q_INVOKABLE void rate(const QString& url, int stars);
    // The arrows: pane A walks the folder, pane B steps B, a four-up slot steps itself.
    Q_INVOKABLE void stepA(int delta);
    Q_INVOKABLE void stepB(int delta);
    Q_INVOKABLE void stepSlot(int slot, int delta);

Q_SIGNALS:
    // The shared zoom and pan alone: a pan drag moves the frames without rebuilding the panes.
    void viewportChanged();

protected:
    void attached(EditorViewModel& vm) override;
    void viewModelSwapped() override;

private:
    QVariantMap pane(int index, const QImage& image) const;
    QStringList fileNames() const;

    std::optional<QSizeF> panStartOffset_;
};
