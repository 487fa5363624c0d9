// vistrel-effects-render IN.png OUT.png --effects edge,border,... [--scale 2]: applies the
// named effects to a picture as the editor does and writes what the editor draws, as PNG.
#include "QuorbitEditor/Effects/Tool/EffectsRender.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // It draws and measures text but shows no window.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString error;
    const auto options = EffectsRender::parseArguments(app.arguments().mid(1), &error);
    if (!options) {
        std::fprintf(stderr, "vistrel-effects-render: %s\n%s\n", qPrintable(error),
                     qPrintable(EffectsRender::usage()));
        return 2;
    }
    if (!EffectsRender::run(*options, &error)) {
        std::fprintf(stderr, "vistrel-effects-render: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
