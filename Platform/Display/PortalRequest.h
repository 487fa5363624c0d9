#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace Platform::Display {

// One call of the desktop portal that answers through a Request object's Response signal, as
// the portal's asynchronous calls do. The Request's path follows from our bus name and the
// call's handle token, so it is listened on before the call is sent and an answer that comes
// before the call's own reply is not missed; older portals choose the path themselves and
// name it in the reply, which follow() takes. Answered once: the request stops listening
// before it emits answered().
class PortalRequest : public QObject {
    Q_OBJECT
public:
    explicit PortalRequest(QObject* parent = nullptr);
    ~PortalRequest() override;

    // Forgets any earlier request and listens for a new one; the token goes into the call's
    // options as "handle_token".
    QString start();
    // The Request path the call's reply named. Ignored once answered or stopped.
    void follow(const QString& path);
    // Stops listening; an answer that comes later is not taken.
    void stop();
    // Listening, not yet answered.
    bool isPending() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    // A token for the portal's handle and session options.
    static QString newToken();

    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

Q_SIGNALS:
    // The portal's answer: 0 granted (with the call's results), 1 cancelled by the person,
    // 2 ended otherwise (refused, failed).
    void answered(uint response, const QVariantMap& results);

private Q_SLOTS:
    void onResponse(uint response, const QVariantMap& results);

private:
    void listen(const QString& path);

    QString m_path;
};

} // namespace Platform::Display
