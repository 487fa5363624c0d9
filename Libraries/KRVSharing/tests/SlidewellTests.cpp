/*
 * Checks how a picture gets onto an Impress slide, from its size to the answer that comes back.
 * The frame, the arguments, the slide option and the error are plain functions and are checked
 * against tables of values. The insertion itself runs a small Python script in place of the real
 * runner, which records its arguments and prints the answer a case needs. Runner and time limit
 * are set through static calls and stay in force from one insertion to the next, so the last test
 * sets them before each step that depends on them.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellImpressInserter.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellProfile.h"
#include "TestSupport/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// A stand-in for the Impress runner: writes its arguments as JSON and answers `answer`.
QString writeRunner(const TestSupport::TemporaryFolder& folder, const QString& answer,
                    bool hang = false, const QString& afterAnswer = {}) {
    // The script has the same path on each call, so a new runner replaces the one before it in the
    // folder.
    const QString runner = folder.file(QStringLiteral("runner"));
    // The arguments are written first, so they are on disk even if the script then hangs or
    // crashes. Folder path and answer land inside single-quoted Python strings, so they must not
    // contain a single quote, a line break or a backslash. The one arg() call fills in the four
    // places together, so a percent sign in an answer is not replaced again.
    TestSupport::writeFile(runner,
                           QStringLiteral("#!/usr/bin/env python3\n"
                                          "import json, sys, time\n"
                                          "open('%1', 'w').write(json.dumps(sys.argv[1:]))\n"
                                          "%2"
                                          "print('%3')\n"
                                          "%4")
                               .arg(folder.file(QStringLiteral("argv.json")),
                                    hang ? QStringLiteral("time.sleep(600)\n") : QString(), answer,
                                    afterAnswer)
                               .toUtf8());
    // The script is started as a program through its first line, which needs the execute
    // permission.
    QFile::setPermissions(runner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return runner;
}

// Text that is not a JSON array gives an empty array, which the caller's size check catches.
QJsonArray recordedArguments(const TestSupport::TemporaryFolder& folder) {
    return QJsonDocument::fromJson(TestSupport::readFile(folder.file(QStringLiteral("argv.json"))))
        .array();
}

} // namespace

TEST(Slidewell, PicturesFitTheSlideAreaCentredAndAreNeverEnlarged) {
    struct Row {
        QSizeF picture;
        QRectF frame;
    };
    // The slide area is 960 by 540 and the scale is the smallest of 960/width, 540/height and 1.
    // 2000x500 is scaled by 0.48 to 960x240 and starts at (540-240)/2 = 150; 500x2000 is scaled by
    // 0.27 to 135x540 and starts at (960-135)/2 = 412.5. 480x270 would fit twice as large but
    // keeps its size.
    const Row rows[] = {{{1920, 1080}, {0, 0, 960, 540}},
                        {{480, 270}, {240, 135, 480, 270}},
                        {{2000, 500}, {0, 150, 960, 240}},
                        {{500, 2000}, {412.5, 0, 135, 540}}};
    for (const Row& row : rows)
        EXPECT_EQ(SlidewellImpressInserter::pictureFrame(row.picture), row.frame)
            << row.picture.width() << "x" << row.picture.height();
    // The order is height, width, left, top, so the frame's 480x270 at (240, 135) arrives as 270,
    // 480, 240, 135.
    EXPECT_EQ(SlidewellImpressInserter::runnerArguments(1, QStringLiteral("/a.png"),
                                                        {240, 135, 480, 270}),
              (QStringList{"add-slide", "/a.png", "270.000000", "480.000000", "240.000000",
                           "135.000000"}));
}

// 1 adds a slide and 0 uses the current one. A missing, out of range or unreadable setting falls
// back to the current slide.
TEST(Slidewell, TheSlideOptionIsZeroUnlessItIsOne) {
    const QString key = QString::fromLatin1(SlidewellProfile::kSlideOptionKey);
    EXPECT_EQ(SlidewellProfile::slideOption({}), 0);
    EXPECT_EQ(SlidewellProfile::slideOption({{key, 1}}), 1);
    EXPECT_EQ(SlidewellProfile::slideOption({{key, 2}}), 0);
    EXPECT_EQ(SlidewellProfile::slideOption({{key, -1}}), 0);
    EXPECT_EQ(SlidewellProfile::slideOption({{key, QStringLiteral("x")}}), 0);
}

TEST(Slidewell, TheRunnersAnswerBecomesTheSharesFailure) {
    struct Row {
        QVariantMap answer;
        QString description;
        QString reason;
        int code;
    };
    // An empty answer gets the stock texts and code 0. The number -10000 replaces the runner's own
    // reason with the advice to check the installation. With another number the runner's texts and
    // code pass through as they are.
    const Row rows[] = {
        {{}, "Unable to share to LibreOffice Impress", "An unknown error occurred.", 0},
        {{{"number", -10000}, {"reason", "no pipe"}},
         "Unable to share to LibreOffice Impress",
         "Make sure LibreOffice Impress is installed and try again.",
         -10000},
        {{{"description", "Impress refused"}, {"reason", "The slide is locked."}, {"number", 7}},
         "Impress refused",
         "The slide is locked.",
         7},
    };
    for (const Row& row : rows) {
        const KRVSharingError error = slidewellError(row.answer);
        EXPECT_EQ(error.description, row.description);
        EXPECT_EQ(error.failureReason, row.reason);
        EXPECT_EQ(error.code, row.code);
    }
}

TEST(Slidewell, ThePicturesPathReachesTheRunnerUnchangedAndAStuckRunnerIsEnded) {
    TestSupport::TemporaryFolder folder;
    // Quotes and a line break would damage the path if it went through a shell or were pasted into
    // script text.
    const QString path = folder.file(QStringLiteral("a \"quoted\"\nname.png"));
    // A real picture, because its size decides the frame: 480 wide on 960 leaves 240 on the left,
    // which is argument 4 below.
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "PNG"));

    SlidewellImpressInserter::setRunner(writeRunner(folder, QStringLiteral("{}")));
    // An empty map means success; a failure comes back as a map with its details.
    EXPECT_TRUE(SlidewellImpressInserter::insert(0, path).isEmpty());
    const QJsonArray arguments = recordedArguments(folder);
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments.at(0).toString(), QStringLiteral("current-slide"));
    EXPECT_EQ(arguments.at(1).toString(), path);
    EXPECT_EQ(arguments.at(4).toString(), QStringLiteral("240.000000"));

    SlidewellImpressInserter::setRunner(writeRunner(
        folder,
        QStringLiteral(R"({"description": "", "reason": "No slide is selected.", "number": 3})")));
    const QVariantMap failed = SlidewellImpressInserter::insert(1, path);
    EXPECT_EQ(failed.value(QStringLiteral("reason")).toString(),
              QStringLiteral("No slide is selected."));

    // The script sleeps before it prints, so the 500 ms limit runs out with no answer.
    SlidewellImpressInserter::setRunner(writeRunner(folder, QStringLiteral("{}"), true));
    SlidewellImpressInserter::setRunnerTimeLimit(500ms);
    EXPECT_EQ(SlidewellImpressInserter::insert(1, path).value(QStringLiteral("number")).toInt(),
              -10000);

    // How the runner ends after its answer does not change it: "{}" is written once the
    // picture is on the slide, and a crash in the bridge's teardown must not report a failure.
    SlidewellImpressInserter::setRunnerTimeLimit(30s);
    const struct {
        const char* answer;
        // The crashing cases flush first: Python buffers what it prints to a pipe, and a process
        // killed by a signal would lose it.
        const char* after;
        bool succeeds;
    } endings[] = {
        {"{}", "import os, signal; sys.stdout.flush(); os.kill(os.getpid(), signal.SIGSEGV)\n",
         true},
        {"{}", "sys.stdout.flush(); sys.exit(3)\n", true},
        {"", "import os, signal; sys.stdout.flush(); os.kill(os.getpid(), signal.SIGSEGV)\n",
         false},
        {"not an answer", "sys.exit(1)\n", false},
    };
    // Success hangs on the answer alone: "{}" counts even after a crash or exit code 3, while an
    // empty or unreadable answer gives -10000 whatever the exit.
    for (const auto& ending : endings) {
        SlidewellImpressInserter::setRunner(writeRunner(folder, QString::fromLatin1(ending.answer),
                                                        false, QString::fromLatin1(ending.after)));
        const QVariantMap answer = SlidewellImpressInserter::insert(1, path);
        EXPECT_EQ(answer.isEmpty(), ending.succeeds) << ending.answer << " then " << ending.after;
        if (!ending.succeeds) {
            EXPECT_EQ(answer.value(QStringLiteral("number")).toInt(), -10000) << ending.after;
        }
    }

    // A runner that cannot be started is reported with the same number as one that gives no usable
    // answer.
    SlidewellImpressInserter::setRunner(folder.file(QStringLiteral("no-such-runner")));
    EXPECT_EQ(SlidewellImpressInserter::insert(1, path).value(QStringLiteral("number")).toInt(),
              -10000);
    // Both settings outlast this test, so they are set again for whatever runs next in the
    // process.
    SlidewellImpressInserter::setRunner({});
    SlidewellImpressInserter::setRunnerTimeLimit(30s);
}
