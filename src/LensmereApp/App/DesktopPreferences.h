#pragma once
// The desktop's own settings that the window follows. Read from GSettings only when the schema is installed (it
// is looked up first, since asking GSettings for a missing schema aborts the program); absent means unknown.
// Main thread only.
#include <QString>

namespace DesktopPreferences {

// org.gnome.desktop.wm.preferences action-double-click-titlebar ("toggle-maximize", "minimize", "none" …), or
// an empty text when the desktop has no such setting.
QString titlebarDoubleClickAction();

// The same for any schema and string key: empty when the schema or the key is missing.
QString stringSetting(const char* schemaId, const char* key);

}  // namespace DesktopPreferences
