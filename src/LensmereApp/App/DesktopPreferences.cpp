/*
 * Looks up a desktop text setting step by step, through schema, key and value type, and returns an
 * empty text as soon as one of them does not fit.
 */
#include "LensmereApp/App/DesktopPreferences.h"

// glib names a struct field "signals"; Qt's keyword macros are off in this project.
#include <gio/gio.h>

namespace DesktopPreferences {

QString stringSetting(const char* schemaId, const char* key) {
    // The default source belongs to GLib and is not released here, unlike the schema looked up
    // from it.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return {};
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, schemaId, TRUE);
    if (!schema) return {};
    QString value;
    if (g_settings_schema_has_key(schema, key)) {
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema, key);
        // g_settings_get_string requires a string key, so a key of another type is skipped and
        // reads as empty.
        const bool isString =
            g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(schemaKey);
        if (isString) {
            GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
            gchar* text = g_settings_get_string(settings, key);
            value = QString::fromUtf8(text);
            // The text is a copy owned by the caller, freed once QString holds its own.
            g_free(text);
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(schema);
    return value;
}

QString titlebarDoubleClickAction() {
    return stringSetting("org.gnome.desktop.wm.preferences", "action-double-click-titlebar");
}

}  // namespace DesktopPreferences
