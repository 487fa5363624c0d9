// Runs one region selection on the desktop and prints what the selection reports, one line
// per result, so the selector can be tried and tested before the capture engine exists.
//
//   RegionSelectionHarness [--multiple] [--image] [--modify X,Y,W,H] [--fail-on-press]
//                          [--watchdog MS]

#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"
#include "Platform/Core/Log.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

// Flushed after each line, because stdout into a pipe is buffered and a reader there must get
// "ready" while the program is still running.
void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString rectText(const QRectF& r) {
    return QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Turns each outcome of the selection into one printed line and then ends the program through
// end(), so the callbacks also decide when the event loop stops.
class RecordingListener : public SelectionStatusListenerProtocol {
public:
    bool answersRects = true;
    void selectionFinished(const QRectF& rect) override {
        end(QStringLiteral("finished ") + rectText(rect));
    }
    void selectionCancelled() override { end(QStringLiteral("cancelled")); }
    void selectionFailedWithError(const Platform::Error& error) override {
        end(QStringLiteral("failed %1 | %2").arg(error.message, error.recoverySuggestion));
    }
    bool selectRects(const QList<QRectF>& rects) override {
        // Refusing the list prints nothing and does not quit: the program runs on until another
        // callback reports an outcome.
        if (!answersRects)
            return false;
        QStringList parts;
        for (const QRectF& r : rects)
            parts << rectText(r);
        end(QStringLiteral("rects ") + parts.join(QStringLiteral(" ; ")));
        return true;
    }

private:
    void end(const QString& line) {
        say(line);
        // A moment for the overlay to close, so a test sees the desktop as it will be.
        QTimer::singleShot(100, qApp, [] { qApp->quit(); });
    }
};

} // namespace

// Sets up host, listener and controller, opens the selector and then leaves everything to the
// event loop. The exit code is 2 for a malformed --modify, 1 when the selector does not open, and
// otherwise that of the event loop.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("multiple"),
                      QStringLiteral("Ctrl held at release collects several regions.")});
    parser.addOption(
        {QStringLiteral("union"), QStringLiteral("The listener takes no region list: one union.")});
    parser.addOption(
        {QStringLiteral("image"), QStringLiteral("Image rules instead of video rules.")});
    parser.addOption({QStringLiteral("modify"), QStringLiteral("Open with a rectangle."),
                      QStringLiteral("x,y,w,h")});
    parser.addOption({QStringLiteral("fail-on-press"),
                      QStringLiteral("Throw inside the selector at the first press.")});
    parser.addOption({QStringLiteral("watchdog"), QStringLiteral("Watchdog in ms."),
                      QStringLiteral("ms"), QStringLiteral("5000")});
    parser.process(app);

    auto options = std::make_shared<CaptureOptions>();
    options->videoMode = !parser.isSet(QStringLiteral("image"));
    // --union turns on multiple selection as well, since the refusal of a region list can only be
    // tried where several regions may be collected.
    options->allowMultipleSelections =
        parser.isSet(QStringLiteral("multiple")) || parser.isSet(QStringLiteral("union"));
    options->showMagnifier = true;
    options->allowToggleAspectGuides = true;

    // toInt gives 0 for text that is not a number, so such a value makes a watchdog of 0 ms.
    DesktopOverlayHost host{
        std::chrono::milliseconds(parser.value(QStringLiteral("watchdog")).toInt())};
    // The host and the listener are handed over as plain pointers. Both are declared before the
    // controller, so they are destroyed after it.
    MultiScreenWindowManager::Environment environment;
    environment.host = &host;
    RecordingListener listener;
    listener.answersRects = !parser.isSet(QStringLiteral("union"));
    RegionSelectorController controller(&listener, options, environment);

    bool opened = false;
    if (parser.isSet(QStringLiteral("modify"))) {
        const QStringList v = parser.value(QStringLiteral("modify")).split(u',');
        // Only the number of parts is checked. "10,20,300,200" opens a rectangle 300 wide and 200
        // high at 10,20, while a part that is not a number counts as 0.
        if (v.size() != 4) {
            say(QStringLiteral("failed bad --modify"));
            return 2;
        }
        opened = controller.startModifyRegion(
            QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble()));
    } else {
        opened = controller.startSelectingRegion();
    }
    if (!opened)
        return 1;
    if (parser.isSet(QStringLiteral("fail-on-press"))) {
        // Installed once the selector has opened, so opening itself is not disturbed. The drill
        // waits for a call during which the left button is down, and disarms itself before it
        // throws, so that later calls pass and the handling of the one failure can be watched.
        controller.selector()->setFailureDrill([&host, armed = true]() mutable {
            if (armed && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
                armed = false;
                throw std::runtime_error("drill: failure inside the selector");
            }
            Q_UNUSED(host);
        });
    }
    QStringList ids;
    for (quint32 id : host.windowIds())
        ids << QString::number(id);
    // Printed after the selector has opened, with the ids of the host's windows separated by
    // spaces, so a test can wait for this line and then address those windows.
    say(QStringLiteral("ready ") + ids.join(u' '));
    return app.exec();
}
