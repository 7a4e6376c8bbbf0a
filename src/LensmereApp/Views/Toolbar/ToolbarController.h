#pragma once
// The top studio toolbar, its pro tools menu and its language menu for QML: the item list, the menu entries and
// the language entries as plain maps, and the commands they call back. The rules are the toolbar and language
// menu presenters'; the maker's page and feedback run as the window's menu commands, through the function given
// (the shell's, so they share its link opener and its enabled states). Main thread only.
//
// Each list has its own signal, raised only when the list itself differs from what was last announced: an image
// change touches a dozen view-model properties, and a view that rebinds (or worse, remakes) its menus on each
// would spend the change on menus whose entries are the same. The menus' shapes never change (the language and
// speed lists have fixed lengths), so a view builds them once and binds each entry's texts in place.
//
// Not on ViewModelRelay: the shell controller owns it and builds it with the view model, which never changes, and
// its lists each announce apart instead of through one relayed signal.
#include "LensmereApp/Presenters/Toolbar/ToolbarPresenter.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <utility>

class EditorViewModel;

class ToolbarController final : public QObject {
    Q_OBJECT
    // [{kind, command, symbol, text, highlighted, prominent, colour, enabled, minimumLength}]; kind and colour
    // are names ("icon", "label", "divider", …; "accent", "green", "red", "orange").
    Q_PROPERTY(QVariantList items READ items NOTIFY itemsChanged)
    // Changes only with the form, so a view that makes one control per item keeps them while states change.
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(bool fullForm READ fullForm NOTIFY itemsChanged)
    Q_PROPERTY(double brandSize READ brandSize NOTIFY itemsChanged)
    // [{command, text, symbol, enabled, separatorBefore, inSpeedSubmenu, speedSeconds}]
    Q_PROPERTY(QVariantList proToolsEntries READ proToolsEntries NOTIFY proToolsChanged)
    // The slideshow speed submenu's entries alone, in their fixed order (the same maps as above).
    Q_PROPERTY(QVariantList speedEntries READ speedEntries NOTIFY proToolsChanged)
    // The speed submenu's rows: an index into speedEntries, or -1 for a divider. Never changes.
    Q_PROPERTY(QVariantList speedMenuRows READ speedMenuRows CONSTANT)
    Q_PROPERTY(QString proToolsTitle READ proToolsTitle NOTIFY textsChanged)
    Q_PROPERTY(QString speedMenuTitle READ speedMenuTitle NOTIFY textsChanged)
    // [{label, checked, separatorAfter, isSystemEntry, code}], chosen by index.
    Q_PROPERTY(QVariantList languageEntries READ languageEntries NOTIFY languageMenuChanged)
    // The language menu's rows: an index into languageEntries, or -1 for a divider. Never changes.
    Q_PROPERTY(QVariantList languageMenuRows READ languageMenuRows CONSTANT)
    Q_PROPERTY(QString languageCode READ languageCode NOTIFY languageMenuChanged)
    Q_PROPERTY(QString languageTooltip READ languageTooltip NOTIFY languageMenuChanged)

public:
    // Runs a menu command (MenuPresenter::MenuCommand) of the window.
    using MenuCommandRunner = std::function<void(int)>;
    ToolbarController(EditorViewModel* viewModel, MenuCommandRunner runMenuCommand, QObject* parent = nullptr);

    QVariantList items() const { return items_; }
    int itemCount() const { return itemCount_; }
    bool fullForm() const { return fullForm_; }
    double brandSize() const;
    QVariantList proToolsEntries() const { return proTools_; }
    QVariantList speedEntries() const;
    QVariantList speedMenuRows() const;
    QString proToolsTitle() const;
    QString speedMenuTitle() const;
    QVariantList languageEntries() const { return languages_; }
    QVariantList languageMenuRows() const;
    QString languageCode() const;
    QString languageTooltip() const;

    // A toolbar item's command (ToolbarPresenter::ToolbarCommand); ignored while that item is absent or disabled.
    Q_INVOKABLE void activate(int command);
    // A pro tools entry (ProToolsPresenter command); `speedSeconds` for a slideshow speed entry.
    Q_INVOKABLE void chooseProTool(int command, double speedSeconds = 0);
    // A language entry by its index in languageEntries.
    Q_INVOKABLE void chooseLanguage(int index);

Q_SIGNALS:
    void itemsChanged();
    void itemCountChanged();
    void proToolsChanged();
    void textsChanged();
    void languageMenuChanged();

private:
    void refreshItems();
    void refreshProTools();
    void refreshLanguages();

    EditorViewModel* vm_;
    MenuCommandRunner runMenuCommand_;
    QVariantList items_;
    // What the row was last made from: most view-model changes (an image loading writes some twenty properties)
    // leave it as it was, and making it costs more than comparing.
    std::optional<std::pair<ToolbarPresenter::ToolbarState, AppLanguage>> itemsMadeFrom_;
    QVariantList proTools_;
    QVariantList languages_;
    int itemCount_ = 0;
    bool fullForm_ = false;
    bool choosingLanguage_ = false;
};
