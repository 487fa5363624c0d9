// A desktop portal of the tests: the ScreenCast calls on the test's own session bus, serving a
// real PipeWire stream of a moving picture from a private PipeWire daemon (the one
// XDG_RUNTIME_DIR names), with the pointer sent beside the frames.
//
//   ScreenCastTestPortal --log FILE [--size WxH] [--position X,Y] [--answer grant|refuse|cancel]
//                        [--cursor-modes N] [--cursor X,Y] [--frame-scale N]
//                        [--end-after-frames N] [--end-by stream|session|both]
//                        [--picture PNG [--scroll-rows N]]
//
// --size and --position are the stream's place in the desktop's layout, in logical pixels;
// its frames are --frame-scale times as large, as on a scaled output. --end-after-frames makes
// the desktop stop sharing once that many frames went out, as when a person ends the share from
// the desktop: by --end-by, the stream goes away, or every session is closed from the
// desktop's side (the stream running on), or both (the default).
//
// Holding the portal's name keeps the test desktop's own portal from starting, yet the region
// overlay needs its Screenshot call: that call is handed to the desktop's own Screenshot back
// end (the wlroots one the test desktop lists on its bus), whose answer and picture come back
// unchanged, so a test sees the compositor's real pixels.
//
// The picture: a dark grey screen with a green 48 × 48 block moving 8 pixels a frame to the
// right along the middle row, at 30 frames a second; with --picture, that picture (taller than
// the stream) at the stream's top-left instead, still, scrolled up by --scroll-rows rows (40
// unless told) each time the portal gets SIGUSR1, as a person scrolls a document by hand, no
// further than its last row, logging "scrolled ROWS" once a frame showing it went out; the pointer:
// a magenta 16 × 16 square with its hot spot at its top left, at --cursor in the stream's pixels.
// The log gets one line per event a test reads: "dialog" when the person would be asked, "restored"
// when a restore token spared that, "started NODE", "closed", "remote".
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QSet>
#include <QSize>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>
#include <spa/pod/builder.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

struct StreamEntry {
    uint node = 0;
    QVariantMap properties;
};
struct IntPair {
    int first = 0, second = 0;
};

} // namespace

Q_DECLARE_METATYPE(StreamEntry)
Q_DECLARE_METATYPE(IntPair)

QDBusArgument& operator<<(QDBusArgument& argument, const StreamEntry& entry) {
    argument.beginStructure();
    argument << entry.node << entry.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StreamEntry& entry) {
    argument.beginStructure();
    argument >> entry.node >> entry.properties;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const IntPair& pair) {
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, IntPair& pair) {
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

namespace {

QFile* g_log = nullptr;

void logLine(const QString& line) {
    if (!g_log)
        return;
    g_log->write(line.toUtf8() + '\n');
    g_log->flush();
}

// Scroll steps asked for by SIGUSR1 and not yet taken.
std::atomic<int> g_scrollsAsked{0};

void askScroll(int) {
    g_scrollsAsked.fetch_add(1);
}

constexpr int kBlock = 48;
constexpr int kCursor = 16;

constexpr std::uint32_t cursorMetaSize(std::uint32_t width, std::uint32_t height) {
    return std::uint32_t(sizeof(spa_meta_cursor) + sizeof(spa_meta_bitmap)) + width * height * 4;
}

// The stream's producing side, on PipeWire's thread loop, driving its own graph at 30 Hz.
class Producer {
public:
    Producer(QSize size, QPoint cursor, std::uint64_t endAfterFrames, bool disconnectAtEnd,
             QImage picture = {}, int scrollRows = 40)
        : m_size(size), m_cursor(cursor), m_picture(std::move(picture)),
          m_scrollRows(std::max(1, scrollRows)), m_endAfter(endAfterFrames),
          m_disconnectAtEnd(disconnectAtEnd) {}

    // The rows the picture is scrolled by in the last frame that went out.
    int shownScroll() const { return m_shownScroll.load(); }

    bool start() {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("test-cast", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        if (pw_thread_loop_start(m_loop) < 0)
            return false;
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        if (!m_core) {
            pw_thread_loop_unlock(m_loop);
            std::fprintf(stderr, "ScreenCastTestPortal: no PipeWire daemon\n");
            return false;
        }
        m_stream = pw_stream_new(m_core, "vistrel-test-cast",
                                 pw_properties_new(PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
        static const pw_stream_events events = {
            .version = PW_VERSION_STREAM_EVENTS,
            .param_changed = &Producer::paramChanged,
            .process = &Producer::process,
        };
        pw_stream_add_listener(m_stream, &m_listener, &events, this);
        const bool connected = connect();
        m_timer = pw_loop_add_timer(pw_thread_loop_get_loop(m_loop), &Producer::tick, this);
        timespec first{0, 1}, every{0, 1000000000 / 30};
        pw_loop_update_timer(pw_thread_loop_get_loop(m_loop), m_timer, &first, &every, false);
        pw_thread_loop_unlock(m_loop);
        return connected;
    }

    // The stream's node once PipeWire gave it one.
    uint node() {
        pw_thread_loop_lock(m_loop);
        const uint id = pw_stream_get_node_id(m_stream);
        pw_thread_loop_unlock(m_loop);
        return id;
    }

    // A new share after one the desktop ended: a stream of a new node, which ends no more.
    void shareAgain() {
        pw_thread_loop_lock(m_loop);
        if (m_ended && m_disconnectAtEnd) {
            m_endAfter = 0;
            m_ended = false;
            connect();
        }
        pw_thread_loop_unlock(m_loop);
    }

    // Whether the share was ended from the desktop's side.
    bool ended() const { return m_ended; }

private:
    // With the loop locked.
    bool connect() {
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_pod_frame frame{};
        spa_rectangle size{std::uint32_t(m_size.width()), std::uint32_t(m_size.height())};
        spa_fraction rate{30, 1};
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
        spa_pod_builder_add(&builder, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
                            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw),
                            SPA_FORMAT_VIDEO_format, SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx),
                            SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size),
                            SPA_FORMAT_VIDEO_framerate, SPA_POD_Fraction(&rate), 0);
        const spa_pod* params[] = {
            static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame))};
        return pw_stream_connect(
                   m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                   pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params,
                   1) >= 0;
    }

    static void tick(void* me, std::uint64_t) {
        auto* self = static_cast<Producer*>(me);
        if (self->m_ended && self->m_disconnectAtEnd)
            return;
        if (!self->m_ended && self->m_endAfter != 0 && self->m_frame >= self->m_endAfter) {
            self->m_ended = true;
            // The node goes away, as a compositor's does when its share is stopped.
            if (self->m_disconnectAtEnd) {
                pw_stream_disconnect(self->m_stream);
                return;
            }
        }
        if (pw_stream_get_state(self->m_stream, nullptr) == PW_STREAM_STATE_STREAMING)
            pw_stream_trigger_process(self->m_stream);
    }

    static void paramChanged(void* me, uint32_t id, const spa_pod* param) {
        auto* self = static_cast<Producer*>(me);
        if (!param || id != SPA_PARAM_Format)
            return;
        const int stride = self->m_size.width() * 4;
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_pod_frame frame{};
        const spa_pod* params[3];
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamBuffers,
                                    SPA_PARAM_Buffers);
        spa_pod_builder_add(
            &builder, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
            SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size,
            SPA_POD_Int(stride * self->m_size.height()), SPA_PARAM_BUFFERS_stride,
            SPA_POD_Int(stride), SPA_PARAM_BUFFERS_dataType,
            SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemFd) | (1 << SPA_DATA_MemPtr)), 0);
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Header),
                            SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_header)), 0);
        params[1] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta);
        spa_pod_builder_add(&builder, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_Cursor),
                            SPA_PARAM_META_size, SPA_POD_Int(cursorMetaSize(kCursor, kCursor)), 0);
        params[2] = static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &frame));
        pw_stream_update_params(self->m_stream, params, 3);
    }

    static void process(void* me) {
        auto* self = static_cast<Producer*>(me);
        pw_buffer* buffer = pw_stream_dequeue_buffer(self->m_stream);
        if (!buffer)
            return;
        spa_buffer* b = buffer->buffer;
        spa_data& data = b->datas[0];
        const int width = self->m_size.width(), height = self->m_size.height();
        const std::size_t stride = std::size_t(width) * 4;
        if (data.data && data.maxsize >= stride * std::size_t(height)) {
            auto* pixels = static_cast<std::uint32_t*>(data.data);
            for (int i = 0; i < width * height; ++i)
                pixels[i] = 0xff202020;
            if (!self->m_picture.isNull()) {
                // BGRx in memory is Format_RGB32's 0xffRRGGBB word.
                const QImage& picture = self->m_picture;
                const int last = std::max(0, picture.height() - height);
                for (int asked = g_scrollsAsked.exchange(0); asked > 0; --asked)
                    self->m_scroll = std::min(last, self->m_scroll + self->m_scrollRows);
                const int columns = std::min(width, picture.width());
                for (int y = 0; y < height && self->m_scroll + y < picture.height(); ++y)
                    std::memcpy(pixels + y * width, picture.constScanLine(self->m_scroll + y),
                                std::size_t(columns) * 4);
                self->m_shownScroll = self->m_scroll;
            } else {
                const int travel = std::max(1, width - kBlock);
                const int left = int((self->m_frame * 8) % std::uint64_t(travel));
                const int top = height / 2 - kBlock / 2;
                for (int y = top; y < top + kBlock && y < height; ++y)
                    for (int x = left; x < left + kBlock && x < width; ++x)
                        pixels[y * width + x] = 0xff20c040;
            }
            data.chunk->offset = 0;
            data.chunk->stride = std::int32_t(stride);
            data.chunk->size = std::uint32_t(stride * std::size_t(height));
        }
        if (auto* header = static_cast<spa_meta_header*>(
                spa_buffer_find_meta_data(b, SPA_META_Header, sizeof(spa_meta_header)))) {
            header->flags = 0;
            header->pts = std::int64_t(self->m_frame) * 1000000000 / 30;
            header->seq = self->m_frame;
        }
        const spa_meta* meta = spa_buffer_find_meta(b, SPA_META_Cursor);
        if (meta && meta->size >= cursorMetaSize(kCursor, kCursor)) {
            auto* cursor = static_cast<spa_meta_cursor*>(meta->data);
            cursor->id = 1;
            cursor->flags = 0;
            cursor->position = {self->m_cursor.x(), self->m_cursor.y()};
            cursor->hotspot = {0, 0};
            // The picture with the first frames only, as a desktop sends it when it changes.
            if (self->m_frame < 3) {
                cursor->bitmap_offset = sizeof(spa_meta_cursor);
                auto* bitmap = reinterpret_cast<spa_meta_bitmap*>(
                    static_cast<std::uint8_t*>(meta->data) + sizeof(spa_meta_cursor));
                bitmap->format = SPA_VIDEO_FORMAT_BGRA;
                bitmap->size = {kCursor, kCursor};
                bitmap->stride = kCursor * 4;
                bitmap->offset = sizeof(spa_meta_bitmap);
                auto* bits = reinterpret_cast<std::uint32_t*>(
                    reinterpret_cast<std::uint8_t*>(bitmap) + bitmap->offset);
                for (int i = 0; i < kCursor * kCursor; ++i)
                    bits[i] = 0xffff00ff;
            } else {
                cursor->bitmap_offset = 0;
            }
        }
        ++self->m_frame;
        pw_stream_queue_buffer(self->m_stream, buffer);
    }

    QSize m_size;
    QPoint m_cursor;
    QImage m_picture;
    int m_scrollRows = 40;
    int m_scroll = 0;
    std::atomic<int> m_shownScroll{0};
    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    pw_stream* m_stream = nullptr;
    spa_hook m_listener{};
    spa_source* m_timer = nullptr;
    std::uint64_t m_frame = 0;
    std::uint64_t m_endAfter = 0;
    bool m_disconnectAtEnd = true;
    std::atomic<bool> m_ended{false};
};

// A session object: Close ends it.
class Session : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")
public:
    using QObject::QObject;
public Q_SLOTS:
    void Close() {
        logLine(QStringLiteral("closed"));
        deleteLater();
    }
};

class ScreenCastPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
    Q_PROPERTY(uint version READ version)
public:
    ScreenCastPortal(QDBusConnection bus, Producer& producer, QString answer, uint cursorModes,
                     QSize size, QPoint position)
        : m_bus(bus), m_producer(producer), m_answer(std::move(answer)), m_cursorModes(cursorModes),
          m_size(size), m_position(position) {}

    uint availableSourceTypes() const { return 1; }
    uint availableCursorModes() const { return m_cursorModes; }
    uint version() const { return 4; }

    // The desktop's side of a share ended by the person: with closeSessions every session it
    // started is told it is closed.
    void endShare(bool closeSessions) {
        for (const QString& path : closeSessions ? m_sessions : QSet<QString>()) {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"));
            signal << QVariantMap();
            m_bus.send(signal);
        }
        m_sessions.clear();
        logLine(QStringLiteral("ended"));
    }

public Q_SLOTS:
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& message) {
        const QString sessionPath =
            QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                .arg(senderPart(message),
                     options.value(QStringLiteral("session_handle_token")).toString());
        m_bus.registerObject(sessionPath, new Session(this), QDBusConnection::ExportAllSlots);
        return respond(message, options, 0, {{QStringLiteral("session_handle"), sessionPath}});
    }

    QDBusObjectPath SelectSources(const QDBusObjectPath&, const QVariantMap& options,
                                  const QDBusMessage& message) {
        const QString token = options.value(QStringLiteral("restore_token")).toString();
        // Each token is good once, as a desktop hands out a new one with every session.
        m_restored = !token.isEmpty() && m_tokens.remove(token);
        m_persist = options.value(QStringLiteral("persist_mode")).toUInt();
        m_cursorMode = options.value(QStringLiteral("cursor_mode")).toUInt();
        logLine(m_restored ? QStringLiteral("restored") : QStringLiteral("dialog"));
        return respond(message, options, 0, {});
    }

    QDBusObjectPath Start(const QDBusObjectPath& session, const QString&,
                          const QVariantMap& options, const QDBusMessage& message) {
        if (!m_restored && m_answer != QLatin1String("grant"))
            return respond(message, options, m_answer == QLatin1String("cancel") ? 1 : 2, {});
        m_producer.shareAgain();
        StreamEntry entry;
        // A stream connected anew has its node a moment later.
        for (int wait = 0; wait < 1000 && m_producer.node() == PW_ID_ANY; ++wait)
            QThread::msleep(10);
        entry.node = m_producer.node();
        entry.properties.insert(QStringLiteral("position"),
                                QVariant::fromValue(IntPair{m_position.x(), m_position.y()}));
        entry.properties.insert(QStringLiteral("size"),
                                QVariant::fromValue(IntPair{m_size.width(), m_size.height()}));
        entry.properties.insert(QStringLiteral("source_type"), uint(1));
        QVariantMap results;
        results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<StreamEntry>{entry}));
        if (m_persist != 0) {
            const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
            m_tokens.insert(token);
            results.insert(QStringLiteral("restore_token"), token);
        }
        m_sessions.insert(session.path());
        logLine(QStringLiteral("started %1 cursor %2").arg(entry.node).arg(m_cursorMode));
        return respond(message, options, 0, results);
    }

    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath&, const QVariantMap&) {
        // A connection of our own to the daemon, handed over as the desktop hands its own.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = qgetenv("XDG_RUNTIME_DIR") + "/pipewire-0";
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) < 0)
            std::perror("ScreenCastTestPortal: connect");
        QDBusUnixFileDescriptor descriptor(fd);
        ::close(fd);
        logLine(QStringLiteral("remote"));
        return descriptor;
    }

private:
    static QString senderPart(const QDBusMessage& message) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return sender;
    }

    QDBusObjectPath respond(const QDBusMessage& message, const QVariantMap& options, uint response,
                            const QVariantMap& results) {
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
        QTimer::singleShot(0, this, [this, path, response, results] {
            QDBusMessage signal = QDBusMessage::createSignal(
                path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            signal << response << results;
            m_bus.send(signal);
        });
        return QDBusObjectPath(path);
    }

    QDBusConnection m_bus;
    Producer& m_producer;
    QString m_answer;
    uint m_cursorModes;
    QSize m_size;
    QPoint m_position;
    QSet<QString> m_tokens;
    bool m_restored = false;
    uint m_persist = 0;
    uint m_cursorMode = 0;
    QSet<QString> m_sessions;
};

// The Screenshot calls, answered by the desktop's own back end.
class ScreenshotRelay : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    ScreenshotRelay(QObject* portal, QDBusConnection bus)
        : QDBusAbstractAdaptor(portal), m_bus(std::move(bus)) {}

    uint version() const { return 2; }

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options,
                               const QDBusMessage& message) {
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        // Answered after this call returns its request's path, as a portal does.
        QTimer::singleShot(
            0, this, [this, path, parentWindow, options] { relay(path, parentWindow, options); });
        return QDBusObjectPath(path);
    }

private:
    // The back end started on demand takes its name before it serves its calls (a call queued
    // by the start itself goes unanswered): it is started and waited for first.
    bool backEndReady() {
        if (m_ready)
            return true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            QDBusMessage introspect = QDBusMessage::createMethodCall(
                QString::fromLatin1(kBackEnd), QStringLiteral("/org/freedesktop/portal/desktop"),
                QStringLiteral("org.freedesktop.DBus.Introspectable"),
                QStringLiteral("Introspect"));
            // Short, since the call queued by the start may go unanswered; the next one is not.
            const QDBusMessage answer = m_bus.call(introspect, QDBus::Block, 2000);
            if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                answer.arguments().at(0).toString().contains(
                    QLatin1String("org.freedesktop.impl.portal.Screenshot"))) {
                m_ready = true;
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    void relay(const QString& path, const QString& parentWindow, const QVariantMap& options) {
        if (!backEndReady()) {
            std::fprintf(stderr, "ScreenCastTestPortal: the desktop's Screenshot back end did "
                                 "not start\n");
            return respond(path, 2, {});
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QString::fromLatin1(kBackEnd), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.impl.portal.Screenshot"), QStringLiteral("Screenshot"));
        call << QVariant::fromValue(QDBusObjectPath(path)) << QString() << parentWindow << options;
        // The back end answers once its picture is written; a loaded machine may take a while.
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 120000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, path] {
            watcher->deleteLater();
            const QDBusMessage answer = watcher->reply();
            uint response = 2;
            QVariantMap results;
            if (answer.type() == QDBusMessage::ReplyMessage && answer.arguments().size() == 2) {
                response = answer.arguments().at(0).toUInt();
                results = qdbus_cast<QVariantMap>(answer.arguments().at(1));
            } else {
                std::fprintf(stderr, "ScreenCastTestPortal: the desktop's Screenshot: %s\n",
                             qPrintable(answer.errorMessage()));
            }
            respond(path, response, results);
        });
    }

    void respond(const QString& path, uint response, const QVariantMap& results) {
        logLine(QStringLiteral("screenshot %1").arg(response));
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        m_bus.send(signal);
    }

    static constexpr const char* kBackEnd = "org.freedesktop.impl.portal.desktop.wlr";
    QDBusConnection m_bus;
    bool m_ready = false;
};

QPoint pairArgument(const QString& text, QLatin1Char separator) {
    const QStringList parts = text.split(separator);
    return parts.size() == 2 ? QPoint(parts[0].toInt(), parts[1].toInt()) : QPoint();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption logOption(QStringLiteral("log"), QString(), QStringLiteral("file"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QString(), QStringLiteral("WxH"),
                                        QStringLiteral("640x480"));
    const QCommandLineOption positionOption(QStringLiteral("position"), QString(),
                                            QStringLiteral("X,Y"), QStringLiteral("0,0"));
    const QCommandLineOption answerOption(QStringLiteral("answer"), QString(),
                                          QStringLiteral("grant|refuse|cancel"),
                                          QStringLiteral("grant"));
    const QCommandLineOption modesOption(QStringLiteral("cursor-modes"), QString(),
                                         QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption cursorOption(QStringLiteral("cursor"), QString(),
                                          QStringLiteral("X,Y"), QStringLiteral("100,60"));
    const QCommandLineOption frameScaleOption(QStringLiteral("frame-scale"), QString(),
                                              QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption endOption(QStringLiteral("end-after-frames"), QString(),
                                       QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption endByOption(QStringLiteral("end-by"), QString(),
                                         QStringLiteral("stream|session|both"),
                                         QStringLiteral("both"));
    const QCommandLineOption pictureOption(QStringLiteral("picture"), QString(),
                                           QStringLiteral("PNG"));
    const QCommandLineOption scrollOption(QStringLiteral("scroll-rows"), QString(),
                                          QStringLiteral("N"), QStringLiteral("40"));
    parser.addOptions({logOption, sizeOption, positionOption, answerOption, modesOption,
                       cursorOption, frameScaleOption, endOption, endByOption, pictureOption,
                       scrollOption});
    parser.process(app);

    QFile log(parser.value(logOption));
    if (parser.isSet(logOption) && log.open(QIODevice::Append))
        g_log = &log;
    const QPoint sizePair = pairArgument(parser.value(sizeOption), QLatin1Char('x'));
    const QSize size(std::max(sizePair.x(), 16), std::max(sizePair.y(), 16));

    qDBusRegisterMetaType<StreamEntry>();
    qDBusRegisterMetaType<QList<StreamEntry>>();
    qDBusRegisterMetaType<IntPair>();

    const int frameScale = std::max(1, parser.value(frameScaleOption).toInt());
    QImage picture;
    if (parser.isSet(pictureOption)) {
        picture = QImage(parser.value(pictureOption)).convertToFormat(QImage::Format_RGB32);
        if (picture.isNull()) {
            std::fprintf(stderr, "ScreenCastTestPortal: the picture cannot be read\n");
            return 1;
        }
        std::signal(SIGUSR1, &askScroll);
    }
    Producer producer(size * frameScale, pairArgument(parser.value(cursorOption), QLatin1Char(',')),
                      parser.value(endOption).toULongLong(),
                      parser.value(endByOption) != QLatin1String("session"), picture,
                      parser.value(scrollOption).toInt());
    if (!producer.start())
        return 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenCastPortal portal(bus, producer, parser.value(answerOption),
                            parser.value(modesOption).toUInt(), size,
                            pairArgument(parser.value(positionOption), QLatin1Char(',')));
    new ScreenshotRelay(&portal, bus);
    QTimer endWatch;
    QObject::connect(&endWatch, &QTimer::timeout, [&] {
        if (!producer.ended())
            return;
        endWatch.stop();
        portal.endShare(parser.value(endByOption) != QLatin1String("stream"));
    });
    endWatch.start(20);
    QTimer scrollWatch;
    int logged = 0;
    QObject::connect(&scrollWatch, &QTimer::timeout, [&] {
        if (producer.shownScroll() == logged)
            return;
        logged = producer.shownScroll();
        logLine(QStringLiteral("scrolled %1").arg(logged));
    });
    if (!picture.isNull())
        scrollWatch.start(10);
    // Served only once the stream has its node, so a client never gets a stream of none.
    QTimer wait;
    QObject::connect(&wait, &QTimer::timeout, [&] {
        if (producer.node() == PW_ID_ANY)
            return;
        wait.stop();
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                               QDBusConnection::ExportAdaptors);
        if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
            std::fprintf(stderr, "ScreenCastTestPortal: the portal's name is taken\n");
            QCoreApplication::exit(1);
        }
    });
    wait.start(20);
    return app.exec();
}

#include "ScreenCastTestPortal.moc"
