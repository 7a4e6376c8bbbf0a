#pragma once
// The batch rename sheet's side of the view model for QML: the rule's fields, the token buttons, the first rows of
// the live preview, the result line and the footer's buttons, each computed by the creative and rename sheets'
// presenter from the view model's state. Every edit of the rule writes its one field and recomputes the preview at
// once, so what the list shows is always the plan Rename Files would run.
//
// QML makes one per sheet and hands it the view model. Preview rows are maps: current, proposed, conflict; they
// have a signal of their own, so only a new plan remakes the list. Main thread only.
#include "LensmereApp/Views/Sheets/SheetController.h"

#include <QtQml/qqmlregistration.h>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class EditorViewModel;
struct BatchRenameRule;

class BatchRenameSheetController : public SheetController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString capsuleText READ capsuleText NOTIFY changed)
    Q_PROPERTY(QString pattern READ pattern NOTIFY changed)
    Q_PROPERTY(QStringList tokens READ tokens CONSTANT)
    Q_PROPERTY(QString findText READ findText NOTIFY changed)
    Q_PROPERTY(QString replaceText READ replaceText NOTIFY changed)
    Q_PROPERTY(int start READ start NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QStringList caseSegments READ caseSegments NOTIFY textsChanged)
    Q_PROPERTY(int caseTransform READ caseTransform NOTIFY changed)  // 0 keep, 1 lowercase, 2 uppercase
    Q_PROPERTY(QVariantList previewRows READ previewRows NOTIFY previewChanged)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(bool summaryShown READ summaryShown NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool summaryRed READ summaryRed NOTIFY changed)
    Q_PROPERTY(QString summaryTint READ summaryTint NOTIFY changed)  // "red" or "green"
    Q_PROPERTY(bool undoVisible READ undoVisible NOTIFY changed)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY changed)
    Q_PROPERTY(bool closeEnabled READ closeEnabled NOTIFY changed)
    Q_PROPERTY(bool renameEnabled READ renameEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)

public:
    explicit BatchRenameSheetController(QObject* parent = nullptr);

    QString capsuleText() const;
    QString pattern() const;
    QStringList tokens() const;
    QString findText() const;
    QString replaceText() const;
    int start() const;
    QString startText() const;
    QStringList caseSegments() const;
    int caseTransform() const;
    QVariantList previewRows() const;
    bool running() const;
    bool summaryShown() const;
    QString summary() const;
    bool summaryRed() const;
    QString summaryTint() const { return summaryRed() ? QStringLiteral("red") : QStringLiteral("green"); }
    bool undoVisible() const;
    bool undoEnabled() const;
    bool closeEnabled() const;
    bool renameEnabled() const;
    QVariantMap texts() const;

    Q_INVOKABLE void setPattern(const QString& pattern);
    // The token button at `index` of `tokens`: appended to the end of the pattern, wherever the caret is.
    Q_INVOKABLE void appendToken(int index);
    Q_INVOKABLE void setFindText(const QString& text);
    Q_INVOKABLE void setReplaceText(const QString& text);
    Q_INVOKABLE void stepStart(int delta);
    Q_INVOKABLE void chooseCase(int caseTransform);
    Q_INVOKABLE void rename();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void previewChanged();
    // The fixed texts, which change only with the language: a keystroke need not rebuild them.
    void textsChanged();

protected:
    void attached(EditorViewModel& vm) override;

private:
    // Writes the rule back and recomputes the preview, as every edit of the rule does.
    void edit(BatchRenameRule rule);
    int folderCount() const;
};
