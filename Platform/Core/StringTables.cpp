/*
 * Finds display texts by table and key, trying the current language's .strings file, then the
 * registered built-in texts, and finally returning the key itself. The shared state sits behind
 * one mutex, and a language file is parsed on the first lookup in its table. The parser touches
 * only its arguments and takes no lock, which lets it run while a lookup holds the mutex.
 */
#include "Platform/Core/StringTables.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFile>

#include <mutex>

namespace Platform {

namespace {

struct Tables {
    // Not recursive: code that runs while it is held must not call back into the functions that
    // lock it.
    std::mutex mutex;
    QHash<QString, QHash<QString, QString>> builtIn;
    QHash<QString, QHash<QString, QString>> localised; // loaded lazily per table
    QString language;
};

Tables& tables() {
    static Tables t;
    return t;
}

// The caller holds the mutex and must keep it while using the returned reference, since another
// thread could otherwise clear the cache.
const QHash<QString, QString>& localisedTable(Tables& t, const QString& table) {
    auto it = t.localised.find(table);
    if (it != t.localised.end())
        return it.value();
    QHash<QString, QString> texts;
    if (!t.language.isEmpty() && t.language != QLatin1String("en")) {
        const QString path = Bundle::main().resourcePath(t.language + QStringLiteral(".lproj/") +
                                                         table + QStringLiteral(".strings"));
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // Pairs read before the damage are already in texts and stay in use; the remaining
            // keys fall back to the built-in texts.
            if (!StringTables::parseStrings(QString::fromUtf8(file.readAll()), &texts))
                log(QStringLiteral("Damaged string table %@"), path);
        }
    }
    // An empty result is cached too, so a missing file is not looked for again until the language
    // is set or everything is reset.
    return t.localised.insert(table, texts).value();
}

} // namespace

QString StringTables::lookup(const QString& table, const QString& key) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    const auto& local = localisedTable(t, table);
    if (auto it = local.find(key); it != local.end())
        return it.value();
    if (auto tableIt = t.builtIn.find(table); tableIt != t.builtIn.end()) {
        if (auto it = tableIt->find(key); it != tableIt->end())
            return it.value();
    }
    return key;
}

void StringTables::registerBuiltIn(const QString& table, const QHash<QString, QString>& texts) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    auto& target = t.builtIn[table];
    // Merges into the table: a key registered again takes the newer text, and other keys stay.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        target.insert(it.key(), it.value());
}

void StringTables::setLanguage(const QString& language) {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.language = language;
    // The cache is keyed by table name alone, so texts of the previous language would otherwise
    // still be found.
    t.localised.clear();
}

QString StringTables::language() {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    return t.language.isEmpty() ? QStringLiteral("en") : t.language;
}

void StringTables::reset() {
    Tables& t = tables();
    std::lock_guard lock(t.mutex);
    t.builtIn.clear();
    t.localised.clear();
    t.language.clear();
}

// Reads entries of the form "key" = "value"; with spaces and comments allowed between the parts.
// It stops with false at the first malformed entry, leaving earlier pairs in *out; a repeated key
// keeps its last value.
bool StringTables::parseStrings(const QString& text, QHash<QString, QString>* out) {
    const int n = text.size();
    int i = 0;
    auto skipSpaceAndComments = [&]() {
        while (i < n) {
            if (text.at(i).isSpace()) {
                ++i;
            } else if (text.mid(i, 2) == QLatin1String("//")) {
                while (i < n && text.at(i) != QLatin1Char('\n'))
                    ++i;
            } else if (text.mid(i, 2) == QLatin1String("/*")) {
                const int end = text.indexOf(QLatin1String("*/"), i + 2);
                // An unclosed comment swallows the rest of the text.
                i = end < 0 ? n : end + 2;
            } else {
                break;
            }
        }
    };
    auto readQuoted = [&](QString* value) -> bool {
        if (i >= n || text.at(i) != QLatin1Char('"'))
            return false;
        ++i;
        QString s;
        while (i < n && text.at(i) != QLatin1Char('"')) {
            QChar c = text.at(i++);
            if (c == QLatin1Char('\\') && i < n) {
                // The escaped character is consumed here, so \" does not end the string in the
                // loop condition.
                const QChar e = text.at(i++);
                switch (e.unicode()) {
                case 'n':
                    c = QLatin1Char('\n');
                    break;
                case 't':
                    c = QLatin1Char('\t');
                    break;
                case 'r':
                    c = QLatin1Char('\r');
                    break;
                case 'U':
                case 'u': {
                    bool ok = false;
                    // Up to four hex digits give one UTF-16 unit: \U00e9 becomes é. A character
                    // beyond that range takes two escapes, one for each surrogate.
                    const uint code = text.mid(i, 4).toUInt(&ok, 16);
                    if (!ok)
                        return false;
                    i += 4;
                    c = QChar(static_cast<char16_t>(code));
                    break;
                }
                default:
                    c = e;
                    break;
                }
            }
            s += c;
        }
        // The text ended before a closing quote. An escape cut short by the end can also push i
        // past n, hence >= here.
        if (i >= n)
            return false;
        ++i;
        *value = s;
        return true;
    };
    while (true) {
        skipSpaceAndComments();
        // The end is valid only between entries, so empty text succeeds with no pairs.
        if (i >= n)
            return true;
        QString key, value;
        if (!readQuoted(&key))
            return false;
        skipSpaceAndComments();
        if (i >= n || text.at(i) != QLatin1Char('='))
            return false;
        ++i;
        skipSpaceAndComments();
        if (!readQuoted(&value))
            return false;
        skipSpaceAndComments();
        // The semicolon is required even after the last entry, and a pair is stored only once it
        // has been seen.
        if (i >= n || text.at(i) != QLatin1Char(';'))
            return false;
        ++i;
        out->insert(key, value);
    }
}

} // namespace Platform
