#include "QuorbitEditor/Import/LibraryFileImporter.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Common/VistrelCommon/Imaging/GIFAdditions.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/TextRecognition/CaptureOCRProcessor.h"
#include "QuorbitEditor/Utilities/URLAdditions.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>

namespace {

QString destinationFor(const QString& path) {
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    // The editor makes the library when it starts, but a file may arrive before (a recording
    // taken in at start-up) or after the folder was removed.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    return FileNameIncrementor().increment(QDir(folder).filePath(QFileInfo(path).fileName()));
}

// A file that arrives in the library counts as changed now, so the library lists it first.
void touch(const QString& path) {
    ::utimes(QFile::encodeName(path).constData(), nullptr);
}

} // namespace

QString LibraryFileImporter::copyIntoLibrary(const QString& path, Platform::Error* failure) {
    const QString destination = destinationFor(path);
    Platform::Error error;
    if (destination.isEmpty() || !Platform::FileSystem::copyFile(path, destination, &error)) {
        Platform::log("The file %@ could not be copied into the library: %@", path,
                      error.description());
        if (failure)
            *failure = error;
        return {};
    }
    touch(destination);
    return destination;
}

QString LibraryFileImporter::copyURLIntoLibraryWithFileURL(const QString& path) {
    return copyIntoLibrary(path);
}

QString LibraryFileImporter::moveURLIntoLibraryWithFileURL(const QString& path,
                                                           Platform::Error* failure) {
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    // A file already in the library stays where it is.
    if (!folder.isEmpty() && QFileInfo(path).absolutePath() == QFileInfo(folder).absoluteFilePath())
        return QFileInfo(path).absoluteFilePath();
    const QString destination = destinationFor(path);
    Platform::Error error;
    if (destination.isEmpty() || !Platform::FileSystem::moveFile(path, destination, &error)) {
        Platform::log("The file %@ could not be moved into the library: %@", path,
                      error.description());
        if (failure)
            *failure = error;
        return {};
    }
    touch(destination);
    return destination;
}

QStringList LibraryFileImporter::importFileURLsIntoLibraryWithFileURLs(const QStringList& paths) {
    QStringList imported;
    for (const QString& path : paths) {
        const QString extension = QFileInfo(path).suffix();
        const QString type = Platform::TypeIdentifiers::typeForExtension(extension.toLower());
        if (extension == QLatin1String("vistproj")) {
            const QString copy = copyIntoLibrary(path);
            if (!copy.isEmpty())
                imported.append(copy);
            continue;
        }
        if (type.isEmpty())
            continue;
        const bool gif =
            Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("com.compuserve.gif"));
        if ((gif && GIFAdditions::isAnimatedGIF(path)) ||
            Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.movie"))) {
            const QString copy = copyIntoLibrary(path);
            if (!copy.isEmpty())
                imported.append(copy);
            continue;
        }
        if (!Platform::TypeIdentifiers::conformsTo(type, QStringLiteral("public.image")))
            continue;
        const auto document = ImageDocument::createDocumentFromURL(path);
        if (!document) {
            Platform::log("The image %@ could not be read for the library", path);
            continue;
        }
        // The document wrote its project into the library as it was made.
        if (document->fileURL().isEmpty() || !QFileInfo::exists(document->fileURL())) {
            Platform::log("The project of %@ could not be written into the library", path);
            continue;
        }
        CaptureOCRProcessor::shared().checkDocumentForText(document);
        imported.append(document->fileURL());
    }
    return imported;
}

void LibraryFileImporter::sortDocumentsByDateCreated(
    QList<std::shared_ptr<ImageDocument>>& documents) {
    auto created = [](const std::shared_ptr<ImageDocument>& document) -> std::optional<QDateTime> {
        if (!document || document->fileURL().isEmpty())
            return std::nullopt;
        return URLAdditions::createdDate(document->fileURL());
    };
    std::stable_sort(documents.begin(), documents.end(), [&](const auto& a, const auto& b) {
        const auto da = created(a);
        const auto db = created(b);
        if (!db)
            return bool(da);
        return da && *da < *db;
    });
}
