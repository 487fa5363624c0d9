// Grab Text as a person meets it in the built editor on the test desktop: a picture of two
// columns of words opened, the toolbar's Grab Text clicked, the results window up while the
// page is still read, its text in column order, Copy filling the clipboard with rich and
// plain text and the desktop notification sent, Tesseract loaded only by that reading; a
// picture of text dragged into the library found by the library's search once it was read in
// the background, and a capture taken in read the same way.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "QuorbitEditor/App/EditorToolbar.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/App/tests/ToolbarPictures.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "TestSupport/FakeNotifications.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace TF = ToolbarItemFactory;
using namespace EditorDesktop;

namespace {

const char* const kWords[] = {"capture", "window", "region", "library", "search", "editor",
                              "preset",  "export", "image",  "column",  "river",  "garden",
                              "yellow",  "number", "orange", "planet",  "silver", "winter"};

// Two columns of lines of words, black on white; the words in reading order, the left
// column's first.
QImage renderColumns(QSize size, QStringList* words) {
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QFont font(families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first());
    font.setPixelSize(18);
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    const int columnWidth = (size.width() - 120) / 2;
    unsigned next = 11;
    for (int column = 0; column < 2; ++column) {
        const int left = 30 + column * (columnWidth + 60);
        for (int y = 30 + metrics.ascent(); y < size.height() - 30;
             y += metrics.lineSpacing() + 6) {
            QStringList line;
            for (;;) {
                next = next * 1103515245u + 12345u;
                const QString word = QString::fromLatin1(kWords[(next >> 8) % std::size(kWords)]);
                if (metrics.horizontalAdvance((line + QStringList{word}).join(QLatin1Char(' '))) >
                    columnWidth)
                    break;
                line << word;
            }
            painter.drawText(left, y, line.join(QLatin1Char(' ')));
            *words += line;
        }
    }
    return page;
}

QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}]+")), Qt::SkipEmptyParts);
}

void useTheme(int index) {
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setInteger(index, QStringLiteral("editorThemeMode402"));
    // The Grab Text item on the toolbar, as the customising sheet would put it.
    QVariantList items;
    for (const QString& item : TF::imageEditorDefaultItemIdentifiers())
        items << item;
    items.insert(2, QStringLiteral("GrabTextItemIdentifier"));
    editor.setObject(QVariantMap{{"TB Item Identifiers", items}},
                     EditorToolbar::configurationKey(TF::kImageEditorToolbar));
    editor.synchronize();
}

QImage screen() {
    return screenshot().convertToFormat(QImage::Format_RGB32);
}

// The text reader's engines are made on the first reading; a machine busy on every core can
// stretch that, and the page's reading, to minutes.
constexpr std::chrono::seconds kReading{240};

} // namespace

TEST(GrabTextProgram, TheToolbarsGrabTextShowsTheTextWhileItIsReadAndCopyFillsTheClipboard) {
    TestSupport::FakeNotifications notifications;
    ASSERT_TRUE(notifications.start());
    QTemporaryDir dir;
    dir.setAutoRemove(!qEnvironmentVariableIsSet("GRAB_TEXT_KEEP"));
    QStringList drawn;
    const QString picture = dir.filePath(QStringLiteral("Columns.png"));
    ASSERT_TRUE(renderColumns(QSize(1400, 2400), &drawn).save(picture));

    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        useTheme(dark ? 1 : 0);
        EditorProcess editor({picture});
        quint32 main = 0;
        ASSERT_TRUE(waitFor([&] {
            for (const quint32 id : visibleWindows(editor.pid()))
                if (windowName(id).startsWith(QStringLiteral("Columns")))
                    main = id;
            return main != 0;
        })) << "no window shows the picture";
        xdotool({"windowactivate", "--sync", QString::number(main)});
        // Tesseract and the libraries it links are loaded by the first reading, not before.
        if (!dark) {
            EXPECT_FALSE(TestSupport::mapsFile(editor.pid(), "libtesseract"));
        }
        // The Grab Text button, by its picture in the theme's text colour.
        const QColor ink = KRKThemeManager::colorInTheme(QStringLiteral("textColor"), dark);
        QPoint button;
        ASSERT_TRUE(waitFor([&] {
            const QImage shot = screen();
            button = findPicture(shot, QStringLiteral("editor-toolbarGrabText"), 24,
                                 QRect(0, 0, shot.width(), shot.height() / 3), ink);
            return !button.isNull();
        })) << "no Grab Text button on the toolbar";
        clickOnScreen(button);

        // The results window comes while the page is still read: its title and its progress
        // line say so, and Stop shows.
        quint32 results = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                results = windowNamed(editor.pid(), QStringLiteral("Grab Text – Reading text…"));
                return results != 0 || windowNamed(editor.pid(), QStringLiteral("Grab Text")) != 0;
            },
            kReading))
            << "the results window did not come";
        ASSERT_NE(results, 0u) << "the results window came only once all was read";
        if (!dark) {
            // Read until the window has been drawn or reading has ended (a loaded machine maps the
            // window before it paints it).
            QString early;
            EXPECT_TRUE(waitFor([&] {
                            early = recognisedText(screenshotOf(results));
                            return early.contains(QStringLiteral("Stop")) ||
                                   windowName(results) == QStringLiteral("Grab Text");
                        }) &&
                        early.contains(QStringLiteral("Stop")))
                << "no progress line: " << early.toStdString();
        }

        // Reading ends: the title is the window's own again, the progress line is gone.
        ASSERT_TRUE(waitFor([&] { return windowName(results) == QStringLiteral("Grab Text"); },
                            2 * kReading))
            << "reading did not end";
        EXPECT_TRUE(TestSupport::mapsFile(editor.pid(), "libtesseract"));
        // Once drawn again without it, the window stays as it is.
        QImage shot, before;
        ASSERT_TRUE(waitFor([&] {
            before = std::exchange(shot, screenshotOf(results));
            return !before.isNull() && before == shot;
        }));
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        shot.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/grab-text-results-%1.png")
                      .arg(dark ? "dark" : "light"));

        // Copy: the last button of the bottom row.
        QGuiApplication::clipboard()->clear();
        const QRect geometry = windowGeometry(results);
        clickOnScreen(QPoint(geometry.right() - 45, geometry.bottom() - 22));
        QString plain;
        QByteArray rtf;
        ASSERT_TRUE(waitFor([&] {
            const QMimeData* data = QGuiApplication::clipboard()->mimeData();
            if (!data)
                return false;
            plain = data->text();
            rtf = data->data(QStringLiteral("text/rtf"));
            return !plain.isEmpty() && !rtf.isEmpty();
        })) << "Copy put no rich and plain text on the clipboard";
        EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
        const QStringList read = wordsOf(plain);
        int differ = std::abs(static_cast<int>(read.size() - drawn.size()));
        for (qsizetype i = 0; i < std::min(read.size(), drawn.size()); ++i)
            differ += read[i] == drawn[i] ? 0 : 1;
        EXPECT_LE(differ, drawn.size() / 50)
            << "not the page's words in column order: " << plain.left(300).toStdString();
        ASSERT_TRUE(waitFor([&] { return notifications.shown.size() >= (dark ? 2 : 1); }));
        EXPECT_EQ(notifications.shown.last(),
                  QStringLiteral("Grab Text | Your text is ready to be pasted."));
        EXPECT_TRUE(editor.quit(main));
    }
}

namespace {

bool nearColour(QRgb pixel, const QColor& colour) {
    return std::abs(qRed(pixel) - colour.red()) < 8 &&
           std::abs(qGreen(pixel) - colour.green()) < 8 &&
           std::abs(qBlue(pixel) - colour.blue()) < 8;
}

// How many pixels of a colour show, and their centre.
std::pair<int, QPoint> colourPatch(const QImage& picture, const QColor& colour) {
    int count = 0;
    qint64 x = 0, y = 0;
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (nearColour(picture.pixel(column, row), colour)) {
                ++count;
                x += column;
                y += row;
            }
    return {count, count ? QPoint(int(x / count), int(y / count)) : QPoint()};
}

bool showsColour(const QColor& colour) {
    return colourPatch(screenshot(), colour).first > 2000;
}

// An empty library, with library recognition switched on for this run as the debug menu would.
void emptyLibraryWithRecognitionOn() {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    VistrelSharedUserDefaults::initializeSharedPrefs();
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setValue(true, QString::fromLatin1(KRVFeatureSwitchingLibraryOCRKey));
    ASSERT_TRUE(shared.synchronize());
}

} // namespace

TEST(LibraryRecognitionProgram, APictureOfTextDraggedIntoTheLibraryIsFoundByAWordOfIt) {
    ASSERT_NO_FATAL_FAILURE(emptyLibraryWithRecognitionOn());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();

    const QColor green(40, 170, 60);
    QImage field(300, 200, QImage::Format_RGB32);
    field.fill(green);
    ASSERT_TRUE(field.save(library.filePath(QStringLiteral("Green field.png"))));
    QTemporaryDir outside;
    const QString start = outside.filePath(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    // Black words on a pale yellow ground, so that its cell can be told by its colour.
    const QColor paper(255, 236, 140);
    const QString notePath = outside.filePath(QStringLiteral("Note.png"));
    {
        QImage note(900, 300, QImage::Format_RGB32);
        note.fill(paper);
        QPainter painter(&note);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(30, 30, 840, 240), Qt::AlignLeft | Qt::TextWordWrap,
                         QStringLiteral("Harvest notes from the orchard mention a pelican"));
        painter.end();
        ASSERT_TRUE(note.save(notePath));
    }

    EditorProcess editor({start});
    const quint32 window = waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    TestSupport::runTool("xdotool", {"windowmove", QString::number(window), "0", "0"});
    keyTo(window, QStringLiteral("ctrl+l"));
    ASSERT_TRUE(waitFor([&] { return showsColour(green); })) << "the library shows";
    const QRect frame = windowGeometry(window);

    TestSupport::PatternWindowProcess source({QStringLiteral("--geometry"),
                                              QStringLiteral("200x150+1400+100"),
                                              QStringLiteral("--drag-file"), notePath});
    ASSERT_TRUE(source.waitUntilShown());
    const QString project = library.filePath(QStringLiteral("Note.vistproj"));
    bool arrived = false;
    for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
        dragAcross({1500, 175}, frame.center());
        arrived =
            TestSupport::waitUntil([&] { return QFile::exists(project); }, std::chrono::seconds(5));
    }
    ASSERT_TRUE(arrived) << library.entryList(QDir::Files).join(", ").toStdString();
    ASSERT_TRUE(waitFor([&] { return showsColour(paper); })) << "the note's cell";

    // Read in the background and kept with the file.
    QString kept;
    ASSERT_TRUE(waitFor(
        [&] {
            const auto metadata = CaptureMetadata::fromFile(project);
            kept = metadata && metadata->ocrText() ? *metadata->ocrText() : QString();
            return kept.contains(QStringLiteral("pelican"), Qt::CaseInsensitive);
        },
        2 * kReading)) // background reading, after the engines are made
        << "recognised: " << kept.toStdString();

    // The library's search finds the note by a word only its text holds.
    xdotool({"windowactivate", "--sync", QString::number(window)});
    keyTo(window, QStringLiteral("ctrl+f"));
    TestSupport::runTool("xdotool", {"type", "--delay", "40", "orchard"});
    ASSERT_TRUE(waitFor([&] { return !showsColour(green) && showsColour(paper); }))
        << "the search finds the note";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    screenshotOf(window).save(
        QStringLiteral(VISTREL_SCREENSHOT_DIR "/library-search-recognised-text.png"));
    shared.removeFeatureSwitchOverrides();
    shared.synchronize();
    EXPECT_TRUE(editor.quit(window));
}

// A capture the editor takes in from the pending captures is read in the background and its
// words kept with the project it became.
TEST(LibraryRecognitionProgram, ACaptureTakenInIsReadInTheBackgroundAndItsWordsKeptWithItsProject) {
    ASSERT_NO_FATAL_FAILURE(emptyLibraryWithRecognitionOn());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();

    QImage note(900, 200, QImage::Format_RGB32);
    note.fill(Qt::white);
    {
        QPainter painter(&note);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(40);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(30, 80, QStringLiteral("A lighthouse keeper counts"));
        painter.drawText(30, 150, QStringLiteral("seventeen gannets"));
    }
    CaptureArchive::registerAll();
    ASSERT_TRUE(QDir().mkpath(URLVistrelDirectories::vistrelPendingCapturesURL()));
    Platform::Error error;
    ASSERT_TRUE(CaptureArchive::writePendingCapture(
        *VistrelImageCapture::createWithBitmap(Platform::Bitmap(note)), &error))
        << error.message.toStdString();

    EditorProcess editor({});
    const quint32 window = waitForMainWindow(editor.pid());
    ASSERT_NE(window, 0u);
    QString kept;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const QString& name :
                 library.entryList({QStringLiteral("*.vistproj")}, QDir::Files)) {
                const auto metadata = CaptureMetadata::fromFile(library.filePath(name));
                if (metadata && metadata->ocrText())
                    kept = *metadata->ocrText();
            }
            return kept.contains(QStringLiteral("gannets"), Qt::CaseInsensitive);
        },
        2 * kReading)) // background reading, after the engines are made
        << "recognised: " << kept.toStdString();
    EXPECT_TRUE(kept.contains(QStringLiteral("lighthouse"), Qt::CaseInsensitive))
        << kept.toStdString();
    shared.removeFeatureSwitchOverrides();
    shared.synchronize();
    EXPECT_TRUE(editor.quit(window));
}
