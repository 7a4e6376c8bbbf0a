#pragma once
// The background studio block for QML, computed by the background studio presenter from the view model's
// `bgSettings`, `hasImage` and `isProcessingAI`. Two groups of control:
//  - mask parameters (engine chips, tolerance, contiguity, edge feather) write their field and nothing else: they
//    take effect when the mask is next computed;
//  - fill parameters (fill chips, bokeh radius, custom colour) write their field and re-render, since every
//    preview composites the stored mask over the fill.
// Only the slider rows (drag start, value reset), the restore button and the view model's compute and trim
// operations record undo steps. Main thread only.
#include "LensmereApp/Views/Inspector/TabControllerBase.h"
#include "LensmereCore/Models/BackgroundStudioSettings.h"

#include <QColor>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class BackgroundStudioController : public TabControllerBase {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList engineChips READ engineChips NOTIFY changed)
    Q_PROPERTY(bool showsColorKeyPanel READ showsColorKeyPanel NOTIFY changed)
    Q_PROPERTY(QColor keyColor READ keyColor NOTIFY changed)
    Q_PROPERTY(bool contiguous READ contiguous NOTIFY changed)
    // Pills: {title, symbol, accent, prominent, enabled}.
    Q_PROPERTY(QVariantMap computePill READ computePill NOTIFY changed)
    Q_PROPERTY(QVariantMap pickKeyPill READ pickKeyPill NOTIFY changed)
    Q_PROPERTY(QVariantMap trimPill READ trimPill NOTIFY changed)
    Q_PROPERTY(bool showsRestore READ showsRestore NOTIFY changed)
    Q_PROPERTY(bool showsNewBackground READ showsNewBackground NOTIFY changed)
    Q_PROPERTY(QVariantList fillChips READ fillChips NOTIFY changed)
    // "none", "bokehSlider", "customSwatches" or "trimButton".
    Q_PROPERTY(QString fillControl READ fillControl NOTIFY changed)
    Q_PROPERTY(int fillSwatchIndex READ fillSwatchIndex NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

public:
    explicit BackgroundStudioController(QObject* parent = nullptr);

    QVariantList engineChips() const;
    bool showsColorKeyPanel() const;
    QColor keyColor() const;
    bool contiguous() const;
    QVariantMap computePill() const;
    QVariantMap pickKeyPill() const;
    QVariantMap trimPill() const;
    bool showsRestore() const;
    bool showsNewBackground() const;
    QVariantList fillChips() const;
    QString fillControl() const;
    int fillSwatchIndex() const;
    QVariantMap texts() const;

    Q_INVOKABLE void chooseEngine(int index);
    Q_INVOKABLE void setContiguous(bool on);
    // Arms (or disarms) the stage's eyedropper for the key colour; the view model recomputes after the click.
    Q_INVOKABLE void pickKeyColor();
    // Ignored without an image or while an image job runs, as the disabled pill shows.
    Q_INVOKABLE void compute();
    Q_INVOKABLE void restore();
    Q_INVOKABLE void chooseFill(int index);
    Q_INVOKABLE void pickFillColor(int index);
    Q_INVOKABLE void trim();

protected:
    QList<InspectorTabParts::SliderSetup> sliderSetups() const override;
    double sliderValue(const QString& key) const override;
    void writeSlider(const QString& key, double value) override;

private:
    const BackgroundStudioSettings& settings() const;
    // One write of the published settings; `render` re-renders after it (fill parameters).
    void write(const std::function<void(BackgroundStudioSettings&)>& change, bool render);
};
