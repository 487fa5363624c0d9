#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

// The cloud's requests, all on one network thread of their own (one QNetworkAccessManager),
// completions on the global queue. Qt Network is reached only through the plug-in
// KRVCloudNetwork.so, loaded at the first request or reachability question; without it a
// request fails with kCannotConnect and the reachability is unknown. Replies are bounded: a
// JSON reply of more than kMaxJSONBytes, announced or received, is refused, as is one of
// another content type; a request fails when no byte moves for the transfer time-out (an
// upload: the upload time-out). Redirects are never followed, so credentials never travel to
// another address.
namespace KRVNetwork {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
// Codes of kURLErrorDomain.
enum URLError : qint64 {
    kCancelled = -999,
    kBadURL = -1000,
    kTimedOut = -1001,
    kCannotConnect = -1004,
    kBadServerResponse = -1011,
    kDataLengthExceedsMaximum = -1103,
    kCannotOpenFile = -3000,
    kCannotWriteFile = -3003,
};
// A reply with a status of 300 or more: this domain, the status as code.
inline constexpr const char* kHTTPErrorDomain = "com.korvane.KRVCloud.HTTP";

inline constexpr qint64 kMaxJSONBytes = 8 * 1024 * 1024;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // An upload sends this file's bytes as the body, read while they go.
    QString uploadFile;
    // A download writes a 2xx reply's body into this (existing) file as it comes, of any
    // content type, at most `maxDownloadBytes`; the reply's json stays null.
    QString downloadFile;
    qint64 maxDownloadBytes = -1;
};

struct Reply {
    int status = 0;
    QByteArray contentType;
    // The decoded JSON reply (an object or an array; null for an empty 2xx reply).
    QJsonValue json;
    Platform::Error error;
};

// A request on its way; cancelling ends it with kCancelled.
class Task {
public:
    virtual ~Task() = default;
    virtual void cancel() = 0;
};

using Completion = std::function<void(const Reply& reply)>;
// Bytes sent of an upload, or received of a download.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

std::shared_ptr<Task> send(Request request, Completion completion, UploadProgress progress = {});

// The time-outs; tests shorten them.
std::chrono::milliseconds transferTimeout();
std::chrono::milliseconds uploadTimeout();
void setTimeouts(std::chrono::milliseconds transfer, std::chrono::milliseconds upload);

// The error of a failed reply, for logs and alerts; an HTTP status of a JSON error body's
// "error" text included.
Platform::Error httpError(int status, const QJsonValue& body);
// An error of kURLErrorDomain.
Platform::Error urlError(qint64 code, const QString& message);

// What the system's network information (NetworkManager) knows of the connection, as the
// number of QNetworkInformation::Reachability, without waiting: its backend is loaded at the
// first ask, and without one (or without the plug-in) it is 0, Unknown.
int systemReachability();

} // namespace KRVNetwork
