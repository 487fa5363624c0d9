/*
 * Forwards requests and reachability questions to two entry points of a plug-in, each looked up on
 * its first use. The time-outs are held here and handed over with each request. When the lookup
 * fails, a request still completes, with an error, and reachability reads as 0.
 */
#include "Libraries/KRVCloud/KRVNetwork.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/PlugIns.h"

#include <QJsonObject>

namespace KRVNetwork {

namespace {

std::atomic<qint64> g_transferMs{30'000};
std::atomic<qint64> g_uploadMs{60'000};

constexpr const char* kPlugInFileName = "KRVCloudNetwork.so";

// What a request answers when the plug-in cannot be loaded: it never went out.
class RefusedTask : public Task {
public:
    void cancel() override {}
};

} // namespace

Platform::Error urlError(qint64 code, const QString& message) {
    return Platform::Error{QString::fromLatin1(kURLErrorDomain), code, message, {}, {}};
}

Platform::Error httpError(int status, const QJsonValue& body) {
    QString message = QStringLiteral("The server answered %1.").arg(status);
    const QString reason = body.toObject().value(QStringLiteral("error")).toString();
    // A body that is no object, or has no "error" string, leaves the plain message. Status 403
    // with the text "quota" gives "The server answered 403 (quota)."; the text is cut at 200
    // characters.
    if (!reason.isEmpty())
        message = QStringLiteral("The server answered %1 (%2).").arg(status).arg(reason.left(200));
    return Platform::Error{QString::fromLatin1(kHTTPErrorDomain), status, message, {}, {}};
}

std::shared_ptr<Task> send(Request request, Completion completion, UploadProgress progress) {
    using Send =
        void (*)(Request*, Completion*, UploadProgress*, qint64, qint64, std::shared_ptr<Task>*);
    // The static keeps the first lookup's result for the life of the process, a failed one too, so
    // later calls do not look again.
    static const auto sendThroughPlugIn =
        Platform::PlugIns::resolveAs<Send>(QLatin1String(kPlugInFileName), "vistrelKRVNetworkSend");
    if (!sendThroughPlugIn) {
        if (completion)
            Platform::DispatchQueue::global()->async([completion] {
                completion(Reply{
                    0,
                    {},
                    {},
                    urlError(kCannotConnect, QStringLiteral("The network plug-in is missing."))});
            });
        // The caller gets a task here too, so it can call cancel() without testing for null.
        return std::make_shared<RefusedTask>();
    }
    std::shared_ptr<Task> task;
    sendThroughPlugIn(&request, &completion, &progress, g_transferMs.load(), g_uploadMs.load(),
                      &task);
    return task;
}

int systemReachability() {
    using Reachability = int (*)();
    static const auto reachability = Platform::PlugIns::resolveAs<Reachability>(
        QLatin1String(kPlugInFileName), "vistrelKRVNetworkReachability");
    return reachability ? reachability() : 0;
}

std::chrono::milliseconds transferTimeout() {
    return std::chrono::milliseconds(g_transferMs.load());
}
std::chrono::milliseconds uploadTimeout() {
    return std::chrono::milliseconds(g_uploadMs.load());
}

void setTimeouts(std::chrono::milliseconds transfer, std::chrono::milliseconds upload) {
    // A request already sent keeps the values it was given; these apply to later ones.
    g_transferMs = transfer.count();
    g_uploadMs = upload.count();
}

} // namespace KRVNetwork
