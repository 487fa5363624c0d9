/*
 * Puts a tray icon on the session bus and turns a host's clicks into Qt signals. The item holds
 * the icon, tool tip and id; an adaptor, its child, presents them as D-Bus properties worked out
 * afresh at each read, so a change is stored first and then announced by a signal. show() exports
 * the object, takes a bus name and registers that name with the watcher, and hide() undoes this.
 * Click positions pass through qtPointForHostPoint() before they reach the item's signals.
 */
#include "Platform/Desktop/StatusNotifierItem.h"

#include "Platform/Core/Log.h"
#include "Platform/Desktop/Screens.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QtEndian>

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");

// One picture of an icon: width, height and ARGB32 pixels in network byte order.
struct IconPixmap {
    int width = 0;
    int height = 0;
    // Row after row from the top without padding, four bytes a pixel in the order A, R, G, B:
    // width * height * 4 bytes in all.
    QByteArray bytes;
};
using IconPixmaps = QList<IconPixmap>;

struct ToolTipValue {
    QString iconName;
    IconPixmaps pixmaps;
    QString title;
    QString description;
};

} // namespace

// These must stand at global scope, so the unnamed namespace closes above and opens again below.
Q_DECLARE_METATYPE(IconPixmap)
Q_DECLARE_METATYPE(IconPixmaps)
Q_DECLARE_METATYPE(ToolTipValue)

namespace {

// The order and types of the fields are the wire format: two ints and a byte array in a structure,
// signature (iiay). Without beginStructure() they would go out as three separate values.
QDBusArgument& operator<<(QDBusArgument& argument, const IconPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Reads in the same order as the writer above. The item itself just sends, but
// qDBusRegisterMetaType() needs both directions.
const QDBusArgument& operator>>(const QDBusArgument& argument, IconPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

// Sent as (sa(iiay)ss): the pixmaps inside go through the operator for IconPixmap above.
QDBusArgument& operator<<(QDBusArgument& argument, const ToolTipValue& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTipValue& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

void registerTypes() {
    static const bool done = [] {
        qDBusRegisterMetaType<IconPixmap>();
        qDBusRegisterMetaType<IconPixmaps>();
        qDBusRegisterMetaType<ToolTipValue>();
        return true;
    }();
    (void)done;
}

IconPixmaps pixmapsOf(const QImage& image) {
    if (image.isNull())
        return {};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    IconPixmap pixmap;
    pixmap.width = argb.width();
    pixmap.height = argb.height();
    // Widened before multiplying, so the product is not computed in int. A 22 by 22 icon takes 22
    // * 22 * 4 = 1936 bytes.
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        // A pixel is one number, 0xAARRGGBB; 0xFF112233 goes out as the bytes FF 11 22 33 whatever
        // the machine's own byte order.
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(row[x]);
    }
    return {pixmap};
}

} // namespace

namespace Platform {

// The item's interface on the bus, as the hosts read it.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ emptyName)
    Q_PROPERTY(IconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ emptyName)
    Q_PROPERTY(IconPixmaps OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ emptyName)
    Q_PROPERTY(IconPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ emptyName)
    Q_PROPERTY(ToolTipValue ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // Being the item's child lets ExportAdaptors find the adaptor and has the item delete it, so
    // m_item stays valid for the adaptor's life.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item)
        : QDBusAbstractAdaptor(item), m_item(item) {}

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return m_item->id(); }
    QString title() const { return QCoreApplication::applicationName(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString emptyName() const { return {}; }
    IconPixmaps iconPixmap() const { return pixmapsOf(m_item->icon()); }
    IconPixmaps noPixmaps() const { return {}; }
    ToolTipValue toolTip() const { return {QString(), {}, m_item->toolTip(), QString()}; }
    // A click is the item's own business; a right click asks it for a menu (ContextMenu).
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }

public slots:
    void Activate(int x, int y) {
        emit m_item->activated(StatusNotifierItem::qtPointForHostPoint(x, y));
    }
    void ContextMenu(int x, int y) {
        emit m_item->contextMenuRequested(StatusNotifierItem::qtPointForHostPoint(x, y));
    }
    // A middle click: the item has no second action.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* m_item;
};

// Asks in two steps: whether the watcher's name is owned, then the watcher's own property, as a
// watcher can run with no host. Blocks for up to two seconds; an error or an empty reply counts as
// no host.
bool StatusNotifierItem::hostAvailable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(kWatcherService))
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Get wraps the property's value in a D-Bus variant, which has to be opened before toBool().
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

// The bus name differs by process and by item: the first item of process 4242 gets
// org.kde.StatusNotifierItem-4242-1. The types are registered before the adaptor that uses them
// exists.
StatusNotifierItem::StatusNotifierItem(const QString& id, QObject* parent)
    : QObject(parent), m_id(id) {
    registerTypes();
    static int instances = 0;
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++instances);
    m_adaptor = new StatusNotifierItemAdaptor(this);
}

StatusNotifierItem::~StatusNotifierItem() {
    hide();
}

// True means exported, not accepted by a panel: that answer comes later and is just logged.
// Calling it while shown changes nothing.
bool StatusNotifierItem::show() {
    if (m_shown)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object goes up before the name, so whoever sees the name finds the item behind it. If
    // the name is refused, the object is taken down again and a later call can start afresh.
    if (!bus.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors)) {
        Platform::log(QStringLiteral("The tray item could not be put on the session bus: %@"),
                      bus.lastError().message());
        return false;
    }
    if (!bus.registerService(m_serviceName)) {
        bus.unregisterObject(kItemPath);
        Platform::log(QStringLiteral("The tray item's bus name was refused: %@"),
                      bus.lastError().message());
        return false;
    }
    m_shown = true;
    // A panel that starts (or restarts) later gets the item too.
    auto* watch = new QDBusServiceWatcher(kWatcherService, bus,
                                          QDBusServiceWatcher::WatchForRegistration, this);
    connect(watch, &QDBusServiceWatcher::serviceRegistered, this,
            [this] { registerWithWatcher(); });
    m_watcherWatch = watch;
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::hide() {
    if (!m_shown)
        return;
    m_shown = false;
    // With the watch gone, a watcher that appears later no longer leads to a registration.
    delete m_watcherWatch;
    m_watcherWatch = nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher forgets an item whose name goes.
    bus.unregisterService(m_serviceName);
    bus.unregisterObject(kItemPath);
}

// Sent without waiting, so a slow panel does not hold up the main thread. The pending call is the
// item's child and the item is the connection's context, so the callback cannot run once the item
// is gone.
void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherService,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    auto* pending =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(
        pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            if (done->isError())
                Platform::log(QStringLiteral("The tray item was not registered with the panel: %@"),
                              done->error().message());
            else
                Platform::log(QStringLiteral("The tray item is registered with the panel as %@"),
                              m_serviceName);
            done->deleteLater();
        });
}

// Kept while hidden too, and served once shown. The signal carries no picture: a host has to read
// IconPixmap again.
void StatusNotifierItem::setIcon(const QImage& image) {
    m_icon = image;
    if (m_shown)
        emit m_adaptor->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& text) {
    m_toolTip = text;
    if (m_shown)
        emit m_adaptor->NewToolTip();
}

// Just the pair 0, 0 falls back to the pointer; 0, 5 is converted like other points. The
// conversion works on rectangles, so the point goes in as one pixel and the top left corner comes
// out, rounded.
QPoint StatusNotifierItem::qtPointForHostPoint(int x, int y) {
    if (x == 0 && y == 0)
        return QCursor::pos();
    const QRectF points = Screens::fromNativePixels(QRect(x, y, 1, 1));
    return Screens::toQt(points).topLeft().toPoint();
}

} // namespace Platform

#include "StatusNotifierItem.moc"
