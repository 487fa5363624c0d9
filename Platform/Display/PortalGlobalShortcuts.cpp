/*
 * Registers global shortcuts with the desktop portal over D-Bus and reports their presses through
 * a callback. First the portal is asked, once, whether it offers them; a yes also subscribes to
 * its Activated signal. After that, changes to the shortcuts are gathered into one deferred bind,
 * which creates a session first if there is none. Creating a session and binding both answer in
 * two stages: the method reply names a request, and the result follows through PortalRequest's
 * answered signal. Everything hangs on m_offered, m_session and m_shortcuts.
 */
#include "Platform/Display/PortalGlobalShortcuts.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/KeyTable.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace {

// One entry of BindShortcuts' a(sa{sv}).
struct PortalShortcut {
    // The key in m_shortcuts; the portal sends it back in Activated to tell which shortcut was
    // pressed.
    QString identifier;
    QVariantMap properties;
};

// The order of the fields makes the D-Bus signature (sa{sv}), so it must stay the same here and in
// the reading operator.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.identifier << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.identifier >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace

// Has to stand at global scope, which is why the type is declared outside Platform::Display, and
// before the type is first used in a QVariant.
Q_DECLARE_METATYPE(PortalShortcut)

namespace Platform::Display {

namespace {

using PortalShortcuts = QList<PortalShortcut>;

const QString kService = QString::fromLatin1(PortalRequest::kService);
const QString kPath = QString::fromLatin1(PortalRequest::kPath);

// A portal that does not answer within this is taken as not offering shortcuts; a portal
// started on demand by the bus answers well within it even on a loaded machine.
constexpr int kOfferedTimeoutMs = 15000;

} // namespace

// QtDBus can marshal the list only once both the entry and the list type are registered, so this
// comes before any bind. The two request objects are reused for later calls and therefore
// connected just once.
PortalGlobalShortcuts::PortalGlobalShortcuts(Activation activated, QObject* parent)
    : QObject(parent), m_activated(std::move(activated)) {
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    connect(&m_sessionRequest, &PortalRequest::answered, this,
            &PortalGlobalShortcuts::onSessionResponse);
    connect(&m_bindRequest, &PortalRequest::answered, this, &PortalGlobalShortcuts::onBindResponse);
}

PortalGlobalShortcuts::~PortalGlobalShortcuts() {
    // Ended with the process, the desktop ends the session itself.
    if (!m_session.isEmpty() && QCoreApplication::instance())
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kService, m_session,
                                           QStringLiteral("org.freedesktop.portal.Session"),
                                           QStringLiteral("Close")),
            QDBus::NoBlock);
}

namespace {

// Reading the interface's version property asks for nothing to be bound: a value means that the
// interface is there, an error that it is not.
QDBusMessage offeredQuestion() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(PortalGlobalShortcuts::kInterface) << QStringLiteral("version");
    return get;
}

// Made locally, so that a missing bus takes the same path through takeOfferedAnswer as a portal's
// error.
QDBusMessage noBus() {
    return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                     QStringLiteral("no session bus"));
}

} // namespace

// Settles m_offered for the life of the object. The callers come here only while it is still
// empty, so Activated is subscribed to once.
void PortalGlobalShortcuts::takeOfferedAnswer(const QDBusMessage& reply) {
    m_offered = reply.type() == QDBusMessage::ReplyMessage;
    if (*m_offered) {
        log(QStringLiteral("The desktop offers global shortcuts (version %@)"),
            reply.arguments().value(0).value<QDBusVariant>().variant().toString());
        if (!QDBusConnection::sessionBus().connect(kService, kPath, QString::fromLatin1(kInterface),
                                                   QStringLiteral("Activated"), this,
                                                   SLOT(onActivated(QDBusMessage))))
            log(QStringLiteral("The desktop's shortcut presses cannot be heard: %@"),
                QDBusConnection::sessionBus().lastError().message());
    } else {
        // Kept for the message of later isOffered calls, which do not ask again.
        m_offeredError = reply.errorName();
        log(QStringLiteral("The desktop offers no global shortcuts (%@)"), m_offeredError);
    }
}

// The first call may block for up to kOfferedTimeoutMs, 15 seconds; later ones answer from
// m_offered, a no included.
bool PortalGlobalShortcuts::isOffered(Error* error) {
    if (!m_offered) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        takeOfferedAnswer(bus.isConnected()
                              ? bus.call(offeredQuestion(), QDBus::Block, kOfferedTimeoutMs)
                              : noBus());
    }
    if (*m_offered)
        return true;
    return fail(error, kDisplayErrorDomain, kNoGlobalShortcuts,
                QStringLiteral("This desktop lets no program have global keys (%1); a desktop "
                               "shortcut can run the capture command instead.")
                    .arg(m_offeredError));
}

// The callback runs before this returns when the answer is known or there is no bus, and otherwise
// later from the event loop. Callers must cope with both.
void PortalGlobalShortcuts::askOffered(std::function<void(bool offered)> answered) {
    if (m_offered)
        return answered(*m_offered);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        takeOfferedAnswer(noBus());
        return answered(false);
    }
    // Both the watcher's parent and the connection's context are this object, so destroying it
    // drops the question and the callback is not called.
    auto* watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(offeredQuestion(), kOfferedTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, answered = std::move(answered)] {
                watcher->deleteLater();
                // A question asked in between, waiting, may have had its answer first.
                if (!m_offered)
                    takeOfferedAnswer(watcher->reply());
                answered(*m_offered);
            });
}

// Setting an identifier again replaces its description and trigger. The portal has to have been
// found to offer shortcuts before this, as scheduleBind does nothing until then.
void PortalGlobalShortcuts::setShortcut(const QString& identifier, const QString& description,
                                        const QString& trigger) {
    m_shortcuts.insert(identifier, Shortcut{description, trigger});
    scheduleBind();
}

// An unknown identifier causes no bind.
void PortalGlobalShortcuts::removeShortcut(const QString& identifier) {
    if (m_shortcuts.remove(identifier))
        scheduleBind();
}

// Stored flags 0x1200 with key code 1 give "LOGO+SHIFT+s". The key is named by its US position,
// whatever layout is in use.
QString PortalGlobalShortcuts::triggerForCombo(quint64 storedFlags, qint64 keyCode) {
    // In the fixed order of the texts shown: Super, Alt, Shift, Ctrl.
    QStringList parts;
    if (storedFlags & StoredModifier::kControl)
        parts << QStringLiteral("LOGO");
    if (storedFlags & StoredModifier::kOption)
        parts << QStringLiteral("ALT");
    if (storedFlags & StoredModifier::kShift)
        parts << QStringLiteral("SHIFT");
    if (storedFlags & StoredModifier::kCommand)
        parts << QStringLiteral("CTRL");
    const QString key = KeyTable::usLayoutKeySymName(keyCode);
    // Modifiers alone make no trigger. bind() leaves an empty trigger out, so the shortcut is then
    // offered without a preferred key.
    if (key.isEmpty())
        return {};
    parts << key;
    return parts.join(QLatin1Char('+'));
}

// Only the first change starts the timer. Later ones before it fires just alter m_shortcuts, which
// is read when the bind is made, so five calls in a row lead to one bind.
void PortalGlobalShortcuts::scheduleBind() {
    if (m_bindScheduled || !m_offered.value_or(false))
        return;
    m_bindScheduled = true;
    // Every key of a launch or a changed preference goes in one bind.
    QTimer::singleShot(0, this, [this] {
        m_bindScheduled = false;
        if (m_sessionRequest.isPending())
            return; // bound once the session is there
        // m_session is still empty after a failed or refused attempt, so a later change can lead
        // here again.
        if (m_session.isEmpty())
            return createSession();
        if (m_bindRequest.isPending()) {
            // The list already sent lacks the newest change. onBindResponse sees this flag and
            // binds once more; several changes while waiting still cost one extra bind.
            m_bindAgain = true;
            return;
        }
        bind();
    });
}

// The reply to the call brings only the request's path. The session itself arrives in
// onSessionResponse.
void PortalGlobalShortcuts::createSession() {
    const QString token = m_sessionRequest.start();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QString::fromLatin1(kInterface), QStringLiteral("CreateSession"));
    // Two separate tokens: one names the request that answers this call, the other the session
    // that it creates.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), PortalRequest::newToken()}};
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            log(QStringLiteral("The desktop's shortcuts session could not be made: %@"),
                reply.error().message());
            // A request left pending would make every later scheduleBind return without doing
            // anything.
            m_sessionRequest.stop();
            return;
        }
        m_sessionRequest.follow(reply.value().path());
    });
}

void PortalGlobalShortcuts::onSessionResponse(uint response, const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    // The handle comes as a string from most portals, as an object path from some.
    const QString session = handle.canConvert<QDBusObjectPath>()
                                ? handle.value<QDBusObjectPath>().path()
                                : handle.toString();
    // Response 0 means success. On anything else m_session stays empty and nothing is bound.
    if (response != 0 || session.isEmpty()) {
        log(QStringLiteral("The desktop refused a shortcuts session (answer %d)"), response);
        return;
    }
    // Set before bind(), which puts it in its call. The bind takes in all shortcuts set while the
    // session was being made.
    m_session = session;
    bind();
}

// Sends the whole current set each time, not the difference from the last bind. Needs m_session to
// be set.
void PortalGlobalShortcuts::bind() {
    PortalShortcuts shortcuts;
    QStringList ids = m_shortcuts.keys();
    // Sorted so that the same shortcuts are sent in the same order each time.
    ids.sort();
    for (const QString& id : ids) {
        // value() returns a copy, which the reference keeps alive for this pass of the loop.
        const Shortcut& shortcut = m_shortcuts.value(id);
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        if (!shortcut.trigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.trigger);
        shortcuts << PortalShortcut{id, properties};
    }
    const QString token = m_bindRequest.start();
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QString::fromLatin1(kInterface), QStringLiteral("BindShortcuts"));
    // The portal checks argument types, so the session goes as an object path and the shortcuts as
    // the registered list type; a plain string for the session would give the call another
    // signature.
    call << QVariant::fromValue(QDBusObjectPath(m_session)) << QVariant::fromValue(shortcuts)
         << QString() << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError()) {
            log(QStringLiteral("The desktop did not bind the shortcuts: %@"),
                reply.error().message());
            // As with the session: while the request counted as pending, scheduleBind would only
            // set m_bindAgain and wait for an answer.
            m_bindRequest.stop();
            return;
        }
        m_bindRequest.follow(reply.value().path());
    });
}

void PortalGlobalShortcuts::onBindResponse(uint response, const QVariantMap& results) {
    if (response != 0) {
        log(QStringLiteral("The desktop refused the shortcuts (answer %d)"), response);
    } else {
        // What the desktop (or the person, in its dialog) chose for each.
        PortalShortcuts bound;
        const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
        // Qt hands over nested D-Bus values still packed, and the reading operator above unpacks
        // them. If the entry is absent, the list stays empty and 0 shortcuts are logged.
        if (shortcuts.canConvert<QDBusArgument>())
            shortcuts.value<QDBusArgument>() >> bound;
        QStringList told;
        for (const PortalShortcut& shortcut : bound)
            told << shortcut.identifier + QLatin1Char('=') +
                        shortcut.properties.value(QStringLiteral("trigger_description")).toString();
        log(QStringLiteral("The desktop bound %d shortcuts: %@"), int(bound.size()),
            told.join(QStringLiteral(", ")));
    }
    // Runs after a refusal too, since the waiting change has not been sent yet. The flag is
    // cleared before binding, so the answer to that bind does not start another.
    if (std::exchange(m_bindAgain, false))
        bind();
}

void PortalGlobalShortcuts::onActivated(const QDBusMessage& message) {
    // (session, shortcut, timestamp, options); anything else is not the portal's.
    const QVariantList arguments = message.arguments();
    if (arguments.size() < 2)
        return;
    // An argument of another type gives an empty path, which the check below drops.
    const QString session = arguments.at(0).value<QDBusObjectPath>().path();
    const QString identifier = arguments.at(1).toString();
    // The subscription names no session, so the session is compared here. The identifier is
    // checked as well, because a removed shortcut can stay bound on the desktop until the next
    // bind is done.
    if (session.isEmpty() || session != m_session || !m_shortcuts.contains(identifier))
        return;
    if (m_activated)
        m_activated(identifier);
}

} // namespace Platform::Display
