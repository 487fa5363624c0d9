#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Desktop/Application.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/SingleInstance.h"
#include "QuorbitEditor/Shell/IdentifierSpellingUpgrader.h"

#include <QIcon>

int main(int argc, char** argv) {
    // The identity table names the editor; its files are named after it, and those of the
    // former spelling are moved before anything reads them.
    const QString name = Platform::Bundle::main().name();
    const QString version = Platform::Bundle::main().version();
    Platform::Bundle::setMainIdentity(QString::fromLatin1(VistrelProcesses::kEditor.identifier),
                                      name, version);
    IdentifierSpellingUpgrader::moveFormerFiles();
    Platform::Application::prepareProcess();
    Platform::Application application(argc, argv);
    // Alerts are windows of their own; closing one must not end the editor. The editor
    // window's close quits explicitly.
    application.setQuitOnLastWindowClosed(false);
    // Every window of the editor carries the suite's icon: the desktop's window list, the
    // panel and the window manager's title bar show it.
    application.setWindowIcon(QIcon(Platform::Bundle::main().iconPath()));
    const QStringList arguments = QCoreApplication::arguments();
    const QStringList files = EditorAppDelegate::filesFromArguments(arguments);
    // The name before anything else of the launch: of two starts however close, one owns it
    // and the other hands its files over and ends.
    SingleInstance instance;
    if (instance.claimOrHandOver(files) == SingleInstance::Start::HandedOver)
        return 0;
    EditorAppDelegate delegate;
    delegate.adoptSingleInstance(&instance);
    if (!delegate.launch(arguments))
        return 1;
    QObject::connect(&application, &QCoreApplication::aboutToQuit,
                     [&delegate] { delegate.willTerminate(); });
    const int status = application.exec();
    // A document's thumbnail may still be drawing on the shared queue (an edit just before the
    // quit); it draws through the process's thread pools, which go with main.
    if (!Platform::DispatchQueue::waitForGlobalTasks(std::chrono::seconds(5)))
        Platform::log(QStringLiteral("Background work still ran at the quit"));
    return status;
}
