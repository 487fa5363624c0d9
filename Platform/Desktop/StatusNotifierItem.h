#pragma once

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>

namespace Platform {

class StatusNotifierItemAdaptor;

// An item in a StatusNotifierItem host: the panels of KDE, of GNOME with the app-indicator
// extension, of waybar and others, which show the items that register with the session
// bus's "org.kde.StatusNotifierWatcher". Unlike Qt's own tray icon on that protocol, it hands
// on where the click was: such hosts say nothing else of where the item is shown. The item
// has no exported menu, so hosts ask it for its menu with a position too. Main thread only.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // Whether the session bus has a watcher that a host has registered with: only then does
    // an item show anywhere.
    static bool hostAvailable();

    // `id` names the program to the host (stable across runs).
    explicit StatusNotifierItem(const QString& id, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item and registers it with the watcher, and again whenever a watcher
    // appears later (a panel restarted). False when the bus refused the export.
    bool show();
    // Unregisters by dropping the item's bus name.
    void hide();
    bool isShown() const { return m_shown; }
    // The bus name the item is registered under.
    QString serviceName() const { return m_serviceName; }

    void setIcon(const QImage& image);
    void setToolTip(const QString& text);

    // For the adaptor: the properties the host reads.
    QString id() const { return m_id; }
    QString toolTip() const { return m_toolTip; }
    QImage icon() const { return m_icon; }

    // Hosts give positions in the display server's pixels; these are Qt's global
    // coordinates. A host that cannot tell (some give 0, 0) gives the pointer's place.
    static QPoint qtPointForHostPoint(int x, int y);

signals:
    // A primary (left) click at that point.
    void activated(const QPoint& globalPoint);
    // A secondary (right) click, asking for the item's menu there.
    void contextMenuRequested(const QPoint& globalPoint);

private:
    void registerWithWatcher();

    QString m_id;
    QString m_serviceName;
    QString m_toolTip;
    QImage m_icon;
    bool m_shown = false;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    QObject* m_watcherWatch = nullptr;
};

} // namespace Platform
