#include "QuorbitEditor/Document/RawFileToVistProjImporter.h"

#include "Common/CaptureInfo/CaptureArchive.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"

#include <QFileInfo>
#include <QUrl>

#include <cerrno>

namespace {

RawFileToVistProjImporter::Services& installedServices() {
    static RawFileToVistProjImporter::Services services;
    return services;
}

QString localized(const QString& key) {
    return Platform::tr(QStringLiteral("Localizable"), key);
}

// A name taken between choosing it and moving there only costs another free name.
constexpr int kMoveAttempts = 5;

void open(const std::function<void(const QString&)>& opener, const QString& path) {
    if (opener)
        opener(path);
}

} // namespace

void RawFileToVistProjImporter::setServices(Services services) {
    installedServices() = std::move(services);
}

const RawFileToVistProjImporter::Services& RawFileToVistProjImporter::services() {
    return installedServices();
}

bool RawFileToVistProjImporter::importRawFileAtFileURL(const QString& path) {
    const QString pendingFolder = URLVistrelDirectories::vistrelPendingCapturesURL();
    const QFileInfo info(path);
    const QString type = Platform::TypeIdentifiers::typeForExtension(info.suffix());
    const auto conforms = [&type](const char* parent) {
        return !type.isEmpty() &&
               Platform::TypeIdentifiers::conformsTo(type, QLatin1String(parent));
    };
    const Services& hooks = services();

    const auto moveAndOpen = [&](const std::function<void(const QString&)>& opener) {
        const auto moved = copyFileToAutosaveDirectory(path);
        if (!moved) {
            rejectFile(path);
            return false;
        }
        open(opener, *moved);
        return true;
    };

    if (conforms(DocumentFileTypes::kGIFType))
        return moveAndOpen(hooks.addAnimatedGIFDocument);

    if (conforms(Platform::TypeIdentifiers::kImage)) {
        if (const auto decoded = Platform::ImageCodecs::readFile(path)) {
            const QString capturePath = AutoSaveDirectoryHelper::urlWithDateTimeAppended(
                pendingFolder, QLatin1String(kCaptureExtension));
            Platform::Error error;
            if (pendingFolder.isEmpty() ||
                !writeCaptureInfo(decoded->bitmap, QLatin1String(kApplicationName), capturePath,
                                  &error)) {
                Platform::log(QStringLiteral("Could not hand over %@ as a capture: %@"), path,
                              error.description());
                rejectFile(path);
                return false;
            }
            return true;
        }
        if (info.suffix() == QLatin1String("vistproj"))
            return moveAndOpen(hooks.openDocumentFromWithinVistrel);
    } else if (conforms(Platform::TypeIdentifiers::kMovie)) {
        return moveAndOpen(hooks.addVideoDocument);
    }

    rejectFile(path);
    return false;
}

std::optional<QString>
RawFileToVistProjImporter::copyFileToAutosaveDirectory(const QString& path,
                                                       Platform::Error* error) {
    const QFileInfo info(path);
    Platform::Error failure;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
        const QString destination = AutoSaveDirectoryHelper::autosaveURLWithFilename(
            info.completeBaseName(), info.suffix());
        if (destination.isEmpty())
            break;
        failure = {};
        if (Platform::FileSystem::moveFile(path, destination, &failure))
            return destination;
        if (failure.domain != QLatin1String(Platform::kPOSIXErrorDomain) || failure.code != EEXIST)
            break;
    }
    if (failure.isNull())
        failure = Platform::posixError(EEXIST, path);
    Platform::log(QStringLiteral("Could not move %@ into the autosave folder: %@"), path,
                  failure.description());
    Platform::fail(error, failure);
    return std::nullopt;
}

bool RawFileToVistProjImporter::writeCaptureInfo(const Platform::Bitmap& bitmap,
                                                 const QString& applicationName,
                                                 const QString& path, Platform::Error* error) {
    const Services& hooks = services();
    if (hooks.writeImageCapture) {
        if (!hooks.writeImageCapture(bitmap, applicationName, path, error))
            return false;
    } else {
        // The capture archive's own writer: whole or not at all, never over another file.
        const auto capture = VistrelImageCapture::createWithBitmap(bitmap);
        capture->captureMetadata()->setAppName(applicationName);
        const QFileInfo target(path);
        if (!CaptureArchive::writeCaptureArchive(*capture, target.absolutePath(),
                                                 target.completeBaseName(), error))
            return false;
    }
    if (hooks.processAnyPendingCaptures)
        hooks.processAnyPendingCaptures();
    return true;
}

void RawFileToVistProjImporter::rejectFile(const QString& path) {
    Platform::log(QStringLiteral("FileProcessor rejected file:%@"),
                  QUrl::fromLocalFile(path).toString());
    Platform::Alert alert;
    alert.style = Platform::Alert::Style::Informational;
    alert.messageText = localized(QStringLiteral("Unable to open file"));
    alert.informativeText =
        Platform::format(localized(QStringLiteral(
                             "Unable to open \u201c%@\u201d in Vistrel. The file may be damaged "
                             "or in an unsupported file format.")),
                         QFileInfo(path).fileName());
    alert.runModal();
}
