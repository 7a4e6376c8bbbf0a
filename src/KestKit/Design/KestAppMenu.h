#pragma once
// A complete bilingual main menu for a suite program, built from a short description: the
// application menu, the program's File items, the Edit menu (with optional replacements for its
// commands), the program's own menus and the Window menu. Every title is a callback, worked out
// again each time its menu opens, so a change of language shows at the next opening without a
// rebuild; submenus built by a callback are rebuilt at every opening and first take their old
// entries out of the registries.
//
// The menu is a model of the kit's own; `KestMainMenuBar.qml` shows it as a Qt Quick menu bar
// (the window program keeps its own menus). ⌘ is Ctrl, ⌥ Alt and ⌃ Super. "Hide" minimises the
// window in front; "Hide Others" and "Show All" have no meaning on Linux and are left out. The
// Window menu lists the program's visible top-level windows.
//
// Threading: GUI thread only; every callback is called there.
#include "KestKit/Localization/KestLanguage.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QWindow>
#include <functional>
#include <optional>

namespace KestMenuModifiers {
inline constexpr unsigned command = 1u << 0;  // Ctrl
inline constexpr unsigned shift = 1u << 1;
inline constexpr unsigned option = 1u << 2;   // Alt
inline constexpr unsigned control = 1u << 3;  // Super
}  // namespace KestMenuModifiers

// The shortcut of a key equivalent: one character (or a key name Qt knows) with the modifiers;
// empty when the key is empty, so the modifiers of an item without a key never count.
QKeySequence kestMenuShortcut(const QString& keyEquivalent, unsigned modifiers);

struct KestMenuElement {
    enum class Kind { item, divider, submenu };
    Kind kind = Kind::item;
    std::function<QString()> title;
    QString keyEquivalent;
    unsigned modifiers = 0;
    std::function<bool()> isEnabled;
    std::function<bool()> isHidden;
    bool skipWhenEditingText = false;
    std::function<void()> action;
    std::function<QList<KestMenuElement>()> items;  // submenus: called at every opening

    static KestMenuElement item(std::function<QString()> title, std::function<void()> action,
                                QString keyEquivalent = {}, unsigned modifiers = KestMenuModifiers::command);
    static KestMenuElement divider(std::function<bool()> isHidden = {});
    static KestMenuElement submenu(std::function<QString()> title, std::function<QList<KestMenuElement>()> items);
    // "Language" / "Dil": follow the system, a divider, the 37 languages, a "✓ " before the one in
    // effect. Following the system keeps "system" stored even when `onSelect` makes the resolved
    // language current.
    static KestMenuElement languageSubmenu(std::function<KestLanguage()> current,
                                           std::function<void(KestLanguage)> onSelect,
                                           const KestLanguageEnvironment& environment = {});
};

struct KestCustomMenu {
    std::function<QString()> title;
    QList<KestMenuElement> elements;
    KestCustomMenu(std::function<QString()> titleCallback, QList<KestMenuElement> entries)
        : title(std::move(titleCallback)), elements(std::move(entries)) {}
    KestCustomMenu(const QString& fixedTitle, QList<KestMenuElement> entries)
        : title([fixedTitle] { return fixedTitle; }), elements(std::move(entries)) {}
};

struct KestEditMenuOverrides {
    std::function<void()> undo;
    std::function<bool()> canUndo;
    std::function<void()> redo;
    std::function<bool()> canRedo;
    std::function<void()> cut;
    std::function<void()> copy;
    std::function<void()> paste;
    std::function<void()> duplicate;
    std::function<void()> selectAll;
};

// What the Edit commands and the window commands reach when no replacement is given: the focused
// text field and the window in front. The defaults act on Qt's focus object and focus window.
struct KestMenuResponder {
    enum class Action { hide, quit, undo, redo, cut, copy, paste, selectAll, minimize, closeWindow, bringAllToFront };
    std::function<bool()> isTextInputFocused;
    std::function<void(Action)> perform;
    static KestMenuResponder desktop();
};

struct KestMainMenuDescription {
    QString appName;
    std::function<KestLanguage()> language = [] { return KestLanguage::current(); };
    std::function<QString()> settingsTitle;
    std::function<void()> onOpenSettings;
    // "Send Feedback & Ideas…"; by default the web feedback form opens in the browser.
    std::function<void()> onSendFeedback;
    QList<KestMenuElement> fileMenuItems;
    std::optional<KestEditMenuOverrides> editOverrides;
    QList<KestCustomMenu> customMenus;
    QString closeWindowKeyEquivalent = QStringLiteral("w");
    unsigned closeWindowModifiers = KestMenuModifiers::command;
    KestMenuResponder responder = KestMenuResponder::desktop();
};

class KestAppMenuController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(KestAppMenuController)
    QML_UNCREATABLE("made by the host from a menu description")
    Q_PROPERTY(QVariantList topLevelMenus READ topLevelMenus CONSTANT)

public:
    explicit KestAppMenuController(KestMainMenuDescription description, QObject* parent = nullptr);

    // [{id, title}] in bar order; the titles as of the last opening.
    QVariantList topLevelMenus() const;
    // The menu's entries as of its last refresh: [{id, kind: "item" | "divider" | "submenu" |
    // "window", title, shortcut, enabled, visible, submenu}].
    Q_INVOKABLE QVariantList entries(int menuId) const;
    Q_INVOKABLE QString menuTitle(int menuId) const;
    // Just before a menu opens: titles, hidden and enabled states; a built submenu is rebuilt.
    Q_INVOKABLE void menuAboutToOpen(int menuId);
    Q_INVOKABLE void trigger(int itemId);
    // [{id, sequence}] of every entry with a key in the menus that are never rebuilt, for the
    // shortcuts that act while the menus are closed.
    Q_INVOKABLE QVariantList shortcuts() const;

    struct RegistrySizes {
        qsizetype itemBindings, hiddenChecks, titleUpdaters, menuTitleUpdaters, dynamicSubmenuBuilders;
        bool operator==(const RegistrySizes&) const = default;
    };
    RegistrySizes registrySizes() const;

Q_SIGNALS:
    void menuChanged(int menuId);

private:
    struct ItemBinding {
        std::function<QString()> title;
        std::function<bool()> isEnabled;
        std::function<bool()> isHidden;
        bool skipWhenEditingText = false;
        std::function<void()> action;
    };
    struct Entry {
        int id = 0;
        KestMenuElement::Kind kind = KestMenuElement::Kind::item;
        QString title{};
        QKeySequence shortcut{};
        bool enabled = true;
        bool hidden = false;
        int submenu = 0;
        std::optional<KestMenuResponder::Action> responderAction = std::nullopt;
    };
    struct Menu {
        QString title{};
        QList<Entry> entries{};
    };

    int addMenu(const QString& title, std::function<QString()> titleUpdater);  // a top-level menu
    void appendElements(const QList<KestMenuElement>& elements, int menuId);
    void addBound(int menuId, std::function<QString()> title, const QString& key, unsigned modifiers,
                  std::function<void()> action, std::function<bool()> isEnabled = {});
    void addResponder(int menuId, std::function<QString()> title, const QString& key, unsigned modifiers,
                      KestMenuResponder::Action action);
    void addDivider(int menuId, std::function<bool()> isHidden = {});
    void populateEditMenu(int menuId);
    void unregisterBindings(int menuId);
    bool enabledFor(const ItemBinding& binding, bool hidden) const;
    QString text(const char* en, const char* tr) const;
    QString textWithName(const char* en, const char* tr) const;

    KestMainMenuDescription description_;
    int nextId_ = 1;
    QList<int> topLevel_;
    int windowMenu_ = 0;
    QHash<int, Menu> menus_;
    QHash<int, ItemBinding> itemBindings_;
    QHash<int, std::function<bool()>> hiddenChecks_;
    QHash<int, std::function<QString()>> titleUpdaters_;
    QHash<int, std::function<QString()>> menuTitleUpdaters_;
    QHash<int, std::function<QList<KestMenuElement>()>> dynamicSubmenuBuilders_;
    QHash<int, QPointer<QWindow>> listedWindows_;
};
