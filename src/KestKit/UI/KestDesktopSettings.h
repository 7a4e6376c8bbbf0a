#pragma once
// The few desktop settings the kit's views follow, read from GSettings without ever aborting: the schema is
// looked up in the default schema source first (GSettings aborts the process on a schema or key it does
// not know), so a desktop without the schema, the key or GSettings itself gives none, and the caller's
// default applies.
//
// Main thread only (GSettings objects are not shared between threads here).
#include <QString>
#include <optional>

namespace KestDesktopSettings {

// The string or boolean under `key` of `schema`; none when the schema or the key is not installed, or the
// value has another type.
std::optional<QString> string(const char* schema, const char* key);
std::optional<bool> boolean(const char* schema, const char* key);

// org.gnome.desktop.wm.preferences action-double-click-titlebar.
std::optional<QString> titlebarDoubleClickAction();
// org.gnome.desktop.interface enable-animations (false: the user asked for reduced motion).
std::optional<bool> animationsEnabled();

}  // namespace KestDesktopSettings
