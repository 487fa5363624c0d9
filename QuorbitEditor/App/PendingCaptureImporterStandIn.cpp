#include "QuorbitEditor/App/PendingCaptureImporterStandIn.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <algorithm>
#include <optional>

namespace {

constexpr const char* kImageCaptureExtension = "vistrelimagecapture";

std::shared_ptr<VistrelImageCapture> readCapture(const QString& path, Platform::Error* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = Platform::posixError(errno, path);
        return nullptr;
    }
    return CaptureArchive::readImageCapture(file.readAll(), error);
}

void setAside(const QString& path) {
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        Platform::log(QStringLiteral("The unreadable capture %@ could not be set aside"), path);
}

} // namespace

bool PendingCaptureImporterStandIn::isCaptureFile(const QString& path) {
    return QFileInfo(path).suffix() == QLatin1String(kImageCaptureExtension);
}

QStringList PendingCaptureImporterStandIn::pendingCaptureFiles(const QString& folder) {
    QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.") + QLatin1String(kImageCaptureExtension)}, QDir::Files | QDir::NoDotAndDotDot);
    // Names hold local time, which runs backwards once a year: the time of writing decides.
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified().toUTC();
        const QDateTime tb = b.lastModified().toUTC();
        return ta != tb ? ta < tb : a.fileName() < b.fileName();
    });
    QStringList paths;
    for (const QFileInfo& file : files)
        paths << file.absoluteFilePath();
    return paths;
}

std::shared_ptr<ImageDocument> PendingCaptureImporterStandIn::importCaptureFile(EditorDocumentController& documents,
                                                                                const QString& path, bool show,
                                                                                Platform::Error* error) {
    Platform::Error readError;
    const std::shared_ptr<VistrelImageCapture> capture = readCapture(path, &readError);
    if (!capture) {
        Platform::log(QStringLiteral("The pending capture %@ could not be read: %@"), path, readError.description());
        setAside(path);
        if (error)
            *error = readError;
        return nullptr;
    }
    auto document = documents.openDocForImageCapture(*capture, show);
    if (document && !QFile::remove(path))
        Platform::log(QStringLiteral("The pending capture %@ could not be deleted"), path);
    return document;
}

int PendingCaptureImporterStandIn::processAnyPendingCaptures(EditorDocumentController& documents, bool show) {
    int opened = 0;
    for (const QString& path : pendingCaptureFiles(URLVistrelDirectories::vistrelPendingCapturesURL()))
        if (importCaptureFile(documents, path, show))
            ++opened;
    return opened;
}
