// The other process of the shared-store tests. It opens the store named on its command line
// and plays one part, reporting on standard output:
//   observe <path>         prints "ready", waits for "fromParent", prints "seen <value>",
//                          then writes "fromChild" = 7 and exits
//   interleave <path> <n>  writes child-0 ... child-<n-1> with short pauses between them,
//                          synchronizes and prints "done <keys of the parent it saw>"
//   hold <path>            takes the store's lock, prints "locked" and keeps it until killed
//   tempdir                makes its private temporary folder, prints it and exits normally
//   lastwrite <path>       sets a date and a flag in a store kept to the end of the process,
//                          as the process's standard store is, and returns without
//                          synchronizing: the store writes them while the process ends
#include "Platform/Core/FileLock.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void runEventsFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QThread::usleep(200);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("tempdir")) {
        say(Platform::Paths::temporaryDirectory());
        return 0;
    }
    if (args.size() < 3)
        return 2;
    if (args[1] == QLatin1String("lastwrite")) {
        // Made before anything formats a date, so that it is destroyed after what Qt keeps
        // for its date texts.
        static Platform::UserDefaults lasting(args[2]);
        say(QDateTime(QDate(2026, 12, 28), QTime(7, 17, 35), Qt::UTC).toString(Qt::ISODate));
        lasting.setObject(QDateTime(QDate(2026, 12, 28), QTime(8, 30, 5), Qt::UTC).toLocalTime(),
                          QStringLiteral("installedVistrelDate"));
        lasting.setBool(true, QStringLiteral("hasLaunchedVistrelPreviously"));
        return 0;
    }
    if (args[1] == QLatin1String("hold")) {
        Platform::FileLock lock(args[2]);
        if (!lock.isLocked())
            return 1;
        say(QStringLiteral("locked"));
        for (;;)
            QThread::sleep(1);
    }
    Platform::UserDefaults store(args[2], Platform::UserDefaults::Sharing::AppGroup);
    if (args[1] == QLatin1String("observe")) {
        QVariant seen;
        auto token = store.addObserver(
            QStringLiteral("fromParent"),
            [&](const Platform::UserDefaults::Change& change) { seen = change.newValue; });
        say(QStringLiteral("ready"));
        QElapsedTimer timer;
        timer.start();
        while (!seen.isValid() && timer.elapsed() < 10000)
            runEventsFor(1);
        if (!seen.isValid())
            return 1;
        say(QStringLiteral("seen ") + seen.toString());
        store.setInteger(7, QStringLiteral("fromChild"));
        return store.synchronize() ? 0 : 1;
    }
    if (args[1] == QLatin1String("interleave") && args.size() >= 4) {
        const int count = args[3].toInt();
        say(QStringLiteral("ready"));
        for (int i = 0; i < count; ++i) {
            store.setInteger(i, QStringLiteral("child-%1").arg(i));
            runEventsFor(3);
        }
        if (!store.synchronize())
            return 1;
        // Wait for the parent's last keys to arrive, then report how many it saw.
        QElapsedTimer timer;
        timer.start();
        int parentKeys = 0;
        while (timer.elapsed() < 10000) {
            parentKeys = 0;
            for (int i = 0; i < count; ++i)
                parentKeys += store.objectForKey(QStringLiteral("parent-%1").arg(i)).isValid();
            if (parentKeys == count)
                break;
            runEventsFor(10);
        }
        say(QStringLiteral("done %1").arg(parentKeys));
        return 0;
    }
    return 2;
}
