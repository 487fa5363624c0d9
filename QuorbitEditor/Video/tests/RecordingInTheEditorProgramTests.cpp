// A recording as a person makes it with both programs running: the Video tab of the helper's
// tray pop-over, a region dragged over a pattern window, Record, the tray's Stop Recording,
// and the movie opening in the editor's video editor.
#include "Common/VistrelLink/tests/CaptureHelperProcess.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"
#include "TestSupport/TestDesktop.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The built helper, started before the editor so that its log can be read; the editor finds
// it running and keeps it. Its captures open in the editor; no system sound is recorded.
class Helper : public CaptureHelperProcess {
public:
    Helper()
        : CaptureHelperProcess({.shared = {{QStringLiteral("editAfterCapture"), true},
                                           {QStringLiteral("systemAudioEnabled"), false}},
                                .ready = Ready::StatusItem}) {}
    // Sends `act` again until the helper logs `text` (a key or click lost on a loaded desktop).
    bool repeatUntilLogged(const std::function<void()>& act, const QString& text) {
        const qsizetype seen = log().count(text);
        for (int attempt = 0; attempt < 5; ++attempt) {
            act();
            if (waitForLog(text, int(seen) + 1, 3s))
                return true;
        }
        return false;
    }
};

// How many pixels of `area` on the screen are near the colour (the movie's coding moves them).
int pixelsNearColour(const QImage& screen, const QRect& area, const QColor& colour) {
    int count = 0;
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            count += std::abs(qRed(p) - colour.red()) <= 40 &&
                     std::abs(qGreen(p) - colour.green()) <= 40 &&
                     std::abs(qBlue(p) - colour.blue()) <= 40;
        }
    return count;
}

} // namespace

TEST(RecordingInTheEditor, AVideoPresetFromTheTrayRecordsThreeSecondsThatOpenInTheVideoEditor) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    Helper helper;
    ASSERT_TRUE(helper.started) << helper.log().toStdString();
    EditorProcess editor({});
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (window = EditorDesktop::largestWindow(editor.pid())) != 0; }, 30s));
    // The pattern shown last, in front of the editor.
    auto pattern = std::make_unique<TestSupport::PatternWindowProcess>(
        QStringList{QStringLiteral("--geometry"), QStringLiteral("640x420+100+100")});
    ASSERT_TRUE(pattern->waitUntilShown(20s));
    const TestSupport::WindowGeometry shown = TestSupport::windowGeometry(pattern->window());
    const QRect dragged(shown.x + 20, shown.y + 40, 400, 300);
    // A point of the desktop clear of both windows: the overlay darkens it (the window under
    // the pointer it leaves bright).
    const QPoint probe(1700, 300);
    const int bright = qGray(grabRoot().pixel(probe));

    // The tray pop-over, its Video tab and Capture.
    const TestSupport::WindowGeometry item = helper.trayIcon();
    ASSERT_GT(item.width, 0) << "no tray item";
    const QPoint icon(item.x + item.width / 2, item.y + item.height / 2);
    ASSERT_TRUE(helper.repeatUntilLogged([&] { clickOnScreen(icon); },
                                         QStringLiteral("The preset pop-over is open")))
        << helper.log().toStdString();
    ASSERT_TRUE(helper.repeatUntilLogged(
        [] {
            xdotool({"key", "alt+v"});
        },
        QStringLiteral("The capture tabs show capture type 2")))
        << helper.log().toStdString();
    TestSupport::movePointerTo(dragged.center());
    ASSERT_TRUE(helper.repeatUntilLogged(
        [] {
            xdotool({"key", "alt+c"});
        },
        QStringLiteral("The capture tabs start a capture of type 2")))
        << helper.log().toStdString();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return qGray(grabRoot().pixel(probe)) < bright - 20; }, 15s))
        << "no overlay\n"
        << helper.log().toStdString() << qGray(grabRoot().pixel(probe))
        << (QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR)) &&
            grabRoot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-no-overlay.png")));

    // A region over the pattern, then Record in the panel beside it.
    const QList<quint32> panelsBefore = visibleWindowsOfProcess(helper.pid());
    xdotool({"mousemove", QString::number(dragged.left()), QString::number(dragged.top()),
             "mousedown", "1", "mousemove", QString::number(dragged.center().x()),
             QString::number(dragged.center().y()), "mousemove",
             QString::number(dragged.right() + 1), QString::number(dragged.bottom() + 1)});
    TestSupport::waitUntil(
        [&] { return TestSupport::pointerLocation() == dragged.bottomRight() + QPoint(1, 1); },
        10s);
    xdotool({"mouseup", "1"});
    std::optional<QPoint> record;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const quint32 id : visibleWindowsOfProcess(helper.pid()))
                if (!panelsBefore.contains(id)) {
                    const QRect panel = EditorDesktop::windowGeometry(id);
                    if (const auto word = EditorDesktop::placeOfWord(grabRoot().copy(panel),
                                                                     QStringLiteral("Record"))) {
                        record = panel.topLeft() + *word;
                        return true;
                    }
                }
            return false;
        },
        20s))
        << "no panel with Record\n"
        << helper.log().toStdString();
    // The movie may start before the test reads the helper's word that it did: its longest
    // length counts from the click.
    QElapsedTimer sinceRecord;
    sinceRecord.start();
    ASSERT_TRUE(
        helper.repeatUntilLogged([&] { clickOnScreen(*record); }, QStringLiteral("Recording {{")))
        << helper.log().toStdString();
    ASSERT_TRUE(helper.waitForLog(QStringLiteral("Recording started"), 30s))
        << helper.log().toStdString();
    QElapsedTimer recording;
    recording.start();
    TestSupport::movePointerTo({dragged.right() + 100, dragged.bottom() + 100});
    TestSupport::waitUntil([&] { return recording.elapsed() >= 3000; }, 10s);

    // The tray item carries the recording menu now.
    const QStringList moviesBefore = library.entryList({QStringLiteral("*.mp4")}, QDir::Files);
    const double beforeStop = recording.elapsed() / 1000.0;
    ASSERT_TRUE(EditorDesktop::chooseMenuItemNamed(
        helper.pid(), [&] { clickOnScreen(icon); }, QStringLiteral("Stop Recording")))
        << helper.log().toStdString();
    // The pattern goes, so that only the editor can show its colours.
    pattern.reset();

    // The editor takes the recording in: the movie in the library, shown in the editor's
    // window by its name, the pattern's red in its picture.
    QString movie;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            for (const QString& file : library.entryList({QStringLiteral("*.mp4")}, QDir::Files))
                if (!moviesBefore.contains(file))
                    movie = library.filePath(file);
            return !movie.isEmpty();
        },
        60s))
        << "no movie in the library: " << library.entryList().join(' ').toStdString() << "\n"
        << helper.log().toStdString();
    // The movie lasts until the stop: at least as long as the recording ran before its menu
    // was opened (less a frame or two at its start), and no longer than from the click until
    // it landed, as late as a loaded machine may take the stop in.
    const double landed = sinceRecord.elapsed() / 1000.0;
    const double duration = MovieFixtures::probe(movie, "format=duration").toDouble();
    EXPECT_GE(duration, beforeStop - 0.3);
    EXPECT_LE(duration, landed);
    const QString name = QFileInfo(movie).completeBaseName();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            window = EditorDesktop::largestWindow(editor.pid());
            if (!EditorDesktop::windowName(window).startsWith(name))
                return false;
            // The picture of the recorded region, its red quarter at its own size inside the
            // window.
            return pixelsNearColour(grabRoot(), EditorDesktop::windowGeometry(window),
                                    TestSupport::Pattern::kTopLeft) > 20000;
        },
        60s))
        << "the recording does not show in the editor: "
        << EditorDesktop::windowName(window).toStdString() << " "
        << pixelsNearColour(grabRoot(), EditorDesktop::windowGeometry(window),
                            TestSupport::Pattern::kTopLeft)
        << (QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR)) &&
            grabRoot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-in-editor.png")));
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(EditorDesktop::windowGeometry(window))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/recording-in-editor.png"));
    EXPECT_TRUE(editor.quit(window));
}
