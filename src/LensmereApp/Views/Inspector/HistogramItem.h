#pragma once
// The Adjust tab's four-curve histogram: red, green, blue and luma filled in that order over a transparent
// canvas padded 4 pixels on every side. The curves come from the row kit's paths; the host gives the frame and
// the backdrop. Reads the view model's `histogram` and repaints when it changes; tests may set one directly.
// Not on ViewModelRelay: a painted item is a QQuickItem, and it follows one signal into a repaint, not a relay.
// Main thread only.
#include "LensmereCore/Models/ImageHistogram.h"

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickPaintedItem>

class EditorViewModel;

class HistogramItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // How many curves the last paint filled (a channel of fewer than two bins draws none).
    Q_PROPERTY(int curveCount READ curveCount NOTIFY histogramChanged)

public:
    static constexpr double kPadding = 4;

    explicit HistogramItem(QQuickItem* parent = nullptr);

    QObject* viewModel() const;
    void setViewModel(QObject* viewModel);
    void setHistogram(const ImageHistogram& histogram);
    const ImageHistogram& histogram() const { return histogram_; }
    int curveCount() const;

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void viewModelChanged();
    void histogramChanged();

private:
    QPointer<EditorViewModel> vm_;
    ImageHistogram histogram_ = ImageHistogram::empty();
};
