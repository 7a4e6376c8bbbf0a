#pragma once
// The Adjust tab's side of the view model for QML: every row's texts, states and accents as the adjust presenter
// computes them, and each control turned into the view-model calls its rules name, with the undo steps and
// refreshes in the order they give:
//   - rotate, flip, "Reset Crop", "Auto Enhance", a filter chip, clearing the table and the two switches push one
//     undo step, change their field in one write of `adjustments`, then refresh the preview;
//   - a slider follows the inspector's one slider contract (TabControllerBase): one undo step when its drag begins
//     (`beginSliderDrag`), each value (`setSlider`) one write and one refresh; a value that is not a finite number
//     is refused, one outside the row's range held to it;
//   - the clipping toggle redraws the annotations only; the crop pill, the ratio chips, copy, paste, save, apply,
//     "Reset" and loading a table are the view model's operations; deleting a preset goes to the library store,
//     and a store that cannot write says so in an error toast.
//
// QML makes one per Adjust tab and hands it the view model. Chips, pills and rows are maps, pills and chips those of
// every inspector tab (TabControllerSupport.h). Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class AdjustTabController : public ViewModelRelay {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(bool clippingOn READ clippingOn NOTIFY changed)
    Q_PROPERTY(QVariantList transformButtons READ transformButtons NOTIFY textsChanged)  // text, symbol
    Q_PROPERTY(bool cropMode READ cropMode NOTIFY changed)
    Q_PROPERTY(QVariantMap cropPill READ cropPill NOTIFY changed)
    Q_PROPERTY(bool resetCropVisible READ resetCropVisible NOTIFY changed)
    Q_PROPERTY(QVariantMap resetCropPill READ resetCropPill NOTIFY changed)
    Q_PROPERTY(double resetCropWidth READ resetCropWidth CONSTANT)
    Q_PROPERTY(QString dimensionsText READ dimensionsText NOTIFY changed)
    Q_PROPERTY(QVariantList ratioChips READ ratioChips NOTIFY changed)  // text, selected
    Q_PROPERTY(int ratioColumns READ ratioColumns CONSTANT)
    Q_PROPERTY(bool autoEnhanced READ autoEnhanced NOTIFY changed)
    Q_PROPERTY(QVariantList filterChips READ filterChips NOTIFY changed)  // text, selected
    Q_PROPERTY(int filterColumns READ filterColumns CONSTANT)
    Q_PROPERTY(QVariantMap copyPill READ copyPill NOTIFY changed)
    Q_PROPERTY(QVariantMap pastePill READ pastePill NOTIFY changed)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY changed)  // id, title
    Q_PROPERTY(QString presetName READ presetName WRITE setPresetName NOTIFY changed)
    Q_PROPERTY(bool resetAllVisible READ resetAllVisible NOTIFY changed)
    // Slider rows: key, label, minimum, maximum, defaultValue, unit. Their values are in `values`, by key.
    Q_PROPERTY(QVariantList sliders READ sliders NOTIFY textsChanged)
    Q_PROPERTY(QVariantMap straightenRow READ straightenRow NOTIFY textsChanged)
    Q_PROPERTY(QVariantMap lutStrengthRow READ lutStrengthRow NOTIFY textsChanged)
    Q_PROPERTY(QVariantMap values READ values NOTIFY valuesChanged)
    Q_PROPERTY(QVariantMap loadLutPill READ loadLutPill NOTIFY changed)
    Q_PROPERTY(bool lutLoaded READ lutLoaded NOTIFY changed)
    Q_PROPERTY(QString lutFileName READ lutFileName NOTIFY changed)
    Q_PROPERTY(bool upscale READ upscale NOTIFY changed)
    Q_PROPERTY(bool invert READ invert NOTIFY changed)

public:
    explicit AdjustTabController(QObject* parent = nullptr);

    QVariantMap texts() const;
    bool clippingOn() const;
    QVariantList transformButtons() const;
    bool cropMode() const;
    QVariantMap cropPill() const;
    bool resetCropVisible() const;
    QVariantMap resetCropPill() const;
    double resetCropWidth() const;
    QString dimensionsText() const;
    QVariantList ratioChips() const;
    int ratioColumns() const;
    bool autoEnhanced() const;
    QVariantList filterChips() const;
    int filterColumns() const;
    QVariantMap copyPill() const;
    QVariantMap pastePill() const;
    QVariantList presets() const;
    QString presetName() const;
    void setPresetName(const QString& name);
    bool resetAllVisible() const;
    QVariantList sliders() const;
    QVariantMap straightenRow() const;
    QVariantMap lutStrengthRow() const;
    QVariantMap values() const;
    QVariantMap loadLutPill() const;
    bool lutLoaded() const;
    QString lutFileName() const;
    bool upscale() const;
    bool invert() const;

    Q_INVOKABLE void toggleClippingWarning();
    // 0 rotate left, 1 rotate right, 2 flip horizontally, 3 flip vertically; others are ignored.
    Q_INVOKABLE void transform(int action);
    Q_INVOKABLE void toggleCropMode();
    Q_INVOKABLE void resetCrop();
    // A ratio chip by its position in the chip list.
    Q_INVOKABLE void chooseRatio(int index);
    Q_INVOKABLE void toggleAutoEnhance();
    // A filter chip by its position; choosing the selected one again still records and refreshes.
    Q_INVOKABLE void chooseFilter(int index);
    Q_INVOKABLE void copyEdits();
    Q_INVOKABLE void pasteEdits();
    Q_INVOKABLE void savePreset();
    Q_INVOKABLE void applyPreset(const QString& id);
    Q_INVOKABLE void deletePreset(const QString& id);
    Q_INVOKABLE void resetAll();
    // The slider contract of every inspector tab, for any slider of the tab by key; unknown keys do nothing.
    Q_INVOKABLE void beginSliderDrag(const QString& key);
    Q_INVOKABLE void setSlider(const QString& key, double value);
    Q_INVOKABLE void loadLut();
    Q_INVOKABLE void clearLut();
    Q_INVOKABLE void setUpscale(bool on);
    Q_INVOKABLE void setInvert(bool on);

Q_SIGNALS:
    // With the relay's `changed` (the rows' states): the texts and slider rows follow the language alone, the
    // slider values the edit alone, so a slider tick re-reads no caption.
    void textsChanged();
    void valuesChanged();

protected:
    void attached(EditorViewModel& vm) override;
    void beforeRelay() override;
    void viewModelSwapped() override;

private:
    // One undo step, one write of the changed record, one refresh.
    template <class Change>
    void recordedEdit(Change change);

    void updateValues();
    // The lists that every chip, cell and slider of a grid reads by index: made once per change, not once per
    // delegate.
    enum class List { transformButtons, ratioChips, filterChips, presets, sliders, count };
    template <class Make>
    QVariantList cachedList(List which, Make make) const;

    QVariantMap values_;
    mutable std::optional<QVariantList> lists_[int(List::count)];
};
