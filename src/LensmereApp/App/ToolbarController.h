#pragma once
// The top studio toolbar, its pro tools menu and its language menu for QML: the item list, the menu entries and
// the language entries as plain maps, recomputed whenever the view model changes a property they read, and the
// commands they call back. The rules are the toolbar and language menu presenters'; links go through the shell
// controller so they share its link opener. Main thread only.
#include <QObject>
#include <QString>
#include <QVariantList>

class EditorViewModel;
class ShellController;

class ToolbarController final : public QObject {
    Q_OBJECT
    // [{kind, command, symbol, text, highlighted, prominent, colour, enabled, minimumLength}]; kind and colour
    // are names ("icon", "label", "divider", …; "accent", "green", "red", "orange").
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    // Changes only with the form, so a view that makes one control per item keeps them while states change.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(bool fullForm READ fullForm NOTIFY changed)
    Q_PROPERTY(double brandSize READ brandSize NOTIFY changed)
    // [{command, text, symbol, enabled, separatorBefore, inSpeedSubmenu, speedSeconds}]
    Q_PROPERTY(QVariantList proToolsEntries READ proToolsEntries NOTIFY changed)
    Q_PROPERTY(QString proToolsTitle READ proToolsTitle NOTIFY changed)
    Q_PROPERTY(QString speedMenuTitle READ speedMenuTitle NOTIFY changed)
    // [{label, checked, separatorAfter, isSystemEntry, code}], chosen by index.
    Q_PROPERTY(QVariantList languageEntries READ languageEntries NOTIFY changed)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY changed)
    Q_PROPERTY(QString languageTooltip READ languageTooltip NOTIFY changed)

public:
    ToolbarController(EditorViewModel* viewModel, ShellController* shell, QObject* parent = nullptr);

    QVariantList items() const;
    int itemCount() const { return itemCount_; }
    bool fullForm() const;
    double brandSize() const;
    QVariantList proToolsEntries() const;
    QString proToolsTitle() const;
    QString speedMenuTitle() const;
    QVariantList languageEntries() const;
    QString languageCode() const;
    QString languageTooltip() const;

    // A toolbar item's command (ToolbarPresenter::ToolbarCommand); ignored while that item is absent or disabled.
    Q_INVOKABLE void activate(int command);
    // A pro tools entry (ProToolsPresenter command); `speedSeconds` for a slideshow speed entry.
    Q_INVOKABLE void chooseProTool(int command, double speedSeconds = 0);
    // A language entry by its index in languageEntries.
    Q_INVOKABLE void chooseLanguage(int index);

Q_SIGNALS:
    void changed();
    void itemCountChanged();

private:
    EditorViewModel* vm_;
    ShellController* shell_;
    int itemCount_ = 0;
    bool fullForm_ = false;
};
