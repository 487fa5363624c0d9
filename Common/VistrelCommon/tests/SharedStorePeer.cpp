// The other process of the shared-store tests. It opens the shared store and the library
// metadata of the sandbox it inherits and plays one part, reporting on standard output:
//   mute       prints "ready", waits for "muteAudio" to turn on in the other process, prints
//              "heard true", then turns it off itself and exits
//   tags <n>   prints "ready", adds the tags child-0 ... child-<n-1> one call each, waits
//              for them to be written and prints "done"
//   counts <n> prints "ready", counts "Crop Used" in "Editor" <n> times into the usage counts
//              of the shared group folder, waits for them to be written and prints "done"
#include "Common/VistrelCommon/Diagnostics/UsageCounts.h"
#include "Common/VistrelCommon/Files/LibraryMetadataHelper.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    if (args[1] == QLatin1String("mute")) {
        VistrelSharedUserDefaults& store = VistrelSharedUserDefaults::standardUserDefaults();
        VistrelSharedUserDefaults::initializeSharedPrefs();
        const QString key = QLatin1String(keySharedPref_MuteAudio);
        bool heard = false;
        auto token = store.addObserver(key, [&](const Platform::UserDefaults::Change& change) {
            heard = heard || (change.fromOtherProcess && change.newValue.toBool());
        });
        say(QStringLiteral("ready"));
        QElapsedTimer timer;
        timer.start();
        while (!heard && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!heard || !store.boolForKey(key))
            return 1;
        say(QStringLiteral("heard true"));
        store.setBool(false, key);
        return store.synchronize() ? 0 : 1;
    }
    if (args[1] == QLatin1String("tags") && args.size() >= 3) {
        const int count = args[2].toInt();
        say(QStringLiteral("ready"));
        for (int i = 0; i < count; ++i) {
            LibraryMetadataHelper::addTagsToArray({QStringLiteral("child-%1").arg(i)});
            QThread::usleep(500);
        }
        LibraryMetadataHelper::waitForPendingUpdates();
        say(QStringLiteral("done"));
        return 0;
    }
    if (args[1] == QLatin1String("counts") && args.size() >= 3) {
        const int count = args[2].toInt();
        UsageCounts counts;
        say(QStringLiteral("ready"));
        for (int i = 0; i < count; ++i) {
            // Each count on disk before the next, so that the two processes' writes interleave.
            counts.trackEvent(QStringLiteral("Editor"), QStringLiteral("Crop Used"), std::nullopt);
            UsageCounts::waitForPendingCounts();
        }
        counts.stop();
        say(QStringLiteral("done"));
        return 0;
    }
    return 2;
}
