#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Desktop/Application.h"
#include "VistrelCapHelper/HelperSurfaces.h"
#include "VistrelCapHelper/VistrelCapHelperServer.h"

#include <QStringList>

int main(int argc, char** argv) {
    Platform::Application::prepareProcess();
    Platform::Application application(argc, argv);
    // The helper lives without windows; closing one of its windows never ends it.
    application.setQuitOnLastWindowClosed(false);
    QString version = QString::fromLatin1(VistrelProcesses::kVersion);
    // Lets the tests pose as a helper of another version.
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype at = arguments.indexOf(QStringLiteral("--version-for-testing"));
    if (at > 0 && at + 1 < arguments.size())
        version = arguments.at(at + 1);
    Platform::Bundle::setMainIdentity(
        QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier),
        QStringLiteral("VistrelHelper2019"), version);
    auto server = std::make_shared<VistrelCapHelperServer>(version);
    if (!server->applicationDidFinishLaunching())
        return 1;
    if (server->isTerminating())
        return 1;
    HelperSurfaces surfaces(arguments);
    surfaces.applicationDidFinishLaunching();
    return application.exec();
}
