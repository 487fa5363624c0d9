#pragma once

#include <QApplication>

namespace Platform {

// The application object of every program with windows. It runs the per-event hooks around
// each input event it dispatches.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // What every program does once before it shows anything: registering the object
    // type and lifting the image reader's allocation limit, which would refuse tall
    // scrolling captures.
    static void prepareProcess();

    // Makes the graphics context every other one shares with, unless there is one. The web
    // engine makes it itself while the application starts, when it is linked; a program
    // that loads the engine later, from a plug-in, calls this first, or the engine finds no
    // shared context and draws nothing. Main thread, with the application running.
    static void ensureSharedGraphicsContext();
};

} // namespace Platform
