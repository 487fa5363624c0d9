// The LibreOffice Impress output as its user meets it in the built editor: Share ▸ an output
// adding a slide, then one using the current slide, puts the capture on those slides of the
// presentation open in a LibreOffice the test started; without LibreOffice the share's alert
// says to install it; a first start's Outputs pane offers it beside the video platform.
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellImpressInserter.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace EditorDesktop;

namespace {

const QString kPlugin = QStringLiteral("com.korvane.shareplugin.Slidewell");

// Only the outputs named, in this order.
void setOutputs(const QList<std::pair<QString, int>>& outputs) {
    const QDir group(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    QFile::remove(group.filePath(QStringLiteral("ShareButtonInfo")));
    QDir(group.filePath(QStringLiteral("PlugInProfiles"))).removeRecursively();
    OutputManager::Options options;
    options.groupFolder = group.path();
    options.pluginsFolder = OutputManager::pluginInstallPath();
    OutputManager manager(options);
    for (const auto& [name, option] : outputs) {
        const QString guid = manager.addOutputWithName(name, kPlugin);
        ASSERT_FALSE(guid.isEmpty())
            << "the Impress plug-in is not in " << options.pluginsFolder.toStdString();
        KRVSharingProfileRef profile = manager.profileManager().profileForGuid(guid);
        profile->settings.insert(QStringLiteral("slideOption"), option);
        manager.profileManager().setProfile(*profile, kPlugin);
    }
    manager.profileManager().saveProfiles();
}

// The output's pipe is the user's one name in LibreOffice's fixed /tmp, whatever the test's own
// temporary folder: a second test run on the machine (another checkout's suite) would meet
// this one's Impress, or its absence. Runs take turns, held for the whole program.
void holdTheImpressPipe() {
    static QLockFile lock(QStringLiteral("/tmp/vistrel-impress-%1.lock").arg(::getuid()));
    static const bool held = [] {
        lock.setStaleLockTime(0);
        return lock.tryLock(15 * 60 * 1000);
    }();
    ASSERT_TRUE(held) << "another run held LibreOffice's pipe for 15 minutes";
}

// A headless LibreOffice with a profile of its own, answering on the output's pipe.
class HeadlessImpress {
public:
    explicit HeadlessImpress(const QString& profile) {
        // The office program itself, not the launcher scripts: ending its pid ends it.
        const QString launcher =
            QFileInfo(QStandardPaths::findExecutable(QStringLiteral("soffice")))
                .canonicalFilePath();
        const QString office = QFileInfo(launcher).dir().filePath(QStringLiteral("soffice.bin"));
        const QStringList common{QStringLiteral("--headless"), QStringLiteral("--invisible"),
                                 QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                                 QStringLiteral("-env:UserInstallation=") +
                                     QUrl::fromLocalFile(profile).toString()};
        // Its first start in a new profile only makes the profile and asks the launcher to
        // start it again; that start is done here and waited for.
        QProcess first;
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QFileInfo::exists(office) ? office : launcher,
                    QStringList(common) << QStringLiteral("--terminate_after_init"));
        first.waitForFinished(120000);
        m_process.setProgram(QFileInfo::exists(office) ? office : launcher);
        m_process.setArguments(
            QStringList(common)
            << QStringLiteral("--accept=pipe,name=vistrel-impress-%1;urp;").arg(::getuid()));
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        m_process.waitForStarted();
    }
    ~HeadlessImpress() {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

QJsonArray probe(const QString& what) {
    QProcess process;
    process.start(QStringLiteral(IMPRESS_PROBE), {what});
    process.waitForFinished(310000);
    return QJsonDocument::fromJson(process.readAllStandardOutput().trimmed().split('\n').last())
        .array();
}

QList<QJsonArray> graphicsOn(const QJsonObject& slide) {
    QList<QJsonArray> found;
    for (const QJsonValue& shape : slide.value(QStringLiteral("shapes")).toArray())
        if (shape.toArray().at(0).toString() ==
            QStringLiteral("com.sun.star.drawing.GraphicObjectShape"))
            found.append(shape.toArray());
    return found;
}

// The editor on a plain 320 × 200 capture; it starts with `path` as its PATH.
struct EditorOnCapture {
    EditorOnCapture(const QString& name, const QByteArray& path = {}) {
        QuorbitDocument::registerAll();
        const QString autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        QDir().mkpath(autosave);
        project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
        written = writePlainProject(project, QSize(320, 200), QColor(30, 90, 200)).isEmpty();
        const QByteArray own = qgetenv("PATH");
        if (!path.isEmpty())
            qputenv("PATH", path);
        editor = std::make_unique<EditorProcess>(QStringList{project}, false, true);
        qputenv("PATH", own);
        waitFor([&] { return (window = windowNamed(editor->pid(), name)) != 0; }, 60s);
    }
    ~EditorOnCapture() {
        if (window)
            editor->quit(window);
        QFile::remove(project);
    }
    // Share ▸ the output named `output`.
    bool share(const QString& output) {
        return chooseMenuItemNamed(
            editor->pid(),
            [&] {
                xdotool({"windowactivate", "--sync", QString::number(window)});
                xdotool({"key", "--clearmodifiers", "alt+s"});
            },
            output);
    }
    QString project;
    bool written = false;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

} // namespace

TEST(ImpressOutputProgram, ShareAddsASlideOrUsesTheCurrentOneInTheOpenPresentation) {
    ASSERT_NO_FATAL_FAILURE(holdTheImpressPipe());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        << "LibreOffice is not installed";
    TestSupport::TemporaryFolder profile;
    HeadlessImpress impress(profile.path());
    ASSERT_TRUE(impress.running());
    // One open presentation, on its first (and only) slide.
    const QJsonArray opened = probe(QStringLiteral("open"));
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(opened.at(0)[QStringLiteral("slides")].toArray().size(), 1);
    ASSERT_EQ(opened.at(0)[QStringLiteral("current")].toInt(), 0);

    setOutputs(
        {{QStringLiteral("Impress New Slide"), 1}, {QStringLiteral("Impress Current Slide"), 0}});
    EditorOnCapture capture(QStringLiteral("2026-12-28_02-40-00"));
    ASSERT_TRUE(capture.written);
    ASSERT_NE(capture.window, 0u) << capture.editor->log().toStdString();

    QJsonArray slides;
    const auto slidesNow = [&] {
        const QJsonArray all = probe(QStringLiteral("read"));
        slides = all.isEmpty() ? QJsonArray() : all.at(0)[QStringLiteral("slides")].toArray();
        return slides;
    };
    ASSERT_TRUE(capture.share(QStringLiteral("Impress New Slide")))
        << capture.editor->log().toStdString();
    ASSERT_TRUE(waitFor(
        [&] { return slidesNow().size() == 2 && !graphicsOn(slides.at(1).toObject()).isEmpty(); },
        60s))
        << QJsonDocument(slides).toJson().toStdString() << capture.editor->log().toStdString();
    ASSERT_TRUE(capture.share(QStringLiteral("Impress Current Slide")))
        << capture.editor->log().toStdString();
    ASSERT_TRUE(waitFor([&] { return !graphicsOn(slidesNow().at(0).toObject()).isEmpty(); }, 60s))
        << QJsonDocument(slides).toJson().toStdString() << capture.editor->log().toStdString();

    // 320 × 200 points, centred on the 960 × 540 design, on the page in hundredths of a millimetre.
    ASSERT_EQ(slides.size(), 2);
    for (const QJsonValue& slide : slides) {
        const QJsonObject page = slide.toObject();
        const double scale = std::min(page[QStringLiteral("width")].toDouble() / 960,
                                      page[QStringLiteral("height")].toDouble() / 540);
        const double left =
            (page[QStringLiteral("width")].toDouble() - 960 * scale) / 2 + 320 * scale;
        const double top =
            (page[QStringLiteral("height")].toDouble() - 540 * scale) / 2 + 170 * scale;
        const QList<QJsonArray> graphics = graphicsOn(page);
        ASSERT_EQ(graphics.size(), 1) << QJsonDocument(slides).toJson().toStdString();
        EXPECT_NEAR(graphics.at(0).at(1).toDouble(), left, 2);
        EXPECT_NEAR(graphics.at(0).at(2).toDouble(), top, 2);
        EXPECT_NEAR(graphics.at(0).at(3).toDouble(), 320 * scale, 2);
        EXPECT_NEAR(graphics.at(0).at(4).toDouble(), 200 * scale, 2);
    }
    // Both shares are done: the presentation is as the shares left it, still one.
    EXPECT_EQ(probe(QStringLiteral("read")).size(), 1);

    // A file name holding a quote, a line break and an escape-like "%20" reaches Impress
    // as it is: the runner is given it as an argument.
    const QString odd = profile.file(QStringLiteral("a \"quoted\"\nname %20.png"));
    QImage picture(480, 270, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(odd, "PNG"));
    SlidewellImpressInserter::setRunner(
        QStringLiteral(VISTREL_LIBEXEC_DIR "/vistrel-impress-insert"));
    EXPECT_TRUE(SlidewellImpressInserter::insert(0, odd).isEmpty());
    SlidewellImpressInserter::setRunner({});
    EXPECT_EQ(graphicsOn(slidesNow().at(0).toObject()).size(), 2)
        << QJsonDocument(slides).toJson().toStdString();
}

TEST(ImpressOutputProgram, WithoutLibreOfficeTheShareSaysToInstallIt) {
    ASSERT_NO_FATAL_FAILURE(holdTheImpressPipe());
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    setOutputs({{QStringLiteral("Impress New Slide"), 1}});
    // A PATH holding nothing but what the editor's own children need: no LibreOffice on it.
    TestSupport::TemporaryFolder tools;
    EditorOnCapture capture(QStringLiteral("2026-12-28_02-41-00"), tools.path().toLocal8Bit());
    ASSERT_NE(capture.window, 0u) << capture.editor->log().toStdString();
    ASSERT_TRUE(capture.share(QStringLiteral("Impress New Slide")))
        << capture.editor->log().toStdString();
    QString said;
    QImage shot;
    quint32 alert = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            alert = windowNamed(capture.editor->pid(), QStringLiteral("Vistrel2019"));
            if (!alert)
                return false;
            shot = screenshot();
            said = recognisedText(shot.copy(windowGeometry(alert)));
            return said.contains(QStringLiteral("installed"));
        },
        60s))
        << said.toStdString() << capture.editor->log().toStdString()
        << (screenshot().save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/impress-no-alert.png")) ? ""
                                                                                              : "");
    EXPECT_TRUE(said.contains(QStringLiteral("LibreOffice Impress"))) << said.toStdString();
    shot.copy(windowGeometry(alert))
        .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/impress-not-installed.png"));
    ASSERT_TRUE(waitFor(
        [&] {
            xdotool({"windowactivate", "--sync", QString::number(alert)});
            xdotool({"key", "Return"});
            return waitFor(
                [&] {
                    return windowNamed(capture.editor->pid(), QStringLiteral("Vistrel2019")) == 0;
                },
                3s);
        },
        30s));
}

TEST(ImpressOutputProgram, TheFirstStartsOutputsOfferImpressWithItsSlideChoiceAndTheVideoPlatform) {
    ASSERT_NO_FATAL_FAILURE(holdTheImpressPipe());
    // A first start: no outputs yet; the preferences open on the Outputs pane.
    const QDir group(URLVistrelDirectories::vistrelSharedGroupContainerURL());
    QFile::remove(group.filePath(QStringLiteral("ShareButtonInfo")));
    QDir(group.filePath(QStringLiteral("PlugInProfiles"))).removeRecursively();
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setObject(QStringLiteral("prefPaneOutputs"),
                         PreferencesWindowController::lastPaneKey());
        editor.synchronize();
    }
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    EditorProcess editor({}, false, true);
    const quint32 main = waitForMainWindow(editor.pid());
    ASSERT_NE(main, 0u) << editor.log().toStdString();
    quint32 pane = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            keyTo(main, QStringLiteral("ctrl+comma"));
            return waitFor(
                [&] { return (pane = windowNamed(editor.pid(), QStringLiteral("Outputs"))) != 0; },
                5s);
        },
        60s))
        << editor.log().toStdString();

    // The list names both outputs (this desktop's language is English).
    QImage shot;
    QString said;
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshotOf(pane);
            said = recognisedText(shot);
            return said.contains(QStringLiteral("LibreOffice Impress")) &&
                   said.contains(QStringLiteral("Melvaro Drovel"));
        },
        30s))
        << said.toStdString()
        << (shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/outputs-pane-missing.png")) ? ""
                                                                                          : "");

    // Choosing the Impress output shows its slide choice.
    const std::optional<QPoint> row = placeOfWord(shot, QStringLiteral("LibreOffice"));
    ASSERT_TRUE(row.has_value()) << said.toStdString();
    clickOnScreen(windowGeometry(pane).topLeft() + *row);
    ASSERT_TRUE(waitFor(
        [&] {
            shot = screenshotOf(pane);
            said = recognisedText(shot);
            return said.contains(QStringLiteral("current slide")) &&
                   said.contains(QStringLiteral("new slide at the end"));
        },
        30s))
        << said.toStdString()
        << (shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/outputs-pane-no-impress.png")) ? ""
                                                                                             : "");
    shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/outputs-pane-impress.png"));
    keyTo(pane, QStringLiteral("Escape"));
    EXPECT_TRUE(
        waitFor([&] { return windowNamed(editor.pid(), QStringLiteral("Outputs")) == 0; }, 15s));
    EXPECT_TRUE(editor.quit(main));
}
