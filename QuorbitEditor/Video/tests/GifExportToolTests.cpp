// The command-line GIF export as a reviewer runs it: the built tool on real movies and GIFs.
#include "Platform/Image/GifAnimation.h"
#include "Platform/Image/GifWriter.h"
#include "Platform/Media/tests/MovieFixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An `exitCode` of -1 marks a run that crashed, hung or did not start. It is none of the codes 0,
// 1 and 2 that the tests expect, so such a run cannot pass for a refusal.
struct ToolRun {
    int exitCode;
    QString errors;
};

ToolRun runTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VISTREL_GIF_EXPORT), arguments);
    // `waitForFinished` also returns false when the program could not start, so that case reports
    // "timed out" as well. After the kill, the second wait lets the process end before `QProcess`
    // is destroyed.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return {-1, QStringLiteral("timed out")};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A frame with no stored delay adds nothing, so delays left out of the file show up as a total
// that is too short.
double totalDelay(Platform::GifAnimation& gif) {
    double total = 0;
    for (int i = 0; i < gif.frameCount(); ++i)
        total += gif.frameInfo(i).storedDelay.value_or(0);
    return total;
}

class GifExportTool : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can rely on the folder and
    // on `clip.mp4`. Each test has its own folder, removed with the fixture.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        movie = dir.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(movie, 60, 30)); // 2 s, 160 × 96
    }
    QTemporaryDir dir;
    QString movie;
};

// Each option reaches the file: the size, the rate (through the frames' delays), the loop
// block, the fade's black last frame; a GIF in becomes a GIF out of the same length.
TEST_F(GifExportTool, EachOptionShowsInTheWrittenGif) {
    struct Case {
        const char* name;
        QStringList options;
        QSize size;
        std::optional<int> loopCount; // none: no loop block (plays once)
        bool fadesToBlack;
    };
    // `--loops` counts plays while the file stores repeats: 2 is stored as 1, 1 as no block, and
    // leaving the option out as 0, for ever. The motion preset scales by 64 / 160 = 0.4, and 96 ×
    // 0.4 = 38.4 becomes 38.
    const std::vector<Case> cases{
        {"screen preset", {}, QSize(160, 96), 0, false},
        {"motion preset, twice", {"--preset", "motion", "--loops", "2"}, QSize(64, 38), 1, false},
        {"pixels, 10 fps, once, fade",
         {"--size", "80x48", "--fps", "10", "--loops", "1", "--fade"},
         QSize(80, 48),
         std::nullopt,
         true},
        {"percent", {"--percent", "50", "--fps", "15"}, QSize(80, 48), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QStringLiteral("%1.gif").arg(QString::fromLatin1(c.name)));
        const ToolRun run = runTool(QStringList{movie, out} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        Platform::Error error;
        auto gif = Platform::GifAnimation::open(out, &error);
        ASSERT_TRUE(gif) << error.message.toStdString();
        EXPECT_EQ(gif->size(), c.size);
        EXPECT_EQ(gif->loopCount(), c.loopCount);
        // GIF delays are whole hundredths, so the rounding must be spread over the frames: at 15
        // fps, 30 frames of 0.07 s would add up to 2.1 s, and 30 of 0.06 s to 1.8 s.
        EXPECT_NEAR(totalDelay(*gif), 2.0, 0.011) << "the movie's length at any rate";
        EXPECT_TRUE(bytesOf(out).contains("Created with Korvane Vistrel for Mac"));
        const QImage last = gif->frame(gif->frameCount() - 1);
        const QColor middle = last.pixelColor(last.width() / 2, last.height() / 2);
        if (c.fadesToBlack)
            EXPECT_TRUE(middle.alpha() == 0 || middle.value() < 8) << "the last frame is black";
        else
            EXPECT_NEAR(middle.red(), 90, 12) << "the movie's grey";
        // `QDir::Hidden` is needed here, as names with a leading dot are otherwise left out of the
        // listing.
        EXPECT_TRUE(QDir(dir.path()).entryList({".*.gif"}, QDir::Files | QDir::Hidden).isEmpty())
            << "a temporary file stayed";
    }

    // An animated GIF in: its own frames, made from its placeholder composition.
    const QString source = dir.filePath(QStringLiteral("source.gif"));
    {
        // The block around this closes the file, and so flushes it, before the tool reads it. Two
        // frames of 0.5 s give the 1.0 s expected below.
        QVector<Platform::GifWriter::Frame> frames;
        for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
            QImage image(QSize(40, 20), QImage::Format_ARGB32);
            image.fill(colour);
            frames.push_back({image, 0.5});
        }
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Platform::GifWriter::write(frames, 0, false));
    }
    const QString out = dir.filePath(QStringLiteral("from-gif.gif"));
    const ToolRun run = runTool({source, out, "--fps", "10"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    auto gif = Platform::GifAnimation::open(out, nullptr);
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->size(), QSize(40, 20));
    EXPECT_NEAR(totalDelay(*gif), 1.0, 0.011);
    EXPECT_EQ(gif->frame(0).pixelColor(20, 10), QColor(255, 0, 0));
    EXPECT_EQ(gif->frame(gif->frameCount() - 1).pixelColor(20, 10), QColor(0, 0, 255));
}

// Every column of every frame comes through, whatever the width (the picture converter works
// in blocks of 8 pixels); a new GIF is as readable as the movie it is made of, and one saved
// over an old file keeps that file's mode.
TEST_F(GifExportTool, EveryColumnIsOpaqueAtAnyWidthAndTheFileHasTheUsualMode) {
    // The remainders by 8 are 6, 4, 2 and 0, so three of the widths end inside a block, and 336 =
    // 42 × 8 is the one that fits.
    for (const int width : {342, 340, 338, 336}) {
        SCOPED_TRACE(width);
        const QString wide = dir.filePath(QStringLiteral("wide-%1.mp4").arg(width));
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(wide, 15, 30, false, QSize(width, 96)));
        const QString out = dir.filePath(QStringLiteral("wide-%1.gif").arg(width));
        const ToolRun run = runTool({wide, out});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        auto gif = Platform::GifAnimation::open(out, nullptr);
        ASSERT_TRUE(gif);
        ASSERT_EQ(gif->size(), QSize(width, 96));
        for (int i = 0; i < gif->frameCount(); ++i) {
            const QImage frame = gif->frame(i).convertToFormat(QImage::Format_ARGB32);
            int clear = 0;
            for (int y = 0; y < frame.height(); ++y)
                for (int x = 0; x < frame.width(); ++x)
                    clear += qAlpha(frame.pixel(x, y)) != 255;
            EXPECT_EQ(clear, 0) << "frame " << i;
            // Being opaque is not enough: the last column must also hold the movie's grey.
            EXPECT_NEAR(qGray(frame.pixel(width - 1, 60)), 90, 12) << "frame " << i;
        }
        struct stat written {};
        ASSERT_EQ(::stat(QFile::encodeName(out).constData(), &written), 0);
        // 0644 is what creating a file with 0666 gives under a umask of 022. The mask 07777 drops
        // the file type bits from `st_mode`.
        EXPECT_EQ(written.st_mode & 07777, 0644u);
    }
    const QString kept = dir.filePath(QStringLiteral("kept.gif"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an old GIF");
    }
    // 0640 differs from the 0644 of a new file, so a replacement that took the default mode would
    // be noticed. The check for changed contents below proves that the file was written at all.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_EQ(runTool({movie, kept}).exitCode, 0);
    struct stat over {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &over), 0);
    EXPECT_EQ(over.st_mode & 07777, 0640u);
    EXPECT_NE(bytesOf(kept), "an old GIF");
}

// Wrong arguments are usage errors (2), unreadable input, impossible sizes and unwritable
// places failures (1); none writes anything, and a file already at the output stays as it was.
TEST_F(GifExportTool, BadArgumentsAndFailuresWriteNothing) {
    const QString out = dir.filePath(QStringLiteral("out.gif"));
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the old file");
    }
    const QString garbage = dir.filePath(QStringLiteral("garbage.mp4"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        const char* says;
    };
    // A size that parses but is impossible is a failure, not a usage error: `0x10` exits with 1,
    // `10by10` with 2. 20001x10 is only 200,010 pixels and so tests the side limit alone, while
    // 15000x15000 passes that limit but has 225 million pixels.
    const std::vector<Case> cases{
        {"no output", {movie}, 2, "one input and one output"},
        {"unknown option", {movie, out, "--colour", "red"}, 2, "unknown option"},
        {"missing value", {movie, out, "--fps"}, 2, "needs a value"},
        {"bad preset", {movie, out, "--preset", "cinema"}, 2, "neither screen nor motion"},
        {"fps 0", {movie, out, "--fps", "0"}, 2, "1 to 30"},
        {"fps 31", {movie, out, "--fps", "31"}, 2, "1 to 30"},
        {"size and percent", {movie, out, "--size", "10x10", "--percent", "50"}, 2, "not both"},
        {"bad size", {movie, out, "--size", "10by10"}, 2, "WIDTHxHEIGHT"},
        {"missing input", {dir.filePath("none.mp4"), out}, 1, "cannot be read"},
        {"not a movie", {garbage, out}, 1, "cannot be read"},
        {"zero size", {movie, out, "--size", "0x10"}, 1, "smaller than one pixel"},
        {"side too long", {movie, out, "--size", "20001x10"}, 1, "wider or taller"},
        {"too many pixels", {movie, out, "--size", "15000x15000"}, 1, "million pixels"},
        {"unwritable folder", {movie, dir.filePath("missing/out.gif")}, 1, "could not be created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(QString::fromLatin1(c.says))) << run.errors.toStdString();
        // `out` is shared by all the rows and checked after each, also where the row names another
        // output or none. The listing includes hidden files, so a temporary GIF left behind fails
        // it.
        EXPECT_EQ(bytesOf(out), "the old file");
        EXPECT_EQ(QDir(dir.path()).entryList({"*.gif"}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.gif")});
    }
}

} // namespace
