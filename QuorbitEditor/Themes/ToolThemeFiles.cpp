/*
 * Reads and writes theme and style files, and runs the import of a file the user opened. The
 * reading half turns bytes into a theme or a list of gallery items, checking size, form, nesting
 * and entry counts on the way, and answers a reason when it refuses. The importing half picks a
 * path by the file's extension, asks about missing fonts and names already taken, then hands a
 * theme to the current ToolThemeManager or styles to the installed sink. The list of requested
 * fonts in GalleryItemGenerator is shared between building a theme and the font question, so it
 * has to be cleared before each JSON read.
 */
#include "QuorbitEditor/Themes/ToolThemeFiles.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Alert.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Themes/GalleryItemGenerator.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cerrno>
#include <utility>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("ToolThemeImporter", text);
}

const QString kEditorCategory = QStringLiteral("Editor");

// Counts nested containers: a plain value is 0, an empty array or object 1. `limit` bounds the
// recursion itself, so a very deep file cannot exhaust the stack. With a permitted depth of 2 the
// caller passes 3: {"a":[1]} gives 2 and passes, {"a":[[]]} gives 3 and is refused. Where the
// limit runs out the answer is 1 without looking further, which is enough, as that many levels are
// already too many.
int depthOf(const QJsonValue& value, int limit) {
    if (limit <= 0)
        return 1;
    int deepest = 0;
    if (value.isArray()) {
        for (const QJsonValue& member : value.toArray())
            deepest = std::max(deepest, depthOf(member, limit - 1));
        return deepest + 1;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            deepest = std::max(deepest, depthOf(it.value(), limit - 1));
        return deepest + 1;
    }
    return 0;
}

// `why` is written without a check on failure, so it must not be null; callers with an optional
// reason pass a string of their own.
std::optional<QByteArray> readCapped(const QString& path, QString* why) {
    // A FIFO or a device under a theme's name is refused unread: opening it would wait for a
    // writer, reading it might never end.
    Platform::Error error;
    auto data =
        Platform::FileSystem::readRegularFile(path, Platform::Limits::kMaxThemeFileBytes, &error);
    if (!data)
        *why = error.code == EFBIG ? QStringLiteral("the file is larger than a theme file can be")
                                   : error.message;
    return data;
}

// A static inside the function is built at first use, so a sink can be installed at any point of
// the start. It stays empty until setStylesSink() is called, hence the test before each call.
ToolThemeImporter::StylesSink& stylesSink() {
    static ToolThemeImporter::StylesSink sink;
    return sink;
}

} // namespace

namespace ToolThemeFiles {

// On a failed read the result carries the reason and no theme; otherwise the bytes go through the
// same checks as data that never was a file.
ReadResult readThemeFile(const QString& path) {
    ReadResult result;
    const auto data = readCapped(path, &result.why);
    if (!data)
        return result;
    return readThemeData(*data);
}

ReadResult readThemeData(const QByteArray& data) {
    ReadResult result;
    // Checked here too, because callers may pass bytes that did not come through readCapped().
    if (data.size() > Platform::Limits::kMaxThemeFileBytes) {
        result.why = QStringLiteral("the file is larger than a theme file can be");
        return result;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        result.why = error.errorString();
        return result;
    }
    if (!document.isObject()) {
        result.why = QStringLiteral("the top level is not an object");
        return result;
    }
    const QJsonObject top = document.object();
    // One more than the permitted depth is passed, so that a file just over the bound measures as
    // over it rather than being cut to the bound.
    if (depthOf(top, Platform::Limits::kMaxThemeJsonNesting + 1) >
        Platform::Limits::kMaxThemeJsonNesting) {
        result.why = QStringLiteral("the file is nested more deeply than a theme file is");
        return result;
    }
    // More would be cut off unseen, and a theme saved with them could not be read back.
    if (ToolTheme::largestListOfDictionary(top) > Platform::Limits::kMaxThemeEntries) {
        result.why = QStringLiteral("the file holds more entries than a theme can");
        return result;
    }
    result.theme = ToolTheme::fromDictionary(top);
    return result;
}

// The reason is gathered in a local string first, since `why` may be null here but readCapped()
// needs somewhere to write.
std::optional<QList<GalleryItemRef>> readArchivedStyles(const QString& path, QString* why) {
    QString reason;
    const auto data = readCapped(path, &reason);
    if (!data) {
        if (why)
            *why = reason;
        return std::nullopt;
    }
    return readArchivedStylesData(*data, why);
}

// All or nothing: either every entry is a gallery item and the whole list is returned, or nothing
// is. An empty archive list is a valid answer and differs from none.
std::optional<QList<GalleryItemRef>> readArchivedStylesData(const QByteArray& bytes, QString* why) {
    const auto refuse = [&](const QString& text) -> std::optional<QList<GalleryItemRef>> {
        if (why)
            *why = text;
        return std::nullopt;
    };
    if (bytes.size() > Platform::Limits::kMaxThemeFileBytes)
        return refuse(QStringLiteral("the file is larger than a style file can be"));
    const std::optional<QByteArray> data = bytes;
    // The archive classes must be registered before decoding, or their names could not be turned
    // into objects.
    ToolTheme::registerArchiveClass();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = ToolTheme::allowedArchiveClasses();
    // A style file holds items, not a theme, so the theme's own class is taken off the list and an
    // archive naming it is refused.
    options.allowedClasses.remove(QString::fromLatin1(ToolTheme::kArchivedClassName));
    Platform::Error error;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(*data, options, &error);
    if (!root)
        return refuse(error.description());
    // The root list may arrive as the archive's mutable array or as a plain variant list; both are
    // brought to one form here, and any other root is refused.
    QVariantList entries;
    if (root->metaType() == QMetaType::fromType<Platform::MutableArray>())
        entries = root->value<Platform::MutableArray>().items;
    else if (root->metaType() == QMetaType::fromType<QVariantList>())
        entries = root->toList();
    else
        return refuse(QStringLiteral("the root object is not a list"));
    if (entries.size() > Platform::Limits::kMaxThemeEntries)
        return refuse(QStringLiteral("the file holds more styles than a style file can"));
    QList<GalleryItemRef> items;
    for (const QVariant& entry : entries) {
        // Gives null for an entry of another type, which refuses the whole file instead of
        // skipping the entry.
        auto item = Platform::objectFromVariantAs<GalleryItem>(entry);
        if (!item)
            return refuse(QStringLiteral("an entry is not a gallery item"));
        items.append(std::move(item));
    }
    return items;
}

QByteArray themeFileData(const ToolTheme& theme) {
    return QJsonDocument(theme.dictionaryRep()).toJson(QJsonDocument::Indented);
}

// `why` is touched only on failure and may be null.
bool writeThemeFile(const ToolTheme& theme, const QString& path, QString* why) {
    Platform::Error error;
    if (Platform::FileSystem::writeFileAtomically(path, themeFileData(theme), &error))
        return true;
    if (why)
        *why = error.description();
    return false;
}

// Characters are dropped, not replaced: "v1.2: new" becomes "v12 new". As dots go too, no name can
// begin with one, and ToolThemeManager::allThemes() passes over files that do.
QString strippedThemeName(const QString& name) {
    static const QString forbidden = QStringLiteral("./\\:*?\"<>|");
    QString safe;
    for (const QChar c : name) {
        if (forbidden.contains(c) || Platform::isHiddenControl(c))
            continue;
        safe.append(c);
    }
    // At most 255 bytes of UTF-8, cut between characters.
    while (safe.toUtf8().size() > 255) {
        // chop() removes one UTF-16 unit, which may be half of a character. For example 64
        // characters of 4 bytes each take 256 bytes; the first chop leaves a lone high surrogate,
        // the second removes it, and 63 characters or 252 bytes remain.
        safe.chop(1);
        if (!safe.isEmpty() && safe.back().isHighSurrogate())
            safe.chop(1);
    }
    return safe;
}

QString fileSafeThemeName(const QString& name) {
    QString safe = strippedThemeName(name).trimmed();
    if (safe.isEmpty())
        safe = QCoreApplication::translate("ToolThemeImporter", "Imported Theme");
    return safe;
}

} // namespace ToolThemeFiles

// Importing.

QString ToolThemeImporter::invalidFileTitle() {
    return tr("Invalid File");
}

QString ToolThemeImporter::importingMessage() {
    return tr("Importing...");
}

QString ToolThemeImporter::invalidFileMessage() {
    return tr("The theme file is invalid or damaged. Vistrel cannot import the file.");
}

void ToolThemeImporter::setStylesSink(StylesSink sink) {
    stylesSink() = std::move(sink);
}

// Must name the same extensions as importStyles(), which does the work. The comparison is
// case-sensitive, and suffix() is the part after the last dot.
bool ToolThemeImporter::isStylesFile(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    return extension == QLatin1String(ToolThemeFiles::kThemeExtension) ||
           extension == QLatin1String(ToolThemeFiles::kStylesExtension) ||
           extension == QLatin1String(ToolThemeFiles::kArchivedStylesExtension);
}

// True means that the kind of file was recognised, not that anything was imported: a refused file
// or a cancelled question also answers true.
bool ToolThemeImporter::importStyles(const QString& path) {
    const QString extension = QFileInfo(path).suffix();
    if (extension == QLatin1String(ToolThemeFiles::kThemeExtension))
        importTheme(path);
    else if (extension == QLatin1String(ToolThemeFiles::kStylesExtension))
        importJSONStyles(path);
    else if (extension == QLatin1String(ToolThemeFiles::kArchivedStylesExtension))
        importArchivedStyles(path);
    else
        return false;
    return true;
}

void ToolThemeImporter::showInvalidFileAlert(const QString& path) {
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Critical;
    alert.messageText = invalidFileTitle();
    // The file is named, so that one alert among several imports says which file it was.
    alert.informativeText =
        invalidFileMessage() + QStringLiteral("\n\n") + QFileInfo(path).fileName();
    alert.buttons = {tr("OK")};
    alert.runModal();
}

// Keeps the order in which the fonts were asked for. It reads the calling thread's list, so it has
// to run on the thread that holds the names of the last import.
QStringList ToolThemeImporter::missingFontsList() {
    QStringList missing;
    for (const QString& name : GalleryItemGenerator::requestedFontNames())
        if (!missing.contains(name) && !TextGraphicBase::fontIsInstalled(name))
            missing.append(name);
    return missing;
}

// True means go on with the import. Without missing fonts nothing is asked.
bool ToolThemeImporter::checkForMissingFonts() {
    const QStringList missing = missingFontsList();
    if (missing.isEmpty())
        return true;
    QStringList quoted;
    for (const QString& name : missing)
        quoted.append(QLatin1Char('"') + name + QLatin1Char('"'));
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Warning;
    alert.messageText = tr("This theme contains fonts not installed on your system:") +
                        QLatin1Char('\n') + QLatin1Char('[') + quoted.join(QStringLiteral(", ")) +
                        QLatin1Char(']');
    alert.informativeText =
        tr("If you continue the import, Vistrel will substitute a system font for each missing "
           "font. If "
           "you cancel the import, you can install missing fonts and try again.");
    alert.buttons = {tr("Continue"), tr("Cancel")};
    // Any answer but the first button counts as a cancel.
    return alert.runModal() == Platform::Alert::kFirstButtonReturn;
}

// The theme's name must already be fit for a file, since it is compared with the names of files in
// the themes folder. Without a current manager there is nowhere to add the theme and nothing
// happens.
void ToolThemeImporter::duplicateNameCheck(const std::shared_ptr<ToolTheme>& theme) {
    auto* current = ToolThemeManager::current();
    if (!current)
        return;
    auto& manager = *current;
    // The order of the two tests matters: allThemes() reads the folder and notes unreadable files
    // as it goes, so damagedThemes() is up to date when it is asked second.
    if (!manager.allThemes().contains(theme->name()) &&
        !manager.damagedThemes().contains(theme->name())) {
        manager.addNewTheme(theme, importingMessage());
        return;
    }
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Warning;
    alert.messageText =
        tr("A theme with the name") + QStringLiteral(" \"") + theme->name() +
        QStringLiteral("\" ") +
        tr("already exists. Would you like to overwrite the existing theme or save a copy?");
    alert.buttons = {tr("Save Copy"), tr("Overwrite"), tr("Cancel")};
    // Save Copy lets addNewTheme() find a free name, Overwrite keeps the name, and Cancel matches
    // neither branch, so nothing is written.
    const int answer = alert.runModal();
    // A damaged file of that name is never overwritten: the theme takes a free name.
    if (answer == Platform::Alert::kFirstButtonReturn ||
        (answer == Platform::Alert::kSecondButtonReturn &&
         manager.damagedThemes().contains(theme->name())))
        manager.addNewTheme(theme, importingMessage());
    else if (answer == Platform::Alert::kSecondButtonReturn)
        manager.overwriteNewTheme(theme, importingMessage());
}

void ToolThemeImporter::importTheme(const QString& path) {
    // A theme of thousands of styles takes seconds to read, build and measure: that runs on a
    // worker under a sheet, and only the questions and the adding are the main thread's. The
    // worker's fonts are its own (the list is per thread) and come back with the theme.
    ToolThemeFiles::ReadResult read;
    // These are filled by the worker and read after the sheet has closed.
    QStringList fonts;
    qsizetype saved = 0;
    ProgressWindow::runWithSheet(importingMessage(), [&] {
        // The worker thread may have served an earlier import, whose fonts must not be reported
        // for this one.
        GalleryItemGenerator::requestedFontNames().clear();
        read = ToolThemeFiles::readThemeFile(path);
        // The list is taken even when the file is refused, so that none of its names stay behind
        // on the worker.
        fonts = std::exchange(GalleryItemGenerator::requestedFontNames(), {});
        if (!read.theme)
            return;
        // Comes before the measuring below, as these styles are part of what will be saved.
        read.theme->addNonThemableStyles();
        // The name is made fit for a file here, so that duplicateNameCheck() compares the name the
        // file will really have.
        read.theme->setName(ToolThemeFiles::fileSafeThemeName(read.theme->name()));
        saved = read.theme->archivedData().size();
    });
    // Handed over to this thread's list, which is where missingFontsList() looks.
    GalleryItemGenerator::requestedFontNames() = fonts;
    if (!read.theme) {
        Platform::log(QStringLiteral("The theme file %@ is refused: %@"), path, read.why);
        showInvalidFileAlert(path);
        return;
    }
    if (!checkForMissingFonts())
        return;
    // What is taken must read back at the next start: a theme whose saved form would pass
    // the bound of a theme file is refused now rather than lost then.
    if (saved > Platform::Limits::kMaxThemeFileBytes) {
        Platform::log(QStringLiteral("The theme file %@ is refused: saved it would take %@ bytes"),
                      path, QString::number(saved));
        showInvalidFileAlert(path);
        return;
    }
    duplicateNameCheck(read.theme);
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Imported a tool theme"),
                                                      kEditorCategory);
}

// Reads a style file as a theme and uses only its styles; its name and colours are dropped.
// Everything runs on the calling thread, so the fonts land directly in the list that the font
// question reads.
void ToolThemeImporter::importJSONStyles(const QString& path) {
    GalleryItemGenerator::requestedFontNames().clear();
    const auto read = ToolThemeFiles::readThemeFile(path);
    if (!read.theme) {
        Platform::log(QStringLiteral("The style file %@ is refused: %@"), path, read.why);
        showInvalidFileAlert(path);
        return;
    }
    if (!checkForMissingFonts())
        return;
    // Reached only when no font is missing or the user chose to continue. Without a sink the
    // styles go nowhere.
    if (stylesSink())
        stylesSink()(read.theme->toolStyles());
}

// Unlike the JSON imports this asks nothing about fonts and leaves the list of requested fonts
// untouched.
void ToolThemeImporter::importArchivedStyles(const QString& path) {
    QString why;
    const auto items = ToolThemeFiles::readArchivedStyles(path, &why);
    if (!items) {
        Platform::log(QStringLiteral("The style file %@ is refused: %@"), path, why);
        showInvalidFileAlert(path);
        return;
    }
    if (stylesSink())
        stylesSink()(*items);
}
