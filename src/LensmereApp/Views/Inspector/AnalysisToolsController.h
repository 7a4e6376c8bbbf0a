#pragma once
// The AI tab's analysis and pixel tools for QML: the focus block, text recognition, barcode cards, the eyedropper
// with the sampled colour and the backdrop chips, each a plain map computed by the analysis presenter from the
// view model, and the blocks' buttons turned into view-model calls. Jobs run in the view model; a result of an
// image no longer in view never lands (the view model drops it and clears the busy flag).
//
// QML makes one per tab and hands it the view model. Maps:
//   focus     {analyzeEnabled, folderScanShown, folderScanEnabled, status ("none", "running", "outcome"),
//              runningText, outcome, faceToggleShown, faceOverlayOn}
//   text      {buttonEnabled, outcome, showsResult, header, text}
//   barcodes  {buttonEnabled, outcome, cards: [{id, symbology, payload, canOpen, openHelp}]}
//   eyedropper {green, hasSample, fill, hex, rgb, hsl}
//   backdrops [{title, selected}] in the order dark, checkerboard, light
// An outcome is {shown, text, red, fillOpacity}. Links open through the opener given (the desktop's by default).
// Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class AnalysisToolsController : public ViewModelRelay {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(QVariantMap text READ text NOTIFY textChanged)
    Q_PROPERTY(QVariantMap barcodes READ barcodes NOTIFY barcodesChanged)
    Q_PROPERTY(QVariantMap eyedropper READ eyedropper NOTIFY eyedropperChanged)
    Q_PROPERTY(QVariantList backdrops READ backdrops NOTIFY backdropsChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit AnalysisToolsController(QObject* parent = nullptr);

    QVariantMap focus() const;
    QVariantMap text() const;
    QVariantMap barcodes() const;
    QVariantMap eyedropper() const;
    QVariantList backdrops() const;
    QVariantMap texts() const;

    // Each does nothing while its button is disabled.
    Q_INVOKABLE void analyzeFocus();
    Q_INVOKABLE void scanFolderFocus();
    Q_INVOKABLE void setFaceOverlay(bool on);
    Q_INVOKABLE void recognizeText();
    Q_INVOKABLE void copyRecognizedText();
    Q_INVOKABLE void scanBarcodes();
    // A card by its id: its payload to the clipboard, or its link to the desktop when the link is allowed.
    Q_INVOKABLE void copyPayload(const QString& id);
    Q_INVOKABLE void openPayload(const QString& id);
    Q_INVOKABLE void pickColour();
    Q_INVOKABLE void chooseBackdrop(int index);

    // Tests replace the desktop's opener.
    void setOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

Q_SIGNALS:
    void focusChanged();
    void textChanged();
    void barcodesChanged();
    void eyedropperChanged();
    void backdropsChanged();
    void textsChanged();

protected:
    void attached(EditorViewModel& vm) override;
    void viewModelSwapped() override;

private:
    std::function<bool(const QUrl&)> opener_;
};
