/*
 * Runs whole exports of small movies and inspects the written files from outside, with ffprobe and
 * by decoding the frame numbers in their pictures. The suite writes two shared sources once, a
 * movie of 30 frames with one sound track and a copy of it with two. compositionOf turns a path
 * into the composition a session is made from, and exportAndWait takes a session to its end and
 * counts how often its completion ran. The tests cover what the presets write, refused sources,
 * failed exports and a cancelled one.
 */
#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/ExportSession.h"
#include "Platform/Media/tests/MovieFixtures.h"
#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

using namespace Platform::Media;

namespace {

class ExportSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new QTemporaryDir;
        coded = folder->filePath("coded.mp4");
        ASSERT_TRUE(MovieFixtures::writeCodedMovie(coded, 30, 30, true));
        // A second sound track, an octave up, beside the coded movie's tone.
        twoTracks = folder->filePath("two tracks.mp4");
        // The video and the first sound are copied packet for packet; only the second sound is
        // encoded here.
        ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", coded, "-f", "lavfi", "-i",
                                           "sine=frequency=880:duration=1", "-map", "0:v", "-map",
                                           "0:a", "-map", "1:a", "-c:v", "copy", "-c:a:0", "copy",
                                           "-c:a:1", "aac", twoTracks}));
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }
    static QString path(const QString& name) { return folder->filePath(name); }
    // Gives null after noting the failure; a gtest ASSERT cannot be used here, since it returns
    // without a value.
    static std::shared_ptr<const Composition> compositionOf(const QString& movie) {
        const auto asset = Asset::open(movie);
        EXPECT_TRUE(asset) << movie.toStdString();
        return asset ? std::make_shared<const Composition>(Composition::fromAsset(asset)) : nullptr;
    }
    static inline QTemporaryDir* folder = nullptr;
    static inline QString coded;
    static inline QString twoTracks;
};

// Runs the export to its end, waiting (events served) for its completion; how often it ran.
int exportAndWait(ExportSession& session, const QString& output) {
    std::atomic<int> completions{0};
    // The path has to be set before the start: without one the export fails at once.
    session.setOutputPath(output);
    session.exportAsynchronously([&] { ++completions; });
    TestSupport::waitUntil([&] { return completions > 0; }, std::chrono::minutes(2));
    // The callback refers to a local count, so the session has to be done with it before this
    // function returns.
    session.waitUntilFinished();
    return completions;
}

std::vector<int> upTo(int count) {
    std::vector<int> all(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        all[size_t(i)] = i;
    return all;
}

TEST_F(ExportSessionTest, EachPresetWritesWhatItPromises) {
    // A movie four times the fitted box, and the coded one shown turned by 90 degrees.
    const QString large = path("large.mp4");
    // Twice the box's 1920 × 1080 in each direction, so it fits at exactly half size without
    // borders.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(large, 6, 30, true, QSize(3840, 2160)));
    const QString turned = path("turned.mov");
    ASSERT_TRUE(MovieFixtures::ffmpeg(
        {"-i", twoTracks, "-map", "0", "-c", "copy", "-metadata:s:v:0", "rotate=90", turned}));

    // One row per export. The turned source is 96 × 160 as shown, smaller than the preset's box,
    // and is expected at that size, not enlarged; the two presets that re-encode leave one mixed
    // sound track, while the copy keeps both.
    struct Case {
        const char* name;
        QString source;
        const char* preset;
        QString size; // ffprobe's width,height of the written video
        int audioTracks;
        int turnedBy; // of the written pictures against the coded ones
        QSize codedSize;
        int frames;
        QString rotation; // ffprobe's rotation of the written video ("" for none)
    };
    const Case cases[] = {
        {"fitted into 1920 x 1080",
         large,
         ExportSession::kPreset1920x1080,
         "1920\n1080",
         1,
         0,
         {3840, 2160},
         6,
         ""},
        {"turned as it is shown, sound mixed",
         turned,
         ExportSession::kPreset1920x1080,
         "96\n160",
         1,
         90,
         {MovieFixtures::kWidth, MovieFixtures::kHeight},
         30,
         ""},
        {"at its own size",
         twoTracks,
         ExportSession::kPresetHighestQuality,
         "160\n96",
         1,
         0,
         {MovieFixtures::kWidth, MovieFixtures::kHeight},
         30,
         ""},
        // The copy keeps the display matrix; the reader gives the pictures as they are coded.
        {"tracks copied as they are",
         turned,
         ExportSession::kPresetPassthrough,
         "160\n96",
         2,
         0,
         {MovieFixtures::kWidth, MovieFixtures::kHeight},
         30,
         MovieFixtures::probe(turned, "stream_side_data=rotation", "v")},
    };
    // Numbers the files in table order. The checks after the loop rely on it: out2.mp4 is the
    // highest-quality row and out3.mp4 the copied one, so a row put in before them would shift
    // both.
    int n = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        Platform::Error error;
        const auto session = ExportSession::exportSessionWithComposition(
            compositionOf(each.source), QString::fromLatin1(each.preset), &error);
        ASSERT_TRUE(session) << error.message.toStdString();
        const QString out = path(QStringLiteral("out%1.mp4").arg(n++));
        EXPECT_EQ(exportAndWait(*session, out), 1);
        ASSERT_EQ(session->status(), ExportSession::Status::Completed)
            << session->error().message.toStdString();
        EXPECT_EQ(session->progress(), 1.f);
        EXPECT_EQ(MovieFixtures::probe(out, "stream=width,height", "v"), each.size);
        EXPECT_EQ(MovieFixtures::probe(out, "stream=codec_name", "a").split('\n').size(),
                  each.audioTracks);
        EXPECT_EQ(MovieFixtures::probe(out, "stream_side_data=rotation", "v"), each.rotation);
        // Matching the whole list shows that no frame was lost, doubled or swapped. The angle is
        // 90 where the turn went into the pixels themselves, and 0 where it stayed in the display
        // matrix.
        EXPECT_EQ(MovieFixtures::frameCodesOf(out, each.turnedBy, each.codedSize),
                  upTo(each.frames));
        // The index first, for players that stream.
        const QByteArray head = [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // indexOf gives -1 for a missing box, which would pass the comparison below, so its
        // presence is checked first.
        EXPECT_GE(head.indexOf("moov"), 0);
        EXPECT_LT(head.indexOf("moov"), head.indexOf("mdat"));
    }
    // Copied, not re-encoded: the same video packets, byte for byte in size.
    EXPECT_EQ(MovieFixtures::probe(path("out3.mp4"), "packet=size", "v"),
              MovieFixtures::probe(turned, "packet=size", "v"));
    // The highest quality spends more on the same pictures than the everyday setting.
    const auto everyday = ExportSession::exportSessionWithComposition(
        compositionOf(twoTracks), QString::fromLatin1(ExportSession::kPreset1920x1080));
    // The same source as for out2.mp4, so the two bit rates differ by the preset alone.
    ASSERT_TRUE(everyday);
    exportAndWait(*everyday, path("everyday.mp4"));
    EXPECT_GT(MovieFixtures::probe(path("out2.mp4"), "stream=bit_rate", "v").toLongLong(),
              MovieFixtures::probe(path("everyday.mp4"), "stream=bit_rate", "v").toLongLong());
}

TEST_F(ExportSessionTest, WhatCannotBeExportedIsRefusedAndAFailureLeavesTheOldFile) {
    Platform::Error error;
    // Refusal shows as a null session: here for an unknown preset name, then for a composition
    // without tracks and for a null one.
    EXPECT_FALSE(ExportSession::exportSessionWithComposition(
        compositionOf(coded), "AVAssetExportPresetLowQuality", &error));
    EXPECT_FALSE(error.message.isEmpty());
    EXPECT_FALSE(ExportSession::exportSessionWithComposition(std::make_shared<const Composition>(),
                                                             ExportSession::kPreset1920x1080));
    EXPECT_FALSE(
        ExportSession::exportSessionWithComposition(nullptr, ExportSession::kPresetPassthrough));
    // A cut is not a whole track: it cannot be copied without re-encoding.
    auto cut = std::make_shared<Composition>(*compositionOf(coded));
    // Drops frames 5 to 9, so the video track is left in two pieces.
    ASSERT_TRUE(cut->removeTimeRange(
        MediaTimeRange::fromStartEnd(MediaTime::make(5, 30), MediaTime::make(10, 30))));
    EXPECT_FALSE(
        ExportSession::exportSessionWithComposition(cut, ExportSession::kPresetPassthrough));
    // Sound alone becomes a movie of its sound.
    const QString sound = path("sound.m4a");
    ASSERT_TRUE(MovieFixtures::ffmpeg({"-i", coded, "-vn", "-c:a", "copy", sound}));
    const auto noPicture = ExportSession::exportSessionWithComposition(
        compositionOf(sound), ExportSession::kPreset1920x1080);
    ASSERT_TRUE(noPicture);
    EXPECT_EQ(exportAndWait(*noPicture, path("sound.mp4")), 1);
    EXPECT_EQ(noPicture->status(), ExportSession::Status::Completed);
    // One line and no more: the file has a sound stream and no empty video stream beside it.
    EXPECT_EQ(MovieFixtures::probe(path("sound.mp4"), "stream=codec_type"), "audio");
    auto bytesOf = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    // Starts with the same bytes as the coded movie, which serves as the reference after each
    // failed export onto it.
    const QString kept = path("kept.mp4");
    ASSERT_TRUE(QFile::copy(coded, kept));

    // The movie damaged after it was read: the export fails part-way and the file it would
    // have replaced stays as it was.
    const QString damaged = path("damaged.mp4");
    ASSERT_TRUE(QFile::copy(coded, damaged));
    // Has to come before the truncation: the composition is made from the whole file, and the loss
    // is met only when the export reads the samples.
    const auto readFirst = compositionOf(damaged);
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        const qint64 size = file.size();
        ASSERT_TRUE(file.resize(size / 2));
    }
    for (const char* preset :
         {ExportSession::kPresetHighestQuality, ExportSession::kPresetPassthrough}) {
        SCOPED_TRACE(preset);
        const auto session = ExportSession::exportSessionWithComposition(readFirst, preset);
        ASSERT_TRUE(session);
        EXPECT_EQ(exportAndWait(*session, kept), 1);
        EXPECT_EQ(session->status(), ExportSession::Status::Failed);
        EXPECT_FALSE(session->error().message.isEmpty());
        EXPECT_EQ(bytesOf(kept), bytesOf(coded));
    }
    // No output path, and a second start: each completion still runs, at once.
    const auto session = ExportSession::exportSessionWithComposition(
        compositionOf(coded), ExportSession::kPreset1920x1080);
    ASSERT_TRUE(session);
    int completions = 0;
    // No path is set, so the completion runs before this call returns; a plain int will do and
    // nothing has to be waited for.
    session->exportAsynchronously([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session->status(), ExportSession::Status::Failed);
    // No temporary file stayed behind in the folder of the failed writes.
    EXPECT_TRUE(QDir(folder->path()).entryList({".*.mp4"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportSessionTest, ACancelledExportEndsCancelledAndLeavesNothing) {
    const QString longer = path("longer.mp4");
    // 600 frames make 20 s of movie, so that the export can still be under way when the cancel
    // comes.
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(longer, 600, 30, true, QSize(640, 360)));
    const auto session = ExportSession::exportSessionWithComposition(
        compositionOf(longer), QString::fromLatin1(ExportSession::kPresetHighestQuality));
    ASSERT_TRUE(session);
    const QString out = path("cancelled.mp4");
    std::atomic<int> completions{0};
    session->setOutputPath(out);
    session->exportAsynchronously([&] { ++completions; });
    // Watching for a completion too ends the wait when the export fails or finishes before any
    // progress is seen.
    TestSupport::waitUntil([&] { return session->progress() > 0.f || completions > 0; },
                           std::chrono::minutes(1));
    // Only a value strictly between 0 and 1 shows that the cancel meets a running export;
    // otherwise the checks below would say nothing about cancelling.
    ASSERT_GT(session->progress(), 0.f);
    ASSERT_LT(session->progress(), 1.f);
    session->cancelExport();
    // Count, status and folder are looked at only after the session has ended. A cancelled export
    // still runs its completion, once.
    session->waitUntilFinished();
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(session->status(), ExportSession::Status::Cancelled);
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_TRUE(
        QDir(folder->path()).entryList({".cancelled*"}, QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
