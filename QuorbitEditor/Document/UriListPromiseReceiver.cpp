#include "QuorbitEditor/Document/UriListPromiseReceiver.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "Platform/Image/ImageCodecs.h"
#include "Platform/Network/WebFetch.h"
#include "QuorbitEditor/Document/PromisedFileWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>

namespace {

const QString kFallbackName = QStringLiteral("Imported File");

} // namespace

UriListPromiseReceiver::UriListPromiseReceiver(QUrl url) : m_url(std::move(url)) {}

bool UriListPromiseReceiver::isPromisedAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

std::vector<std::shared_ptr<FilePromiseReceiver>>
UriListPromiseReceiver::receiversFromMimeData(const QMimeData* mimeData) {
    std::vector<std::shared_ptr<FilePromiseReceiver>> receivers;
    if (!mimeData || !mimeData->hasUrls())
        return receivers;
    for (const QUrl& url : mimeData->urls()) {
        if (isPromisedAddress(url))
            receivers.push_back(std::make_shared<UriListPromiseReceiver>(url));
    }
    return receivers;
}

QString UriListPromiseReceiver::fileNameForAddress(const QUrl& url, const QByteArray& contents) {
    QString name =
        PromisedFileWriter::plainFileName(url.fileName(QUrl::FullyDecoded), kFallbackName);
    if (QFileInfo(name).suffix().isEmpty() && !contents.isEmpty()) {
        const QString type = Platform::ImageCodecs::typeIdentifierOfData(contents);
        const QString extension =
            type.isEmpty() ? QString() : Platform::TypeIdentifiers::preferredExtension(type);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    return name;
}

void UriListPromiseReceiver::receivePromisedFiles(const QString& folder,
                                                  std::shared_ptr<Platform::DispatchQueue> queue,
                                                  Reader reader) {
    auto self = shared_from_this();
    // The fetch answers on the thread that starts it, which needs an event loop: the main one.
    Platform::DispatchQueue::main()->async([self, folder, queue, reader] {
        auto fetch = std::make_shared<std::unique_ptr<Platform::WebFetch>>();
        *fetch = Platform::WebFetch::start(
            self->m_url, {},
            [self, folder, queue, reader, fetch](std::optional<QByteArray> body,
                                                 const Platform::Error& error) {
                queue->async([self, folder, reader, body = std::move(body), error] {
                    const QString name =
                        fileNameForAddress(self->m_url, body.value_or(QByteArray()));
                    if (!body) {
                        reader(FileNameIncrementor().increment(QDir(folder).filePath(name)), error);
                        return;
                    }
                    Platform::Error writeError;
                    const QString path =
                        PromisedFileWriter::writeNewFile(folder, name, *body, &writeError);
                    if (path.isEmpty())
                        reader(FileNameIncrementor().increment(QDir(folder).filePath(name)),
                               writeError);
                    else
                        reader(path, std::nullopt);
                });
                // The fetch is done; let it go once this call has returned.
                Platform::DispatchQueue::main()->async([fetch] { fetch->reset(); });
            });
    });
}
