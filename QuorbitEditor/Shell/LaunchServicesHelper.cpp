/*
 * Edits mimeapps.list so that a given desktop entry handles chosen MIME types and URL schemes. The
 * text changes are pure functions from string to string; separate functions read the file, pass
 * its text through them and replace it atomically. Registration turns an extension or scheme into
 * a MIME type and goes through one shared writer, whose result is 0, -1 or an errno value.
 * Renaming an entry takes its own path and leaves the file alone when the text does not change.
 */
#include "QuorbitEditor/Shell/LaunchServicesHelper.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/TypeIdentifiers.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>

namespace {

// The extensions registered at every launch, in order.
constexpr const char* kExtensions[] = {"vistproj", "visttheme", "vistrelstyles", "vistrelstamps"};

const QString kDefaults = QStringLiteral("[Default Applications]");
const QString kAdded = QStringLiteral("[Added Associations]");

// Any bracketed line counts, known or not, since each one ends the group before it.
bool isGroupHeader(const QString& line) {
    const QString trimmed = line.trimmed();
    return trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'));
}

// Sets `key` in `group` of the lines with `value(old)`; adds the group at the end when there
// is none.
void setInGroup(QStringList& lines, const QString& group, const QString& key,
                const std::function<QString(const QString&)>& value) {
    // Only the first group with this header is used, should the file repeat it.
    qsizetype groupAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).trimmed() == group) {
            groupAt = i;
            break;
        }
    }
    // Blank lines at the end are dropped first, so exactly one separates the new group from what
    // precedes it. An empty file gets no leading blank line.
    if (groupAt < 0) {
        while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
            lines.removeLast();
        if (!lines.isEmpty())
            lines.append(QString());
        lines.append(group);
        lines.append(key + QLatin1Char('=') + value(QString()));
        return;
    }
    // Ends at the next header's index, or at the line count for the last group; the search below
    // must not reach a key of the same name in another group.
    qsizetype end = groupAt + 1;
    while (end < lines.size() && !isGroupHeader(lines.at(end)))
        ++end;
    for (qsizetype i = groupAt + 1; i < end; ++i) {
        const QString& line = lines.at(i);
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A position of 0 would mean an empty key and -1 a line without "=". A commented entry
        // does not match either, because its "#" stays part of the text compared.
        if (equals > 0 && line.left(equals).trimmed() == key) {
            lines[i] = key + QLatin1Char('=') + value(line.mid(equals + 1).trimmed());
            return;
        }
    }
    // After the group's last entry, before the blank lines that end it.
    qsizetype at = end;
    // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, the end is
    // 3 and the insertion point moves back to 2. The lower bound keeps the new line below the
    // header when the group is empty.
    while (at > groupAt + 1 && lines.at(at - 1).trimmed().isEmpty())
        --at;
    lines.insert(at, key + QLatin1Char('=') + value(QString()));
}

int writeDefault(const QString& mimeType, const QString& desktopEntry) {
    if (desktopEntry.isEmpty() || mimeType.isEmpty())
        return -1;
    const QString path = LaunchServicesHelper::mimeAppsListPath();
    QString text;
    QFile file(path);
    // A missing file simply leaves the text empty. One that exists but cannot be opened must stop
    // the write, as going on with empty text would replace all its entries with the new one.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return EACCES;
        text = QString::fromUtf8(file.readAll());
        file.close();
    }
    Platform::Error error;
    // The folder is made first, since a fresh user account may not have it; if that fails, no
    // write is tried.
    if (!Platform::Paths::ensureDirectory(QFileInfo(path).absolutePath(), &error) ||
        !Platform::FileSystem::writeFileAtomically(
            path, LaunchServicesHelper::withDefault(text, mimeType, desktopEntry).toUtf8(),
            &error)) {
        Platform::log(QStringLiteral("Default application for %@ not set: %@"), mimeType,
                      error.message);
        // An error that carries no code becomes EIO, because 0 would tell the caller that the
        // write succeeded.
        return error.code != 0 ? static_cast<int>(error.code) : EIO;
    }
    return 0;
}

} // namespace

QString LaunchServicesHelper::mimeTypeForExtension(const QString& extension) {
    // The system's own types only: the editor never claims another program's files.
    const QString type = Platform::TypeIdentifiers::typeForExtension(extension);
    if (!type.startsWith(QLatin1String("com.korvane.")))
        return {};
    return Platform::TypeIdentifiers::preferredMimeType(type);
}

QStringList LaunchServicesHelper::registeredExtensions() {
    QStringList extensions;
    for (const char* extension : kExtensions)
        extensions.append(QLatin1String(extension));
    return extensions;
}

QString LaunchServicesHelper::mimeAppsListPath() {
    return Platform::Paths::configHome() + QStringLiteral("/mimeapps.list");
}

QString LaunchServicesHelper::withDefault(const QString& text, const QString& mimeType,
                                          const QString& desktopEntry) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // Text ending in a line break splits into a last empty string. It is removed here and the
    // break added again on return, so the file ends in exactly one. Empty text thus starts with no
    // lines, and the result is the two groups with one entry each and a blank line between them.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // The previous default is dropped, not kept as a second choice.
    setInGroup(lines, kDefaults, mimeType,
               [&](const QString&) { return desktopEntry + QLatin1Char(';'); });
    // The earlier associations stay in their order behind the new one: "x;e;y;" with e being set
    // becomes "e;x;y;".
    setInGroup(lines, kAdded, mimeType, [&](const QString& old) {
        QStringList entries = old.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        entries.removeAll(desktopEntry);
        entries.prepend(desktopEntry);
        return entries.join(QLatin1Char(';')) + QLatin1Char(';');
    });
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString LaunchServicesHelper::withDesktopEntryRenamed(const QString& text, const QString& former,
                                                      const QString& current) {
    // Unlike in withDefault(), the last empty string stays, so text without the former name comes
    // back identical. renameDesktopEntry() relies on that to tell whether a write is needed.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || trimmed.startsWith(QLatin1Char('#')) || isGroupHeader(line))
            continue;
        const QStringList entries =
            line.mid(equals + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Lines that do not name the former entry keep even their spacing; only a changed line is
        // put together anew.
        if (!entries.contains(former))
            continue;
        QStringList renamed;
        // The check comes after the renaming, so a list naming both spellings does not end up with
        // the current one twice. For former f and current c, "f;c;x" becomes "c;x;".
        for (const QString& entry : entries) {
            const QString name = entry == former ? current : entry;
            if (!renamed.contains(name))
                renamed.append(name);
        }
        line = line.left(equals).trimmed() + QLatin1Char('=') + renamed.join(QLatin1Char(';')) +
               QLatin1Char(';');
    }
    return lines.join(QLatin1Char('\n'));
}

bool LaunchServicesHelper::renameDesktopEntry(const QString& path, const QString& former,
                                              const QString& current) {
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::log(QStringLiteral("%@ cannot be read; %@ is still named there"), path, former);
        return false;
    }
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    const QString renamed = withDesktopEntryRenamed(text, former, current);
    if (renamed == text)
        return true;
    Platform::Error error;
    if (!Platform::FileSystem::writeFileAtomically(path, renamed.toUtf8(), &error)) {
        Platform::log(QStringLiteral("%@ still names %@: %@"), path, former, error.message);
        return false;
    }
    return true;
}

int LaunchServicesHelper::registerDefaultOpenWithAppWithFileExt(const QString& extension,
                                                                const QString& desktopEntry) {
    if (desktopEntry.isEmpty())
        return -1;
    const QString mimeType = mimeTypeForExtension(extension);
    if (mimeType.isEmpty())
        return -1;
    return writeDefault(mimeType, desktopEntry);
}

int LaunchServicesHelper::registerDefaultHandlerForURLScheme(const QString& scheme,
                                                             const QString& desktopEntry) {
    // The scheme has to be tested here: with "x-scheme-handler/" in front, an empty one would pass
    // the writer's own test for an empty MIME type. Schemes are case-insensitive, hence the lower
    // case below.
    if (desktopEntry.isEmpty() || scheme.isEmpty())
        return -1;
    return writeDefault(QStringLiteral("x-scheme-handler/") + scheme.toLower(), desktopEntry);
}

void LaunchServicesHelper::registerAll() {
    // One failure does not stop the rest, and only results other than 0 are logged.
    for (const QString& extension : registeredExtensions()) {
        if (const int status = registerDefaultOpenWithAppWithFileExt(extension))
            Platform::log(QStringLiteral("Registering .%@ returned %d"), extension, status);
    }
    if (const int status = registerDefaultHandlerForURLScheme(QLatin1String(kURLScheme)))
        Platform::log(QStringLiteral("Registering %@: returned %d"), QLatin1String(kURLScheme),
                      status);
}
