/*
 * Stores Vistrel's commands as GNOME custom shortcuts through GSettings and reads them back. Each
 * shortcut is a relocatable settings object at its own path, and a separate list of paths tells
 * the desktop which ones exist, so adding writes both and reading starts from the list. Public
 * calls that touch the settings first check that the schemas are installed. The small helpers wrap
 * GLib's manual memory handling and turn its strings into Qt's.
 */
#include "Platform/Desktop/DesktopShortcutSettings.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/KeyTable.h"

#include <QRegularExpression>
#include <QStringList>

// GIO names a struct member after a word Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <memory>

namespace Platform {

namespace {

constexpr const char* kErrorDomain = "com.korvane.vistrel.DesktopShortcuts";
enum : qint64 { kNoSettings = 1, kBadShortcut = 2 };

// Marks the paths that are ours, both when adding and when listing. Changing it would leave
// entries stored under the old prefix unrecognised by ourShortcuts.
constexpr const char* kOurPrefix = "vistrel-";

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;

// A schema is reference counted but is not a GObject, so it needs its own release function.
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};

// g_settings_new ends the process when a schema is missing, so its presence is looked up first.
// The default source is null when no schemas are found; TRUE also searches the parent sources.
bool schemaInstalled(const char* id) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return false;
    const std::unique_ptr<GSettingsSchema, SchemaUnref> schema(
        g_settings_schema_source_lookup(source, id, TRUE));
    return schema != nullptr;
}

// The array and its strings belong to the caller; they are copied into the list and then freed
// together.
QStringList stringList(GSettings* settings, const char* key) {
    gchar** values = g_settings_get_strv(settings, key);
    QStringList list;
    for (gchar** value = values; value && *value; ++value)
        list << QString::fromUtf8(*value);
    g_strfreev(values);
    return list;
}

QString stringValue(GSettings* settings, const char* key) {
    gchar* value = g_settings_get_string(settings, key);
    const QString text = QString::fromUtf8(value);
    g_free(value);
    return text;
}

// A relocatable schema has no path of its own, so one must be given; GSettings requires it to
// begin and end with a slash.
Settings shortcutAt(const QString& path) {
    return Settings(g_settings_new_with_path(DesktopShortcutSettings::kShortcutSchema,
                                             path.toUtf8().constData()));
}

} // namespace

bool DesktopShortcutSettings::available(Error* error) {
    if (schemaInstalled(kSchema) && schemaInstalled(kShortcutSchema))
        return true;
    return fail(error, QString::fromLatin1(kErrorDomain), kNoSettings,
                QStringLiteral("This desktop keeps no custom keyboard shortcuts that Vistrel can "
                               "add to. Add a shortcut for each command below in the desktop's "
                               "own keyboard settings."));
}

bool DesktopShortcutSettings::addShortcuts(const QList<Shortcut>& shortcuts, Error* error) {
    if (!available(error))
        return false;
    static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9-]+$"));
    // All identifiers are checked before the first write, so one refused name leaves the settings
    // unchanged. "capture-area" passes; "capture area" is refused for its space.
    for (const Shortcut& shortcut : shortcuts)
        if (!element.match(shortcut.identifier).hasMatch())
            return fail(
                error, QString::fromLatin1(kErrorDomain), kBadShortcut,
                QStringLiteral("\u201c%1\u201d cannot name a shortcut.").arg(shortcut.identifier));
    const Settings keys(g_settings_new(kSchema));
    QStringList paths = stringList(keys.get(), "custom-keybindings");
    for (const Shortcut& shortcut : shortcuts) {
        // The identifier "capture" gives a path ending in "custom-keybindings/vistrel-capture/".
        const QString path = QString::fromLatin1(kPathPrefix) + QLatin1String(kOurPrefix) +
                             shortcut.identifier + QLatin1Char('/');
        const Settings one = shortcutAt(path);
        g_settings_set_string(one.get(), "name", shortcut.name.toUtf8().constData());
        g_settings_set_string(one.get(), "command", shortcut.command.toUtf8().constData());
        g_settings_set_string(one.get(), "binding", shortcut.binding.toUtf8().constData());
        // A path already listed keeps its place and only its fields are rewritten; a new one goes
        // at the end. Other programs' paths stay in the list because it is read first and written
        // back whole.
        if (!paths.contains(path))
            paths << path;
    }
    // Owns the UTF-8 text that the pointers in values refer to, so it must live until the list has
    // been written.
    QList<QByteArray> bytes;
    std::vector<const gchar*> values;
    for (const QString& path : paths)
        bytes << path.toUtf8();
    for (const QByteArray& path : bytes)
        values.push_back(path.constData());
    // GLib finds the end of the array by this null pointer.
    values.push_back(nullptr);
    // The list is written after the entries, so a newly listed path already has its name, command
    // and binding.
    g_settings_set_strv(keys.get(), "custom-keybindings", values.data());
    // The desktop reads the store, not our process: everything is written before we say so.
    g_settings_sync();
    log(QStringLiteral("Added %d shortcuts to the desktop's keyboard settings"),
        int(shortcuts.size()));
    return true;
}

QList<DesktopShortcutSettings::Shortcut> DesktopShortcutSettings::ourShortcuts(Error* error) {
    // An empty result can mean failure or simply no shortcuts; the error tells them apart.
    if (!available(error))
        return {};
    const Settings keys(g_settings_new(kSchema));
    const QString ours = QString::fromLatin1(kPathPrefix) + QLatin1String(kOurPrefix);
    QList<Shortcut> found;
    for (const QString& path : stringList(keys.get(), "custom-keybindings")) {
        if (!path.startsWith(ours) || !path.endsWith(QLatin1Char('/')))
            continue;
        const Settings one = shortcutAt(path);
        // Removes the common prefix and the closing slash: what follows the prefix in
        // "vistrel-capture/" is "capture/", which becomes "capture".
        found << Shortcut{path.mid(ours.size()).chopped(1), stringValue(one.get(), "name"),
                          stringValue(one.get(), "command"), stringValue(one.get(), "binding")};
    }
    return found;
}

QString DesktopShortcutSettings::bindingForCombo(quint64 storedFlags, qint64 keyCode) {
    using namespace Platform::Display;
    // A key without a name gives an empty binding, never a string of modifiers alone.
    const QString key = KeyTable::usLayoutKeySymName(keyCode);
    if (key.isEmpty())
        return {};
    // Modifiers are appended in a fixed order, so the same flags and key give the same text: Shift
    // and Control with the key "s" give "<Super><Shift>s". Without modifiers the key name stands
    // alone.
    QString binding;
    if (storedFlags & StoredModifier::kControl)
        binding += QStringLiteral("<Super>");
    if (storedFlags & StoredModifier::kOption)
        binding += QStringLiteral("<Alt>");
    if (storedFlags & StoredModifier::kShift)
        binding += QStringLiteral("<Shift>");
    if (storedFlags & StoredModifier::kCommand)
        binding += QStringLiteral("<Control>");
    return binding + key;
}

} // namespace Platform
