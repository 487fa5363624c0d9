#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/KeyTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace Platform::Display {

class PortalGlobalShortcuts;
class XConnection;
class XKeyboard;

// The process's global hot keys: each is a passive key grab on the X root window, under an
// identifier of the caller's choice, and a handler run on the main thread when the
// combination is pressed anywhere on the desktop. The grab covers the combination with and
// without Caps Lock and Num Lock. Key presses arrive through Qt's native event filter on
// Qt's connection; a process without one reads its own connection's events.
//
// A handler runs once a press: the presses the server repeats while the key stays down
// (every 40 ms after 660 ms by default, or a press and its repeat queued together on a busy
// machine) start nothing, whether they come as presses alone or each after a release of the
// same time.
//
// Register and unregister on the main thread only: the connection's requests and the table
// are not guarded for other threads, and a call from another thread is refused.
class HotKeyCenter {
public:
    using Handler = std::function<void()>;

    static HotKeyCenter& shared();
    ~HotKeyCenter();
    HotKeyCenter(const HotKeyCenter&) = delete;
    HotKeyCenter& operator=(const HotKeyCenter&) = delete;

    // Replaces what is registered under `identifier`. Refused with an error, and nothing
    // registered: a combination that is not a valid hot key (kInvalidHotKey), a key code
    // missing from the key table (kUnknownKeyCode), a call from another thread
    // (kWrongThread), no X server (kNoDisplay), and a combination another client has grabbed
    // (kGrabRefused, with X's BadAccess under kXErrorCodeKey). The same combination may be
    // registered under several identifiers of this process; each handler runs.
    bool registerHotKey(const QString& identifier, const KeyCombo& combo, Handler handler,
                        Error* error = nullptr);
    // The same, with the words a desktop shows for the key in its own settings where the
    // desktop holds the keys (Wayland's global-shortcuts portal); the identifier otherwise.
    //
    // Under Wayland no program may grab a key: the combinations go to the portal as the
    // preferred triggers of its shortcuts, bound together on the next turn of the loop, and
    // each Activated runs its handler. Whether the portal offers shortcuts is asked at the
    // first registration without waiting: until it answers, a combination is accepted and
    // kept, and bound with the others when it answers. A desktop without the portal lets the
    // kept ones go then (each logged), and refuses every later combination
    // (kNoGlobalShortcuts), as it refuses a key alone (kNotX11).
    bool registerHotKey(const QString& identifier, const QString& description,
                        const KeyCombo& combo, Handler handler, Error* error = nullptr);
    // A key without modifiers (Escape during a capture's countdown), refused and registered
    // as registerHotKey does. It takes the key from every other program: hold it only for
    // a moment that belongs to this process.
    bool registerKeyAlone(const QString& identifier, qint64 keyCode, Handler handler,
                          Error* error = nullptr);
    // Does nothing for an identifier with nothing registered.
    void unregisterHotKey(const QString& identifier);
    std::optional<KeyCombo> hotKeyCombo(const QString& identifier) const;
    QStringList identifiers() const;

private:
    HotKeyCenter();
    struct Grab {
        int keycode = 0;
        quint16 modifiers = 0;
        friend bool operator==(const Grab&, const Grab&) = default;
    };
    struct Entry {
        KeyCombo combo;
        Grab grab;
        Handler handler;
        // What a desktop that holds the keys shows for it.
        QString description;
    };
    // A grabbed key as last seen, in server time.
    struct KeyState {
        bool down = false;
        bool repeatTold = false;
        quint32 lastPress = 0;
        quint32 released = 0;
    };
    class EventFilter;
    friend class EventFilter;

    bool connect(Error* error);
    bool registerCombo(const QString& identifier, const QString& description, const KeyCombo& combo,
                       Handler handler, bool alone, Error* error);
    // The portal's shortcuts when the session runs Wayland, made at the first registration;
    // null under X11.
    PortalGlobalShortcuts* portal();
    bool registerWithPortal(PortalGlobalShortcuts& portal, const QString& identifier,
                            const QString& description, const KeyCombo& combo, Handler handler,
                            bool alone, Error* error);
    // The portal's answer to whether it offers shortcuts: binds or lets go what waited for it.
    void takePortalAnswer(bool offered);
    // X's error code, 0 when all four variants were grabbed.
    int grab(const Grab& grab);
    void ungrab(const Grab& grab);
    bool grabHeldByOthers(const Grab& grab, const QString& except) const;
    // True when the event was one of our combinations.
    bool handleEvent(const void* event);
    // Notes the press of a grabbed key; true when it is the server repeating a key held down.
    bool isRepeatedPress(int keycode, quint32 time, const QString& text);
    void drainOwnConnection();
    void reloadMapping();

    std::shared_ptr<XConnection> m_connection;
    std::shared_ptr<XKeyboard> m_keyboard;
    std::unique_ptr<EventFilter> m_filter;
    QSocketNotifier* m_notifier = nullptr;
    QHash<QString, Entry> m_entries;
    std::optional<bool> m_wayland;
    std::unique_ptr<PortalGlobalShortcuts> m_portal;
    bool m_portalAsked = false;
    std::optional<bool> m_portalOffers;
    QHash<int, KeyState> m_keys;
};

} // namespace Platform::Display
