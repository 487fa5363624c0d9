#pragma once

// What the editor's tests share: plain projects and what a saved one holds, one-step edits,
// the built program started under the test desktop and the pointer driven there, and the
// answers a user would have given before.

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/SharedPreferenceKeys.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Ipc/BusCredentials.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"
#include "QuorbitEditor/App/EditorAppDelegate.h"
#include "QuorbitEditor/App/EditorMenus.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QColor>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// Programs started by a test read their own preference file in the test's home; a test writes
// there what the user would have answered before.
// The usage-data question of a first start counts as asked, and "sendTallyfinchData" stays
// as the store has it; an editor started without it would wait on that window.
inline void answerUsageDataQuestionForTheEditor() {
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setBool(true, QString::fromLatin1(EditorAppDelegate::kAskedToSendUsageDataKey));
    editor.synchronize();
}

inline void answerKeepHelperRunningQuestionForTheEditor(bool suppressed) {
    // A test program is of the editor's bundle, so its standard file is the editor's.
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    const QString key = QString::fromLatin1(KeepHelperRunningController::kSuppressKey);
    editor.setBool(suppressed, key);
    editor.synchronize();
    // A first start moves the answer of older versions from the shared store into the
    // editor's own: it is put there too, so the move keeps it.
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(suppressed, key);
    shared.synchronize();
}

// A project of one colour, `size` points at one pixel per point; the error's text when it
// cannot be written, else empty.
inline QString writePlainProject(const QString& path, QSize size, const QColor& colour,
                                 bool autoZoomToFit = false) {
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    document->setShouldAutoZoomToFit(autoZoomToFit);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(size)));
    document->setCanvasSize(QSizeF(size));
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        return error.message.isEmpty() ? QStringLiteral("not written") : error.message;
    return {};
}

// A saved project read afresh; null when it cannot be read.
inline std::shared_ptr<ImageDocument> readProject(const QString& path) {
    auto document = std::make_shared<ImageDocument>();
    Platform::Error error;
    if (!document->readFromURL(path, DocumentFileTypes::kProjectType, &error))
        return nullptr;
    return document;
}

// The objects of type T of a saved project, read afresh; none when it cannot be read.
template <typename T> QList<std::shared_ptr<T>> savedObjectsOf(const QString& path) {
    QList<std::shared_ptr<T>> found;
    if (const auto document = readProject(path))
        for (const auto& object : document->objects())
            if (auto typed = std::dynamic_pointer_cast<T>(object))
                found.append(typed);
    return found;
}

inline std::shared_ptr<ShapeGraphic> plainRectangle() {
    auto shape = std::make_shared<ShapeGraphic>();
    shape->setStrokeWidth(0);
    shape->updatePointsForRect(QRectF(10, 10, 30, 20));
    return shape;
}

// One user step on the document `window` shows: a rectangle added inside its own undo
// group, as an input event makes it.
template <typename Window> void addRectangleAsOneStep(Window& window) {
    auto* undo = window.currentDocument()->undoManager();
    undo->beginUndoGrouping();
    window.imageController()->addGraphic(plainRectangle());
    undo->endUndoGrouping();
}

// The box a colour covers inside `area` of a screenshot: where a plain project's canvas
// shows, its colour picked to stand out from everything else on the test desktop.
inline QRect boxOfColour(const QImage& shot, const QColor& colour, const QRect& area) {
    QRect box;
    const QRect within = area.intersected(shot.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (QColor(shot.pixel(x, y)) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The same over the whole screenshot.
inline QRect boxOfColour(const QImage& shot, const QColor& colour) {
    return boxOfColour(shot, colour, shot.rect());
}

// The process that owns a name on the session bus, 0 when none does.
inline qint64 ownerPid(const char* name) {
    return Platform::BusCredentials::session()->processId(QString::fromLatin1(name)).value_or(0);
}

// The two-monitor test desktop's pixels, read without shared memory.
inline QImage grabRoot() {
    Platform::Display::XScreenGrabber grabber(Platform::Display::XConnection::forProcess());
    grabber.setSharedMemoryAllowed(false);
    return grabber.grab(QRect(0, 0, 2880, 1800)).convertToFormat(QImage::Format_RGB32);
}

inline void xdotool(const QStringList& arguments) {
    TestSupport::runTool(QStringLiteral("xdotool"), arguments);
}

// Every visible window of the process, its menus and alerts among them (by class: an alert
// has no title to search by).
inline QList<quint32> visibleWindowsOfProcess(qint64 pid) {
    const QByteArray out =
        TestSupport::runTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                         QString::number(pid), "--class", "."});
    QList<quint32> windows;
    for (const QByteArray& line : out.split('\n'))
        if (line.trimmed().toUInt() != 0)
            windows.append(line.trimmed().toUInt());
    return windows;
}

// Waits until the process shows a window it did not show before (a menu, a pop-over).
inline bool waitForAnotherWindow(qint64 pid, const QList<quint32>& before) {
    return TestSupport::waitUntil(
        [&] {
            for (const quint32 window : visibleWindowsOfProcess(pid))
                if (!before.contains(window))
                    return true;
            return false;
        },
        std::chrono::seconds(10));
}

// Opens a menu of the process with `open` (a key, a click) and chooses the item `down` below
// the one it opens on (a menu opened by a click highlights none: its first item is 1; a
// negative `down` counts upwards, round from the last item). On a loaded desktop a menu can be
// mapped before it holds the keyboard, and a key sent then is lost: Down (or Up) is pressed
// again until the menu shows another item highlighted, and Return again while the menu stays
// open. False when no menu came or it never took the keys.
inline bool chooseFromMenu(qint64 pid, const std::function<void()>& open, int down = 0) {
    const QList<quint32> before = visibleWindowsOfProcess(pid);
    quint32 menu = 0;
    const auto newWindow = [&] {
        for (const quint32 shown : visibleWindowsOfProcess(pid))
            if (!before.contains(shown))
                return (menu = shown) != 0;
        return false;
    };
    for (int attempt = 0; attempt < 10 && !menu; ++attempt) {
        open();
        TestSupport::waitUntil(newWindow, std::chrono::seconds(3));
    }
    if (!menu)
        return false;
    const auto menuPixels = [&] {
        const TestSupport::WindowGeometry place = TestSupport::windowGeometry(menu);
        return grabRoot().copy(place.x, place.y, place.width, place.height);
    };
    for (int step = 0; step < std::abs(down); ++step) {
        const QImage shown = menuPixels();
        bool moved = false;
        for (int press = 0; press < 5 && !moved; ++press) {
            xdotool({"key", down < 0 ? "Up" : "Down"});
            moved = TestSupport::waitUntil([&] { return menuPixels() != shown; },
                                           std::chrono::seconds(3));
        }
        if (!moved)
            return false;
    }
    const auto menuClosed = [&] {
        for (const quint32 shown : visibleWindowsOfProcess(pid))
            if (shown == menu)
                return false;
        return true;
    };
    for (int press = 0; press < 5; ++press) {
        xdotool({"key", "Return"});
        if (TestSupport::waitUntil(menuClosed, std::chrono::seconds(2)))
            return true;
    }
    return false;
}

// The same for a menu of `window` opened with `keys` (alt+s: Share).
inline bool chooseFromMenu(qint64 pid, quint32 window, const QString& keys, int down = 0) {
    return chooseFromMenu(
        pid,
        [&] {
            xdotool({"windowactivate", "--sync", QString::number(window)});
            xdotool({"key", "--clearmodifiers", keys});
        },
        down);
}

// Where the keyboard counts a menu's items from: the first item, highlighted when the menu opens
// (Down), or round from the last (Up). The items counted must be enabled whatever the window
// shows: the keyboard passes over disabled ones.
enum class MenuEnd { kTop, kBottom };

// The presses that take the keyboard from the first item of the editor's menu `menu` to its item
// titled `title`, from the editor's menu table: Down for positive, Up for negative; none when the
// menu has no such item.
inline std::optional<int> pressesToMenuItem(const char* menu, const char* title, MenuEnd from) {
    const QString name = QString::fromLatin1(menu);
    QStringList entries; // the menu's items and submenus, in order
    for (const EditorMenuItem& item : EditorMenus::items()) {
        const QString in = QString::fromLatin1(item.menu);
        // A submenu is one item of its menu, where its first item is.
        if (in.startsWith(name + QLatin1Char('>'))) {
            const QString submenu = in.section(QLatin1Char('>'), 0, int(name.count(u'>')) + 1);
            if (!entries.contains(submenu))
                entries.append(submenu);
        } else if (in == name && !item.isSeparator()) {
            entries.append(QString::fromLatin1(item.title));
        }
    }
    const qsizetype at = entries.indexOf(QString::fromLatin1(title));
    if (at < 0)
        return std::nullopt;
    return from == MenuEnd::kTop ? int(at) : -int(entries.size() - at);
}

// Chooses the item titled `title` of the editor window's menu `menu` ("File", opened with its
// mnemonic, alt+f), by the keyboard as a person does; false when the menu has no such item or
// did not take the keys.
inline bool chooseFromEditorMenu(qint64 pid, quint32 window, const char* menu, const char* title,
                                 MenuEnd from = MenuEnd::kBottom) {
    const std::optional<int> presses = pressesToMenuItem(menu, title, from);
    return presses &&
           chooseFromMenu(pid, window,
                          QStringLiteral("alt+") + QChar::fromLatin1(menu[0]).toLower(), *presses);
}

// Presses the save key and waits until the file has been written again; false when no write
// came within a few seconds (nothing to save yet).
inline bool saveAndWaitForWrite(const std::function<void()>& pressSave, const QString& path) {
    const QFileInfo before(path);
    const QDateTime stamp =
        before.exists() ? before.fileTime(QFileDevice::FileModificationTime) : QDateTime();
    const qint64 size = before.exists() ? before.size() : -1;
    pressSave();
    return TestSupport::waitUntil(
        [&] {
            const QFileInfo now(path);
            return now.exists() &&
                   (now.fileTime(QFileDevice::FileModificationTime) != stamp || now.size() != size);
        },
        std::chrono::seconds(3));
}

inline void clickOnScreen(const QPoint& at) {
    TestSupport::runTool("xdotool",
                         {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
    TestSupport::runTool("xdotool", {"click", "1"});
}

// A drag with the left button from `a` to `b` (screen pixels) in `steps` motions.
inline void dragOnScreen(const QPoint& a, const QPoint& b, int steps) {
    TestSupport::runTool("xdotool",
                         {"mousemove", "--sync", QString::number(a.x()), QString::number(a.y())});
    TestSupport::runTool("xdotool", {"mousedown", "1"});
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = a + (b - a) * i / steps;
        TestSupport::runTool(
            "xdotool", {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    }
    TestSupport::runTool("xdotool", {"mouseup", "1"});
}

using TestSupport::dragAcross;

// The built editor, started with `arguments`; killed at the end if it still runs.
class EditorProcess {
public:
    static QString path() {
        return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Vistrel2019");
    }
    // Each start begins with an empty recent-captures tray unless `keepTray`: the files an
    // earlier test left in it are gone, and their "Missing Captures" alert has its own test.
    // With `readLog` the program's log (its standard error) is kept for `log()` instead of
    // going to the test's own.
    // The tips shipped with the editor have their own test; elsewhere they count as offered,
    // so that no banner moves the window's contents down.
    static inline bool offersShippedTips = false;
    // The helper's tutorial before a first region capture has its own test; elsewhere a
    // capture selects at once (unless the onboarding is offered, which needs the same switch).
    static inline bool showsCaptureTutorial = false;
    // The onboarding (the hint orb, the first-use tutorials of Simplify and the colour panel)
    // has its own test; elsewhere it counts as seen, so that no window of it comes up.
    static inline bool offersOnboarding = false;
    // The question at quit whether the capture helper keeps running has its own tests, which
    // set this; elsewhere it counts as answered.
    static inline bool asksWhetherTheHelperKeepsRunning = false;
    // The tutorial project a first run opens has its own test; elsewhere a start counts as a
    // later run of this version, so that the window shows what the test opened.
    static inline bool showsTutorialProject = false;
    // The usage-data question of a first start has its own test; elsewhere it counts as
    // answered, and the answer is left as the store has it.
    static inline bool asksForUsageData = false;

    // `inChild` runs in the new process before the program starts (a resource limit of its
    // own); only calls safe between fork and exec.
    explicit EditorProcess(const QStringList& arguments, bool keepTray = false,
                           bool readLog = false, std::function<void()> inChild = {}) {
        prepareStart(keepTray);
        m_process.setProgram(path());
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(readLog ? QProcess::ForwardedOutputChannel
                                                : QProcess::ForwardedErrorChannel);
        if (inChild)
            m_process.setChildProcessModifier(inChild);
        m_process.start();
        m_process.waitForStarted();
    }
    // The preferences every start of the editor under test begins with (see above); for a
    // test that starts the program itself.
    static void prepareStart(bool keepTray = false) {
        answerKeepHelperRunningQuestionForTheEditor(!asksWhetherTheHelperKeepsRunning);
        if (!offersShippedTips) {
            Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
            for (int index = 1; index <= 6; ++index)
                editor.setBool(true, QStringLiteral("2018message%1").arg(index));
            editor.synchronize();
        }
        if (!showsCaptureTutorial && !offersOnboarding) {
            auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
            shared.setBool(false, QLatin1String(keySharedPref_AutoShowOnboarding));
            shared.synchronize();
        }
        if (!offersOnboarding) {
            Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
            editor.setDouble(1.0, QStringLiteral("onboardingLastViewedVersionPref"));
            editor.setBool(true, QStringLiteral("onboardingSimplifyShownOnToolSwitch"));
            editor.setBool(true, QStringLiteral("systemColorTutorialShown"));
            editor.synchronize();
        }
        if (!showsTutorialProject) {
            Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
            editor.setBool(true, QString::fromLatin1(EditorAppDelegate::kTutorialAssetsShownKey));
            const QString last = QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey);
            if (editor.stringForKey(last).isEmpty())
                editor.setObject(QString::fromLatin1(VersionCalculator::kApplicationVersion), last);
            editor.synchronize();
        }
        if (!asksForUsageData)
            answerUsageDataQuestionForTheEditor();
        if (!keepTray)
            QFile::remove(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                              .filePath(QStringLiteral("TrayContents.bin")));
    }
    ~EditorProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        waitForTheHelperToLeave();
    }
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;
    qint64 pid() const { return m_process.processId(); }
    // What the program logged so far (with `readLog`).
    QString log() {
        m_log += QString::fromUtf8(m_process.readAllStandardError());
        return m_log;
    }
    QProcess& process() { return m_process; }
    // Quits through the window's Quit key; the key is sent again while a window manager's
    // focus change may still be on its way.
    bool quit(quint32 window) {
        // A loaded machine may take long to write what the quit writes; a key lost before the
        // window took focus is pressed again.
        QElapsedTimer trying;
        trying.start();
        while (m_process.state() != QProcess::NotRunning && trying.elapsed() < 60000) {
            TestSupport::runTool("xdotool", {"windowactivate", "--sync", QString::number(window)});
            TestSupport::runTool("xdotool", {"key", "ctrl+q"});
            m_process.waitForFinished(1500);
        }
        const bool quitted = m_process.state() == QProcess::NotRunning &&
                             m_process.exitStatus() == QProcess::NormalExit;
        if (quitted)
            waitForTheHelperToLeave();
        else
            sayWhatHeldTheQuit(window);
        return quitted;
    }

    // The capture helper the editor started quits on its next event once no editor runs. Left
    // alone it would quit only when the next test's editor calls it, and that editor would
    // wait on a helper that never answers; a question now is such an event.
    static void waitForTheHelperToLeave() {
        auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
        shared.synchronize();
        if (shared.boolForKey(QStringLiteral("keepHelperAlwaysRunning")))
            return;
        const QString helper = QString::fromLatin1(VistrelProcesses::kCaptureHelper.identifier);
        TestSupport::waitUntil(
            [&] {
                if (ownerPid(VistrelProcesses::kCaptureHelper.identifier) == 0)
                    return true;
                ProcessPresence::versionOf(helper);
                return false;
            },
            std::chrono::seconds(10));
    }

private:
    // What kept the editor from quitting is on the screen (a question, an alert, another
    // program's window holding the keyboard) or in its log.
    void sayWhatHeldTheQuit(quint32 window) {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const QString shots =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
        QDir().mkpath(shots);
        const QString shot = shots + QStringLiteral("/editor-did-not-quit-") +
                             QString::number(m_process.processId()) + QStringLiteral(".png");
        if (const auto grabber = Platform::Display::ScreenGrabber::current())
            grabber->grab(QRect(0, 0, 2880, 1800)).save(shot);
        const QString active =
            TestSupport::runTool("xdotool", {"getactivewindow", "getwindowname"}).trimmed();
        const QString asked =
            TestSupport::runTool("xdotool", {"getwindowname", QString::number(window)}).trimmed();
        std::fprintf(stderr,
                     "The editor did not quit: Ctrl+Q went to window “%s”, the active one is “%s”; "
                     "the screen is in %s\n%s\n",
                     qPrintable(asked), qPrintable(active), qPrintable(shot), qPrintable(log()));
    }

    QProcess m_process;
    QString m_log;
};
