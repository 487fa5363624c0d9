// The login item: started at login by the desktop's autostart, it only waits; the editor
// takes its own autostart entry away at every start. SIGTERM ends it with 0.
#include "Platform/Core/TerminationSignal.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Platform::TerminationSignal::install([] { QCoreApplication::quit(); });
    return app.exec();
}
