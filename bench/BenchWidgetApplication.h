#pragma once

#include <QApplication>
#include <QCoreApplication>

// A widget application for benchmarks that show windows, made once: on the display when there
// is one (the test desktop), offscreen otherwise. Returns true only the first time, so the
// caller can make its registrations once.
inline bool ensureWidgetApplication(const char* programName) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    if (QCoreApplication::instance())
        return false;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
    return true;
}
