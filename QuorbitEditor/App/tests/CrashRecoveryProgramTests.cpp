// The start after two crashes, as a person meets it in the built editor: the editor is made to
// crash twice by the signal of a bad memory access, the next start tells the user where the
// interrupted capture went and starts with the Move tool, and the start after that is an
// ordinary one again. And a start removes the temporary file a killed write left in a folder
// of the user's, and nothing else there. And the edits of a project elsewhere that an autosave
// kept when the editor was killed are offered at the next start, until restored and saved or
// thrown away.
// And a write that finds no room is said in one alert, whether the save timer, a Save or the
// quit meets it; and such a quit keeps the editor open with the edit until it can be written.
#include "Common/VistrelCommon/Diagnostics/CrashReports.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/tests/KilledWrite.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/AutosavedEdits.h"
#include "QuorbitEditor/Document/EditJournal.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <iostream>
#include <utility>

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace EditorDesktop;

namespace {

const QColor kCanvasColour(30, 160, 90);

QStringList editorReports() {
    return QDir(CrashReports::folder())
        .entryList({QStringLiteral("Vistrel 2019_*.crash")}, QDir::Files, QDir::Name);
}

Platform::UserDefaults editorPreferences() {
    return Platform::UserDefaults(Platform::UserDefaults::standardPath());
}

// The crash reports of earlier cases go, so that a case counts only its own.
void removeEditorReports() {
    for (const QString& name : editorReports())
        QFile::remove(QDir(CrashReports::folder()).filePath(name));
}

// The next editor starts with the Arrow tool, so that a drag on the canvas draws one.
bool startWithTheArrowTool() {
    Platform::UserDefaults preferences = editorPreferences();
    preferences.setInteger(ShapeGraphic::ToolArrow,
                           QString::fromLatin1(ToolController::kLastUsedToolKey));
    return preferences.synchronize();
}

QRect canvasOnScreen(const QImage& shot) {
    return boxOfColour(shot, kCanvasColour);
}

// The 600 × 200 project's canvas at its actual size, and an arrow dragged across it with the
// tool the editor starts with; `canvas` is where it shows.
void drawAnArrowAtActualSize(quint32 window, QRect& canvas) {
    keyTo(window, QStringLiteral("ctrl+0"));
    ASSERT_TRUE(waitFor([&] {
        canvas = canvasOnScreen(screenshot());
        return canvas.size() == QSize(600, 200);
    })) << "the canvas shows at "
        << canvas.width() << "x" << canvas.height();
    dragOnScreen(canvas.topLeft() + QPoint(80, 40), canvas.topLeft() + QPoint(300, 160), 12);
}

QList<std::shared_ptr<LineGraphic>> arrowsIn(const QString& project) {
    return savedObjectsOf<LineGraphic>(project);
}

// The one saved arrow has moved by about `distance` down the screen (in either direction of
// the document's axis) and not sideways.
bool oneArrowMovedFrom(const QString& project, const QPointF& from, double distance) {
    const auto arrows = arrowsIn(project);
    if (arrows.size() != 1)
        return false;
    const QPointF moved = arrows.first()->centerPoint() - from;
    return std::abs(std::abs(moved.y()) - distance) < distance / 4 && std::abs(moved.x()) < 5;
}

// The visible windows of the process named `name` (the alerts once an alert's name is known).
int windowsNamed(qint64 pid, const QString& name) {
    int count = 0;
    for (const quint32 id : visibleWindows(pid))
        count += windowName(id) == name ? 1 : 0;
    return count;
}

// No file of the editor may grow past this, as on a full disk (EFBIG, the signal ignored so that
// the write fails instead of ending the program). Run in the editor's process before it starts.
// The hard limit stays, so that the room can be given back from outside without privileges.
constexpr rlim_t kLargestFile = 160 * 1024;
void onAFullDisk() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = kLargestFile;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);
}

// Room again for the process `pid` under onAFullDisk: its file size limit back to the hard one.
bool roomAgainFor(qint64 pid) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const QString hard = limit.rlim_max == RLIM_INFINITY ? QStringLiteral("unlimited")
                                                         : QString::number(limit.rlim_max);
    return QProcess::execute(QStringLiteral("prlimit"),
                             {QStringLiteral("--pid"), QString::number(pid),
                              QStringLiteral("--fsize=") + hard + QLatin1Char(':')}) == 0;
}

// A project of the autosave folder, an unsaved document: the canvas's colour above, and below it
// noise, which no encoder makes small, so that its whole write is far larger than the full
// disk's room and than anything else the editor writes.
void writeProjectLargerThanTheDiskTakes(const QString& project) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(project).absolutePath()));
    QuorbitDocument::registerAll();
    QImage image(QSize(600, 400), QImage::Format_ARGB32_Premultiplied);
    image.fill(kCanvasColour);
    QRandomGenerator noise(103);
    for (int y = 200; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            image.setPixel(x, y, 0xff000000u | (noise.generate() & 0xffffffu));
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(image.size())));
    document->setCanvasSize(QSizeF(image.size()));
    Platform::Error error;
    ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
        << error.message.toStdString();
    QFile::remove(EditJournal::pathFor(project));
    ASSERT_GT(QFileInfo(project).size(), qint64(2 * kLargestFile));
}

// The editor's alerts (its visible windows but `main`) whose text reads `words`.
QList<quint32> alertsReading(qint64 pid, quint32 main, const QString& words) {
    QList<quint32> found;
    for (const quint32 id : visibleWindows(pid))
        if (id != main && recognisedText(screenshotOf(id)).contains(words))
            found.append(id);
    return found;
}

// Presses the button of `alert` whose title holds `word`, read off the screen.
bool pressAlertButton(quint32 alert, const QString& word) {
    const QRect place = windowGeometry(alert);
    const std::optional<QPoint> button = placeOfWord(screenshot().copy(place), word);
    if (!button)
        return false;
    clickOnScreen(place.topLeft() + *button);
    return true;
}

// One start of the editor on the project.
class Start {
public:
    // The window is named after the project; `keepTray`: the tray the last run left; `readLog`
    // and `inChild` as for EditorProcess.
    explicit Start(const QString& project, bool keepTray = false, bool readLog = false,
                   std::function<void()> inChild = {})
        : m_editor(QStringList{project}, keepTray, readLog, std::move(inChild)) {
        m_window = waitForWindowNamed(m_editor.pid(), QFileInfo(project).completeBaseName());
    }
    quint32 window() const { return m_window; }
    EditorProcess& editor() { return m_editor; }

    // Actual size, then the canvas's place on the screen.
    QRect canvas() {
        keyTo(m_window, QStringLiteral("ctrl+0"));
        QRect found;
        waitFor([&] {
            found = canvasOnScreen(screenshot().convertToFormat(QImage::Format_RGB32));
            return found.size() == QSize(600, 400);
        });
        return found;
    }
    // Saves until the saved project passes `check`.
    bool saveUntil(const std::function<bool()>& check) {
        return waitFor([&] {
            keyTo(m_window, QStringLiteral("ctrl+s"));
            QThread::msleep(300);
            return check();
        });
    }
    // A bad memory access's signal, sent to this editor alone; true once it has ended of it.
    bool crash() {
        ::kill(static_cast<pid_t>(m_editor.pid()), SIGSEGV);
        return m_editor.process().waitForFinished(20000) &&
               m_editor.process().exitStatus() == QProcess::CrashExit;
    }

    // Killed at once, as nothing can catch; true once it has ended.
    bool kill() {
        ::kill(static_cast<pid_t>(m_editor.pid()), SIGKILL);
        return m_editor.process().waitForFinished(20000);
    }

private:
    EditorProcess m_editor;
    quint32 m_window = 0;
};

} // namespace

TEST(CrashRecoveryProgram, AfterTwoCrashesWithinAMinuteTheNextStartSaysSoOnceAndUsesTheMoveTool) {
    QuorbitAnnotations::registerAll();
    removeEditorReports();
    {
        Platform::UserDefaults preferences = editorPreferences();
        preferences.removeObjectForKey(QLatin1String(CrashRecovery::kLastRecoveryDateKey));
        preferences.setInteger(ShapeGraphic::ToolArrow,
                               QString::fromLatin1(ToolController::kLastUsedToolKey));
        ASSERT_TRUE(preferences.synchronize());
    }
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Drawn.vistproj"));
    ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());

    // A point of the arrow, a quarter along it, from the canvas's top left corner.
    const QPoint arrowFrom(80, 80), arrowTo(300, 220);
    const QPoint arrowGrab = arrowFrom + (arrowTo - arrowFrom) / 4;
    // The first start uses the last tool, the Arrow: a drag makes an arrow, which is saved.
    {
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        dragOnScreen(canvas.topLeft() + arrowFrom, canvas.topLeft() + arrowTo, 12);
        ASSERT_TRUE(start.saveUntil([&] { return arrowsIn(project).size() == 1; }));
        ASSERT_TRUE(start.crash());
    }
    ASSERT_EQ(editorReports().size(), 1) << "the crash left no report where the next start looks";
    QElapsedTimer sinceFirstCrash;
    sinceFirstCrash.start();
    const QPointF savedFrom = arrowsIn(project).first()->centerPoint();
    {
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        ASSERT_TRUE(start.crash());
    }
    ASSERT_EQ(editorReports().size(), 2) << editorReports().join(", ").toStdString();

    // The next start: the alert, once.
    QString alertName;
    {
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        quint32 alert = 0;
        QString text;
        ASSERT_TRUE(waitFor(
            [&] {
                for (const quint32 id : visibleWindows(start.editor().pid()))
                    if (id != start.window())
                        alert = id;
                if (alert == 0)
                    return false;
                text = recognisedText(screenshotOf(alert));
                return text.contains(QStringLiteral("unexpected error"));
            },
            std::chrono::seconds(60)))
            << "no recovery alert; read: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Recent Captures"))) << text.toStdString();
        EXPECT_LT(sinceFirstCrash.elapsed(), 60000)
            << "the machine was too slow for the minute to hold";
        alertName = windowName(alert);
        keyTo(alert, QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !visibleWindows(start.editor().pid()).contains(alert); }));

        // The Move tool: the same kind of drag, from the arrow, moves it instead of adding one.
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        const QPoint grab = canvas.topLeft() + arrowGrab;
        dragOnScreen(grab, grab + QPoint(0, 100), 12);
        EXPECT_TRUE(start.saveUntil([&] { return oneArrowMovedFrom(project, savedFrom, 100); }))
            << "the drag after the recovery start did not move the arrow";
        EXPECT_EQ(arrowsIn(project).size(), 1);
        // No second alert came up meanwhile: it would have held the window's keys and clicks.
        EXPECT_EQ(windowsNamed(start.editor().pid(), alertName), 0);
        EXPECT_TRUE(start.editor().quit(start.window()));
    }
    EXPECT_EQ(
        editorPreferences().integerForKey(QString::fromLatin1(ToolController::kLastUsedToolKey)),
        ShapeGraphic::ToolMove)
        << "the recovery start keeps the Move tool as the last used";
    const QString recoveredAt =
        editorPreferences().stringForKey(QLatin1String(CrashRecovery::kLastRecoveryDateKey));
    EXPECT_TRUE(CrashReports::parseTime(recoveredAt).isValid()) << recoveredAt.toStdString();

    // A start after that, with the same two reports within the minute: an ordinary start, no
    // alert, and the tool the last start left.
    {
        if (sinceFirstCrash.elapsed() > 60000)
            std::cout << "note: the last start came more than a minute after the first crash\n";
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        const QPointF before = arrowsIn(project).first()->centerPoint();
        const QPoint grab = canvas.topLeft() + arrowGrab + QPoint(0, 100);
        dragOnScreen(grab, grab + QPoint(0, 60), 12);
        EXPECT_TRUE(start.saveUntil([&] { return oneArrowMovedFrom(project, before, 60); }))
            << "a modal alert or another tool got in the way";
        EXPECT_EQ(windowsNamed(start.editor().pid(), alertName), 0);
        EXPECT_TRUE(start.editor().quit(start.window()));
    }
    EXPECT_EQ(editorPreferences().stringForKey(QLatin1String(CrashRecovery::kLastRecoveryDateKey)),
              recoveredAt);
    EXPECT_EQ(editorReports().size(), 2) << "an ordinary quit writes no report";
}

TEST(CrashRecoveryProgram, AStartRemovesWhatAKilledWriteLeftInAFolderOfTheUsers) {
    removeEditorReports();
    const QString exports = Platform::Paths::home() + QStringLiteral("/Exports");
    QDir(exports).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString exported = exports + QStringLiteral("/big.png");
    TestSupport::writeFile(exported, "the export before");
    // Named like a temporary file of ours; no write of ours made it, so it stays.
    const QString lookAlike = exports + QStringLiteral("/.notes.txt.k3Y9qZ");
    TestSupport::writeFile(lookAlike, "someone else's");

    // A write of the export killed half-way, by a process of ours that is gone.
    ASSERT_TRUE(KilledWrite::killHalfWay(exported)) << "the writer never got to its contents";
    const auto leftovers = [&] {
        return QDir(exports).entryList({QStringLiteral(".big.png.*")},
                                       QDir::Files | QDir::Hidden | QDir::System);
    };
    ASSERT_EQ(leftovers().size(), 1);

    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Drawn.vistproj"));
    ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
    Start start(project);
    ASSERT_NE(start.window(), 0u);
    EXPECT_TRUE(waitFor([&] { return leftovers().isEmpty(); })) << "the leftover is still there";
    EXPECT_EQ(TestSupport::readFile(exported), QByteArray("the export before"));
    EXPECT_EQ(TestSupport::readFile(lookAlike), QByteArray("someone else's"));
    EXPECT_TRUE(start.editor().quit(start.window()));
}

TEST(CrashRecoveryProgram, EditsAutosavedBesideAProjectElsewhereAreOfferedAfterAKill) {
    QuorbitAnnotations::registerAll();
    removeEditorReports();
    ASSERT_TRUE(startWithTheArrowTool());
    const QString work = Platform::Paths::home() + QStringLiteral("/Work");
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work));
    const QString project = work + QStringLiteral("/mine.vistproj");
    ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
    // Where the autosave of a document elsewhere writes it: its name in the autosave folder.
    const QString copy =
        AutoSaveDirectoryHelper::autoSaveDirectory() + QStringLiteral("/mine.vistproj");
    QFile::remove(copy);
    const auto copyHolds = [&](int arrows) {
        return AutosavedEdits::fileOf(copy) == project && arrowsIn(copy).size() == arrows;
    };
    // The autosave runs every minute.
    constexpr auto kAutosaveWait = std::chrono::seconds(150);
    // The offer's alert, once the start shows it; 0 when none came.
    const auto offer = [](Start& start, QString* text) {
        quint32 alert = 0;
        waitFor(
            [&] {
                for (const quint32 id : visibleWindows(start.editor().pid()))
                    if (id != start.window())
                        alert = id;
                if (alert == 0)
                    return false;
                *text = recognisedText(screenshotOf(alert));
                return text->contains(QStringLiteral("Restore"));
            },
            std::chrono::seconds(60));
        return text->contains(QStringLiteral("Restore")) ? alert : 0u;
    };

    // An arrow drawn, autosaved beside the project, and the editor killed before any save.
    {
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        dragOnScreen(canvas.topLeft() + QPoint(80, 80), canvas.topLeft() + QPoint(300, 220), 12);
        ASSERT_TRUE(waitFor([&] { return copyHolds(1); }, kAutosaveWait))
            << "no autosaved copy naming the project";
        ASSERT_TRUE(start.kill());
    }
    ASSERT_TRUE(arrowsIn(project).isEmpty());

    // The next start offers the edit; "Restore" gives it to the project's document, which a
    // save writes to the project, and the copy goes with that save.
    {
        Start start(project, true);
        ASSERT_NE(start.window(), 0u);
        QString text;
        const quint32 alert = offer(start, &text);
        ASSERT_NE(alert, 0u) << "no offer; read: " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("mine.vistproj"))) << text.toStdString();
        keyTo(alert, QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !visibleWindows(start.editor().pid()).contains(alert); }));
        EXPECT_TRUE(arrowsIn(project).isEmpty()) << "restored as a change, not written";
        EXPECT_TRUE(start.saveUntil([&] { return arrowsIn(project).size() == 1; }))
            << "the restored arrow did not reach the project";
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(copy); }))
            << "a saved document's copy stays to be offered";

        // A second arrow, autosaved, and killed again.
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        dragOnScreen(canvas.topLeft() + QPoint(100, 300), canvas.topLeft() + QPoint(400, 360), 12);
        ASSERT_TRUE(waitFor([&] { return copyHolds(2); }, kAutosaveWait));
        ASSERT_TRUE(start.kill());
    }

    // "Keep File": the project as it was saved, and the copy is gone.
    {
        Start start(project, true);
        ASSERT_NE(start.window(), 0u);
        QString text;
        const quint32 alert = offer(start, &text);
        ASSERT_NE(alert, 0u) << "no offer; read: " << text.toStdString();
        const QRect place = windowGeometry(alert);
        const auto keep = placeOfWord(screenshotOf(alert), QStringLiteral("Keep"));
        ASSERT_TRUE(keep.has_value()) << text.toStdString();
        clickOnScreen(place.topLeft() + *keep);
        ASSERT_TRUE(waitFor([&] { return !visibleWindows(start.editor().pid()).contains(alert); }));
        EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(copy); }));
        EXPECT_EQ(arrowsIn(project).size(), 1);
        // The document is the file's, unchanged: the quit asks nothing.
        EXPECT_TRUE(start.editor().quit(start.window()));
    }
    EXPECT_EQ(arrowsIn(project).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(copy));
}

TEST(CrashRecoveryProgram, AnEditKilledSecondsLaterIsInItsProjectAtTheNextStart) {
    QuorbitAnnotations::registerAll();
    removeEditorReports();
    ASSERT_TRUE(startWithTheArrowTool());
    // A project of the autosave folder: an unsaved document, written whole 15 s after an edit.
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString project = folder + QStringLiteral("/Journalled.vistproj");
    ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
    const QString journal = EditJournal::pathFor(project);
    QFile::remove(journal);

    QElapsedTimer sinceTheEdit;
    {
        Start start(project);
        ASSERT_NE(start.window(), 0u);
        const QRect canvas = start.canvas();
        ASSERT_EQ(canvas.size(), QSize(600, 400));
        dragOnScreen(canvas.topLeft() + QPoint(80, 80), canvas.topLeft() + QPoint(300, 220), 12);
        sinceTheEdit.start();
        // Killed as soon as the edit is durable, long before its project's write.
        ASSERT_TRUE(waitFor([&] {
            return QFileInfo::exists(journal) && arrowsIn(journal).size() == 1;
        })) << "no journal of the edit";
        ASSERT_TRUE(start.kill());
    }
    std::cout << "journal on disk " << sinceTheEdit.elapsed() << " ms after the drag\n";
    if (!arrowsIn(project).isEmpty())
        std::cout << "note: the machine was so slow that the project's own write came first\n";

    Start start(project);
    ASSERT_NE(start.window(), 0u);
    EXPECT_EQ(arrowsIn(project).size(), 1) << "the edit is not in the project";
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_TRUE(start.editor().quit(start.window()));
    EXPECT_EQ(arrowsIn(project).size(), 1);
}

TEST(CrashRecoveryProgram, AWriteThatFindsNoRoomIsSaidInOneAlertAtTheTimerASaveAndTheQuit) {
    QuorbitAnnotations::registerAll();
    ASSERT_TRUE(startWithTheArrowTool());
    // A project of the autosave folder, an unsaved document: the canvas's colour above, and
    // below it noise, which no encoder makes small, so that its whole write is far larger than
    // anything else the editor writes.
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    const QString project = folder + QStringLiteral("/Roomless.vistproj");
    ASSERT_NO_FATAL_FAILURE(writeProjectLargerThanTheDiskTakes(project));
    const QByteArray before = TestSupport::readFile(project);

    Start start(project, false, true, onAFullDisk);
    ASSERT_NE(start.window(), 0u);
    EditorProcess& editor = start.editor();
    // The alerts saying the write failed. Alerts stacked on one place read alike.
    const auto alerts = [&] {
        return alertsReading(editor.pid(), start.window(), QStringLiteral("could not be saved"));
    };
    // What the editor logged since `from`, and how often `line` is in it.
    const auto timesLogged = [&](qsizetype from, const QString& line) {
        return editor.log().mid(from).count(line);
    };
    const QString failedWrite = QStringLiteral("Unsaved document ");
    const auto failedWrites = [&](qsizetype from) {
        const QStringList lines = editor.log().mid(from).split(QLatin1Char('\n'));
        return std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.contains(failedWrite) &&
                   line.contains(QStringLiteral("could not be written"));
        });
    };
    // Return answers the alert's one button, OK.
    const auto closeAlert = [&](quint32 alert) {
        keyTo(alert, QStringLiteral("Return"));
        return waitFor([&] { return !visibleWindows(editor.pid()).contains(alert); });
    };

    QRect canvas;
    ASSERT_NO_FATAL_FAILURE(drawAnArrowAtActualSize(start.window(), canvas));

    // A Save at once, long before the save timer's round: its write fails, said in one alert.
    keyTo(start.window(), QStringLiteral("ctrl+s"));
    QList<quint32> shown;
    ASSERT_TRUE(waitFor([&] { return !(shown = alerts()).isEmpty(); }, std::chrono::seconds(30)))
        << "the Save said nothing";
    EXPECT_EQ(shown.size(), 1);
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    // The canvas's plain part and the alert over it: the noise would only weigh.
    screenshot()
        .copy(canvas.united(windowGeometry(shown.first())).adjusted(-20, -20, 20, 12))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/write-failed-alert.png"));

    // The timer's round, with that alert still open, fails alike: it is known once the round
    // is done and said nothing, or once a second alert shows over the first.
    const qsizetype atTheAlert = editor.log().size();
    const QString saidAlready = QStringLiteral("is said already");
    ASSERT_TRUE(waitFor(
        [&] {
            shown = alerts();
            return shown.size() >= 2 ||
                   (failedWrites(atTheAlert) > 0 && timesLogged(atTheAlert, saidAlready) > 0);
        },
        std::chrono::seconds(90)))
        << "the timer tried no write; logged: " << editor.log().mid(atTheAlert).toStdString();
    EXPECT_EQ(alerts().size(), 1) << "one document, one failed write, stacked alerts";
    for (const quint32 alert : alerts()) {
        ASSERT_TRUE(closeAlert(alert));
    }

    // A Save asked for once the alert is closed says it again, once.
    keyTo(start.window(), QStringLiteral("ctrl+s"));
    ASSERT_TRUE(waitFor([&] { return !(shown = alerts()).isEmpty(); }, std::chrono::seconds(30)))
        << "the second Save said nothing";
    EXPECT_EQ(alerts().size(), 1);
    ASSERT_TRUE(closeAlert(shown.first()));

    // The quit's own write fails alike: the quit is held, in one alert. Quitting anyway, the
    // writes on the way out fail too; the second says nothing over the first.
    const qsizetype atTheQuit = editor.log().size();
    keyTo(start.window(), QStringLiteral("ctrl+q"));
    ASSERT_TRUE(waitFor([&] { return !(shown = alerts()).isEmpty(); }, std::chrono::seconds(30)))
        << "the quit said nothing";
    EXPECT_EQ(alerts().size(), 1);
    ASSERT_TRUE(waitFor([&] { return pressAlertButton(shown.first(), QStringLiteral("Anyway")); }))
        << "no Quit Anyway in the alert";
    ASSERT_TRUE(editor.process().waitForFinished(60000)) << "the quit did not end the editor";
    EXPECT_EQ(editor.process().exitStatus(), QProcess::NormalExit);
    EXPECT_GE(failedWrites(atTheQuit), 2) << editor.log().mid(atTheQuit).toStdString();
    EXPECT_GE(timesLogged(atTheQuit, saidAlready), 1) << editor.log().mid(atTheQuit).toStdString();

    // Nothing lost: the project on disk is the one before, whole, and no partial file is left.
    EXPECT_EQ(TestSupport::readFile(project), before);
    EXPECT_TRUE(QDir(folder)
                    .entryList({QStringLiteral(".Roomless.vistproj.*")},
                               QDir::Files | QDir::Hidden | QDir::System)
                    .filter(QRegularExpression(QStringLiteral("^(?!.*journal$)")))
                    .isEmpty());
    QFile::remove(project);
    QFile::remove(EditJournal::pathFor(project));
}

// A quit on a full disk whose own write of an unsaved document fails does not end the editor: the
// document stays open with its edit and the alert says so, and it stays on screen. Once there is
// room again (the limit lifted from outside), the next quit writes the edit and ends. Every way of
// quitting: the Quit key, File > Quit, closing the last window, and a session's end (SIGTERM).
TEST(CrashRecoveryProgram, AQuitWhoseWriteFindsNoRoomKeepsTheEditorOpenUntilTheEditIsWritten) {
    QuorbitAnnotations::registerAll();
    const struct Case {
        const char* name;
        std::function<void(EditorProcess&, quint32 main)> quit;
    } cases[] = {
        {"the Quit key", [](EditorProcess&, quint32 main) { keyTo(main, "ctrl+q"); }},
        {"File > Quit",
         [](EditorProcess& editor, quint32 main) {
             chooseFromEditorMenu(editor.pid(), main, "File", "Quit");
         }},
        {"closing the window",
         [](EditorProcess&, quint32 main) { TestSupport::closeThroughWindowManager(main); }},
        {"a session's end",
         [](EditorProcess& editor, quint32) { ::kill(static_cast<pid_t>(editor.pid()), SIGTERM); }},
    };
    const QString folder = AutoSaveDirectoryHelper::autoSaveDirectory();
    const QString project = folder + QStringLiteral("/Held.vistproj");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(startWithTheArrowTool());
        ASSERT_NO_FATAL_FAILURE(writeProjectLargerThanTheDiskTakes(project));
        const QByteArray before = TestSupport::readFile(project);
        ASSERT_TRUE(arrowsIn(project).isEmpty());

        Start start(project, false, true, onAFullDisk);
        ASSERT_NE(start.window(), 0u);
        EditorProcess& editor = start.editor();
        QRect canvas;
        ASSERT_NO_FATAL_FAILURE(drawAnArrowAtActualSize(start.window(), canvas));
        const auto failureAlerts = [&] {
            return alertsReading(editor.pid(), start.window(),
                                 QStringLiteral("could not be saved"));
        };

        // Quit, then wait for the held quit's alert. The save timer's round may come first on a
        // loaded machine; its alert (OK only) takes the keys, so it is closed and the quit asked
        // again (a second SIGTERM does nothing: the first one's quit is the one held). The quit
        // is asked again only once no alert is left: keys meant for a menu would land in the
        // held alert, and a menu's last Return can answer it (Cancel) before it is read here.
        // An alert is read once it has shown for one look, so that it is read drawn whole.
        const qsizetype windowsAtStart = visibleWindows(editor.pid()).size();
        QList<quint32> held;
        QList<quint32> seen;
        bool askToQuit = true;
        qsizetype heldWhenAsked = 0;
        const auto timesHeld = [&] {
            return editor.log().count(QStringLiteral("The quit is held"));
        };
        ASSERT_TRUE(waitFor(
            [&] {
                if (editor.process().state() != QProcess::Running)
                    return true;
                for (const quint32 id : visibleWindows(editor.pid())) {
                    if (id == start.window())
                        continue;
                    if (!seen.contains(id)) {
                        seen.append(id);
                        continue;
                    }
                    const QString text = recognisedText(screenshotOf(id));
                    if (text.contains(QStringLiteral("Anyway")) ||
                        text.contains(QStringLiteral("stays open"))) {
                        held = {id};
                        return true;
                    }
                    if (text.contains(QStringLiteral("could not be saved")) &&
                        !text.contains(QStringLiteral("quit"), Qt::CaseInsensitive) &&
                        !text.contains(QStringLiteral("Cancel"))) {
                        keyTo(id, QStringLiteral("Return"));
                        askToQuit = true;
                    }
                }
                if (timesHeld() > heldWhenAsked &&
                    visibleWindows(editor.pid()).size() <= windowsAtStart)
                    askToQuit = true;
                if (std::exchange(askToQuit, false)) {
                    heldWhenAsked = timesHeld();
                    c.quit(editor, start.window());
                }
                return false;
            },
            std::chrono::seconds(90)))
            << "no alert held the quit; logged: " << editor.log().toStdString();
        ASSERT_EQ(editor.process().state(), QProcess::Running)
            << "the quit ended the editor without the edit; logged: " << editor.log().toStdString();
        EXPECT_EQ(held.size(), 1);
        const QString said = recognisedText(screenshotOf(held.first()));
        for (const QString& words : {QStringLiteral("could not be saved"),
                                     QStringLiteral("stays open"), QStringLiteral("Cancel")})
            EXPECT_TRUE(said.contains(words))
                << words.toStdString() << " in: " << said.toStdString();
        if (&c == &cases[0]) {
            QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
            screenshot()
                .copy(canvas.united(windowGeometry(held.first())).adjusted(-20, -20, 20, 12))
                .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/quit-held-by-a-failed-write.png"));
        }
        EXPECT_TRUE(waitFor([&] {
            return editor.log().contains(QStringLiteral("The quit is held"));
        })) << editor.log().toStdString();

        // Cancel, the default: the editor stays, with its window, the document and its edit.
        keyTo(held.first(), QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return !visibleWindows(editor.pid()).contains(held.first()); }));
        for (const quint32 other : failureAlerts())
            keyTo(other, QStringLiteral("Return"));
        ASSERT_TRUE(waitFor([&] { return failureAlerts().isEmpty(); }));
        EXPECT_EQ(editor.process().state(), QProcess::Running);
        EXPECT_EQ(windowNamed(editor.pid(), QStringLiteral("Held")), start.window());
        EXPECT_EQ(TestSupport::readFile(project), before) << "the good file stays as it was";

        // Room again: the limit lifted from outside, then a quit that writes and ends.
        ASSERT_TRUE(roomAgainFor(editor.pid()));
        keyTo(start.window(), QStringLiteral("ctrl+q"));
        ASSERT_TRUE(editor.process().waitForFinished(60000))
            << "the quit after room came back did not end the editor; logged: "
            << editor.log().toStdString();
        EXPECT_EQ(editor.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(arrowsIn(project).size(), 1) << "the edit is not in the project";
        QFile::remove(project);
        QFile::remove(EditJournal::pathFor(project));
    }
}
