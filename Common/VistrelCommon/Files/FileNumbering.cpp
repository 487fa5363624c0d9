/*
 * Takes file names apart and rebuilds them purely as text, without looking at the disk. For a name
 * without its extension, numberingComponent finds the last word, isInParenthesis and
 * componentNumberValue decide whether it is a number, and removeSuffix and appendIndex exchange it
 * for another.
 */
#include "Common/VistrelCommon/Files/FileNumbering.h"

#include <charconv>

namespace FileNumbering {

namespace {

QString lastComponent(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

} // namespace

QString numberingComponent(const QString& path) {
    const QString name = lastComponent(path);
    const qsizetype space = name.lastIndexOf(QLatin1Char(' '));
    return space < 0 ? name : name.mid(space + 1);
}

QString appendIndex(const QString& path, qint64 n) {
    return path + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
}

// Goes by length alone and does not check that the text ends in the suffix: "Report (3)" with
// "(3)" loses 4 characters and gives "Report". The lower bound of 0 covers a text no longer than
// the suffix.
QString removeSuffix(const QString& text, const QString& suffix) {
    return text.left(std::max<qsizetype>(0, text.size() - suffix.size() - 1));
}

bool isInParenthesis(const QString& text) {
    return text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'));
}

std::optional<qint64> componentNumberValue(const QString& text) {
    // A lone "(" passes isInParenthesis as both start and end, so the length is checked here.
    if (text.size() < 2)
        return std::nullopt;
    return parseInteger(text.mid(1, text.size() - 2));
}

std::optional<qint64> parseInteger(const QString& text) {
    QByteArray bytes = text.toLatin1();
    if (text.isEmpty() || bytes.size() != text.size())
        return std::nullopt;
    qsizetype start = 0;
    if (bytes.startsWith('+'))
        start = 1;
    // from_chars takes a minus but no plus, and no sign followed by another sign.
    if (start == 1 && bytes.size() > 1 && bytes.at(1) == '-')
        return std::nullopt;
    const char* first = bytes.constData() + start;
    const char* last = bytes.constData() + bytes.size();
    if (first == last)
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Rejects overflow and leftover characters alike, so "12a" gives none, not 12.
    if (error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

QString pathExtension(const QString& path) {
    const QString name = lastComponent(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a dot that starts the name (0).
    if (dot <= 0)
        return {};
    return name.mid(dot + 1);
}

QString stringByDeletingPathExtension(const QString& path) {
    const QString extension = pathExtension(path);
    if (extension.isEmpty()) {
        const QString name = lastComponent(path);
        // "name." loses its lone dot as well.
        if (name.size() > 1 && name.endsWith(QLatin1Char('.')))
            return path.left(path.size() - 1);
        return path;
    }
    // The extra 1 is the dot: "a.tar.gz" loses 3 characters and gives "a.tar".
    return path.left(path.size() - extension.size() - 1);
}

QString stringByRemovingPrefix(const QString& text, const QString& prefix) {
    return text.startsWith(prefix) ? text.mid(prefix.size()) : text;
}

} // namespace FileNumbering
