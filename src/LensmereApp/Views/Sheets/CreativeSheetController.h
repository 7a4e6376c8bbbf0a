#pragma once
// The creative outputs sheet's side of the view model for QML: the three kinds' settings, the favourites toggle, the
// running line, the result box and the footer's buttons, each computed by the creative and rename sheets' presenter
// from the view model's state, and the sheet's controls turned into view-model writes and calls. The settings of
// every kind stay in the view model, so switching kinds keeps them.
//
// QML makes one per sheet and hands it the view model. Show in File Manager goes through a file manager seam of its
// own (the desktop's by default), as the window's other reveal buttons do. Main thread only.
#include "LensmereApp/Views/Sheets/SheetController.h"

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariantMap>
#include <memory>

class EditorViewModel;
class FileManagerReveal;

class CreativeSheetController : public SheetController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString capsuleText READ capsuleText NOTIFY changed)
    Q_PROPERTY(QStringList segments READ segments NOTIFY textsChanged)
    Q_PROPERTY(int tab READ tab NOTIFY changed)  // 0 contact sheet, 1 strip, 2 album
    Q_PROPERTY(QString headerTitle READ headerTitle NOTIFY changed)
    Q_PROPERTY(int columns READ columns NOTIFY changed)
    Q_PROPERTY(int rows READ rows NOTIFY changed)
    Q_PROPERTY(QString columnsText READ columnsText NOTIFY changed)
    Q_PROPERTY(QString rowsText READ rowsText NOTIFY changed)
    Q_PROPERTY(bool showFilenames READ showFilenames NOTIFY changed)
    Q_PROPERTY(bool showDimensions READ showDimensions NOTIFY changed)
    Q_PROPERTY(bool darkPage READ darkPage NOTIFY changed)
    Q_PROPERTY(QStringList directionSegments READ directionSegments NOTIFY textsChanged)
    Q_PROPERTY(int direction READ direction NOTIFY changed)  // 0 horizontal, 1 vertical
    Q_PROPERTY(int gap READ gap NOTIFY changed)
    Q_PROPERTY(QString gapText READ gapText NOTIFY changed)
    Q_PROPERTY(int uniformEdge READ uniformEdge NOTIFY changed)
    Q_PROPERTY(int uniformEdgeMinimum READ uniformEdgeMinimum CONSTANT)
    Q_PROPERTY(bool stripDark READ stripDark NOTIFY changed)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY changed)
    Q_PROPERTY(QString favouritesText READ favouritesText NOTIFY changed)
    Q_PROPERTY(bool favouritesEnabled READ favouritesEnabled NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString buildingText READ buildingText NOTIFY progressChanged)
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool summaryOrange READ summaryOrange NOTIFY changed)
    Q_PROPERTY(QString summaryTint READ summaryTint NOTIFY changed)  // "orange" or "green"
    Q_PROPERTY(bool revealShown READ revealShown NOTIFY changed)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY changed)
    Q_PROPERTY(bool generateEnabled READ generateEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit CreativeSheetController(QObject* parent = nullptr);
    ~CreativeSheetController() override;

    // For tests: where Show in File Manager goes.
    void setFileManagerReveal(std::shared_ptr<FileManagerReveal> reveal);

    QString capsuleText() const;
    QStringList segments() const;
    int tab() const;
    QString headerTitle() const;
    int columns() const;
    int rows() const;
    QString columnsText() const;
    QString rowsText() const;
    bool showFilenames() const;
    bool showDimensions() const;
    bool darkPage() const;
    QStringList directionSegments() const;
    int direction() const;
    int gap() const;
    QString gapText() const;
    int uniformEdge() const;
    int uniformEdgeMinimum() const;
    bool stripDark() const;
    bool favouritesOnly() const;
    QString favouritesText() const;
    bool favouritesEnabled() const;
    bool running() const;
    QString buildingText() const;
    bool summaryShown() const;
    QString summary() const;
    bool summaryOrange() const;
    QString summaryTint() const;
    bool revealShown() const;
    bool closeEnabled() const;
    bool generateEnabled() const;
    QVariantMap texts() const;

    Q_INVOKABLE void chooseTab(int tab);
    Q_INVOKABLE void setHeaderTitle(const QString& title);
    Q_INVOKABLE void stepColumns(int delta);
    Q_INVOKABLE void stepRows(int delta);
    Q_INVOKABLE void setShowFilenames(bool on);
    Q_INVOKABLE void setShowDimensions(bool on);
    Q_INVOKABLE void setDarkPage(bool on);
    Q_INVOKABLE void chooseDirection(int direction);
    // One press of the gap stepper: 4 px up (delta > 0) or down.
    Q_INVOKABLE void stepGap(int delta);
    // What the edge field committed; held within the field's range here too, whoever calls.
    Q_INVOKABLE void setUniformEdge(int edge);
    Q_INVOKABLE void setStripDark(bool on);
    Q_INVOKABLE void setFavouritesOnly(bool on);
    Q_INVOKABLE void generate();
    Q_INVOKABLE void reveal();
    Q_INVOKABLE void close();

Q_SIGNALS:
    // The running line alone: a job reports every file, and the rest of the sheet need not be read again for it.
    void progressChanged();
    // The fixed texts, which change only with the language.
    void textsChanged();

protected:
    void attached(EditorViewModel& vm) override;

private:
    std::shared_ptr<FileManagerReveal> reveal_;
};
