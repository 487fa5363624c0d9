// The script executor: owns its bus name for the capture helper that started it and runs no
// script. This system has nothing that takes the scripts other systems send to programs, so
// every script gets no result; the variant with an error says why. A script's text is never
// parsed, run, handed to a shell or logged (its length only).
#include "Common/VistrelLink/LinkOperations.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/TerminationSignal.h"
#include "Platform/Ipc/RemoteObjectServer.h"
#include "Platform/Ipc/ServerNames.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxScriptLength = 64 * 1024;

QVariantMap noScripts() {
    return {{QStringLiteral("NSAppleScriptErrorMessage"),
             QStringLiteral("Scripts cannot be run on this system.")}};
}

// The script's length, for the log; a script longer than the bound is refused as such.
bool takeScript(const QVariantList& arguments, Platform::Error* error) {
    const QString script = arguments.value(0).toString();
    Platform::log(QStringLiteral("Script executor: a script of %d characters, not run"),
                  int(script.size()));
    if (script.size() > kMaxScriptLength)
        return Platform::fail(error, QString::fromLatin1(Platform::ServerNames::kScriptExecutor), 1,
                              QStringLiteral("The script is longer than 64 KiB."));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Gone with the helper that started us.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const qint64 parent = ::getppid();
    QCoreApplication app(argc, argv);
    Platform::TerminationSignal::install([] { QCoreApplication::quit(); });
    Platform::RemoteObjectServer server(QStringLiteral("AppleScriptExecutionerProtocol"));
    // Only the helper that started us may ask.
    server.setAllowedCallerProcess(parent);
    server.addOperation(
        CaptureHelperOperations::executeApplescript,
        [](const QVariantList& arguments, Platform::Error* error) -> std::optional<QVariant> {
            if (!takeScript(arguments, error))
                return std::nullopt;
            return QVariant();
        });
    // The error slot's dictionary comes back as the answer: no script gives a result here.
    server.addOperation(
        CaptureHelperOperations::executeApplescriptWithError,
        [](const QVariantList& arguments, Platform::Error* error) -> std::optional<QVariant> {
            if (!takeScript(arguments, error))
                return std::nullopt;
            return QVariant(noScripts());
        });
    // An executor that already serves keeps the name; this one leaves without a word.
    if (!server.registerName(QString::fromLatin1(Platform::ServerNames::kScriptExecutor)))
        return 0;
    return app.exec();
}
