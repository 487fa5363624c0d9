#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLatin1String>

#include <benchmark/benchmark.h>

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

// A widget application that never shows on a display, made once: for benchmarks whose
// pictures and movies must not depend on whether the test desktop runs.
inline void ensureOffscreenWidgetApplication(const char* programName) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(argc, argv);
}

// Whether the application made runs on the two-monitor test desktop; when not, the benchmark
// is skipped with how to run it.
inline bool onTwoMonitorDesktop(benchmark::State& state) {
    if (QGuiApplication::platformName() == QLatin1String("xcb") &&
        QGuiApplication::screens().size() == 2)
        return true;
    state.SkipWithError(
        "needs the two-monitor test desktop: run under scripts/test-env --monitors ...");
    return false;
}
