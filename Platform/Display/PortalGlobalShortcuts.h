#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/PortalRequest.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QDBusMessage;

namespace Platform::Display {

// Global keys through the desktop portal's GlobalShortcuts interface, the way a Wayland
// desktop that offers it (KDE Plasma 5.27 and later) lets a program have keys at all: one
// session, every shortcut bound in it with our combination as the preferred trigger (the
// desktop may let the person choose another), and the portal's Activated signal for each
// press. The set is bound again on the next turn of the loop after any change.
class PortalGlobalShortcuts : public QObject {
    Q_OBJECT
public:
    using Activation = std::function<void(const QString& identifier)>;

    explicit PortalGlobalShortcuts(Activation activated, QObject* parent = nullptr);
    ~PortalGlobalShortcuts() override;

    // Whether the session's portal offers global shortcuts; asked once, then remembered.
    // Without them the error says so (kNoGlobalShortcuts) and nothing can be bound.
    bool isOffered(Error* error = nullptr);
    // The same question without waiting for the portal: `answered` runs on this object's
    // thread once it answers or the question times out (taken as not offered), at once when
    // the answer is known already; not at all once this object is gone.
    void askOffered(std::function<void(bool offered)> answered);

    void setShortcut(const QString& identifier, const QString& description, const QString& trigger);
    void removeShortcut(const QString& identifier);
    QStringList identifiers() const { return m_shortcuts.keys(); }
    // The session's object path once the portal made it; empty before.
    QString sessionPath() const { return m_session; }

    // A combination in the shortcuts' trigger form: "LOGO+SHIFT+s" (Control, which is Super
    // here, is LOGO; Command, which is Ctrl, is CTRL; Option is ALT); empty for a key code
    // missing from the key table.
    static QString triggerForCombo(quint64 storedFlags, qint64 keyCode);

    static constexpr const char* kInterface = "org.freedesktop.portal.GlobalShortcuts";

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);

private:
    struct Shortcut {
        QString description;
        QString trigger;
    };
    void scheduleBind();
    void createSession();
    void bind();
    void onSessionResponse(uint response, const QVariantMap& results);
    void onBindResponse(uint response, const QVariantMap& results);
    void takeOfferedAnswer(const QDBusMessage& reply);

    Activation m_activated;
    QHash<QString, Shortcut> m_shortcuts;
    std::optional<bool> m_offered;
    QString m_offeredError;
    QString m_session;
    PortalRequest m_sessionRequest;
    PortalRequest m_bindRequest;
    bool m_bindScheduled = false;
    bool m_bindAgain = false;
};

} // namespace Platform::Display
