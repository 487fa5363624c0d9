// A stand-in for the video platform's uploader service, for tests: it owns the service's
// name on the bus DBUS_SYSTEM_BUS_ADDRESS names, answers every method of the interface from
// its options, records each call as a JSON line, and prints "ready" once it owns the name.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

namespace {

// Containers come off the bus still wrapped in a QDBusArgument, which neither toStringList() nor
// the JSON conversion can read, so maps and arrays are unpacked here. Arrays are read as lists of
// strings; a value of another kind goes back unchanged.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType)
            return qdbus_cast<QVariantMap>(argument);
        if (argument.currentType() == QDBusArgument::ArrayType)
            return qdbus_cast<QStringList>(argument);
    }
    return value;
}

// Filled once by main() from the command line. The service keeps its own copy, in which
// changeServerUrl later overwrites serverUrl.
struct Options {
    QString clientVersion;
    QString serverUrl;
    QString teamId;
    QString authCode;
    // 0 means no error: the log-in reply then carries an empty error map.
    qint64 authError = 0;
    bool connected = false;
    // Calls are still recorded when this is set; only the replies are withheld.
    bool silent = false;
    int delayMs = 0;
    // An empty path here or in deliverPath switches that side effect off.
    QString recordPath;
    QString deliverPath;
};

// As a virtual object it gets every message sent to its path in one handler, so a method needs
// only a branch in answer() and no declared slot.
class FakeUploader : public QDBusVirtualObject {
public:
    explicit FakeUploader(Options options) : m_options(std::move(options)) {}

    QString introspect(const QString&) const override { return {}; }

    // Records first, then decides whether and when to reply, so a call that is never answered is
    // in the log too. Returning false for a foreign interface makes Qt send the caller an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != QLatin1String("com.korvane.drovel.Uploader"))
            return false;
        record(message);
        // Returning true claims the message as handled, so no error reply goes out and the caller
        // has to run into its own time limit.
        if (m_options.silent)
            return true;
        // The answer is worked out before the delay. A new server URL or delivered files therefore
        // take effect when the call arrives, and only the reply is late.
        const QDBusMessage reply = message.createReply(answer(message));
        if (m_options.delayMs <= 0) {
            connection.send(reply);
        } else {
            // The timer fires after this method has returned, so the lambda holds its own copies
            // of the connection and the reply. The reply already names the call it belongs to, so
            // several may be pending at once.
            QDBusConnection bus = connection;
            QTimer::singleShot(m_options.delayMs, [bus, reply]() mutable { bus.send(reply); });
        }
        return true;
    }

private:
    // Gives the reply's output values in order, so {true, noError} is a reply with two values. A
    // method matched by no branch gets an empty reply, not an error.
    QVariantList answer(const QDBusMessage& message) {
        const QString method = message.member();
        const QVariantList arguments = message.arguments();
        const QVariantMap noError;
        if (method == QLatin1String("clientVersion"))
            return {m_options.clientVersion};
        if (method == QLatin1String("baseUrl") || method == QLatin1String("serverConnectedTo"))
            return {m_options.serverUrl};
        if (method == QLatin1String("teamId"))
            return {m_options.teamId};
        if (method == QLatin1String("isConnected") || method == QLatin1String("isConnectedForced"))
            return {m_options.connected};
        // With no code configured even an empty argument is invalid.
        if (method == QLatin1String("isValidAuthCode"))
            return {!m_options.authCode.isEmpty() &&
                    arguments.value(0).toString() == m_options.authCode};
        // The prefix covers each variant of the log-in, such as the one ending in WithAccessToken.
        // The credentials are not looked at; only the options decide the outcome.
        if (method.startsWith(QLatin1String("newDrovelAuthenticateUser"))) {
            QVariantMap metaData{{QStringLiteral("presenter"), QStringLiteral("Fake Presenter")}};
            // An empty code leaves the key out altogether, which gives a log-in reply without a
            // code.
            if (!m_options.authCode.isEmpty())
                metaData.insert(QStringLiteral("authCode"), m_options.authCode);
            QVariantMap error;
            if (m_options.authError)
                error = {{QStringLiteral("code"), m_options.authError},
                         {QStringLiteral("message"), QStringLiteral("refused")}};
            return {metaData, error};
        }
        if (method == QLatin1String("getProfilesForUser"))
            return {QVariantMap{{QStringLiteral("user"), arguments.value(0).toString()}}, noError};
        if (method == QLatin1String("submitUsageData"))
            return {true, noError};
        if (method == QLatin1String("newDrovelUploadFiles")) {
            // The copies are made before the reply is sent, and the reply is true whatever becomes
            // of them.
            deliver(plain(arguments.value(0)).toStringList());
            return {true, noError};
        }
        // There is no return here: the call falls through to the empty reply at the end.
        if (method == QLatin1String("changeServerUrl"))
            m_options.serverUrl = arguments.value(0).toString();
        if (method.startsWith(QLatin1String("updateActionForClient")) ||
            method.startsWith(QLatin1String("login")) ||
            method == QLatin1String("flexibleAPIVersion"))
            return {QString()};
        return {};
    }

    // Puts the files side by side under their bare names, so "/tmp/a b.mp4" becomes "a b.mp4" in
    // the folder. QFile::copy does not overwrite, so of two files with one name the first stays.
    void deliver(const QStringList& files) {
        if (m_options.deliverPath.isEmpty())
            return;
        QDir().mkpath(m_options.deliverPath);
        for (const QString& file : files)
            QFile::copy(file,
                        m_options.deliverPath + QLatin1Char('/') + QFileInfo(file).fileName());
    }

    // Opens and closes the log for each call, so a line is written out before the reply leaves and
    // whoever has the reply can read it. Compact JSON escapes line breaks inside strings, which
    // keeps one call on one line.
    void record(const QDBusMessage& message) {
        if (m_options.recordPath.isEmpty())
            return;
        QJsonArray arguments;
        for (const QVariant& argument : message.arguments())
            arguments.append(QJsonValue::fromVariant(plain(argument)));
        QJsonObject line{{QStringLiteral("method"), message.member()},
                         {QStringLiteral("arguments"), arguments}};
        QFile file(m_options.recordPath);
        if (file.open(QIODevice::Append))
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }

    Options m_options;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption version(QStringLiteral("client-version"), QStringLiteral("version"),
                                     QStringLiteral("v"), QStringLiteral("2.1"));
    const QCommandLineOption server(QStringLiteral("server-url"), QStringLiteral("server"),
                                    QStringLiteral("url"),
                                    QStringLiteral("https://drovel.invalid"));
    const QCommandLineOption team(QStringLiteral("team-id"), QStringLiteral("team"),
                                  QStringLiteral("id"));
    const QCommandLineOption code(QStringLiteral("auth-code"), QStringLiteral("code"),
                                  QStringLiteral("code"), QStringLiteral("fake-auth-code"));
    // Without a default the value is an empty string, which toLongLong() turns into 0, the "no
    // error" case. The delay falls back to 0 in the same way.
    const QCommandLineOption error(QStringLiteral("auth-error"), QStringLiteral("error code"),
                                   QStringLiteral("code"));
    const QCommandLineOption connected(QStringLiteral("connected"), QStringLiteral("connected"));
    const QCommandLineOption silent(QStringLiteral("silent"), QStringLiteral("never answers"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"), QStringLiteral("reply delay"),
                                   QStringLiteral("ms"));
    const QCommandLineOption record(QStringLiteral("record"), QStringLiteral("call log"),
                                    QStringLiteral("file"));
    const QCommandLineOption deliver(QStringLiteral("deliver"), QStringLiteral("upload folder"),
                                     QStringLiteral("folder"));
    parser.addOptions(
        {version, server, team, code, error, connected, silent, delay, record, deliver});
    parser.process(application);

    Options options;
    options.clientVersion = parser.value(version);
    options.serverUrl = parser.value(server);
    options.teamId = parser.value(team);
    options.authCode = parser.value(code);
    options.authError = parser.value(error).toLongLong();
    options.connected = parser.isSet(connected);
    options.silent = parser.isSet(silent);
    options.delayMs = parser.value(delay).toInt();
    options.recordPath = parser.value(record);
    options.deliverPath = parser.value(deliver);

    QDBusConnection bus = QDBusConnection::systemBus();
    FakeUploader uploader(options);
    // The object is registered before the name, so whoever sees the name owned can already reach
    // the object.
    if (!bus.registerVirtualObject(QStringLiteral("/com/korvane/drovel/uploader"), &uploader) ||
        !bus.registerService(QStringLiteral("com.korvane.drovel.uploader"))) {
        std::fprintf(stderr, "cannot serve the uploader's name: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    // Standard output to a pipe is buffered in blocks; without the flush the starting process
    // would go on waiting for "ready".
    std::fflush(stdout);
    return application.exec();
}
