/*
 * Reads single desktop settings through GSettings and gives none whenever a value cannot be had.
 * `settingsFor` checks that schema and key exist before it creates a settings object; `string` and
 * `boolean` then fetch the value, check its type and release what they took. Nothing is cached, so
 * each call sees the current setting.
 */
#include "KestKit/UI/KestDesktopSettings.h"

#include <gio/gio.h>

namespace {

// The settings object of `schema` when the schema and the key are installed; null otherwise.
GSettings* settingsFor(const char* schema, const char* key) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    // The default source is borrowed and must not be released. It is null when no schemas are
    // installed.
    if (!source) return nullptr;
    // TRUE also searches the parent sources, so schemas in any of the system's data directories
    // are found.
    GSettingsSchema* found = g_settings_schema_source_lookup(source, schema, TRUE);
    if (!found) return nullptr;
    const bool hasKey = g_settings_schema_has_key(found, key);
    // The nulls select the default backend and the schema's own path, so the schema must have a
    // fixed path.
    GSettings* settings = hasKey ? g_settings_new_full(found, nullptr, nullptr) : nullptr;
    // The settings object holds its own reference to the schema, so the one from the lookup is
    // released on both outcomes.
    g_settings_schema_unref(found);
    return settings;
}

}  // namespace

namespace KestDesktopSettings {

std::optional<QString> string(const char* schema, const char* key) {
    GSettings* settings = settingsFor(schema, key);
    if (!settings) return std::nullopt;
    std::optional<QString> out;
    GVariant* value = g_settings_get_value(settings, key);
    // GSettings stores enumerated keys as strings, so those pass this check too. `fromUtf8` copies
    // the text, which lets the value be released below.
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
        out = QString::fromUtf8(g_variant_get_string(value, nullptr));
    if (value) g_variant_unref(value);
    g_object_unref(settings);
    return out;
}

std::optional<bool> boolean(const char* schema, const char* key) {
    GSettings* settings = settingsFor(schema, key);
    if (!settings) return std::nullopt;
    std::optional<bool> out;
    GVariant* value = g_settings_get_value(settings, key);
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(value) != FALSE;
    if (value) g_variant_unref(value);
    g_object_unref(settings);
    return out;
}

std::optional<QString> titlebarDoubleClickAction() {
    return string("org.gnome.desktop.wm.preferences", "action-double-click-titlebar");
}

std::optional<bool> animationsEnabled() {
    return boolean("org.gnome.desktop.interface", "enable-animations");
}

}  // namespace KestDesktopSettings
