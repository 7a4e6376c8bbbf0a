/*
 * Builds a program's menu bar as plain data, lets a view read it as variant lists, and runs the
 * entry whose id the view sends back. The constructor lays out the menus once; the functions
 * behind titles, visibility, enabling and actions stay in registries keyed by id. The view calls
 * menuAboutToOpen before showing a menu, which runs those functions again and signals that the
 * entries can be read. A triggered entry either runs its own action, brings a listed window
 * forward, or goes to the responder, which serves the focused text field or the focused window.
 */
#include "KestKit/Design/KestAppMenu.h"

#include "KestKit/Cloud/KestFeedbackService.h"
#include "KestKit/Desktop/DesktopServices.h"
#include "KestKit/Localization/KestLocalization.h"
#include "KestKit/UI/FocusState.h"
#include "KestKit/Utilities/KestAppVersion.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QVariantMap>

namespace {

using Action = KestMenuResponder::Action;

// The names are what a view sees as an entry's kind. Window rows are stored as plain items and get
// their own kind in entries().
QString entryKind(KestMenuElement::Kind kind) {
    switch (kind) {
        case KestMenuElement::Kind::divider:
            return QStringLiteral("divider");
        case KestMenuElement::Kind::submenu:
            return QStringLiteral("submenu");
        case KestMenuElement::Kind::item:
            break;
    }
    return QStringLiteral("item");
}

// The window's own rule: a read-only text is no typing target.
bool focusIsText() {
    return FocusState::focusedTextField() != nullptr;
}

// Gives the method to invoke by name on the focused field. A null result is how the desktop
// responder recognises that an action belongs to a window or the program, so a new text command
// needs a case here.
const char* textMethod(Action action) {
    switch (action) {
        case Action::undo:
            return "undo";
        case Action::redo:
            return "redo";
        case Action::cut:
            return "cut";
        case Action::copy:
            return "copy";
        case Action::paste:
            return "paste";
        case Action::selectAll:
            return "selectAll";
        default:
            return nullptr;
    }
}

}  // namespace

QKeySequence kestMenuShortcut(const QString& keyEquivalent, unsigned modifiers) {
    if (keyEquivalent.isEmpty()) return {};
    QStringList parts;
    // In Qt's portable text "Ctrl" is the Command key on macOS and "Meta" is the Control key
    // there, hence the apparent swap. On other systems "Ctrl" is the Control key itself.
    if (modifiers & KestMenuModifiers::command) parts << QStringLiteral("Ctrl");
    if (modifiers & KestMenuModifiers::control) parts << QStringLiteral("Meta");
    if (modifiers & KestMenuModifiers::option) parts << QStringLiteral("Alt");
    if (modifiers & KestMenuModifiers::shift) parts << QStringLiteral("Shift");
    // Only single characters are raised to upper case; longer key names pass unchanged. "z" with
    // command and shift becomes "Ctrl+Shift+Z".
    parts << (keyEquivalent.size() == 1 ? keyEquivalent.toUpper() : keyEquivalent);
    return QKeySequence::fromString(parts.join(u'+'), QKeySequence::PortableText);
}

KestMenuElement KestMenuElement::item(std::function<QString()> title, std::function<void()> action,
                                      QString keyEquivalent, unsigned modifiers) {
    KestMenuElement element;
    element.title = std::move(title);
    element.action = std::move(action);
    element.keyEquivalent = std::move(keyEquivalent);
    element.modifiers = modifiers;
    return element;
}

KestMenuElement KestMenuElement::divider(std::function<bool()> isHidden) {
    KestMenuElement element;
    element.kind = Kind::divider;
    element.isHidden = std::move(isHidden);
    return element;
}

// `items` is a builder, not a list: it runs when the submenu is added and again at each opening,
// so it may answer differently each time.
KestMenuElement KestMenuElement::submenu(std::function<QString()> title,
                                         std::function<QList<KestMenuElement>()> items) {
    KestMenuElement element;
    element.kind = Kind::submenu;
    element.title = std::move(title);
    element.items = std::move(items);
    return element;
}

KestMenuElement KestMenuElement::languageSubmenu(std::function<KestLanguage()> current,
                                                 std::function<void(KestLanguage)> onSelect,
                                                 const KestLanguageEnvironment& environment) {
    return submenu(
        [current] { return kestText(QStringLiteral("Language"), QStringLiteral("Dil"), std::nullopt, current()); },
        [current, onSelect, environment] {
            // Read inside the builder, so every rebuild marks the choice that holds at that
            // moment.
            const KestLanguage language = current();
            const KestLanguage resolved = KestLanguage::systemResolved(environment);
            const bool following = KestLanguage::isFollowingSystem(environment);
            const QString mark = QStringLiteral("\u2713 ");
            QList<KestMenuElement> items;
            // The title captures copies of these values, so the tick and the language in it stay
            // as they are until the submenu is built again.
            items << item(
                [=] {
                    return (following ? mark : QString()) +
                           kestText(QStringLiteral("System Language"), QStringLiteral("Sistem Dili"), std::nullopt,
                                    language) +
                           QStringLiteral(" (") + resolved.nativeName() + u')';
                },
                [onSelect, environment] {
                    KestLanguage::applyFollowSystem([&] { onSelect(KestLanguage::systemResolved(environment)); },
                                                    environment);
                });
            items << divider();
            for (const KestLanguage entry : KestLanguage::sortedCases()) {
                // The tick needs `following` to be false here, so a language is not ticked
                // together with the system entry, even when it is the language the system resolves
                // to.
                const QString title = (!following && entry == language ? mark : QString()) + entry.displayName();
                items << item([title] { return title; },
                              [entry, onSelect, environment] {
                                  // Set before onSelect is called, so the callback runs after the
                                  // new choice has been made.
                                  KestLanguage::setCurrent(entry, environment);
                                  onSelect(entry);
                              },
                              QString(), 0);
            }
            return items;
        });
}

KestMenuResponder KestMenuResponder::desktop() {
    return {focusIsText, [](Action action) {
                // A text command ends here even with no field focused: it then does nothing and
                // does not reach the window actions.
                if (const char* method = textMethod(action)) {
                    // A focused text field takes its own editing commands.
                    if (QObject* field = FocusState::focusedTextField()) QMetaObject::invokeMethod(field, method);
                    return;
                }
                // Null when none of the program's windows has the focus; hide, minimize and close
                // then do nothing.
                QWindow* front = QGuiApplication::focusWindow();
                switch (action) {
                    // Hide acts like minimize and affects the focused window only.
                    case Action::hide:
                    case Action::minimize:
                        if (front) front->showMinimized();
                        break;
                    case Action::closeWindow:
                        if (front) front->close();
                        break;
                    case Action::quit:
                        QCoreApplication::quit();
                        break;
                    case Action::bringAllToFront:
                        // Invisible windows are skipped; the others are raised without being given
                        // the focus.
                        for (QWindow* window : QGuiApplication::topLevelWindows())
                            if (window->isVisible()) window->raise();
                        break;
                    default:
                        break;
                }
            }};
}

// Missing parts of the description are filled in before any menu is built, because adding an entry
// evaluates its title at once and that already asks for the language. The order of the calls below
// is the order of the menus and their entries.
KestAppMenuController::KestAppMenuController(KestMainMenuDescription description, QObject* parent)
    : QObject(parent), description_(std::move(description)) {
    if (!description_.language) description_.language = [] { return KestLanguage::current(); };
    // A description without `perform` gets the whole desktop responder, so a focus test supplied
    // on its own is replaced too.
    if (!description_.responder.perform) description_.responder = KestMenuResponder::desktop();
    if (!description_.onSendFeedback) {
        // Capturing `this` fits the lifetime, as the function is stored in the controller's own
        // description. The language is read when the entry is chosen, not now.
        description_.onSendFeedback = [this] {
            DesktopWorkspaceOpener opener;
            KestFeedbackService::openInBrowser(opener, description_.appName,
                                               KestAppVersion::current(QStringLiteral("1.0.0"), QStringLiteral("100")),
                                               KestFeedbackKind::feature, description_.language());
        };
    }
    using M = unsigned;
    const M command = KestMenuModifiers::command;

    // The application menu keeps the program's name as its title.
    const int app = addMenu(description_.appName, {});
    // Without a handler both the entry and its divider are left out, so the menu does not start
    // with a divider.
    if (description_.onOpenSettings) {
        auto settingsTitle = description_.settingsTitle;
        addBound(
            app, [this, settingsTitle] { return settingsTitle ? settingsTitle() : text("Settings…", "Ayarlar…"); },
            QStringLiteral(","), command, description_.onOpenSettings);
        addDivider(app);
    }
    addBound(
        app, [this] { return text("Send Feedback & Ideas…", "Geri Bildirim & Fikir Gönder…"); }, QString(), 0,
        [this] {
            if (description_.onSendFeedback) description_.onSendFeedback();
        });
    addDivider(app);
    addResponder(
        app, [this] { return textWithName("Hide %1", "%1 Uygulamasını Gizle"); }, QStringLiteral("h"), command,
        Action::hide);
    addDivider(app);
    addResponder(
        app, [this] { return textWithName("Quit %1", "%1 Uygulamasından Çık"); }, QStringLiteral("q"), command,
        Action::quit);

    // With no file items there is no File menu at all, rather than an empty one.
    if (!description_.fileMenuItems.isEmpty()) {
        const int file = addMenu(text("File", "Dosya"), [this] { return text("File", "Dosya"); });
        appendElements(description_.fileMenuItems, file);
    }
    // The title is passed twice: as text for now, and as a function that gives it anew when the
    // menu opens, after a change of language for instance.
    populateEditMenu(addMenu(text("Edit", "Düzen"), [this] { return text("Edit", "Düzen"); }));
    for (const KestCustomMenu& custom : std::as_const(description_.customMenus))
        appendElements(custom.elements, addMenu(custom.title(), custom.title));

    // The id is kept because menuAboutToOpen appends the list of open windows to this menu alone.
    windowMenu_ = addMenu(text("Window", "Pencere"), [this] { return text("Window", "Pencere"); });
    addResponder(
        windowMenu_, [this] { return text("Minimize", "Küçült"); }, QStringLiteral("m"), command, Action::minimize);
    // The shortcut comes from the description; an empty key leaves the entry without one.
    addResponder(
        windowMenu_, [this] { return text("Close Window", "Pencereyi Kapat"); }, description_.closeWindowKeyEquivalent,
        description_.closeWindowModifiers, Action::closeWindow);
    addDivider(windowMenu_);
    addResponder(
        windowMenu_, [this] { return text("Bring All to Front", "Tümünü Öne Getir"); }, QString(), 0,
        Action::bringAllToFront);
}

// Asks for the language at every call, so one stored title function follows a later change without
// being replaced.
QString KestAppMenuController::text(const char* en, const char* tr) const {
    return kestText(QString::fromUtf8(en), QString::fromUtf8(tr), std::nullopt, description_.language());
}

QString KestAppMenuController::textWithName(const char* en, const char* tr) const {
    // The name is put in through a placeholder because its position differs: last in the English
    // titles, first in the Turkish ones.
    return text(en, tr).arg(description_.appName);
}

int KestAppMenuController::addMenu(const QString& title, std::function<QString()> titleUpdater) {
    // Menus and entries take their ids from the same rising counter, so an id names one thing only
    // and that of a discarded entry is not given out again.
    const int id = nextId_++;
    menus_.insert(id, Menu{title, {}});
    // Without an updater the menu keeps its first title, as the application menu does.
    if (titleUpdater) menuTitleUpdaters_.insert(id, std::move(titleUpdater));
    // The order of this list is the order in the menu bar. Submenus are not added to it.
    topLevel_.append(id);
    return id;
}

void KestAppMenuController::addBound(int menuId, std::function<QString()> title, const QString& key, unsigned modifiers,
                                     std::function<void()> action, std::function<bool()> isEnabled) {
    // The title is evaluated here, before the next statement moves the function away. `isEnabled`
    // is not asked yet: that happens when the menu opens or the entry is triggered.
    Entry entry{nextId_++, KestMenuElement::Kind::item, title(), kestMenuShortcut(key, modifiers)};
    itemBindings_.insert(entry.id, ItemBinding{std::move(title), std::move(isEnabled), {}, false, std::move(action)});
    // The id must come from an existing menu, since the subscript would create an untitled one for
    // an unknown id.
    menus_[menuId].entries.append(entry);
}

void KestAppMenuController::addResponder(int menuId, std::function<QString()> title, const QString& key,
                                         unsigned modifiers, Action action) {
    Entry entry{nextId_++, KestMenuElement::Kind::item, title(), kestMenuShortcut(key, modifiers)};
    // Such an entry gets no item binding. trigger finds it by this field instead, and only its
    // title is renewed at opening.
    entry.responderAction = action;
    titleUpdaters_.insert(entry.id, std::move(title));
    menus_[menuId].entries.append(entry);
}

void KestAppMenuController::addDivider(int menuId, std::function<bool()> isHidden) {
    Entry entry{nextId_++, KestMenuElement::Kind::divider};
    if (isHidden) {
        entry.hidden = isHidden();
        hiddenChecks_.insert(entry.id, std::move(isHidden));
    }
    menus_[menuId].entries.append(entry);
}

// Turns elements into entries and evaluates their functions at once. Submenus are filled by
// recursion when they are added, so a builder must come to an end: one that always returns another
// submenu with items would recurse without limit.
void KestAppMenuController::appendElements(const QList<KestMenuElement>& elements, int menuId) {
    for (const KestMenuElement& element : elements) {
        switch (element.kind) {
            case KestMenuElement::Kind::item: {
                Entry entry{nextId_++, KestMenuElement::Kind::item, element.title ? element.title() : QString(),
                            kestMenuShortcut(element.keyEquivalent, element.modifiers)};
                // Hidden is settled before enabled, because enabledFor takes it as input.
                if (element.isHidden) entry.hidden = element.isHidden();
                itemBindings_.insert(entry.id, ItemBinding{element.title, element.isEnabled, element.isHidden,
                                                           element.skipWhenEditingText, element.action});
                entry.enabled = enabledFor(itemBindings_.value(entry.id), entry.hidden);
                menus_[menuId].entries.append(entry);
                break;
            }
            case KestMenuElement::Kind::divider:
                addDivider(menuId, element.isHidden);
                break;
            case KestMenuElement::Kind::submenu: {
                const QString title = element.title ? element.title() : QString();
                Entry entry{nextId_++, KestMenuElement::Kind::submenu, title};
                // A submenu needs two ids: one for the row in its parent and one for the menu that
                // the row opens.
                const int submenu = nextId_++;
                menus_.insert(submenu, Menu{title, {}});
                entry.submenu = submenu;
                if (element.title) {
                    // The title is registered under both ids because the two are renewed at
                    // different times: the row when its parent opens, the menu's own title when
                    // the submenu opens.
                    menuTitleUpdaters_.insert(submenu, element.title);
                    titleUpdaters_.insert(entry.id, element.title);
                }
                // Being registered here marks the submenu as rebuilt at each opening and keeps its
                // entries out of shortcuts().
                if (element.items) dynamicSubmenuBuilders_.insert(submenu, element.items);
                // The parent is looked up by id each time and no reference to it is held across
                // the recursion, which adds menus to the same container.
                menus_[menuId].entries.append(entry);
                if (element.items) appendElements(element.items(), submenu);
                break;
            }
        }
    }
}

void KestAppMenuController::populateEditMenu(int menuId) {
    const std::optional<KestEditMenuOverrides>& overrides = description_.editOverrides;
    const unsigned command = KestMenuModifiers::command;
    const auto focused = [this] {
        // A responder without a focus test counts as no text field focused.
        return description_.responder.isTextInputFocused && description_.responder.isTextInputFocused();
    };
    // Each command is the program's own only where it gave a replacement; a focused text field
    // still takes its editing commands (D37).
    const auto edit = [&](const char* en, const char* tr, const QString& key, unsigned modifiers, Action action,
                          std::function<void()> replacement, std::function<bool()> can) {
        // Only the two pointers are captured and the function outlives this call, so the texts
        // must be string literals.
        const auto title = [this, en, tr] { return text(en, tr); };
        // Without a replacement the command goes to the responder, and `can` is not used.
        if (!replacement) {
            addResponder(menuId, title, key, modifiers, action);
            return;
        }
        std::function<bool()> enabled;
        // Undo and redo stay enabled while a text field has the focus, whatever `can` says, since
        // the command then goes to the field. With no field focused and canUndo false, Undo is
        // disabled.
        if (action == Action::undo || action == Action::redo)
            enabled = [focused, can] { return focused() || !can || can(); };
        addBound(
            menuId, title, key, modifiers,
            [this, focused, action, replacement] {
                // The focus is tested when the command runs, so one entry serves the field or the
                // program depending on where the user is at that moment.
                if (focused())
                    description_.responder.perform(action);
                else
                    replacement();
            },
            enabled);
    };
    // Stands in for absent overrides, so the calls below need no test. The functions stored by
    // them are copies, and nothing refers to this local afterwards.
    const KestEditMenuOverrides none;
    const KestEditMenuOverrides& o = overrides ? *overrides : none;
    edit("Undo", "Geri Al", QStringLiteral("z"), command, Action::undo, o.undo, o.canUndo);
    edit("Redo", "Yinele", QStringLiteral("z"), command | KestMenuModifiers::shift, Action::redo, o.redo, o.canRedo);
    addDivider(menuId);
    edit("Cut", "Kes", QStringLiteral("x"), command, Action::cut, o.cut, {});
    edit("Copy", "Kopyala", QStringLiteral("c"), command, Action::copy, o.copy, {});
    edit("Paste", "Yapıştır", QStringLiteral("v"), command, Action::paste, o.paste, {});
    // The responder is not used for duplicating, so the entry exists only when the program
    // supplies an action.
    if (o.duplicate)
        addBound(
            menuId, [this] { return text("Duplicate", "Çoğalt"); }, QStringLiteral("d"), command, o.duplicate);
    edit("Select All", "Tümünü Seç", QStringLiteral("a"), command, Action::selectAll, o.selectAll, {});
}

bool KestAppMenuController::enabledFor(const ItemBinding& binding, bool hidden) const {
    // Hidden wins over everything, then the text-editing rule; the element's own test is asked
    // only if neither has refused. An entry without a test is enabled.
    if (hidden) return false;
    const bool editing = description_.responder.isTextInputFocused && description_.responder.isTextInputFocused();
    if (binding.skipWhenEditingText && editing) return false;
    return binding.isEnabled ? binding.isEnabled() : true;
}

// Forgets the functions of a menu's entries and everything about the submenus nested in it. The
// menu itself, its entries, its title function and its builder remain, so that the caller can fill
// it again.
void KestAppMenuController::unregisterBindings(int menuId) {
    const auto found = menus_.constFind(menuId);
    if (found == menus_.cend()) return;
    for (const Entry& entry : found->entries) {
        itemBindings_.remove(entry.id);
        hiddenChecks_.remove(entry.id);
        titleUpdaters_.remove(entry.id);
        // A nested submenu is reachable only through this row, so its records go along with it;
        // otherwise each rebuild would leave a set behind.
        if (entry.submenu) {
            unregisterBindings(entry.submenu);
            menuTitleUpdaters_.remove(entry.submenu);
            dynamicSubmenuBuilders_.remove(entry.submenu);
            menus_.remove(entry.submenu);
        }
    }
}

void KestAppMenuController::menuAboutToOpen(int menuId) {
    // An id the view still holds for a submenu that has since been discarded ends here, without a
    // signal.
    if (!menus_.contains(menuId)) return;
    if (const auto title = menuTitleUpdaters_.constFind(menuId); title != menuTitleUpdaters_.cend())
        menus_[menuId].title = (*title)();
    if (const auto builder = dynamicSubmenuBuilders_.constFind(menuId); builder != dynamicSubmenuBuilders_.cend()) {
        // Copied because the steps below remove and add builders in the registry the iterator
        // points into.
        const auto build = *builder;
        // Must come before the entries are cleared, as it walks them to find the ids to forget.
        unregisterBindings(menuId);
        menus_[menuId].entries.clear();
        // The new entries have new ids, so a view must read them again after the signal. They were
        // evaluated while being built, which is why the refresh below is skipped.
        appendElements(build(), menuId);
        Q_EMIT menuChanged(menuId);
        return;
    }
    QList<Entry>& entries = menus_[menuId].entries;
    if (menuId == windowMenu_) {
        // The program's windows follow the fixed entries, listed afresh at each opening.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [this](const Entry& e) { return listedWindows_.contains(e.id); }),
                      entries.end());
        // Cleared only after the removal above, which uses it to tell window rows from fixed
        // entries.
        listedWindows_.clear();
        bool first = true;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            // Windows that are invisible or have no title get no row.
            if (!window->isVisible() || window->title().isEmpty()) continue;
            // The divider is added with the first listed window, so a program without one does not
            // end the menu on a divider.
            if (first) {
                Entry divider{nextId_++, KestMenuElement::Kind::divider};
                // Registered with no window so that the next opening removes the divider together
                // with the rows.
                listedWindows_.insert(divider.id, nullptr);
                entries.append(divider);
                first = false;
            }
            Entry entry{nextId_++, KestMenuElement::Kind::item, window->title()};
            listedWindows_.insert(entry.id, window);
            entries.append(entry);
        }
    }
    for (Entry& entry : entries) {
        // A bound item has title, visibility and enabling in one record, so the separate
        // registries below are not consulted for it.
        if (const auto binding = itemBindings_.constFind(entry.id); binding != itemBindings_.cend()) {
            if (binding->title) entry.title = binding->title();
            entry.hidden = binding->isHidden ? binding->isHidden() : false;
            entry.enabled = enabledFor(*binding, entry.hidden);
            continue;
        }
        // Reached by responder entries and submenu rows; the check after it serves dividers that
        // can hide.
        if (const auto title = titleUpdaters_.constFind(entry.id); title != titleUpdaters_.cend())
            entry.title = (*title)();
        if (const auto hidden = hiddenChecks_.constFind(entry.id); hidden != hiddenChecks_.cend())
            entry.hidden = (*hidden)();
    }
    // Sent last, so a view that reads the entries in response gets the finished state.
    Q_EMIT menuChanged(menuId);
}

// Looks for the id among bound items, then listed windows, then responder entries, and stops at
// the first match. An unknown id does nothing.
void KestAppMenuController::trigger(int itemId) {
    if (const auto binding = itemBindings_.constFind(itemId); binding != itemBindings_.cend()) {
        // A key press reaches the item without its menu opening: check it as an opening would.
        const bool hidden = binding->isHidden && binding->isHidden();
        if (!enabledFor(*binding, hidden) || !binding->action) return;
        // Copied because the action may cause a menu to be rebuilt, which would remove the binding
        // and the function while it is still running.
        const std::function<void()> action = binding->action;
        action();
        return;
    }
    if (const auto window = listedWindows_.constFind(itemId); window != listedWindows_.cend()) {
        // Empty for the divider above the window rows, which shares this registry.
        if (*window) {
            (*window)->raise();
            (*window)->requestActivate();
        }
        return;
    }
    for (const Menu& menu : std::as_const(menus_))
        for (const Entry& entry : menu.entries)
            if (entry.id == itemId && entry.responderAction) {
                // Returns straight afterwards, so the loops do not go on over menus that the
                // action may have changed.
                description_.responder.perform(*entry.responderAction);
                return;
            }
}

QVariantList KestAppMenuController::topLevelMenus() const {
    QVariantList list;
    // Walks the id list and not the menu container, which also holds submenus.
    for (const int id : topLevel_)
        list.append(QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("title"), menus_.value(id).title}});
    return list;
}

// Lists the key sequences of the fixed menus level by level: each menu's entries are read and its
// submenus join the end of the queue.
QVariantList KestAppMenuController::shortcuts() const {
    QVariantList list;
    QList<int> pending = topLevel_;
    while (!pending.isEmpty()) {
        const int menuId = pending.takeFirst();
        // Entries of such a submenu get new ids at each opening, so a key bound to one of them
        // would soon point to nothing. Submenus nested inside it are left out with it.
        if (dynamicSubmenuBuilders_.contains(menuId)) continue;
        for (const Entry& entry : menus_.value(menuId).entries) {
            if (entry.submenu) pending.append(entry.submenu);
            if (!entry.shortcut.isEmpty())
                list.append(
                    QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("sequence"), entry.shortcut.toString(QKeySequence::PortableText)}});
        }
    }
    return list;
}

QString KestAppMenuController::menuTitle(int menuId) const {
    // An unknown id yields an empty title, and entries() likewise an empty list, because value()
    // returns a default menu.
    return menus_.value(menuId).title;
}

QVariantList KestAppMenuController::entries(int menuId) const {
    QVariantList list;
    for (const Entry& entry : menus_.value(menuId).entries) {
        // The kind is tested too because the divider above the windows is in the same registry and
        // must stay a divider.
        const bool window = listedWindows_.contains(entry.id) && entry.kind == KestMenuElement::Kind::item;
        // Hidden entries are included with `visible` false, so the view has to leave them out. The
        // shortcut is given twice: portable text to bind the key and native text to show it.
        list.append(QVariantMap{{QStringLiteral("id"), entry.id},
                                {QStringLiteral("kind"), window ? QStringLiteral("window") : entryKind(entry.kind)},
                                {QStringLiteral("title"), entry.title},
                                {QStringLiteral("shortcut"), entry.shortcut.toString(QKeySequence::PortableText)},
                                {QStringLiteral("shortcutText"), entry.shortcut.toString(QKeySequence::NativeText)},
                                {QStringLiteral("enabled"), entry.enabled},
                                {QStringLiteral("visible"), !entry.hidden},
                                {QStringLiteral("submenu"), entry.submenu}});
    }
    return list;
}

KestAppMenuController::RegistrySizes KestAppMenuController::registrySizes() const {
    // Reopening a submenu whose builder returns the same elements must leave these sizes
    // unchanged; growth means that a rebuild left functions behind.
    return {itemBindings_.size(), hiddenChecks_.size(), titleUpdaters_.size(), menuTitleUpdaters_.size(),
            dynamicSubmenuBuilders_.size()};
}
