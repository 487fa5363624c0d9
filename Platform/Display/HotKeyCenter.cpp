/*
 * Runs handlers on the main event loop when global key combinations are pressed, using passive X
 * grabs or, in a Wayland session, the desktop's portal. Every registration passes through
 * registerCombo, which checks it, drops the identifier's earlier entry and picks one of the two
 * ways. X events come from Qt's native filter or from a connection of our own and meet in
 * handleEvent, which matches them against m_entries and queues the handlers. m_keys remembers each
 * pressed hot key so that repeats start nothing. All of this state belongs to the main thread.
 */
#include "Platform/Display/HotKeyCenter.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/PortalGlobalShortcuts.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Display/XKeyboard.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>

namespace Platform::Display {

namespace {

constexpr int kBadAccess = 10;
// A grabbed key whose release never reached us (another grab of ours took the keyboard and
// let it go while the key was down) counts as released this long after its last press or
// repeat: longer than any repeat delay a desktop offers, so a held key never fires again.
constexpr quint32 kHeldKeyForgottenAfterMs = 2500;

// False as well while no QCoreApplication exists, so registering before the application is made is
// refused. The code behind this check can therefore use the instance without testing it.
bool onMainThread() {
    auto* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

QString comboText(const KeyCombo& combo) {
    return StringForStoredFlagsAndKeyCode(combo.flags, combo.keyCode);
}

} // namespace

class HotKeyCenter::EventFilter : public QAbstractNativeEventFilter {
public:
    explicit EventFilter(HotKeyCenter& center) : m_center(center) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // The message may be read as an xcb event only under this type name; other platforms pass
        // other structures.
        if (eventType != "xcb_generic_event_t")
            return false;
        return m_center.handleEvent(message);
    }

private:
    HotKeyCenter& m_center;
};

HotKeyCenter& HotKeyCenter::shared() {
    static HotKeyCenter center;
    return center;
}

HotKeyCenter::HotKeyCenter() = default;

HotKeyCenter::~HotKeyCenter() {
    // The shared instance is a static and may outlive the application object, in which case there
    // is nothing left to remove the filter from.
    if (m_filter && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_filter.get());
}

// Called at each X registration and cheap once connected. A failure leaves m_connection empty, so
// the next registration tries again, though the log line is written once per process.
bool HotKeyCenter::connect(Error* error) {
    if (m_connection && m_connection->connection())
        return true;
    m_connection = XConnection::forProcess(error);
    if (!m_connection || !m_connection->connection()) {
        m_connection.reset();
        static bool told = false;
        if (!told) {
            told = true;
            log(QStringLiteral("No X server: global hot keys are off"));
        }
        // An error already filled in by forProcess is more precise and is kept; the general one is
        // for when it left none.
        if (error && error->code == 0)
            fail(error, kDisplayErrorDomain, kNoDisplay,
                 QStringLiteral("No X server for global hot keys."));
        return false;
    }
    m_keyboard = XKeyboard::forProcess();
    if (!m_keyboard)
        m_keyboard = std::make_shared<XKeyboard>(m_connection);
    // Events have one reader per connection. On Qt's connection Qt reads them and the filter looks
    // on; on our own, the notifier wakes us when the socket has data.
    if (m_connection->isQtConnection()) {
        if (!m_filter) {
            m_filter = std::make_unique<EventFilter>(*this);
            QCoreApplication::instance()->installNativeEventFilter(m_filter.get());
        }
    } else if (!m_notifier) {
        m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection->connection()),
                                         QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(m_notifier, &QSocketNotifier::activated, m_notifier,
                         [this] { drainOwnConnection(); });
    }
    return true;
}

bool HotKeyCenter::registerHotKey(const QString& identifier, const KeyCombo& combo, Handler handler,
                                  Error* error) {
    return registerCombo(identifier, identifier, combo, std::move(handler), false, error);
}

bool HotKeyCenter::registerHotKey(const QString& identifier, const QString& description,
                                  const KeyCombo& combo, Handler handler, Error* error) {
    return registerCombo(identifier, description, combo, std::move(handler), false, error);
}

bool HotKeyCenter::registerKeyAlone(const QString& identifier, qint64 keyCode, Handler handler,
                                    Error* error) {
    return registerCombo(identifier, identifier, KeyCombo{keyCode, 0}, std::move(handler), true,
                         error);
}

PortalGlobalShortcuts* HotKeyCenter::portal() {
    // The session's kind is settled once, so all entries of the process go the same way, portal or
    // grabs.
    if (!m_wayland)
        m_wayland = DisplayServer::detect() == DisplayServer::Kind::Wayland;
    if (!*m_wayland)
        return nullptr;
    if (!m_portal)
        m_portal = std::make_unique<PortalGlobalShortcuts>([this](const QString& identifier) {
            // The entry is looked up when the shortcut fires, not captured beforehand, so one that
            // was unregistered or replaced meanwhile never runs its old handler.
            const auto found = m_entries.constFind(identifier);
            if (found == m_entries.constEnd() || !found->handler)
                return;
            // As under X11: the handler runs on its own turn of the loop, never inside the
            // bus's delivery.
            QTimer::singleShot(0, QCoreApplication::instance(), found->handler);
        });
    return m_portal.get();
}

bool HotKeyCenter::registerWithPortal(PortalGlobalShortcuts& portal, const QString& identifier,
                                      const QString& description, const KeyCombo& combo,
                                      Handler handler, bool alone, Error* error) {
    // The portal way has three states: not asked, asked but unanswered, and answered. Before the
    // answer a combination is just stored and true is returned; afterwards it is bound or refused
    // at once.
    if (alone)
        return fail(error, kDisplayErrorDomain, kNotX11,
                    QStringLiteral("A key alone cannot be held on a Wayland desktop."));
    // A portal started on demand may take long to answer, or never: the question is asked
    // once without waiting, and the keys registered before its answer wait for it.
    if (!m_portalOffers && !m_portalAsked) {
        m_portalAsked = true;
        portal.askOffered([this](bool offered) { takePortalAnswer(offered); });
    }
    if (m_portalOffers && !*m_portalOffers)
        return portal.isOffered(error); // answered already: the refusal, without asking again
    // The Grab stays empty because no X key is taken here. unregisterHotKey returns through
    // m_portal before it would use it.
    m_entries.insert(identifier, Entry{combo, Grab{}, std::move(handler), description});
    if (m_portalOffers)
        portal.setShortcut(identifier, description,
                           PortalGlobalShortcuts::triggerForCombo(combo.flags, combo.keyCode));
    return true;
}

void HotKeyCenter::takePortalAnswer(bool offered) {
    m_portalOffers = offered;
    if (offered) {
        for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
            m_portal->setShortcut(
                it.key(), it->description,
                PortalGlobalShortcuts::triggerForCombo(it->combo.flags, it->combo.keyCode));
        return;
    }
    // These registrations have already returned true, so the log is what tells of their loss.
    // After the clear, hotKeyCombo and identifiers no longer report them.
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        log(QStringLiteral("The hot key %@ (%@) is not held: the desktop offers no global keys"),
            it.key(), comboText(it->combo));
    m_entries.clear();
}

bool HotKeyCenter::registerCombo(const QString& identifier, const QString& description,
                                 const KeyCombo& combo, Handler handler, bool alone, Error* error) {
    if (!onMainThread()) {
        log(QStringLiteral("Refused to register the hot key %@ off the main thread"), identifier);
        return fail(error, kDisplayErrorDomain, kWrongThread,
                    QStringLiteral("Hot keys are registered on the main thread only."));
    }
    // The old entry goes before the new combination is checked, so a refused replacement leaves
    // the identifier with no hot key at all.
    unregisterHotKey(identifier);
    // registerKeyAlone passes flags of 0, which the second test would refuse for want of a
    // modifier; for it a key code of 0 or more is enough.
    if (alone ? combo.keyCode < 0
              : (!combo.isValidHotKey() || !(combo.flags & StoredModifier::kAll))) {
        return fail(error, kDisplayErrorDomain, kInvalidHotKey,
                    QStringLiteral("The key combination (%1, %2) has no key or no modifier.")
                        .arg(combo.keyCode)
                        .arg(combo.flags));
    }
    const auto keycode = KeyTable::xKeycodeForKeyCode(combo.keyCode);
    if (!keycode) {
        log(QStringLiteral("The key code %d of hot key %@ is not in the key table; not registered"),
            combo.keyCode, identifier);
        return fail(error, kDisplayErrorDomain, kUnknownKeyCode,
                    QStringLiteral("The key code %1 names no key.").arg(combo.keyCode));
    }
    // The key table has been consulted by now, so an unknown key code is refused under Wayland
    // too, although the X keycode is used just for grabs.
    if (PortalGlobalShortcuts* shortcuts = portal())
        return registerWithPortal(*shortcuts, identifier, description, combo, std::move(handler),
                                  alone, error);
    if (!connect(error))
        return false;
    const Grab wanted{*keycode, xModifiersFromStored(combo.flags, m_keyboard->masks())};
    // When another identifier already holds the same grab, no request is sent: the entry shares
    // it, and handleEvent runs both handlers.
    if (!grabHeldByOthers(wanted, identifier)) {
        if (const int xError = grab(wanted)) {
            log(QStringLiteral("The hot key %@ (%@) is held by another program (X error %d)"),
                identifier, comboText(combo), xError);
            Error refusal{kDisplayErrorDomain,
                          kGrabRefused,
                          QStringLiteral("%1 is in use by another program.").arg(comboText(combo)),
                          {},
                          {{QString::fromLatin1(kXErrorCodeKey), xError}}};
            return fail(error, refusal);
        }
    }
    m_entries.insert(identifier, Entry{combo, wanted, std::move(handler), description});
    return true;
}

void HotKeyCenter::unregisterHotKey(const QString& identifier) {
    if (!onMainThread()) {
        log(QStringLiteral("Refused to unregister the hot key %@ off the main thread"), identifier);
        return;
    }
    const auto found = m_entries.find(identifier);
    if (found == m_entries.end())
        return;
    // Copied out because erasing the entry ends the life of what found points to.
    const Grab grab = found->grab;
    m_entries.erase(found);
    if (m_portal) {
        m_portal->removeShortcut(identifier);
        return;
    }
    // The entry is already erased, so a match belongs to another identifier that still needs the
    // grab. The last one to go releases it.
    if (!grabHeldByOthers(grab, {}))
        ungrab(grab);
}

std::optional<KeyCombo> HotKeyCenter::hotKeyCombo(const QString& identifier) const {
    const auto found = m_entries.constFind(identifier);
    if (found == m_entries.constEnd())
        return std::nullopt;
    return found->combo;
}

QStringList HotKeyCenter::identifiers() const {
    return m_entries.keys();
}

bool HotKeyCenter::grabHeldByOthers(const Grab& grab, const QString& except) const {
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        if (it.key() != except && it->grab == grab)
            return true;
    return false;
}

int HotKeyCenter::grab(const Grab& wanted) {
    xcb_connection_t* c = m_connection->connection();
    const quint16 numLock = m_keyboard->masks().numLock;
    // A passive grab matches the modifier state exactly, so Caps Lock or Num Lock being on would
    // hide the key. All four mixtures are taken. If no key carries Num Lock its mask is 0 and two
    // variants repeat, which X allows within one client.
    const quint16 variants[4] = {0, kXLockMask, numLock,
                                 static_cast<quint16>(kXLockMask | numLock)};
    xcb_void_cookie_t cookies[4];
    // All four requests go out before the first answer is awaited, which saves round trips. Each
    // cookie must then be checked, and the first error found is the one reported.
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_grab_key_checked(
            c, 0, m_connection->root(), wanted.modifiers | variants[i],
            static_cast<xcb_keycode_t>(wanted.keycode), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    int xError = 0;
    for (auto& cookie : cookies) {
        if (xcb_generic_error_t* e = xcb_request_check(c, cookie)) {
            if (xError == 0)
                xError = e->error_code;
            std::free(e);
        }
    }
    if (xError != 0)
        ungrab(wanted); // never half a hot key: the variants we did get go again
    // Waiting for the answers can make xcb read events into its own queue. The socket then has
    // nothing more to read and the notifier stays silent, so they are handled here.
    drainOwnConnection();
    return xError;
}

void HotKeyCenter::ungrab(const Grab& grab) {
    xcb_connection_t* c = m_connection ? m_connection->connection() : nullptr;
    if (!c)
        return;
    // The Num Lock mask must still be the one used when grabbing, or two of the variants would
    // stay held.
    const quint16 numLock = m_keyboard->masks().numLock;
    const quint16 variants[4] = {0, kXLockMask, numLock,
                                 static_cast<quint16>(kXLockMask | numLock)};
    xcb_void_cookie_t cookies[4];
    for (int i = 0; i < 4; ++i)
        cookies[i] = xcb_ungrab_key_checked(c, static_cast<xcb_keycode_t>(grab.keycode),
                                            m_connection->root(), grab.modifiers | variants[i]);
    // The check returns null on success, which free accepts; errors are dropped, since there is
    // nothing to undo.
    for (auto& cookie : cookies)
        std::free(xcb_request_check(c, cookie));
    drainOwnConnection();
}

void HotKeyCenter::reloadMapping() {
    // Masks and keycodes may have moved: take every grab again under the new map.
    QList<QString> identifiers = m_entries.keys();
    // A copy, because unregistering empties m_entries while the combinations and handlers are
    // needed for the second loop.
    QHash<QString, Entry> entries = m_entries;
    for (const QString& identifier : identifiers)
        unregisterHotKey(identifier);
    // Must follow the releases: ungrab reads the Num Lock mask from m_keyboard. Had it moved from
    // 0x10 to 0x20 first, the variants grabbed with 0x10 would not be let go.
    m_keyboard->reload();
    for (const QString& identifier : identifiers) {
        Error error;
        const Entry& entry = entries[identifier];
        if (!registerHotKey(identifier, entry.combo, entry.handler, &error))
            log(QStringLiteral("The hot key %@ was lost with the keyboard mapping: %@"), identifier,
                error.message);
    }
}

bool HotKeyCenter::handleEvent(const void* message) {
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client with SendEvent; without it the type
    // compares equal either way.
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto* mapping = static_cast<const xcb_mapping_notify_event_t*>(message);
        // A change to the pointer's button order moves no key, so the grabs can stay.
        if (mapping->request != XCB_MAPPING_POINTER && m_keyboard) {
            // After Qt has read the new map too; the grabs are taken again on the main loop.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [this] { reloadMapping(); }, Qt::QueuedConnection);
        }
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        // Whichever window of ours it reaches: only the key's state is read, Qt still gets it.
        const auto* release = static_cast<const xcb_key_release_event_t*>(message);
        // isRepeatedPress alone adds keys here, so the release of a key that never fired a hot key
        // finds nothing.
        const auto key = m_keys.find(release->detail);
        if (key != m_keys.end()) {
            key->down = false;
            key->released = release->time;
        }
        return false;
    }
    if (type != XCB_KEY_PRESS || !m_keyboard)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    // The grabs are on one root window; a press on another screen's root is not ours.
    if (!m_connection || press->root != m_connection->root())
        return false;
    const quint16 ignored = kXLockMask | m_keyboard->masks().numLock;
    // The low eight bits are the modifiers; pointer buttons and the keyboard group lie above them.
    // With Num Lock at 0x10, Control pressed under it arrives as 0x14 and is compared as 0x04.
    const quint16 modifiers = press->state & 0xff & ~ignored;
    QList<Handler> fired;
    QString text;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        if (it->grab.keycode == press->detail && it->grab.modifiers == modifiers) {
            fired.append(it->handler);
            if (text.isEmpty())
                text = comboText(it->combo);
        }
    if (fired.isEmpty())
        return false;
    // A repeat is swallowed as well: returning true keeps it from Qt, so no window of ours sees it
    // as typing.
    if (isRepeatedPress(press->detail, press->time, text))
        return true;
    // Queued copies run after this event is done, so a handler may register or unregister keys
    // while no loop over m_entries is under way.
    for (const Handler& handler : fired) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handler = handler] {
                if (handler)
                    handler();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// Presses at 1000, 1660 and 1700 ms lie 660 and 40 ms apart, so the last two are repeats. If the
// release was lost, a press at 4200 comes 2500 ms after the last one and counts as new. The
// unsigned difference stays right when server time wraps: from 0xFFFFFF00 to 0x100 is 512 ms.
bool HotKeyCenter::isRepeatedPress(int keycode, quint32 time, const QString& text) {
    // The first press of a key creates its state with all zeros; the test for a nonzero lastPress
    // keeps that from passing as a release at time 0.
    KeyState& key = m_keys[keycode];
    // Qt's connection asks for presses alone while a key repeats; a connection that did not
    // gets each repeat as a release and a press stamped with the same time.
    const bool repeated = (key.down && quint32(time - key.lastPress) < kHeldKeyForgottenAfterMs) ||
                          (!key.down && key.released == time && key.lastPress != 0);
    if (repeated) {
        if (!key.repeatTold) {
            key.repeatTold = true;
            log(QStringLiteral("The hot key %@ is held down: its repeats start nothing"), text);
        }
    } else {
        key.repeatTold = false;
    }
    key.down = true;
    // Updated on repeats too, so the limit runs from the latest repeat and a key may be held for
    // any length of time.
    key.lastPress = time;
    return repeated;
}

void HotKeyCenter::drainOwnConnection() {
    // Polling Qt's connection here would take events away from Qt, so only a connection of our own
    // is drained.
    if (!m_connection || m_connection->isQtConnection())
        return;
    xcb_connection_t* c = m_connection->connection();
    if (!c)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handleEvent(event);
        // xcb hands over each event as allocated memory that the caller must free; the handlers
        // queued by handleEvent keep no pointer to it.
        std::free(event);
    }
}

} // namespace Platform::Display
