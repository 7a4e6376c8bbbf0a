#pragma once
// The export sheet's side of the view model for QML: which groups show, the pickers' entries, the read-outs and
// the field values, each from the export sheet presenter over the view model's export request; and the sheet's
// edits turned into view-model writes followed by the calls the sheet makes (a new estimate, or none for the
// resolution presets and the lock). Saving and cancelling go to the view model too. Keeps no state of its own.
// Main thread only.
#include "LensmereApp/Views/Sheets/SheetController.h"

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class ExportSheetController : public SheetController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
    Q_PROPERTY(QString capsuleText READ capsuleText NOTIFY changed)
    Q_PROPERTY(int formatIndex READ formatIndex NOTIFY changed)
    Q_PROPERTY(QStringList profileNames READ profileNames CONSTANT)
    Q_PROPERTY(int profileIndex READ profileIndex NOTIFY changed)
    Q_PROPERTY(bool qualityVisible READ qualityVisible NOTIFY changed)
    Q_PROPERTY(bool budgetRowVisible READ budgetRowVisible NOTIFY changed)
    Q_PROPERTY(bool sizeRowVisible READ sizeRowVisible NOTIFY changed)
    Q_PROPERTY(double quality READ quality NOTIFY changed)
    Q_PROPERTY(double qualityMinimum READ qualityMinimum CONSTANT)
    Q_PROPERTY(QString qualityText READ qualityText NOTIFY changed)
    Q_PROPERTY(bool budgetEnabled READ budgetEnabled NOTIFY changed)
    Q_PROPERTY(int budgetKB READ budgetKB NOTIFY changed)
    Q_PROPERTY(int budgetMinimum READ budgetMinimum CONSTANT)
    Q_PROPERTY(int budgetMaximum READ budgetMaximum CONSTANT)
    // Entries {title, highlighted}, "Auto" first.
    Q_PROPERTY(QVariantList dpiPresets READ dpiPresets NOTIFY changed)
    Q_PROPERTY(bool resizeEnabled READ resizeEnabled NOTIFY changed)
    Q_PROPERTY(int targetWidth READ targetWidth NOTIFY changed)
    Q_PROPERTY(int targetHeight READ targetHeight NOTIFY changed)
    Q_PROPERTY(int sideMinimum READ sideMinimum CONSTANT)
    Q_PROPERTY(int sideMaximum READ sideMaximum CONSTANT)
    Q_PROPERTY(QString lockSymbol READ lockSymbol NOTIFY changed)
    Q_PROPERTY(bool stripMetadata READ stripMetadata NOTIFY changed)

public:
    explicit ExportSheetController(QObject* parent = nullptr);

    QVariantMap texts() const;
    QString capsuleText() const;
    int formatIndex() const;
    QStringList profileNames() const;
    int profileIndex() const;
    bool qualityVisible() const;
    bool budgetRowVisible() const;
    bool sizeRowVisible() const;
    double quality() const;
    double qualityMinimum() const;
    QString qualityText() const;
    bool budgetEnabled() const;
    int budgetKB() const;
    int budgetMinimum() const;
    int budgetMaximum() const;
    QVariantList dpiPresets() const;
    bool resizeEnabled() const;
    int targetWidth() const;
    int targetHeight() const;
    int sideMinimum() const;
    int sideMaximum() const;
    QString lockSymbol() const;
    bool stripMetadata() const;

    Q_INVOKABLE void chooseFormat(int index);
    Q_INVOKABLE void chooseProfile(int index);
    Q_INVOKABLE void setQuality(double quality);
    Q_INVOKABLE void setBudgetEnabled(bool enabled);
    Q_INVOKABLE void commitBudget(int kilobytes);
    Q_INVOKABLE void chooseDpi(int index);
    Q_INVOKABLE void setResizeEnabled(bool enabled);
    Q_INVOKABLE void commitWidth(int width);
    Q_INVOKABLE void commitHeight(int height);
    Q_INVOKABLE void toggleLock();
    Q_INVOKABLE void setStripMetadata(bool strip);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void save();
};
