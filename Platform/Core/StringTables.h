#pragma once

#include <QHash>
#include <QString>

namespace Platform {

// Localised string tables. A table is keyed by the English text (or by a symbolic key with
// its English text built in through registerBuiltIn), and a translation is a ".strings" file
// "<language>.lproj/<table>.strings" under the resources folder. A key found nowhere shows
// as itself, so an untranslated text still reads as English.
class StringTables {
public:
    static QString lookup(const QString& table, const QString& key);

    static void registerBuiltIn(const QString& table, const QHash<QString, QString>& texts);
    // Loads translations for `language` ("de", "fr", ...) from the resources folder;
    // an empty language or "en" uses only the English texts.
    static void setLanguage(const QString& language);
    static QString language();

    // Parses the ".strings" format: "key" = "value"; with C escapes and comments.
    // Returns false on a syntax error, leaving `out` with what was read before it.
    static bool parseStrings(const QString& text, QHash<QString, QString>* out);

    // Drops every table; for tests.
    static void reset();
};

inline QString tr(const QString& table, const QString& key) {
    return StringTables::lookup(table, key);
}

} // namespace Platform
