#pragma once

// Small movies the media tests make for themselves: each picture codes its frame index in
// a row of black and white cells along its top, so a test reads back which frame it got.

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MovieEncoder.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <vector>

namespace MovieFixtures {

constexpr int kCells = 10; // at the small size; wider pictures code up to 16 bits
constexpr int kCellSide = 16;
constexpr int kWidth = kCells * kCellSide; // 160
constexpr int kHeight = 96;

inline int cellsFor(int width) {
    return std::min(16, width / kCellSide);
}

inline QImage codedFrame(int index, QSize size = {kWidth, kHeight}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(90, 90, 90));
    QPainter painter(&image);
    for (int bit = 0; bit < cellsFor(size.width()); ++bit)
        painter.fillRect(bit * kCellSide, 0, kCellSide, kCellSide,
                         (index >> bit) & 1 ? Qt::white : Qt::black);
    return image;
}

// The frame index a picture codes; -1 when a cell is neither black nor white.
inline int decodeFrame(const QImage& image) {
    if (image.width() < kWidth || image.height() < kCellSide)
        return -1;
    int index = 0;
    for (int bit = 0; bit < cellsFor(image.width()); ++bit) {
        const int grey = qGray(image.pixel(bit * kCellSide + kCellSide / 2, kCellSide / 2));
        if (grey > 160)
            index |= 1 << bit;
        else if (grey > 70)
            return -1;
    }
    return index;
}

// `frames` coded pictures at `rate`, with a 440 Hz tone as long as the picture when asked.
inline bool writeCodedMovie(const QString& path, int frames, int rate = 30, bool audio = false,
                            QSize size = {kWidth, kHeight}) {
    Platform::Media::MovieSettings settings;
    settings.videoSize = size;
    settings.frameRate = rate;
    settings.audio = audio;
    settings.preset = QStringLiteral("ultrafast");
    settings.fragmented = false;
    Platform::Media::MovieEncoder encoder;
    if (!encoder.open(path, settings))
        return false;
    const int samplesPerFrame = Platform::Media::MovieEncoder::kAudioSampleRate / rate;
    std::vector<float> sound(size_t(samplesPerFrame) * 2);
    for (int frame = 0; frame < frames; ++frame) {
        const QImage image = codedFrame(frame, size);
        if (!encoder.writeVideoFrame(image.constBits(), image.bytesPerLine(), frame))
            return false;
        if (audio) {
            for (int i = 0; i < samplesPerFrame; ++i) {
                const double t = double(frame * samplesPerFrame + i) /
                                 Platform::Media::MovieEncoder::kAudioSampleRate;
                sound[size_t(i) * 2] = sound[size_t(i) * 2 + 1] =
                    float(0.3 * std::sin(2 * M_PI * 440 * t));
            }
            if (!encoder.writeAudio(sound.data(), samplesPerFrame))
                return false;
        }
    }
    return encoder.finish();
}

// Runs ffmpeg (quiet, overwriting) with the arguments; true when it succeeded.
inline bool ffmpeg(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-loglevel", "error", "-y"} + arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// ffprobe's answer for the entries of the streams (or format) of a file, one value a line.
inline QString probe(const QString& path, const QString& entries, const QString& select = {}) {
    QProcess process;
    QStringList arguments{"-v", "error"};
    if (!select.isEmpty())
        arguments << "-select_streams" << select;
    arguments << "-show_entries" << entries << "-of"
              << "default=noprint_wrappers=1:nokey=1" << path;
    process.start(QStringLiteral("ffprobe"), arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The codes of a movie's pictures in order, each picture first turned back by `degrees` and
// scaled to `codedSize` (the size the codes were drawn at) when one is given; none without a
// picture track.
inline std::vector<int> frameCodesOf(const QString& path, int degrees = 0, QSize codedSize = {}) {
    using namespace Platform::Media;
    const auto asset = Asset::open(path);
    if (!asset)
        return {};
    const Composition composition = Composition::fromAsset(asset);
    const auto video = composition.tracksWithMediaType(MediaType::Video);
    if (video.empty())
        return {};
    VideoTrackReader reader(*video.front());
    std::vector<int> codes;
    while (auto sample = reader.next()) {
        QImage picture =
            degrees ? sample->image.transformed(QTransform().rotate(degrees)) : sample->image;
        if (codedSize.isValid())
            picture = picture.scaled(codedSize);
        codes.push_back(decodeFrame(picture));
    }
    return codes;
}

} // namespace MovieFixtures
