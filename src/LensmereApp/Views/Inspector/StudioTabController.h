#pragma once
// The Studio tab for QML: the gradient frame and the watermark, computed by the Studio tab presenter from the
// view model's `adjustments`. Two kinds of write, kept apart:
//  - recorded (toggles, wallpaper tiles, ratio and position chips): an undo step, the field, then a re-render;
//  - live (the five sliders, the watermark text, the watermark colour): the field, then a re-render, no undo step
//    (a slider row records its own step when a drag starts or its value is reset).
// Each write is one in-place change of `adjustments`, so observers see one change. Main thread only.
#include "LensmereApp/Views/Inspector/TabControllerBase.h"
#include "LensmereCore/Models/EditAdjustments.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class StudioTabController : public TabControllerBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool frameEnabled READ frameEnabled NOTIFY changed)
    // [{id, first, second, selected}]: the tile's gradient runs from its top-left to its bottom-right corner.
    Q_PROPERTY(QVariantList wallpapers READ wallpapers NOTIFY changed)
    Q_PROPERTY(QVariantList ratioChips READ ratioChips NOTIFY changed)
    Q_PROPERTY(bool showWindowBar READ showWindowBar NOTIFY changed)
    Q_PROPERTY(bool watermarkEnabled READ watermarkEnabled NOTIFY changed)
    Q_PROPERTY(QString watermarkText READ watermarkText NOTIFY changed)
    Q_PROPERTY(QVariantList positionChips READ positionChips NOTIFY changed)
    Q_PROPERTY(int swatchIndex READ swatchIndex NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit StudioTabController(QObject* parent = nullptr);

    bool frameEnabled() const;
    QVariantList wallpapers() const;
    QVariantList ratioChips() const;
    bool showWindowBar() const;
    bool watermarkEnabled() const;
    QString watermarkText() const;
    QVariantList positionChips() const;
    int swatchIndex() const;
    QVariantMap texts() const;

    // Recorded writes.
    Q_INVOKABLE void setFrameEnabled(bool on);
    Q_INVOKABLE void chooseWallpaper(int index);
    Q_INVOKABLE void chooseRatio(int index);
    Q_INVOKABLE void setShowWindowBar(bool on);
    Q_INVOKABLE void setWatermarkEnabled(bool on);
    Q_INVOKABLE void choosePosition(int index);
    // Live writes.
    Q_INVOKABLE void setWatermarkText(const QString& text);
    Q_INVOKABLE void pickWatermarkColor(int index);

protected:
    QList<InspectorTabParts::SliderSetup> sliderSetups() const override;
    double sliderValue(const QString& key) const override;
    void writeSlider(const QString& key, double value) override;

private:
    void writeRecorded(const std::function<void(EditAdjustments&)>& change);
    void writeLive(const std::function<void(EditAdjustments&)>& change);
    const EditAdjustments& adjustments() const;
};
