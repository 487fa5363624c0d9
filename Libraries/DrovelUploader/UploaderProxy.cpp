/*
 * Turns each client request into a D-Bus call and the reply into plain Qt values. Queries and
 * commands go through callSynchronously, which refuses the main thread, applies the time limit and
 * sorts the result into a Reply; stringQuery, boolQuery and command then reduce that to what the
 * caller needs. Uploads run on a worker thread with their own limit, and updateAllEndpoints is
 * sent without waiting. Log-ins share authenticate, which also keeps the metadata that metaData
 * returns. One mutex guards that metadata and the time limit, and it is not held during a bus
 * call.
 */
#include "Libraries/DrovelUploader/UploaderProxy.h"

#include "Libraries/DrovelUploader/UploaderConnectionXPC.h"
#include "Libraries/DrovelUploader/UploaderErrors.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QThread>

namespace {

// Uploads wait for the service to take the files in, which may be slow; the bus's own limit.
constexpr int kUploadTimeoutMs = -1;

// Qt leaves a dictionary nested in a reply as a QDBusArgument still to be unpacked, for which
// toMap would give an empty map. A plain map takes the second way.
QVariantMap mapFromReply(const QVariant& value) {
    if (value.canConvert<QDBusArgument>())
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value.toMap();
}

// The service's error dictionary: "domain", "code", "message"; empty for none.
Platform::Error errorFromReply(const QVariant& value) {
    const QVariantMap map = mapFromReply(value);
    if (map.isEmpty())
        return {};
    // A dictionary without a "code" gives code 0, since toLongLong on a missing value is 0. The
    // uploader's own domain stands unless the service names another.
    Platform::Error error =
        UploaderErrors::responseErrorWithCode(map.value(QStringLiteral("code")).toLongLong(),
                                              map.value(QStringLiteral("message")).toString());
    const QString domain = map.value(QStringLiteral("domain")).toString();
    if (!domain.isEmpty())
        error.domain = domain;
    return error;
}

// Without an application object there is no main thread to protect, so the answer is false and
// waiting calls are let through.
bool onMainThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

} // namespace

// The outcome starts as Refused and changes only once a call has been made. The values are filled
// only for Answered, and may be empty even then, so readers check the size before they index.
struct UploaderProxy::Reply {
    enum class Outcome { Answered, Unreachable, TimedOut, Refused };
    Outcome outcome = Outcome::Refused;
    QVariantList values;
    bool answered() const { return outcome == Outcome::Answered; }
};

UploaderProxy& UploaderProxy::sharedProxy() {
    static UploaderProxy proxy; // made once, under the language's own initialisation lock
    return proxy;
}

UploaderProxy::UploaderProxy()
    : m_connection(std::make_unique<UploaderConnectionXPC>()),
      m_queue(Platform::DispatchQueue::makeSerial(
          QStringLiteral("com.korvane.drovel.uploader.communication"))) {}

// Defined here, where UploaderConnectionXPC is a complete type; the header only declares it, and
// unique_ptr could not delete it there.
UploaderProxy::~UploaderProxy() = default;

// Applies to calls that start afterwards; a call already waiting keeps the limit it read.
void UploaderProxy::setCallTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard lock(m_mutex);
    m_timeout = timeout;
}

std::chrono::milliseconds UploaderProxy::callTimeout() const {
    std::lock_guard lock(m_mutex);
    return m_timeout;
}

UploaderProxy::Reply UploaderProxy::callSynchronously(const char* operation, const QString& method,
                                                      const QVariantList& arguments) {
    Reply reply;
    // Tested before anything is sent, so a refused command has had no effect on the service.
    if (onMainThread()) {
        Platform::log(
            QStringLiteral("%@ waits for the uploader and may not run on the main thread"),
            QString::fromLatin1(operation));
        return reply;
    }
    // callTimeout releases the mutex before the wait begins, so other threads can still read the
    // metadata or change the limit meanwhile.
    const QDBusMessage answer = m_connection->call(method, arguments, int(callTimeout().count()));
    if (answer.type() == QDBusMessage::ReplyMessage) {
        reply.outcome = Reply::Outcome::Answered;
        reply.values = answer.arguments();
        return reply;
    }
    Platform::log(QStringLiteral("Error communicating with uploader: %@"),
                  answer.errorName() + QStringLiteral(": ") + answer.errorMessage());
    // These two bus errors mean that no reply came in time, and the service may still have carried
    // out the request. Other errors count as Unreachable. The difference matters to authenticate,
    // which reports a time-out as a network error.
    reply.outcome =
        answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout")
            ? Reply::Outcome::TimedOut
            : Reply::Outcome::Unreachable;
    return reply;
}

// No value means that there was no usable reply; an empty string sent by the service is returned
// as an empty string, so the two cases stay distinct.
std::optional<QString> UploaderProxy::stringQuery(const char* operation, const QString& method,
                                                  const QVariantList& arguments) {
    const Reply reply = callSynchronously(operation, method, arguments);
    if (!reply.answered() || reply.values.isEmpty())
        return std::nullopt;
    return reply.values.first().toString();
}

// False covers a refused call, a missing reply, an empty reply and a real "no" from the service
// alike.
bool UploaderProxy::boolQuery(const char* operation, const QString& method,
                              const QVariantList& arguments) {
    const Reply reply = callSynchronously(operation, method, arguments);
    return reply.answered() && !reply.values.isEmpty() && reply.values.first().toBool();
}

// Waits like a query but drops the outcome, so a failure shows only in the log.
void UploaderProxy::command(const char* operation, const QString& method,
                            const QVariantList& arguments) {
    callSynchronously(operation, method, arguments);
}

std::optional<QString> UploaderProxy::serverConnectedTo() {
    return stringQuery("serverConnectedTo", QStringLiteral("serverConnectedTo"));
}

// The service's method is called baseUrl; the first argument is used only to name the operation in
// the log.
std::optional<QString> UploaderProxy::currentServerUrl() {
    return stringQuery("currentServerUrl", QStringLiteral("baseUrl"));
}

std::optional<QString> UploaderProxy::teamId() {
    return stringQuery("teamId", QStringLiteral("teamId"));
}

std::optional<QString> UploaderProxy::loginUrl() {
    return stringQuery("loginUrl", QStringLiteral("loginUrl"));
}

std::optional<QString> UploaderProxy::loginLandingPage() {
    return stringQuery("loginLandingPage", QStringLiteral("loginLandingPage"));
}

std::optional<QString> UploaderProxy::updateActionForClient() {
    return stringQuery("updateActionForClient", QStringLiteral("updateActionForClient"));
}

std::optional<QString> UploaderProxy::updateActionForClientWithVersion(const QString& clientVersion,
                                                                       bool isUSBMode) {
    // Order and types form the D-Bus signature, a string and then a boolean, which the service's
    // method has to match.
    return stringQuery("updateActionForClientWithVersion",
                       QStringLiteral("updateActionForClientWithVersion"),
                       {clientVersion, isUSBMode});
}

std::optional<QString> UploaderProxy::clientVersion() {
    return stringQuery("clientVersion", QStringLiteral("clientVersion"));
}

std::optional<QString> UploaderProxy::flexibleAPIVersion() {
    return stringQuery("flexibleAPIVersion", QStringLiteral("flexibleAPIVersion"));
}

bool UploaderProxy::isConnected() {
    return boolQuery("isConnected", QStringLiteral("isConnected"));
}

bool UploaderProxy::isConnectedForced() {
    return boolQuery("isConnectedForced", QStringLiteral("isConnectedForced"));
}

bool UploaderProxy::isValidAuthCode(const QString& authCode) {
    return boolQuery("isValidAuthCode", QStringLiteral("isValidAuthCode"), {authCode});
}

void UploaderProxy::changeServerUrl(const QString& serverUrl, bool sslSetting) {
    command("changeServerUrl", QStringLiteral("changeServerUrl"), {serverUrl, sslSetting});
}

void UploaderProxy::deleteAllPresentations() {
    command("deleteAllPresentations", QStringLiteral("deleteAllPresentations"));
}

void UploaderProxy::cancelAllQueuedPresentations() {
    command("cancelAllQueuedPresentations", QStringLiteral("cancelAllQueuedPresentations"));
}

// Does not pass through callSynchronously, so the main thread may call it too; whether the message
// could be queued is not reported.
void UploaderProxy::updateAllEndpoints() {
    m_connection->send(QStringLiteral("updateAllEndpoints"), {});
}

// Asks the bus daemon, not the service, so true says that the name is owned, not that the service
// is responding.
bool UploaderProxy::isUploaderAvailable() {
    return m_connection->hasRootProxy();
}

bool UploaderProxy::submitUsageData(const QString& usageData, Platform::Error* error) {
    const Reply reply =
        callSynchronously("submitUsageData", QStringLiteral("submitUsageData"), {usageData});
    // The reply must carry two values, the success flag and the error dictionary. Anything shorter
    // is handled like no reply and gives error 11.
    if (!reply.answered() || reply.values.size() < 2) {
        Platform::log(
            QStringLiteral("Korvane Uploader Exception Encountered when submitting usage data: %@"),
            QStringLiteral("no reply"));
        Platform::fail(error, UploaderErrors::uploaderExceptionReachedError());
        return false;
    }
    const bool submitted = reply.values.at(0).toBool();
    // Written on success as well: an empty dictionary becomes an empty error, which clears
    // whatever the caller's variable held.
    if (error)
        *error = errorFromReply(reply.values.at(1));
    return submitted;
}

void UploaderProxy::uploadFiles(const QStringList& files, const QVariantMap& uploadAttributes,
                                UploadCompletion completion) {
    // The lists and the completion are held by value, so the caller's own may go away at once. The
    // proxy itself is held as a bare pointer and must outlive the upload.
    Platform::DispatchQueue::global()->async([this, files, uploadAttributes,
                                              completion = std::move(completion)] {
        const QDBusMessage answer = m_connection->call(QStringLiteral("newDrovelUploadFiles"),
                                                       {files, uploadAttributes}, kUploadTimeoutMs);
        // A reply with fewer than two values is reported as unavailable too, so the completion
        // runs once on either way.
        if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().size() < 2) {
            Platform::log(QStringLiteral("Uploader connection error: %@"),
                          answer.errorName() + QStringLiteral(": ") + answer.errorMessage());
            completion(false, UploaderErrors::uploaderUnavailableError());
            return;
        }
        completion(answer.arguments().at(0).toBool(), errorFromReply(answer.arguments().at(1)));
    });
}

// Clears the old metadata, checks that the service is there, makes the call and then judges the
// reply. The result is gathered in a local value and written once at the end, so each path,
// success included, sets the caller's error.
void UploaderProxy::authenticate(const char* operation, const QString& method,
                                 const QVariantList& arguments, Platform::Error* error) {
    // A log-in that gets no answer must not leave an earlier log-in's code standing.
    {
        std::lock_guard lock(m_mutex);
        m_authenticationMetaData.clear();
    }
    Platform::Error result;
    // A service that is not on the bus is reported without a call being made. If it leaves just
    // after this test, the call ends as Unreachable and gives the same error 10, as does a call
    // refused on the main thread.
    if (!m_connection->hasRootProxy()) {
        result = UploaderErrors::uploaderUnavailableError();
    } else {
        const Reply reply = callSynchronously(operation, method, arguments);
        if (reply.outcome == Reply::Outcome::TimedOut) {
            Platform::log(QStringLiteral("%@ got an exception!! %@"),
                          QString::fromLatin1(operation), QStringLiteral("timed out"));
            result = UploaderErrors::networkUnavailableError();
        } else if (!reply.answered() || reply.values.size() < 2) {
            result = UploaderErrors::uploaderUnavailableError();
        } else {
            const QVariantMap metaData = mapFromReply(reply.values.at(0));
            {
                // The lock covers only the assignment. The map is stored before the reply code is
                // judged, so the error, not the presence of metadata, tells whether the log-in
                // succeeded.
                std::lock_guard lock(m_mutex);
                m_authenticationMetaData = metaData;
            }
            // Only the code of the service's error is used; its message is replaced by the fixed
            // texts. A dictionary with code 30001 becomes error 15, and an empty one counts as
            // code 0, which leaves the decision to the authCode.
            const Platform::Error replyError = errorFromReply(reply.values.at(1));
            result = UploaderErrors::authenticationError(
                replyError.code, metaData.contains(QStringLiteral("authCode")));
        }
    }
    if (error)
        *error = result;
}

void UploaderProxy::authenticateUser(const QString& user, const QString& password,
                                     Platform::Error* error) {
    authenticate("authenticateUser:password:error:", QStringLiteral("newDrovelAuthenticateUser"),
                 {user, password}, error);
}

void UploaderProxy::authenticateUserWithAccessToken(const QString& accessToken,
                                                    Platform::Error* error) {
    authenticate("authenticateUserWithAccessToken:error:",
                 QStringLiteral("newDrovelAuthenticateUserWithAccessToken"), {accessToken}, error);
}

// Returns a copy taken under the lock, which a later log-in on another thread does not change.
QVariantMap UploaderProxy::metaData() const {
    std::lock_guard lock(m_mutex);
    return m_authenticationMetaData;
}

std::optional<QVariantMap> UploaderProxy::getProfilesForUser(const QString& user,
                                                             Platform::Error* error) {
    const Reply reply =
        callSynchronously("getProfilesForUser", QStringLiteral("getProfilesForUser"), {user});
    if (!reply.answered() || reply.values.size() < 2) {
        // Without a reply the error is emptied, not filled, so callers must test the returned
        // optional and not rely on the error.
        if (error)
            *error = Platform::Error();
        return std::nullopt;
    }
    if (error)
        *error = errorFromReply(reply.values.at(1));
    const QVariantMap profiles = mapFromReply(reply.values.at(0));
    // An empty dictionary counts as no profiles; here the error may hold what the service
    // reported.
    if (profiles.isEmpty())
        return std::nullopt;
    return profiles;
}
