// Writes the placeholder movie an animated GIF stands on in the video editor: one second of
// a 40 × 40 grey picture at 30 frames per second. Run by the build into the resources.
#include "Platform/Media/MovieEncoder.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-gif-placeholder OUT.mov\n");
        return 2;
    }
    Platform::Media::MovieSettings settings;
    settings.videoSize = QSize(40, 40);
    settings.frameRate = 30;
    settings.fragmented = false;
    settings.encoderThreads = 1;
    Platform::Media::MovieEncoder encoder;
    Platform::Error error;
    QImage frame(40, 40, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(128, 128, 128));
    bool ok = encoder.open(QString::fromLocal8Bit(argv[1]), settings, &error);
    for (int i = 0; ok && i < 30; ++i)
        ok = encoder.writeVideoFrame(frame.constBits(), frame.bytesPerLine(), i, &error);
    ok = ok && encoder.finish(&error);
    if (!ok) {
        std::fprintf(stderr, "make-gif-placeholder: %s\n", qPrintable(error.description()));
        return 1;
    }
    return 0;
}
