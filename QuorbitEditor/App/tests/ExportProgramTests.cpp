// Export, Save As and Print as a person meets them in the built editor: under the test
// desktop, the file dialog driven with keys, the written files and the window title checked.
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/MediaDocument.h"

#include "TestSupport/JpegQuality.h"
#include "TestSupport/QtPrinters.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);

bool waitFor(const std::function<bool()>& condition, int seconds = 30) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

quint32 windowNamed(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// The name of the window that has the keyboard now.
QString activeWindowName() {
    return QString::fromUtf8(
        TestSupport::runTool("xdotool", {"getactivewindow", "getwindowname"}).trimmed());
}

QRect canvasOnScreen() {
    const QImage shot = EditorDesktop::screenshot();
    return boxOfColour(shot, kCanvasColour);
}

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The editor on a capture kept in its autosave folder, with the preferences `prepare` sets.
class ExportInTheEditor : public ::testing::Test {
protected:
    void start(const QString& name, const std::function<void(Platform::UserDefaults&)>& prepare) {
        QuorbitDocument::registerAll();
        autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        ASSERT_TRUE(QDir().mkpath(autosave));
        project = QDir(autosave).filePath(name + QStringLiteral(".vistproj"));
        ASSERT_EQ(writePlainProject(project, QSize(600, 400), kCanvasColour), QString());
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        editorDefaults.setObject(out.path(),
                                 QString::fromLatin1(MediaDocument::kPreviousSaveFolderKey));
        if (prepare)
            prepare(editorDefaults);
        editorDefaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = windowNamed(editor->pid(), name);
            return window != 0;
        }));
    }
    void key(const char* keys, quint32 target = 0) {
        xdotool({"windowactivate", "--sync", QString::number(target ? target : window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    // Opens the save dialog with `keys`, types `name` over the proposed one and confirms;
    // true once `written` holds a picture. The name is typed again while the dialog, just
    // mapped, may not have had the keys.
    bool saveThroughDialog(const char* keys, const QString& name, const QString& written) {
        key(keys);
        quint32 dialog = 0;
        if (!waitFor([&] {
                dialog = windowNamed(editor->pid(), QStringLiteral("Save As"));
                return dialog != 0;
            }))
            return false;
        return waitFor(
            [&] {
                if (windowNamed(editor->pid(), QStringLiteral("Save As")) != 0) {
                    xdotool({"windowactivate", "--sync", QString::number(dialog)});
                    if (!TestSupport::waitUntil(
                            [] { return activeWindowName() == QStringLiteral("Save As"); }))
                        return false;
                    xdotool({"key", "--clearmodifiers", "ctrl+a"});
                    xdotool({"type", "--delay", "20", name});
                    xdotool({"key", "Return"});
                }
                return TestSupport::waitUntil([&] { return !QImage(written).isNull(); },
                                              std::chrono::seconds(5));
            },
            60);
    }
    void TearDown() override {
        if (editor && window)
            editor->quit(window);
        QDir(autosave).removeRecursively();
    }

    QTemporaryDir out;
    QString autosave;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
};

} // namespace

TEST_F(ExportInTheEditor, ExportWritesTheCaptureWithItsArrowAsAJPEGThenSaveAsRetitlesThePNG) {
    start(QStringLiteral("2026-12-27_09-30-00"), [](Platform::UserDefaults& preferences) {
        preferences.setDouble(0.5, QString::fromLatin1(MediaDocument::kPreviousSaveQualityKey));
    });
    key("ctrl+0");
    QRect canvas;
    ASSERT_TRUE(waitFor([&] {
        canvas = canvasOnScreen();
        return canvas.size() == QSize(600, 400);
    })) << canvas.width()
        << "x" << canvas.height();
    key("ctrl+shift+a");
    const QPoint from(100, 100), to(400, 300);
    dragOnScreen(canvas.topLeft() + from, canvas.topLeft() + to, 12);

    const QString jpeg = out.filePath(QStringLiteral("Arrow Shot.jpg"));
    ASSERT_TRUE(saveThroughDialog("ctrl+shift+e", QStringLiteral("Arrow Shot.jpg"), jpeg))
        << "no JPEG written";
    const QByteArray data = TestSupport::readFile(jpeg);
    EXPECT_TRUE(data.startsWith("\xFF\xD8"));
    const QImage image = QImage::fromData(data);
    ASSERT_EQ(image.size(), QSize(600, 400));
    // The arrow's line crosses the middle of the drag; far from it is the canvas.
    const QPoint middle = (from + to) / 2;
    int darkest = 0;
    for (int dy = -4; dy <= 4; ++dy)
        darkest =
            std::max(darkest, distance(image.pixelColor(middle + QPoint(0, dy)), kCanvasColour));
    EXPECT_GT(darkest, 120) << "no arrow in the exported picture";
    EXPECT_LT(distance(image.pixelColor(550, 30), kCanvasColour), 24);
    EXPECT_EQ(TestSupport::jpegTables(data), TestSupport::jpegTables(TestSupport::qtJPEG(50)))
        << "not written at the remembered quality";
    // The document is the JPEG now; the project stays in the autosave folder under its name.
    EXPECT_TRUE(
        waitFor([&] { return windowNamed(editor->pid(), QStringLiteral("Arrow Shot.jpg")) != 0; }));
    EXPECT_TRUE(waitFor([&] {
        return QFileInfo::exists(QDir(autosave).filePath(QStringLiteral("Arrow Shot.vistproj"))) &&
               !QFileInfo::exists(project);
    })) << "the project was not renamed after the export: "
        << QDir(autosave).entryList(QDir::Files).join(", ").toStdString();

    // Save As PNG: written, and the window is titled after it.
    const QString png = out.filePath(QStringLiteral("Arrow Shot.png"));
    ASSERT_TRUE(saveThroughDialog("ctrl+shift+s", QStringLiteral("Arrow Shot.png"), png))
        << "no PNG written";
    EXPECT_GT(distance(QImage(png).pixelColor(middle), kCanvasColour) +
                  distance(QImage(png).pixelColor(middle + QPoint(0, 2)), kCanvasColour) +
                  distance(QImage(png).pixelColor(middle - QPoint(0, 2)), kCanvasColour),
              120);
    EXPECT_TRUE(waitFor([&] {
        window = windowNamed(editor->pid(), QStringLiteral("Arrow Shot.png"));
        return window != 0;
    })) << "the window is not titled after the PNG";
}

// After an export the window shows the exported picture and the project lives on under the
// picture's name, beside it in the strip; an edit of the picture and Save then asks where to
// save (the save dialog), and the exported file stays as it was unless the person chooses it.
TEST_F(ExportInTheEditor, SaveAfterAnExportAsksWhereAndNeverOverwritesTheExportedPicture) {
    start(QStringLiteral("2026-12-28_10-00-00"), {});
    key("ctrl+0");
    QRect canvas;
    ASSERT_TRUE(waitFor([&] {
        canvas = canvasOnScreen();
        return canvas.size() == QSize(600, 400);
    }));
    const QString png = out.filePath(QStringLiteral("Exported.png"));
    ASSERT_TRUE(saveThroughDialog("ctrl+shift+e", QStringLiteral("Exported.png"), png))
        << "no PNG written";
    ASSERT_TRUE(waitFor([&] {
        window = windowNamed(editor->pid(), QStringLiteral("Exported.png"));
        return window != 0;
    }));
    EXPECT_TRUE(waitFor([&] {
        return QFileInfo::exists(QDir(autosave).filePath(QStringLiteral("Exported.vistproj")));
    })) << "the project is not kept under the picture's name";
    const QByteArray exported = TestSupport::readFile(png);
    // An arrow drawn on the picture, then Save.
    canvas = canvasOnScreen();
    key("ctrl+shift+a");
    dragOnScreen(canvas.topLeft() + QPoint(100, 100), canvas.topLeft() + QPoint(400, 300), 12);
    // The export's own dialog may stay mapped out of sight: the one Save brings is a new one.
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    key("ctrl+s");
    quint32 dialog = 0;
    EXPECT_TRUE(waitFor([&] {
        for (const quint32 id : visibleWindowsOfProcess(editor->pid()))
            if (!before.contains(id) && EditorDesktop::windowName(id) == QStringLiteral("Save As"))
                dialog = id;
        return dialog != 0;
    })) << "Save wrote the picture without asking";
    // Cancelled: the dialog, just mapped, may not have had the key, and a first Escape may only
    // close the name field's completions; it is pressed again.
    if (dialog) {
        EXPECT_TRUE(waitFor(
            [&] {
                xdotool({"windowactivate", "--sync", QString::number(dialog)});
                xdotool({"key", "--clearmodifiers", "Escape"});
                return TestSupport::waitUntil(
                    [&] { return !visibleWindowsOfProcess(editor->pid()).contains(dialog); },
                    std::chrono::seconds(3));
            },
            60));
    }
    // The picture is as the export wrote it.
    EXPECT_EQ(TestSupport::readFile(png), exported) << "the exported picture was overwritten";
}

namespace {

// A print server of the test's own: cupsd with a configuration in a fresh folder, listening
// on a socket there, with one raw queue whose backend writes each job to a file. Programs
// started while it lives reach it through CUPS_SERVER. Ended by its id.
class PrivatePrintServer {
public:
    PrivatePrintServer() : m_folder(QStringLiteral("/tmp/vistrel-cups-XXXXXX")) {}
    ~PrivatePrintServer() {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
        qunsetenv("CUPS_SERVER");
    }
    static bool available() {
        return QFileInfo::exists(QStringLiteral("/usr/sbin/cupsd")) &&
               !QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {"/usr/sbin", "/usr/bin"})
                    .isEmpty();
    }
    // The file the queue writes its jobs to.
    QString jobFile() const { return m_folder.filePath(QStringLiteral("out/job.pdf")); }
    bool start() {
        const QString d = m_folder.path();
        for (const char* sub :
             {"etc", "spool", "tmp", "state", "cache", "log", "out", "bin/backend"})
            QDir().mkpath(d + QLatin1Char('/') + QString::fromLatin1(sub));
        // The backend runs as the server's unprivileged user.
        QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeOther | QFile::ReadOther);
        QFile::setPermissions(d + "/out", QFileDevice::Permissions(0x7777));
        for (const char* sub : {"filter", "daemon", "cgi-bin", "notifier", "monitor"})
            QFile::link(QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub),
                        d + QStringLiteral("/bin/") + QString::fromLatin1(sub));
        TestSupport::writeFile(
            d + "/bin/backend/tofile",
            "#!/bin/sh\n"
            "[ $# -eq 0 ] && exit 0\n"
            "out=\"${DEVICE_URI#tofile:}\"\n"
            "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi"
            " && mv \"$out.part\" \"$out\"\n");
        QFile::setPermissions(d + "/bin/backend/tofile", QFileDevice::Permissions(0x7555));
        m_socket = d + QStringLiteral("/cups.sock");
        TestSupport::writeFile(
            d + "/etc/cupsd.conf",
            QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                           "DefaultAuthType None\n"
                           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                           "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                           "  </Limit>\n</Policy>\n")
                .arg(m_socket)
                .toUtf8());
        TestSupport::writeFile(
            d + "/etc/cups-files.conf",
            QStringLiteral("ServerRoot %1/etc\nServerBin %1/bin\nRequestRoot %1/spool\n"
                           "TempDir %1/tmp\nStateDir %1/state\nCacheDir %1/cache\n"
                           "ErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                           "PageLog %1/log/page_log\nSandboxing Relaxed\n")
                .arg(d)
                .toUtf8());
        m_server.setProgram(QStringLiteral("/usr/sbin/cupsd"));
        m_server.setArguments(
            {"-f", "-c", d + "/etc/cupsd.conf", "-s", d + "/etc/cups-files.conf"});
        m_server.setProcessChannelMode(QProcess::ForwardedChannels);
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        qputenv("CUPS_SERVER", m_socket.toUtf8());
        // The server answers once its socket is up and the scheduler says it runs.
        if (!TestSupport::waitUntil(
                [&] { return TestSupport::runTool("lpstat", {"-r"}).contains("is running"); },
                std::chrono::seconds(20)))
            return false;
        TestSupport::runTool("lpadmin",
                             {"-p", "Vistrel", "-E", "-v", "tofile:" + jobFile(), "-m", "raw"});
        TestSupport::runTool("lpadmin", {"-d", "Vistrel"});
        return TestSupport::runTool("lpstat", {"-d"}).contains("Vistrel");
    }

private:
    QTemporaryDir m_folder;
    QString m_socket;
    QProcess m_server;
};

} // namespace

TEST_F(ExportInTheEditor, PrintSendsATallCaptureToThePrinterAcrossThePagesItsHeightNeeds) {
    if (!PrivatePrintServer::available())
        GTEST_SKIP() << "cupsd is not installed (package cups)";
    PrivatePrintServer server;
    ASSERT_TRUE(server.start()) << "the private print server did not start";
    QuorbitDocument::registerAll();
    autosave = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
    ASSERT_TRUE(QDir().mkpath(autosave));
    project = QDir(autosave).filePath(QStringLiteral("Tall.vistproj"));
    ASSERT_EQ(writePlainProject(project, QSize(600, 3000), kCanvasColour), QString());
    {
        Platform::UserDefaults editorDefaults(Platform::UserDefaults::standardPath());
        editorDefaults.setBool(false, QStringLiteral("fitToOnePage"));
        editorDefaults.synchronize();
    }
    editor = std::make_unique<EditorProcess>(QStringList{project});
    ASSERT_TRUE(waitFor([&] {
        window = windowNamed(editor->pid(), QStringLiteral("Tall"));
        return window != 0;
    }));
    key("ctrl+p");
    quint32 dialog = 0;
    ASSERT_TRUE(waitFor([&] {
        dialog = windowNamed(editor->pid(), QStringLiteral("Print"));
        return dialog != 0;
    })) << "no print dialog";
    // Return prints; it is given again while the dialog, just mapped, may not take keys yet.
    const bool printed = waitFor(
        [&] {
            if (windowNamed(editor->pid(), QStringLiteral("Print")) != 0)
                key("Return", dialog);
            return TestSupport::waitUntil([&] { return QFileInfo(server.jobFile()).size() > 0; },
                                          std::chrono::seconds(3));
        },
        90);
    ASSERT_TRUE(printed) << "no job reached the queue";
    // 600 × 3000 points with the width fitted: four pages on A4 (595 × 842) and on Letter
    // (612 × 792) alike.
    const QByteArray pages =
        TestSupport::runTool("qpdf", {"--show-npages", server.jobFile()}).trimmed();
    EXPECT_EQ(pages, QByteArray("4"));
}

TEST_F(ExportInTheEditor, PrintInTheLibraryPrintsTheOneSelectedPicture) {
    if (!PrivatePrintServer::available())
        GTEST_SKIP() << "cupsd is not installed (package cups)";
    PrivatePrintServer server;
    ASSERT_TRUE(server.start()) << "the private print server did not start";
    const QColor pictureColour(200, 60, 160);
    {
        const QString folder = AutoSaveDirectoryHelper::defaultAutoSaveDirectory();
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage picture(500, 250, QImage::Format_RGB32);
        picture.fill(pictureColour);
        ASSERT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("Poster.png"))));
    }
    start(QStringLiteral("Start"), {});
    key("ctrl+l");
    // The window is the library's once it is titled so (the tray, with its own cell of the
    // picture, is gone then).
    ASSERT_TRUE(waitFor([&] {
        return windowNamed(editor->pid(), QStringLiteral("Vistrel Library")) != 0;
    })) << "Ctrl+L showed no library";
    QRect cell;
    ASSERT_TRUE(waitFor([&] {
        cell = boxOfColour(EditorDesktop::screenshot(), pictureColour);
        return cell.width() > 40;
    })) << "the picture's cell is not in the library";
    clickOnScreen(cell.center());
    quint32 dialog = 0;
    // Print waits for the click's selection; the keys are given again until the dialog shows.
    ASSERT_TRUE(waitFor([&] {
        key("ctrl+p");
        return TestSupport::waitUntil(
            [&] { return (dialog = windowNamed(editor->pid(), QStringLiteral("Print"))) != 0; },
            std::chrono::seconds(3));
    })) << "Ctrl+P in the library opened no print dialog";
    const bool printed = waitFor(
        [&] {
            if (windowNamed(editor->pid(), QStringLiteral("Print")) != 0)
                key("Return", dialog);
            return TestSupport::waitUntil([&] { return QFileInfo(server.jobFile()).size() > 0; },
                                          std::chrono::seconds(3));
        },
        90);
    ASSERT_TRUE(printed) << "no job reached the queue";
    EXPECT_EQ(TestSupport::runTool("qpdf", {"--show-npages", server.jobFile()}).trimmed(),
              QByteArray("1"));
    // The page holds the picture: its colour is in the printed file's first page.
    QTemporaryDir pages;
    TestSupport::runTool(
        "pdftoppm", {"-r", "20", "-png", server.jobFile(), pages.filePath(QStringLiteral("page"))});
    const QStringList rendered = QDir(pages.path()).entryList({QStringLiteral("*.png")});
    ASSERT_FALSE(rendered.isEmpty()) << "the printed file does not render";
    const QImage page =
        QImage(pages.filePath(rendered.first())).convertToFormat(QImage::Format_RGB32);
    int near = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            near += distance(QColor(page.pixel(x, y)), pictureColour) < 40;
    EXPECT_GT(near, 100) << "the printed page does not show the picture";
}
