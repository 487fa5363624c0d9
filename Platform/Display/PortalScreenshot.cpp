/*
 * Takes one screenshot at a time through the portal and gives the decoded picture, or an error, to
 * a completion. capture() sends the call and returns; a failed reply, the timeout and the portal's
 * answer in onResponse() each end in finish(). A set m_completion marks a capture in progress, and
 * m_generation tells late callbacks that theirs is over. captureAndWait() puts a local event loop
 * around the same path.
 */
#include "Platform/Display/PortalScreenshot.h"

#include "Platform/Core/Format.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Image/ImageCodecs.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace Platform::Display {

namespace {

Error portalError(qint64 code, const QString& message) {
    return Error{kDisplayErrorDomain, code, message, {}, {}};
}

constexpr const char* kPermissionStore = "org.freedesktop.impl.portal.PermissionStore";
constexpr const char* kPermissionStorePath = "/org/freedesktop/impl/portal/PermissionStore";

// Whether the desktop keeps an earlier "Deny" of screenshots for programs outside a sandbox
// (GNOME asks once and stores the answer, then refuses every later capture without asking).
bool screenshotsDeniedForGood() {
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        QString::fromLatin1(kPermissionStore), QString::fromLatin1(kPermissionStorePath),
        QString::fromLatin1(kPermissionStore), QStringLiteral("Lookup"));
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    // The store answers at once or not at all; the refusal's alert should not wait on it.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lookup, QDBus::Block, 2000);
    // A store that is missing or has no entry counts as no lasting denial, so the person gets the
    // general advice.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QMap<QString, QStringList> permissions;
    reply.arguments().constFirst().value<QDBusArgument>() >> permissions;
    return permissions.value(QString()).contains(QStringLiteral("no"));
}

// The portal's file holds our picture only: once read it goes, or every capture leaves one
// behind (GNOME writes ~/Screenshot-N.png). Only a plain file written since the request is
// taken for the portal's own; anything older was not made for us and stays.
void removeAnswerFile(const QString& path, const QDateTime& asked) {
    const QFileInfo info(path);
    // isFile() follows links and is true for a link to a file, hence the separate test.
    if (!info.isFile() || info.isSymLink())
        return;
    // File times are kept to the second or coarser on some file systems.
    if (info.lastModified() < asked.addSecs(-2))
        return;
    // For a request at 12:00:05.7 the limit is 12:00:03.7: a file stamped 12:00:05 is removed, one
    // stamped 12:00:03 stays.
    QFile::remove(path);
}

} // namespace

PortalScreenshot::PortalScreenshot(QObject* parent) : QObject(parent) {
    connect(&m_request, &PortalRequest::answered, this, &PortalScreenshot::onResponse);
}

PortalScreenshot::~PortalScreenshot() = default;

// Clears all state before running the completion, so the completion may itself call capture().
// Raising the generation retires the callbacks of the ended capture: if they hold 0 and the count
// is now 1, they return without touching a newer one.
void PortalScreenshot::finish(const QImage& image, const Error& error) {
    m_request.stop();
    ++m_generation;
    Completion completion = std::move(m_completion);
    // A moved-from std::function is not guaranteed to be empty, and capture() takes a non-empty
    // one to mean busy.
    m_completion = nullptr;
    if (completion)
        completion(image, error);
}

void PortalScreenshot::capture(bool interactive, Completion completion,
                               std::chrono::milliseconds timeout) {
    // Answers the new completion directly, since finish() would end the capture already running.
    // Here, and without a session bus, the completion runs before capture() returns.
    if (m_completion) {
        completion({}, portalError(kPortalFailed,
                                   QStringLiteral("A portal screenshot is already in progress.")));
        return;
    }
    m_completion = std::move(completion);
    // Taken before the call is sent, so that the portal's file cannot be older than the request;
    // removeAnswerFile() relies on this.
    m_asked = QDateTime::currentDateTimeUtc();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        Error error = portalError(
            kPortalFailed,
            QStringLiteral("No session bus is available for the desktop's screenshot service."));
        error.recoverySuggestion = DisplayServer::waylandLimitationText();
        finish({}, error);
        return;
    }
    const QString token = m_request.start();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), interactive);
    options.insert(QStringLiteral("modal"), true);
    call << QString() << options;
    const int generation = m_generation;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(timeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        // Comes before the generation check so that the watcher of an ended capture is released
        // too; it is deferred because this runs inside the watcher's own signal.
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            Error error = portalError(
                kPortalFailed,
                format(QStringLiteral("The desktop's screenshot service is not available (%@)."),
                       reply.error().name()));
            error.recoverySuggestion = DisplayServer::waylandLimitationText();
            finish({}, error);
            return;
        }
        m_request.follow(reply.value().path());
    });
    // Counts from the sending of the call and covers the whole capture, including the time a
    // person spends in the dialog.
    QTimer::singleShot(timeout, this, [this, generation] {
        if (generation == m_generation && m_completion)
            finish({},
                   portalError(kPortalFailed,
                               QStringLiteral("The desktop's screenshot service did not answer.")));
    });
}

void PortalScreenshot::onResponse(uint response, const QVariantMap& results) {
    if (!m_completion)
        return;
    if (response == 1) {
        finish({}, portalError(kPortalCancelled, QStringLiteral("The screenshot was cancelled.")));
        return;
    }
    // The permission store is asked only after a refusal, so other captures do not pay for that
    // blocking lookup of up to two seconds.
    if (response != 0) {
        Error error =
            portalError(kPortalRefused,
                        QStringLiteral("The desktop refused to let Vistrel take a screenshot."));
        error.recoverySuggestion =
            screenshotsDeniedForGood()
                ? QStringLiteral(
                      "The desktop keeps an earlier answer \u201cDeny\u201d and refuses every "
                      "capture since. To allow screenshots again, remove that answer with: "
                      "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
                      "--object-path /org/freedesktop/impl/portal/PermissionStore --method "
                      "org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot "
                      "screenshot ''")
                : QStringLiteral("Capture again and choose \u201cAllow\u201d when the desktop "
                                 "asks whether Vistrel may take screenshots.");
        finish({}, error);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    if (!uri.isLocalFile()) {
        finish({}, portalError(kPortalFailed,
                               QStringLiteral("The screenshot service gave no local file.")));
        return;
    }
    Error error;
    const auto decoded = ImageCodecs::readFile(uri.toLocalFile(), &error);
    // Has to follow the read, and comes before the check of its result so that a file that could
    // not be decoded is not left behind either.
    removeAnswerFile(uri.toLocalFile(), m_asked);
    if (!decoded) {
        finish({}, portalError(kPortalFailed,
                               format(QStringLiteral("The screenshot file cannot be read: %@"),
                                      error.message)));
        return;
    }
    // Callers get this one pixel format whatever the file decoded to.
    finish(decoded->bitmap.image().convertToFormat(QImage::Format_ARGB32_Premultiplied), Error{});
}

// Returns a null image on failure, with the reason in `error`. Events of this thread go on being
// handled during the wait.
QImage PortalScreenshot::captureAndWait(bool interactive, Error* error,
                                        std::chrono::milliseconds timeout) {
    QEventLoop loop;
    QImage result;
    bool done = false;
    capture(
        interactive,
        [&](const QImage& image, const Error& failure) {
            result = image;
            if (!failure.isNull())
                fail(error, failure);
            done = true;
            loop.quit();
        },
        timeout);
    // If the completion has already run inside capture(), its quit() came before exec() and had no
    // effect; entering the loop then would wait with nothing left to end it.
    if (!done)
        loop.exec();
    return result;
}

} // namespace Platform::Display
