/*
 * Brings files the user picked or opened into the custom stamp folder and reports the outcome.
 * Both entry points, one with a file dialog and one with a given path, build a default importer,
 * pass its result to finishImport and supply the failure alert. Packs go through a temporary
 * folder and a recursive move, while single images are copied directly. The result carries a count
 * and failure lines, and the count alone decides whether the stored category, the tool switch, the
 * notification and the hint follow, in that order.
 */
#include "QuorbitEditor/Stamps/StampImporter.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ZipExtractor.h"
#include "QuorbitEditor/Stamps/StampGalleryManager.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cerrno>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// Goes by the file name's suffix, lower-cased first, so "Photo.PNG" is compared as "png". PDF is
// accepted before Qt is asked, so it does not depend on the image formats installed.
bool isReadableImage(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return true;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (QString::fromLatin1(format).toLower() == suffix)
            return true;
    return false;
}

// Moves what the folder `from` holds into the folder `to`, never replacing anything: a file
// whose name is taken there gets a free one, as a copied image does; a folder goes in whole
// where its name is free and is merged into a folder of its name, and takes a free name where
// a file holds it. `placed` learns the paths made below `to`, `relative` leading.
bool placeWithoutReplacing(const QString& from, const QString& to, const QString& relative,
                           QStringList* placed, Platform::Error* error) {
    // Hidden and system entries are listed too, so nothing a pack brought is left behind in the
    // temporary folder unnoticed.
    const QFileInfoList entries = QDir(from).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString wanted = to + QLatin1Char('/') + name;
        const QFileInfo there(wanted);
        // Merging needs a real folder on both sides. A symbolic link at the destination is not
        // entered, so the move cannot be led elsewhere through it; the incoming folder then takes
        // a free name instead.
        if (entry.isDir() && there.isDir() && !there.isSymLink()) {
            if (!placeWithoutReplacing(entry.filePath(), wanted, relative + name + QLatin1Char('/'),
                                       placed, error))
                return false;
            continue;
        }
        const QString target = FileNameIncrementor().increment(wanted);
        if (target.isEmpty() || !Platform::FileSystem::moveFile(entry.filePath(), target, error))
            return false;
        // The name is read back from the target because a taken name may have been changed on the
        // way.
        const QString made = relative + QFileInfo(target).fileName();
        placed->append(made);
        if (entry.isDir()) {
            // The folder was moved in one step, so its contents are listed afterwards. A new
            // "Cats" holding a.png and b.png adds "Cats", "Cats/a.png" and "Cats/b.png", three
            // paths; merged into an existing "Cats", it adds just the two files.
            QDirIterator inside(
                target, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                QDirIterator::Subdirectories);
            while (inside.hasNext())
                placed->append(made + QLatin1Char('/') +
                               QDir(target).relativeFilePath(inside.next()));
        }
    }
    return true;
}

// Unpacks a pack first into a folder of its own beside the stamps, so that the checks of the
// unpacking see only the pack's own entries and what lands next to the user's stamps never
// takes the place of one.
bool unpackPack(const QString& pack, const QString& destination, const QString& besides,
                QStringList* placed, Platform::Error* error) {
    // The temporary folder deletes itself with whatever is still inside when this function
    // returns, on success and on failure alike.
    QTemporaryDir unpacked(besides + QStringLiteral("/.stamp-import-XXXXXX"));
    if (!unpacked.isValid())
        return Platform::fail(error, Platform::posixError(EIO, besides));
    // Extraction must finish before the first move, so a pack that fails here has put nothing into
    // the destination.
    if (!Platform::ZipExtractor::extract(pack, unpacked.path(), error))
        return false;
    return placeWithoutReplacing(unpacked.path(), destination, QString(), placed, error);
}

} // namespace

StampImporter::StampImporter(StampFolders folders) : m_folders(std::move(folders)) {}

// Compares just the part after the last dot, ignoring case, so "Mine.VistrelStamps" counts as a
// pack.
bool StampImporter::isPack(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String(kPackExtension), Qt::CaseInsensitive) ==
           0;
}

// Each path succeeds or fails by itself: a failure adds one line and the loop goes on. Two good
// images and one text file give imported = 2 and one failure. An empty list returns before any
// folder is made.
StampImporter::Result StampImporter::importStampListOfFileURLs(const QStringList& paths) const {
    Result result;
    const QString destination = m_folders.customStampsPath();
    if (paths.isEmpty())
        return result;
    if (!QDir().mkpath(destination)) {
        result.failures.append(localized("The stamp folder cannot be made: ") + destination);
        return result;
    }
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        Platform::Error error;
        if (isPack(path)) {
            QStringList extracted;
            // A pack that unpacked without error counts as at least one, even if no path was
            // placed, because finishImport treats zero as nothing imported.
            if (unpackPack(path, destination, m_folders.customBase, &extracted, &error))
                result.imported += std::max<int>(1, int(extracted.size()));
            else
                result.failures.append(name + QStringLiteral(": ") + error.description());
            continue;
        }
        // The isFile check also turns away a folder whose name ends like an image, such as
        // "Scans.pdf".
        if (!isReadableImage(path) || !QFileInfo(path).isFile()) {
            result.failures.append(name + QStringLiteral(": ") + localized("not an image file"));
            continue;
        }
        const QString target =
            FileNameIncrementor().increment(destination + QLatin1Char('/') + name);
        if (target.isEmpty() || !Platform::FileSystem::copyFile(path, target, &error))
            result.failures.append(name + QStringLiteral(": ") + error.description());
        else
            ++result.imported;
    }
    return result;
}

// Failures are shown first, and they do not stop the rest: with some files imported and others
// refused, the alert and the ending both happen.
void StampImporter::finishImport(const Result& result, const Ending& ending,
                                 const std::function<void(const QString&, const QString&)>& alert) {
    if (!result.failures.isEmpty() && alert)
        alert(localized("Some stamps could not be imported."),
              result.failures.join(QLatin1Char('\n')));
    if (result.imported == 0)
        return;
    // The gallery the tool switch makes opens the custom category as well as a gallery already
    // shown that hears the notification.
    Platform::UserDefaults::standardUserDefaults().setObject(
        QString::fromLatin1(StampFolders::kStampsSubpath) +
            QLatin1String(StampFolders::kCustomSubpath),
        QString::fromLatin1(StampGalleryManager::kStampSubpathKey));
    if (ending.switchToStampTool)
        ending.switchToStampTool();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(StampGalleryManager::kImportedNotification));
    // The callback is copied because the block runs on a later turn of the main queue, when the
    // caller's `ending` may no longer exist.
    const auto showHint = ending.showHint;
    Platform::DispatchQueue::main()->async([showHint] {
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        const QString key = QString::fromLatin1(kDontShowHintKey);
        // The preference is read when the block runs, so a choice stored in the meantime still
        // counts. Without a callback nothing is written.
        if (defaults.boolForKey(key) || !showHint)
            return;
        defaults.setBool(showHint(), key);
    });
}

// Blocks until the box is closed, then returns the checkbox state whichever way it was closed. The
// checkbox belongs to the box, so it has to be read before the box goes out of scope.
bool StampImporter::showSearchTermsHint(QWidget* parent) {
    QMessageBox box(parent);
    box.setObjectName(QStringLiteral("StampSearchTermsHint"));
    box.setText(localized("Quickly find stamps in search"));
    box.setInformativeText(
        localized("To add a search term, right-click and select Edit Search Terms."));
    auto* suppress = new QCheckBox(localized("Do not show this message again"), &box);
    box.setCheckBox(suppress);
    box.exec();
    return suppress->isChecked();
}

namespace {

void alertOn(QWidget* parent, const QString& message, const QString& details) {
    QMessageBox box(QMessageBox::Warning, QString(), message, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("StampImportFailures"));
    box.setInformativeText(details);
    box.exec();
}

} // namespace

void StampImporter::importStampsAskUser(QWidget* parent, const Ending& ending) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // These become one filter of space-separated patterns, for example "Stamps (*.vistrelstamps
    // *.pdf *.png)", matching what the import accepts.
    QStringList patterns{QStringLiteral("*.") + QLatin1String(kPackExtension),
                         QStringLiteral("*.pdf")};
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    QFileDialog dialog(parent, localized("Import Stamps"),
                       defaults.stringForKey(QString::fromLatin1(kPreviousFolderKey)));
    dialog.setObjectName(QStringLiteral("ImportStampsPanel"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(localized("Stamps") + QStringLiteral(" (") +
                         patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    // The folder is remembered as soon as it is entered, so it is kept even when the dialog is
    // cancelled. The connection has to be made before exec, which blocks.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, [&defaults](const QString& folder) {
        defaults.setObject(folder, QString::fromLatin1(kPreviousFolderKey));
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    finishImport(StampImporter().importStampListOfFileURLs(dialog.selectedFiles()), ending,
                 [parent](const QString& m, const QString& d) { alertOn(parent, m, d); });
}

void StampImporter::importStampsFromFile(const QString& path, QWidget* parent,
                                         const Ending& ending) {
    finishImport(StampImporter().importStampListOfFileURLs({path}), ending,
                 [parent](const QString& m, const QString& d) { alertOn(parent, m, d); });
}
