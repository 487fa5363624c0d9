#include "Platform/Core/OutOfSpace.h"
#include "Platform/Media/Asset.h"
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/MovieEncoder.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include <sys/resource.h>

using namespace Platform::Media;

namespace {

// A coded frame over noise below its cells, so that each frame costs the file some kilobytes.
QImage noisyFrame(int index, QRandomGenerator& random) {
    QImage image = MovieFixtures::codedFrame(index);
    for (int row = MovieFixtures::kCellSide + 4; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < image.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return image;
}

// Whether the file is a run of whole top-level boxes, the last ending where the file ends.
bool holdsWholeBoxes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    qint64 at = 0;
    while (at + 8 <= data.size()) {
        const auto byte = [&](qint64 i) { return quint64(quint8(data.at(at + i))); };
        quint64 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        if (length == 1 && at + 16 <= data.size()) {
            length = 0;
            for (int i = 8; i < 16; ++i)
                length = length << 8 | byte(i);
        }
        if (length < 8 || length > quint64(data.size() - at))
            return false;
        at += qint64(length);
    }
    return at == data.size() && at > 0;
}

// The frame indexes the movie shows, in order; empty when it does not open.
std::vector<int> framesOf(const QString& path) {
    Platform::Error error;
    const auto asset = Asset::open(path, &error);
    if (!asset)
        return {};
    const Composition composition = Composition::fromAsset(asset);
    const auto tracks = composition.tracksWithMediaType(MediaType::Video);
    if (tracks.empty())
        return {};
    VideoTrackReader reader(*tracks.front());
    std::vector<int> frames;
    while (const auto sample = reader.next())
        frames.push_back(MovieFixtures::decodeFrame(sample->image));
    return frames;
}

// The largest file this process may write, for as long as it lives; a write past it fails
// with EFBIG, as one onto a full disk fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_kept);
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_kept;
        limited.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_kept);
        std::signal(SIGXFSZ, m_signal);
    }
    bool isSet() const { return m_set; }

private:
    rlimit m_kept{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

} // namespace

// A movie whose file finds no room stops at the first write that fails, says why (the system's
// error, which tells a full disk), refuses what comes after with the same reason, and keeps
// what was written before as a movie that plays from its first frame on, without the part of
// a fragment the failed write left.
TEST(MovieEncoderTest, AWriteThatFindsNoRoomEndsTheMovieWithTheFramesWrittenBefore) {
    constexpr qint64 kLimit = 1000 * 1000;
    const struct {
        const char* name;
        bool fragmented;
        bool audio;
    } cases[] = {
        {"fragmented, picture only", true, false},
        {"fragmented, with sound", true, true},
        {"written whole at the end", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("recording.mp4"));
        MovieSettings settings;
        settings.videoSize = QSize(MovieFixtures::kWidth, MovieFixtures::kHeight);
        settings.preset = QStringLiteral("ultrafast");
        settings.fragmented = c.fragmented;
        settings.audio = c.audio;
        MovieEncoder encoder;
        Platform::Error error;
        QRandomGenerator random(7);
        std::vector<float> sound(size_t(MovieEncoder::kAudioSampleRate / 30) * 2, 0.1f);
        int written = 0;
        Platform::Error finished;
        bool finishedWhole = true;
        {
            FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.isSet());
            ASSERT_TRUE(encoder.open(path, settings, &error)) << error.message.toStdString();
            for (; written < 3000; ++written) {
                const QImage frame = noisyFrame(written, random);
                if (!encoder.writeVideoFrame(frame.constBits(), frame.bytesPerLine(), written,
                                             &error))
                    break;
                if (c.audio && !encoder.writeAudio(sound.data(), int(sound.size() / 2), &error))
                    break;
            }
            const QImage frame = noisyFrame(written, random);
            Platform::Error refused;
            EXPECT_FALSE(encoder.writeVideoFrame(frame.constBits(), frame.bytesPerLine(),
                                                 written + 1, &refused));
            EXPECT_EQ(refused, error) << "a later frame is refused for the same reason";
            finishedWhole = encoder.finish(&finished);
        }
        ASSERT_LT(written, 3000) << "no write failed";
        EXPECT_EQ(error.domain.toStdString(), Platform::kPOSIXErrorDomain);
        EXPECT_EQ(error.code, EFBIG) << error.message.toStdString();
        EXPECT_TRUE(Platform::isOutOfSpace(error));
        EXPECT_FALSE(finishedWhole);
        EXPECT_EQ(finished, error) << "the movie did not end as it was written";
        EXPECT_FALSE(encoder.isOpen());

        if (!c.fragmented) {
            // Its index comes last: nothing of it plays, and nothing is left of it.
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".writing")));
            continue;
        }
        EXPECT_LE(QFileInfo(path).size(), kLimit);
        EXPECT_TRUE(holdsWholeBoxes(path)) << "a part of a fragment is left at the end";
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".faststart.mp4")));
        const std::vector<int> frames = framesOf(path);
        ASSERT_GE(frames.size(), 30u) << "a whole second of fragments fits below the limit";
        EXPECT_LE(int(frames.size()), written);
        for (size_t i = 0; i < frames.size(); ++i)
            ASSERT_EQ(frames[i], int(i)) << "the frames play in order from the first";
    }
}
