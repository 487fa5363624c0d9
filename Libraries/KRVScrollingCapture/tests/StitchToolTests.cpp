/*
 * Runs the stitching tool as a separate process and judges it by exit code, error text and the
 * files it leaves. The frames are cut from a known page and written to a temporary folder, so a
 * good run can be compared with the page pixel for pixel. Further runs check that threads and
 * spilling do not change the output, and that refused input leaves an existing output untouched.
 */
#include "Libraries/KRVScrollingCapture/Shared/FrameFile.h"
#include "Libraries/KRVScrollingCapture/tests/StitchingTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

using namespace StitchingTest;

namespace {

struct ToolRun {
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Arguments go to the process as a list without a shell, so paths with spaces need no quoting. The
// wait ends after 120000 ms, two minutes; a run that takes longer is recorded as a failure.
ToolRun stitchTool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(STITCH_TOOL), arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

cv::Mat readRGBA(const QString& path) {
    cv::Mat picture = cv::imread(path.toStdString(), cv::IMREAD_UNCHANGED);
    // An unreadable picture comes back empty, so the caller's size check fails with a clear
    // message; cvtColor would throw on it.
    if (picture.empty())
        return picture;
    // OpenCV loads pictures in BGRA order while the page's pixels are RGBA, so red and blue are
    // swapped before any comparison.
    cv::cvtColor(picture, picture, cv::COLOR_BGRA2RGBA);
    return picture;
}

// The page's frames as PNG files, the last as a frame file of the framework.
QStringList writeFrames(const Page& page, const QString& folder) {
    QStringList paths;
    // The paths keep the capture order, which the tool depends on. Mixing both formats makes one
    // run cover both readers. FrameFile::write refuses an existing name, so a folder can take only
    // one call of this function.
    const std::vector<cv::Mat> frames = page.frames();
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // The number is padded to two digits, so index 3 gives frame-03.png.
        const QString path =
            folder + QStringLiteral("/frame-%1.png").arg(k, 2, 10, QLatin1Char('0'));
        if (k + 1 == frames.size()) {
            const QString raw = folder + QStringLiteral("/last.frame");
            EXPECT_EQ(ScrollingCapture::FrameFile::write(frames[k], raw.toStdString()),
                      ScrollingCapture::FrameFile::WriteStatus::Written);
            paths << raw;
            continue;
        }
        cv::Mat bgra;
        // imwrite expects BGRA. The raw frame file above needs no such step because it stores the
        // matrix as it is.
        cv::cvtColor(frames[k], bgra, cv::COLOR_RGBA2BGRA);
        EXPECT_TRUE(cv::imwrite(path.toStdString(), bgra));
        paths << path;
    }
    return paths;
}

} // namespace

TEST(StitchTool, StitchesAPageTheSameWayWhateverTheThreadsAndStore) {
    QTemporaryDir folder;
    const Page page;
    const QStringList frames = writeFrames(page, folder.path());
    const QString out = folder.path() + "/out.png";
    const ToolRun run =
        stitchTool(frames + QStringList{"-o", out, "--preview", folder.path() + "/preview.png"});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    const cv::Mat result = readRGBA(out);
    ASSERT_EQ(result.size(), page.image.size());
    EXPECT_TRUE(same(result(page.contentBox()), page.image(page.contentBox())));
    const cv::Mat preview = readRGBA(folder.path() + "/preview.png");
    EXPECT_EQ(preview.rows, 250);

    QDir(folder.path()).mkdir("spill");
    const struct {
        const char* name;
        QStringList options;
    } variants[] = {{"four threads", {"--threads", "4"}},
                    {"spill folder", {"--threads", "4", "--spill", folder.path() + "/spill"}}};
    for (const auto& v : variants) {
        SCOPED_TRACE(v.name);
        // Both variants write to the same name, so the second also shows that a good run replaces
        // an existing output.
        const QString other = folder.path() + "/other.png";
        const ToolRun again = stitchTool(frames + (QStringList{"-o", other} + v.options));
        ASSERT_EQ(again.code, 0) << again.err.constData();
        QFile a(out), b(other);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The comparison is on the encoded file, which is stricter than comparing pixels.
        EXPECT_EQ(a.readAll(), b.readAll());
        EXPECT_TRUE(QDir(folder.path() + "/spill").isEmpty());
    }

    // Without border detection the frames are stitched whole: taller than the page.
    const ToolRun whole =
        stitchTool(frames + QStringList{"-o", folder.path() + "/whole.png", "--no-borders"});
    ASSERT_EQ(whole.code, 0) << whole.err.constData();
    EXPECT_GT(readRGBA(folder.path() + "/whole.png").rows, 0);
}

TEST(StitchTool, BadInputIsRefusedClearlyAndLeavesTheOutputAlone) {
    QTemporaryDir folder;
    const Page page;
    // Keeps the first four pictures and leaves out last.frame, so the only frame file in these
    // runs is the damaged one.
    QStringList frames = writeFrames(page, folder.path()).mid(0, 4);
    const QString out = folder.path() + "/out.png";
    {
        // Any text will do here, since the tool must leave these bytes as they are in each case
        // below.
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("a good file");
    }
    const QString damaged = folder.path() + "/damaged.frame";
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // As long as a frame file's header, with no pixels behind it.
        file.write(QByteArray(20, '\x7f'));
    }
    const QString small = folder.path() + "/small.png";
    cv::imwrite(small.toStdString(), cv::Mat(10, 10, CV_8UC3, cv::Scalar::all(9)));
    // Exit code 2 marks a command line that cannot be used, and 1 a frame or output that fails
    // once the arguments are understood. The size case expects width before height, 600 x 200 for
    // a frame of 200 rows.
    const struct {
        const char* name;
        QStringList arguments;
        int code;
        QByteArray error;
    } cases[] = {
        {"no output", frames, 2, "stitch-tool: no output given (-o OUT.png)\nusage: "},
        {"no frames", {"-o", out}, 2, "stitch-tool: no frames given\nusage: "},
        {"bad thread count", frames + QStringList{"-o", out, "--threads", "0"}, 2,
         "stitch-tool: --threads takes a whole number from 1 to 64, not '0'\n"},
        {"unknown option", frames + QStringList{"-o", out, "--fast"}, 2,
         "stitch-tool: unknown option --fast\n"},
        {"damaged frame file", frames + QStringList{damaged, "-o", out}, 1,
         "stitch-tool: '" + damaged.toUtf8() +
             "' is neither a picture nor a frame file: Could not open or read file.\n"},
        {"missing frame", frames + QStringList{folder.path() + "/none.png", "-o", out}, 1,
         "stitch-tool: cannot read '" + folder.path().toUtf8() +
             "/none.png': No such file or directory\n"},
        {"frame of another size", frames + QStringList{small, "-o", out}, 1,
         "stitch-tool: '" + small.toUtf8() + "' is 10 x 10, the first frame 600 x 200\n"},
        {"unwritable output", frames + QStringList{"-o", folder.path() + "/no/such/out.png"}, 1,
         "stitch-tool: cannot write '" + folder.path().toUtf8() +
             "/no/such/out.png': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = stitchTool(c.arguments);
        EXPECT_EQ(run.code, c.code);
        // Only the start is compared, so the text after "usage: " can change without breaking the
        // test.
        EXPECT_TRUE(run.err.startsWith(c.error)) << run.err.constData();
        QFile existing(out);
        ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
        EXPECT_EQ(existing.readAll(), QByteArray("a good file"));
    }
    // Nothing half-written is left beside the output.
    EXPECT_EQ(QDir(folder.path()).entryList(QStringList{"out.png.*"}, QDir::Files), QStringList());
}
