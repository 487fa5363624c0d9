#pragma once

#include "Libraries/KRVConnect/KRVConnectServer/ConnectReceivers.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Error.h"

#include <QString>
#include <QStringList>

#include <memory>

// One file a phone sends, as the delegate hears of it.
struct ReceivedFile {
    // Tells the transfers of one run apart.
    quint64 transfer = 0;
    // Where the body is stored: a name of our own making inside the destination folder.
    QString path;
    // The phone's name for it, reduced to its last path component; only ever shown.
    QString displayName;
};

// Told, on its queue (the main one) and in this order, of a file's start, progress, end,
// cancellation or failure.
class FileReceiverDelegate {
public:
    virtual ~FileReceiverDelegate() = default;
    virtual void fileReceiverWillReceiveFile(const ReceivedFile& file) = 0;
    virtual void fileReceiverDidReceiveProgress(const ReceivedFile& file, double fraction) = 0;
    virtual void fileReceiverDidReceiveFile(const ReceivedFile& file) = 0;
    virtual void fileReceiverDidCancelFile(const ReceivedFile& file) = 0;
    virtual void fileReceiverDidReceiveError(const ReceivedFile& file,
                                             const Platform::Error& error) = 0;
    // The one folder files go into; made private (0700) when missing. Called on connection
    // threads: it must answer a fixed value.
    virtual QString fileReceiverDestinationFolder() const = 0;
};

// POST "/krv/v1/files": one photo or movie per request, streamed into a new private file
// (O_EXCL, no links followed, 0600) under a generated name with the checked extension. The
// body must declare its length (at most 2 GiB, leaving 100 MB free) and its SHA-256, which is
// checked when it ends; a file that fails is deleted and the phone gets the error answer.
class FileReceiverFactory : public ReceiverFactory {
public:
    static QStringList defaultAcceptedExtensions();

    explicit FileReceiverFactory(
        std::weak_ptr<FileReceiverDelegate> delegate,
        std::shared_ptr<Platform::DispatchQueue> queue = Platform::DispatchQueue::main());
    std::unique_ptr<HTTPReceiver> receiver() override;
    quint16 supportedMessageType() const override { return ConnectMessageType::kFiles; }

    // The name the request gives, reduced: every space removed, percent escapes decoded,
    // the last path component. None when the header names none.
    static std::optional<QByteArray> extractFileName(const QByteArray& contentDisposition);
    // Names with NUL or control characters, a leading dot, invalid UTF-8 or over 255 bytes.
    static bool isAcceptableName(const QByteArray& name);

private:
    std::weak_ptr<FileReceiverDelegate> m_delegate;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
};
