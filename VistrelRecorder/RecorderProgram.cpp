/*
 * Runs the recorder process from its arguments to its exit code. Arguments are parsed first, then
 * the Qt application, the program's identity and the defaults are set up, and only then is the
 * delegate built, whose controller does the recording. The termination handler is installed before
 * launching, and sleep and wake are observed after it. Whether the event loop ends through a
 * signal or otherwise, the controller is asked to finish an open recording before the function
 * returns.
 */
#include "VistrelRecorder/RecorderProgram.h"

#include "Common/VistrelCommon/Devices/DeviceSource.h"
#include "Common/VistrelCommon/Devices/QtMediaDeviceSource.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/TerminationSignal.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Application.h"
#include "Platform/Desktop/SleepWakeSource.h"
#include "VistrelRecorder/VistrelRecorderAppDelegate.h"

#include "VistrelRecorder/RecorderDebugWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

// Returns 2 when the arguments cannot be parsed, 1 when launching fails, and otherwise the event
// loop's result.
int runRecorderProgram(int argc, char** argv) {
    // When the helper that started us goes, SIGTERM finishes the recording and ends us.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Read at the very start because a process whose parent exits gets a new one, and this id is
    // later handed to the delegate as the caller to accept.
    const qint64 parent = ::getppid();
    Platform::Application::prepareProcess();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    Platform::Error error;
    // Parsed before an application object exists, so a bad argument ends the process without
    // opening a display connection.
    const auto domain = Platform::UserDefaults::parseArguments(arguments, &error);
    if (!domain) {
        std::fprintf(stderr, "VistrelRecorder2019: %s\n", qPrintable(error.message));
        return 2;
    }
    // A background program on the screens and the X connection; widgets only for the debug
    // window, which the command line asks for.
    const QString showDebug = domain->value(QStringLiteral("ShowDebugUI")).toString();
    // "YES", "true" and "1" open the window; "NO", "0" and a missing key, which reads as an empty
    // string, do not.
    const bool debugWindow = showDebug.startsWith(QLatin1Char('Y'), Qt::CaseInsensitive) ||
                             showDebug.startsWith(QLatin1Char('t'), Qt::CaseInsensitive) ||
                             showDebug == QLatin1String("1");
    std::unique_ptr<QGuiApplication> application;
    if (debugWindow)
        application = std::make_unique<QApplication>(argc, argv);
    else
        application = std::make_unique<QGuiApplication>(argc, argv);
    Platform::Bundle::setMainIdentity(QString::fromLatin1(VistrelProcesses::kRecorder.identifier),
                                      QStringLiteral("VistrelRecorder2019"),
                                      QString::fromLatin1(VistrelProcesses::kVersion));
    // Set before the delegate is built, so values from the command line are in place for what
    // follows.
    Platform::UserDefaults::standardUserDefaults().setArgumentDomain(*domain);

    DeviceSource::install(std::make_shared<QtMediaDeviceSource>());
    VistrelRecorderAppDelegate delegate;
    RecorderController& controller = delegate.recorderController();
    // The recording is finished before quit() is asked for. The controller is captured by
    // reference and belongs to the delegate, which lives until this function returns.
    Platform::TerminationSignal::install([&controller] {
        controller.finishForExit();
        QCoreApplication::quit();
    });
    // Only the process that started us may drive us: the capture helper.
    if (!delegate.applicationDidFinishLaunching(parent, &error)) {
        std::fprintf(stderr, "VistrelRecorder2019: %s\n", qPrintable(error.message));
        return 1;
    }
    auto sleepWake = Platform::SleepWakeSource::system(QStringLiteral("Vistrel Recorder"),
                                                       QStringLiteral("Pausing the recording"));
    controller.observeSleepWake(*sleepWake);
    std::unique_ptr<RecorderDebugWindow> window;
    if (debugWindow) {
        window = std::make_unique<RecorderDebugWindow>(delegate);
        // Above other windows, as the main menu is.
        window->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Shown only after the flag is set, since changing a window flag hides a widget that is
        // already visible.
        window->show();
        window->raise();
        window->activateWindow();
    }
    const int result = application->exec();
    // Covers an event loop that ended without the termination handler, for example when the debug
    // window is closed.
    controller.finishForExit();
    return result;
}
