#pragma once
// The EXIF tab for QML: the star and label rows, the file details, the filtered metadata list with its strip
// pill and outcome, the metadata editor (five fields, the hour stepper, the save pill and its outcome) and the
// GPS block with its link and, where the build and the process have a web engine, the live map. Every rule is
// the EXIF tab presenter's or the location map's; the fields, the search text and the hour shift live in the
// view model, so they keep their values while the user switches tabs.
//
// QML makes one per tab and hands it the view model. Maps:
//   stars   {filled: [5 booleans], showsClear}       labels {dots: [{label, colour, help, selected}], showsNone}
//   fileRows [{label, value}] (empty without document information)
//   entries [{id, label, value}]   editor {title, caption, author, copyright, keywords}
//   shift {hours, text, canDecrease, canIncrease}   savePill {title, enabled}
//   stripOutcome / saveOutcome {shown, text, red}
//   gps {visible, showsMap, mapReady, latitude, longitude}: showsMap asks for the map frame, whose web view may be
//   made once mapReady (the map's plugin is open; a shown map opens it)
// The signals are grouped so that typing in one field does not rebuild the metadata list.
// Main thread only.
#include "LensmereApp/Views/Common/ViewModelRelay.h"

#include <QtQml/qqmlregistration.h>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class InfoTabController : public ViewModelRelay {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY marksChanged)
    Q_PROPERTY(QVariantMap stars READ stars NOTIFY marksChanged)
    Q_PROPERTY(QVariantMap labels READ labels NOTIFY marksChanged)
    Q_PROPERTY(QVariantList fileRows READ fileRows NOTIFY fileChanged)
    Q_PROPERTY(bool hasEntries READ hasEntries NOTIFY entriesChanged)
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool showsStripPill READ showsStripPill NOTIFY entriesChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY entriesChanged)
    Q_PROPERTY(QVariantMap stripOutcome READ stripOutcome NOTIFY outcomesChanged)
    Q_PROPERTY(QVariantMap editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap shift READ shift NOTIFY editorChanged)
    Q_PROPERTY(QVariantMap savePill READ savePill NOTIFY outcomesChanged)
    Q_PROPERTY(QVariantMap saveOutcome READ saveOutcome NOTIFY outcomesChanged)
    Q_PROPERTY(QVariantMap gps READ gps NOTIFY gpsChanged)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
    // Whether a live map can be made here: only in a build with the web engine, only after the program prepared
    // it before its application object, and while its plugin is there and opens; elsewhere (the offscreen tests, a
    // missing plugin) the GPS block shows its link only.
    Q_PROPERTY(bool mapAvailable READ mapAvailable NOTIFY gpsChanged)
    Q_PROPERTY(QUrl mapViewSource READ mapViewSource CONSTANT)

public:
    explicit InfoTabController(QObject* parent = nullptr);

    bool hasImage() const;
    QVariantMap stars() const;
    QVariantMap labels() const;
    QVariantList fileRows() const;
    bool hasEntries() const;
    QVariantList entries() const;
    bool showsStripPill() const;
    QString searchText() const;
    QVariantMap stripOutcome() const;
    QVariantMap editor() const;
    QVariantMap shift() const;
    QVariantMap savePill() const;
    QVariantMap saveOutcome() const;
    QVariantMap gps() const;
    QVariantMap texts() const;
    bool mapAvailable() const;
    QUrl mapViewSource() const;

    // Star i of 1…5 (the current rating again clears it); 0 clears.
    Q_INVOKABLE void rate(int stars);
    // A label by its number (PhotoColorLabel, 0 none); the current label again clears it.
    Q_INVOKABLE void chooseLabel(int label);
    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void stripMetadata();
    // "title", "caption", "author", "copyright" or "keywords".
    Q_INVOKABLE void setField(const QString& field, const QString& text);
    Q_INVOKABLE void stepShift(int steps);
    Q_INVOKABLE void saveMetadata();
    Q_INVOKABLE void openMapsLink();

    // Tests replace the desktop's opener.
    void setOpener(std::function<bool(const QUrl&)> opener) { opener_ = std::move(opener); }

Q_SIGNALS:
    void marksChanged();
    void fileChanged();
    void entriesChanged();
    void outcomesChanged();
    void editorChanged();
    void gpsChanged();
    void textsChanged();

protected:
    void attached(EditorViewModel& vm) override;
    void viewModelSwapped() override;

private:
    void emitAll();
    void openMapWhenShown();

    std::function<bool(const QUrl&)> opener_;
    bool mapAvailable_ = false;
};
