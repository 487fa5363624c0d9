/*
 * Converts or copies captures into image files, singly or as a run started from a folder dialog.
 * For a run, promptAndExport collects the choices, destinationsFor plans one free name for each
 * source, and exportFiles sends each pair through exportOne on the main thread or a pool thread.
 * The results come back to the main thread, where a shared Run gathers them and reports once. The
 * two ways of writing differ: exportFrom writes to exactly the path it is given, while exportOne
 * moves on to another name when its own is taken.
 */
#include "QuorbitEditor/Sharing/BatchExporter.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Sharing/BatchExportDialogController.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QSet>
#include <QThreadPool>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const QString kDomain = QStringLiteral("com.korvane.vistrel.BatchExporter");

// The functions here belong to no QObject, so the translation context is named by hand.
QString tr(const char* text) {
    return QCoreApplication::translate("BatchExporter", text);
}

// Returns false so that a caller can report and return in one statement; those that answer a
// string add it after a comma. The codes in use are 1 for an extension without a type, 2 for no
// free name and 3 for an unreadable source.
bool fail(Platform::Error* error, int code, const QString& message) {
    if (error) {
        error->domain = kDomain;
        error->code = code;
        error->message = message;
    }
    return false;
}

bool isProject(const QString& path) {
    return QFileInfo(path).suffix() == QLatin1String("vistproj");
}

bool isPDF(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// Movies and animated pictures are not converted: they go along as copies.
bool isMovie(const QString& path) {
    const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(path).suffix());
    return DocumentFileTypes::isSupportedVideoUTType(type) ||
           DocumentFileTypes::isSupportedAnimatedGIF(path);
}

// A movie is a copy whatever the destination's extension says, a project only when it stays a
// project.
bool isCopy(const QString& source, const QString& destination) {
    return (isProject(source) && isProject(destination)) || isMovie(source);
}

// Conversions that open the source as an editor document, which belongs to the main thread.
bool needsDocument(const QString& source, const QString& destination) {
    // The copy test comes first, so a movie never opens a document, even for a PDF destination. A
    // PNG to JPEG needs none either, while a PNG to PDF and a project to PNG do.
    return !isCopy(source, destination) &&
           (isProject(source) || isProject(destination) || isPDF(destination));
}

// "<base> (n).<extension>" for the first n from 2 that neither the folder nor `taken` holds;
// the name itself when it is free.
QString freeName(const QString& path, const QSet<QString>& taken) {
    const QFileInfo info(path);
    // Only the last extension is split off: "a.b.png" gives the base "a.b" and, when taken, the
    // name "a.b (2).png".
    const QString base = info.completeBaseName();
    // The dot belongs to the suffix, so a name without an extension does not end in a stray dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString candidate = path;
    for (int n = 2; taken.contains(candidate) || QFileInfo::exists(candidate); ++n)
        candidate = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
    return candidate;
}

// Writes `data` into a new file at `path`, or the next free " (n)" name when a file came
// there meanwhile; never replaces one. The data is written whole under a hidden name first,
// then renamed into place only while the name is free. Answers the path written, empty on
// failure, when no file is left behind.
QString writeNewFile(const QString& path, const QByteArray& data, Platform::Error* error) {
    const QFileInfo info(path);
    // The hidden file lies in the destination's own folder because a rename cannot cross file
    // systems. The random part keeps exports running at the same time from sharing a hidden file.
    const QString hidden = info.dir().filePath(
        QStringLiteral(".%1.%2.export")
            .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128).left(12)));
    if (!Platform::FileSystem::writeFileAtomically(hidden, data, error)) {
        // The hidden name means nothing to the user: the message names the file meant.
        if (error && error->domain == QLatin1String(Platform::kPOSIXErrorDomain))
            error->message =
                tr("%1 could not be written: %2")
                    .arg(info.fileName(), QString::fromLocal8Bit(std::strerror(error->code)));
        return {};
    }
    QString target = path;
    // freeName only looks, so the name it finds can be taken before the rename. The rename itself
    // decides, and each loss leads to another try, up to 100.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Platform::Error renameError;
        if (Platform::FileSystem::renameNoReplace(hidden, target, &renameError))
            return target;
        // Only EEXIST means that the name is taken. Another error, such as a missing permission,
        // would meet the next name as well, so it ends the export and removes the hidden file.
        if (renameError.code != EEXIST) {
            QFile::remove(hidden);
            if (error)
                *error = renameError;
            return {};
        }
        target = freeName(target, {});
    }
    QFile::remove(hidden);
    // The comma operator runs fail for its report, drops its false and returns the empty string.
    return fail(error, 2, tr("%1 could not be written: no free name.").arg(info.fileName())),
           QString();
}

// Copies straight to the target, without the hidden file that writeNewFile uses. The answer is the
// path really used, which can differ from the one asked for.
QString copyToNewFile(const QString& source, const QString& path, Platform::Error* error) {
    QString target = path;
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (QFileInfo::exists(target)) {
            target = freeName(target, {});
            continue;
        }
        if (Platform::FileSystem::copyFile(source, target, error))
            return target;
        // If the copy failed and nothing is at the target, the failure is a real one and error
        // already tells it. If a file is there now, the name counts as taken meanwhile and the
        // next round looks for another.
        if (!QFileInfo::exists(target))
            return {};
    }
    return fail(error, 2,
                tr("%1 could not be written: no free name.").arg(QFileInfo(path).fileName())),
           QString();
}

// The bytes of the conversion of `source` into the type of `destination`, empty on failure.
QByteArray convertedData(const QString& source, const QString& destination,
                         Platform::Error* error) {
    // The destination's extension alone decides the format written; no type is passed in.
    const QString type =
        Platform::TypeIdentifiers::typeForExtension(QFileInfo(destination).suffix());
    if (type.isEmpty()) {
        fail(error, 1,
             tr("No image type has the extension of %1.").arg(QFileInfo(destination).fileName()));
        return {};
    }
    // This branch works on plain bitmaps and may run on a pool thread. The branch below opens an
    // ImageDocument and therefore must run on the main thread, which exportFiles arranges with the
    // same needsDocument test.
    if (!needsDocument(source, destination)) {
        Platform::Error readError;
        const auto decoded = Platform::ImageCodecs::readFile(source, &readError);
        if (!decoded) {
            fail(error, 3,
                 tr("%1 could not be read: %2")
                     .arg(QFileInfo(source).fileName(), readError.description()));
            return {};
        }
        return Platform::ImageCodecs::write(decoded->bitmap,
                                            DocumentFileTypes::fileTypeFromUTType(type), {}, error);
    }
    // A project is recognised by its extension, as in the other checks here; for other sources the
    // type is asked of the file.
    const QString sourceType = isProject(source)
                                   ? QString::fromLatin1(DocumentFileTypes::kProjectType)
                                   : Platform::TypeIdentifiers::typeOfFile(source);
    auto document = std::make_shared<ImageDocument>();
    if (!document->readFromURL(source, sourceType, error))
        return {};
    return document->dataOfType(type, error);
}

// One file of an export run, answering the path it wrote (empty on failure).
QString exportOne(const QString& source, const QString& destination, Platform::Error* error) {
    if (isCopy(source, destination))
        return copyToNewFile(source, destination, error);
    const QByteArray data = convertedData(source, destination, error);
    // Empty data is the sign of a failed conversion, with the reason already in error, so no empty
    // file is ever created.
    if (data.isEmpty())
        return {};
    return writeNewFile(destination, data, error);
}

// The state shared by the tasks of one run, kept alive by the shared pointer each of them holds.
// It has no lock: the tasks touch it only through finished, which they post to the main thread.
// The slots in written and failures match the sources by index.
struct Run {
    BatchExporter::Outcome outcome;
    QStringList sources;
    QVector<QString> written;
    QVector<QString> failures;
    int remaining = 0;
    std::function<void(const BatchExporter::Outcome&)> done;

    // The path decides between success and failure, not the error: copyToNewFile may have passed
    // error to a failed attempt before a later one succeeded.
    void finished(int index, const QString& path, const Platform::Error& error) {
        if (path.isEmpty())
            failures[index] = QStringLiteral("%1: %2").arg(
                QFileInfo(sources[index]).fileName(),
                error.message.isEmpty() ? error.description() : error.message);
        else
            written[index] = path;
        if (--remaining > 0)
            return;
        // Files finish in any order, so the outcome is put together only now, by index. If the
        // second of three fails, written holds the first and third destinations and failures one
        // line for the second.
        for (int i = 0; i < sources.size(); ++i) {
            // Only a file that is there counts as exported.
            if (!written[i].isEmpty() && QFileInfo(written[i]).isFile())
                outcome.written.append(written[i]);
            else if (!failures[i].isEmpty())
                outcome.failures.append(failures[i]);
            else
                outcome.failures.append(QStringLiteral("%1: %2").arg(
                    QFileInfo(sources[i]).fileName(), tr("the file is missing.")));
        }
        if (done)
            done(outcome);
    }
};

} // namespace

bool BatchExporter::exportFrom(const QString& source, const QString& destination,
                               Platform::Error* error) {
    // The copy goes to the destination as given, with no search for a free name; exportOne is the
    // variant that searches.
    if (isCopy(source, destination))
        return Platform::FileSystem::copyFile(source, destination, error);
    const QByteArray data = convertedData(source, destination, error);
    if (data.isEmpty())
        return false;
    return Platform::FileSystem::writeFileAtomically(destination, data, error);
}

// Plans names only and creates no file, so a name can still be lost before its export writes;
// exportOne copes with that.
QStringList BatchExporter::destinationsFor(const QStringList& sources, const QString& folder,
                                           const QString& extension, const QString& name,
                                           bool numbered) {
    QStringList destinations;
    QSet<QString> taken;
    const QDir dir(folder);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        const QFileInfo source(sources[i]);
        // With the extension "jpg", "a.png" becomes "a.jpg" but "clip.mp4" stays "clip.mp4".
        const QString ownExtension = isMovie(sources[i]) ? source.suffix() : extension;
        QString base;
        // The number is the place in the whole list, movies included: the name "shot" and three
        // sources give shot_1, shot_2 and shot_3.
        if (numbered)
            base = tr("%1_%2").arg(name).arg(i + 1);
        else if (sources.size() == 1 && !name.isEmpty())
            base = name;
        else
            base = source.completeBaseName();
        // None of the planned files exists yet, so the disk alone would not show a clash within
        // the run. Two sources named "a.png" from different folders become "a.jpg" and "a (2).jpg"
        // only because the first is in taken.
        const QString path = freeName(dir.filePath(base + QLatin1Char('.') + ownExtension), taken);
        taken.insert(path);
        destinations.append(path);
    }
    return destinations;
}

void BatchExporter::exportFiles(const QStringList& sources, const QStringList& destinations,
                                std::function<void(const Outcome&)> done) {
    auto run = std::make_shared<Run>();
    run->sources = sources;
    run->outcome.requested = int(sources.size());
    run->written.resize(sources.size());
    run->failures.resize(sources.size());
    // The full count is set before any task starts, so a file that finishes early cannot bring it
    // to zero and end the run too soon.
    run->remaining = int(sources.size());
    run->done = std::move(done);
    if (sources.isEmpty() || sources.size() != destinations.size()) {
        run->remaining = 1;
        run->finished(0, {}, {});
        return;
    }
    const auto main = Platform::DispatchQueue::main();
    for (int i = 0; i < sources.size(); ++i) {
        const QString source = sources[i];
        const QString destination = destinations[i];
        // Everything is captured by value because the task runs after this loop has moved on, and
        // often after exportFiles has returned.
        auto work = [run, main, i, source, destination] {
            Platform::Error error;
            const QString path = exportOne(source, destination, &error);
            // The result is posted even by tasks already on the main thread, so finished has one
            // way in for all of them.
            main->async([run, i, path, error] { run->finished(i, path, error); });
        };
        if (needsDocument(source, destination))
            main->async(work);
        else
            QThreadPool::globalInstance()->start(work);
    }
}

QString BatchExporter::completionMessage(const Outcome& outcome) {
    if (outcome.failures.isEmpty())
        return tr("Exported %1 files.").arg(outcome.written.size());
    return tr("Exported %1 of %2 files.").arg(outcome.written.size()).arg(outcome.requested) +
           QLatin1Char('\n') + outcome.failures.join(QLatin1Char('\n'));
}

void BatchExporter::promptAndExport(const QStringList& sources, QWidget* parent) {
    if (sources.isEmpty())
        return;
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    QFileDialog dialog(parent, tr("Export"));
    dialog.setObjectName(QStringLiteral("BatchExportPanel"));
    // Qt's own dialog: the desktop's cannot hold the format and name fields.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::Accept, tr("Export"));
    const QString start =
        defaults.stringForKey(QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    // The remembered folder may have been deleted or unmounted since; the dialog then opens where
    // it would by default.
    if (!start.isEmpty() && QFileInfo(start).isDir())
        dialog.setDirectory(start);
    // A folder is remembered as soon as it is entered, so it is kept even when the dialog is
    // cancelled.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [](const QString& folder) {
        Platform::UserDefaults::standardUserDefaults().setObject(
            folder, QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    });
    // The dialog owns the accessory, so its values have to be read before this function returns.
    // The suggested name comes from the first source.
    auto* accessory =
        new BatchExportDialogController(QFileInfo(sources.first()).completeBaseName(), &dialog);
    // The accessory assumes one file until told otherwise; without this call the numbering box
    // would stay hidden for several.
    accessory->setNumberOfFiles(sources.size());
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
    // The keyboard starts in the folder field, so a typed path and Return choose the folder.
    if (auto* folderField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        folderField->setFocus();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString folder = dialog.selectedFiles().first();
    // A folder can be accepted without having been entered, so the choice is stored here too.
    defaults.setObject(folder, QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
    // The chosen format reaches the conversion only through this extension, which convertedData
    // turns back into a type.
    const QString extension = DocumentFileTypes::extensionFromAppleExtension(
        Platform::TypeIdentifiers::preferredExtension(accessory->saveType()));
    const QStringList destinations = destinationsFor(
        sources, folder, extension, accessory->fileName(), accessory->shouldSequenceName());
    // The export outlives this function and its dialog, so the callback holds its own copy of the
    // folder, which it passes on as a file URL.
    exportFiles(sources, destinations, [folder](const Outcome& outcome) {
        OutputMessageManager::sharedOutputMessageManager().displayGeneralNotification(
            completionMessage(outcome), tr("Export Complete"),
            QUrl::fromLocalFile(folder).toString());
    });
}
