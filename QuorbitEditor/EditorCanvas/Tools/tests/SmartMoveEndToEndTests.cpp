// Smart Move as a person uses it in the built editor, under the test desktop with a window
// manager, driven with xdotool: switched on in the Move tool's panel, it finds the icon, the
// button and the word of a flat screenshot; the icon is dragged away over a filled hole, the
// button right-clicked (its context menu) and deleted, and the word replaced with a text
// object, each checked in the saved project.
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicBase.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using EditorDesktop::screenshot;

namespace {

const QColor kWindowColour(236, 226, 200);
const QColor kIconColour(70, 70, 70);
const QColor kButtonColour(40, 100, 220);
// In the picture's pixels (y down) of a 600 × 400 canvas.
const QRect kIcon(60, 50, 64, 64);
const QRect kButton(60, 300, 160, 48);
const QRect kWord(330, 170, 240, 70);

bool waitFor(const std::function<bool()>& condition, int seconds = 30) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(seconds));
}

quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

QImage savedPicture(const std::shared_ptr<ImageDocument>& document) {
    return ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false)
        ->renderWholeDocument()
        .image()
        .convertToFormat(QImage::Format_ARGB32);
}

bool close(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

// The Smart Move switch in the Move tool's sidebar panel: its track, off, is the one place of
// this grey right of the canvas.
std::optional<QRect> smartMoveSwitch(const QRect& canvas) {
    QRect track;
    const bool found = waitFor([&] {
        const QImage shot = screenshot();
        track = QRect();
        for (int y = std::max(0, canvas.top() - 60);
             y < std::min(shot.height(), canvas.bottom() + 200); ++y)
            for (int x = canvas.right() + 20; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)) == QColor(205, 208, 214))
                    track |= QRect(x, y, 1, 1);
        return track.width() >= 20 && track.width() <= 60 && track.height() <= 30;
    });
    return found ? std::optional<QRect>(track) : std::nullopt;
}

class SmartMoveInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Screen.vistproj");
        auto document = std::make_shared<ImageDocument>();
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(kWindowColour);
        QPainter painter(&image);
        painter.fillRect(kIcon, kIconColour);
        painter.fillRect(kButton, kButtonColour);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(40);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(kWord, Qt::AlignCenter, QStringLiteral("Settings"));
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(600, 400)));
        document->setCanvasSize(QSizeF(600, 400));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Screen");
            return window != 0;
        }));
        key("ctrl+0");
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(screenshot(), kWindowColour);
            return canvas.width() == 600 && canvas.height() == 400;
        })) << canvas.width()
            << "x" << canvas.height();
    }

    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    bool saveUntil(const std::function<bool(const std::shared_ptr<ImageDocument>&)>& condition) {
        return waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            return saved && condition(saved);
        });
    }
    QPoint onScreen(const QPoint& inPicture) const { return canvas.topLeft() + inPicture; }
    // Pixels on a ring just outside the rectangle that differ from the picture's own.
    int outlinePixels(const QImage& shot, const QRect& r) const {
        int count = 0;
        const QRect ring = r.adjusted(-3, -3, 3, 3).translated(canvas.topLeft());
        for (int x = ring.left(); x <= ring.right(); ++x)
            for (int y : {ring.top(), ring.top() + 1, ring.bottom() - 1, ring.bottom()})
                count += !close(QColor(shot.pixel(x, y)), kWindowColour);
        return count;
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
};

TEST_F(SmartMoveInTheEditor, FoundObjectsAreDraggedDeletedAndReplacedWithText) {
    key("ctrl+shift+m"); // Tools ▸ Move
    const std::optional<QRect> track = smartMoveSwitch(canvas);
    ASSERT_TRUE(track) << "no Smart Move switch in the Move tool's panel";
    clickOnScreen(track->center());

    // Detection ends with the pulsing outline round what it found.
    const bool outlined = waitFor([&] { return outlinePixels(screenshot(), kIcon) > 40; }, 60);
    screenshot().copy(canvas.adjusted(-20, -20, 20, 20)).save(dir.filePath("outline.png"));
    ASSERT_TRUE(outlined) << "no outline round the icon; see "
                          << dir.filePath("outline.png").toStdString();

    // The icon dragged 100 pixels: an image object of it there, its old place filled.
    const QPoint icon = onScreen(kIcon.center());
    xdotool({"mousemove", "--sync", QString::number(icon.x() - 2), QString::number(icon.y())});
    dragOnScreen(icon, icon + QPoint(100, 0), 10);
    std::shared_ptr<ImageGraphic> lifted;
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        lifted = saved->objects().isEmpty()
                     ? nullptr
                     : std::dynamic_pointer_cast<ImageGraphic>(saved->objects().first());
        return saved->objects().size() == 1 && lifted && !saved->flattenedObjects().isEmpty();
    })) << "no lifted icon over a filled hole in the saved project";
    {
        const auto saved = readProject(project);
        const QImage picture = savedPicture(saved);
        QString boxes;
        for (const auto* list : {&saved->objects(), &saved->flattenedObjects()})
            for (const auto& object : *list)
                if (const auto shape = std::dynamic_pointer_cast<ShapeGraphic>(object))
                    boxes += QStringLiteral("%1 %2,%3 %4x%5; ")
                                 .arg(shape->className())
                                 .arg(shape->boundingBox().x())
                                 .arg(shape->boundingBox().y())
                                 .arg(shape->boundingBox().width())
                                 .arg(shape->boundingBox().height());
        ASSERT_EQ(picture.size(), QSize(600, 400)) << boxes.toStdString();
        EXPECT_TRUE(close(QColor(picture.pixel(kIcon.center())), kWindowColour))
            << "the hole is filled with what surrounds it";
        EXPECT_EQ(QColor(picture.pixel(kIcon.center() + QPoint(100, 0))), kIconColour)
            << "the icon at its new place";
    }

    // A right click on the button makes it a piece and shows the context menu; Delete then
    // takes the piece away and fills its place too.
    const QPoint button = onScreen(kButton.center());
    xdotool({"mousemove", "--sync", QString::number(button.x() - 2), QString::number(button.y())});
    xdotool({"mousemove", "--sync", QString::number(button.x()), QString::number(button.y())});
    const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
    xdotool({"click", "3"});
    ASSERT_TRUE(waitForAnotherWindow(editor->pid(), before)) << "no context menu";
    // A menu mapped before it holds the keyboard loses a key: Escape again while it stays.
    bool closed = false;
    for (int press = 0; press < 5 && !closed; ++press) {
        xdotool({"key", "Escape"});
        closed = TestSupport::waitUntil(
            [&] { return visibleWindowsOfProcess(editor->pid()).size() == before.size(); },
            std::chrono::seconds(2));
    }
    ASSERT_TRUE(closed) << "the context menu did not close";
    key("Delete");
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        return close(QColor(savedPicture(saved).pixel(kButton.center())), kWindowColour);
    })) << "the deleted button is still in the saved picture";

    // The word double-clicked: a text object reading it takes its place.
    const QPoint word = onScreen(kWord.center());
    xdotool({"mousemove", "--sync", QString::number(word.x() - 2), QString::number(word.y())});
    xdotool({"mousemove", "--sync", QString::number(word.x()), QString::number(word.y())});
    xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
    QString read;
    const bool replaced = saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        for (const auto& object : saved->objects())
            if (const auto* text = dynamic_cast<TextGraphicBase*>(object.get()))
                read = text->textStorage()->toPlainText();
        return read.contains(QStringLiteral("Settings"), Qt::CaseInsensitive);
    });
    screenshot().copy(canvas.adjusted(-20, -20, 20, 20)).save(dir.filePath("replaced.png"));
    EXPECT_TRUE(replaced) << "no text object reading the word; read \"" << read.toStdString()
                          << "\"; see " << dir.filePath("replaced.png").toStdString();
    EXPECT_TRUE(editor->quit(window));
}

// A capture of 2880 × 1800 pixels whose detection takes seconds: rows of labelled buttons with
// an icon under each, shown scaled to fit the window.
class LargeScreenshotSmartMove : public ::testing::Test {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Large.vistproj");
        auto document = std::make_shared<ImageDocument>();
        QImage image(2880, 1800, QImage::Format_ARGB32_Premultiplied);
        image.fill(kWindowColour);
        QPainter painter(&image);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(26);
        painter.setFont(font);
        const char* const labels[] = {"Open", "Save", "Share", "Print", "Export", "Close"};
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 12; ++column) {
                const QRect button(60 + column * 230, 80 + row * 170, 190, 60);
                painter.fillRect(button, QColor::fromHsv((row * 12 + column) * 11 % 360, 150, 210));
                painter.setPen(Qt::black);
                painter.drawText(button, Qt::AlignCenter,
                                 QString::fromLatin1(labels[(row + column) % 6]));
                painter.fillRect(button.left() + 70, button.bottom() + 20, 48, 48, kIconColour);
            }
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(2880, 1800)));
        document->setCanvasSize(QSizeF(2880, 1800));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
        defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
        defaults.synchronize();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Large");
            return window != 0;
        }));
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(screenshot(), kWindowColour);
            return canvas.width() > 300 && canvas.height() > 150;
        })) << canvas.width()
            << "x" << canvas.height();
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", "ctrl+9"}); // View ▸ Zoom to Fit
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(screenshot(), kWindowColour);
            return canvas.width() > 300 &&
                   std::abs(canvas.width() * 1800 - canvas.height() * 2880) < 3 * 2880;
        })) << canvas.width()
            << "x" << canvas.height();
        xdotool({"key", "--clearmodifiers", "ctrl+shift+m"}); // Tools ▸ Move
        const std::optional<QRect> found = smartMoveSwitch(canvas);
        ASSERT_TRUE(found) << "no Smart Move switch in the Move tool's panel";
        track = *found;
    }
    // Switches Smart Move on and waits for the detection's sheet; 0 when none showed.
    quint32 switchOnAndWaitForTheSheet() {
        const QList<quint32> before = visibleWindowsOfProcess(editor->pid());
        clickTheSwitch();
        quint32 sheet = 0;
        waitFor([&] {
            for (const quint32 shown : visibleWindowsOfProcess(editor->pid()))
                if (!before.contains(shown))
                    sheet = shown;
            return sheet != 0;
        });
        return sheet;
    }
    bool sheetGone(quint32 sheet) const {
        return !visibleWindowsOfProcess(editor->pid()).contains(sheet);
    }
    // A click on the switch, the pointer then moved off it so that it shows no hover.
    void clickTheSwitch() {
        clickOnScreen(track.center());
        const QPoint away = track.center() + QPoint(0, 120);
        xdotool({"mousemove", "--sync", QString::number(away.x()), QString::number(away.y())});
    }
    // Pixels of the canvas that differ clearly from `before`.
    int differing() const {
        const QImage now = screenshot().copy(canvas);
        int count = 0;
        for (int y = 0; y < std::min(now.height(), before.height()); ++y)
            for (int x = 0; x < std::min(now.width(), before.width()); ++x) {
                const QColor a = now.pixelColor(x, y), b = before.pixelColor(x, y);
                count += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                             std::abs(a.blue() - b.blue()) >
                         60;
            }
        return count;
    }
    // The switch shows no blue along its track (on, its track is the theme's blue).
    bool switchIsOff() const {
        const QImage shot = screenshot();
        for (int x = track.left() + 2; x < track.right() - 1; ++x) {
            const QColor c = shot.pixelColor(x, track.center().y());
            if (c.blue() > c.red() + 60)
                return false;
        }
        return true;
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    quint32 window = 0;
    QRect canvas;
    QRect track;
    // The canvas as it looked at a moment a test chose.
    QImage before;
};

TEST_F(LargeScreenshotSmartMove, QuittingWhileADetectionRunsEndsTheEditorCleanly) {
    const quint32 sheet = switchOnAndWaitForTheSheet();
    ASSERT_NE(sheet, 0u) << "no detection sheet";
    // The quit a session's end or the capture helper asks for, while the sheet is up.
    ASSERT_EQ(::kill(pid_t(editor->pid()), SIGTERM), 0);
    ASSERT_TRUE(editor->process().waitForFinished(30000)) << "the editor hung at quit";
    EXPECT_EQ(editor->process().exitStatus(), QProcess::NormalExit) << "the editor crashed at quit";
    EXPECT_EQ(editor->process().exitCode(), 0);
}

TEST_F(LargeScreenshotSmartMove,
       CancelDuringASecondDetectionSwitchesSmartMoveOffAndClearsTheOutline) {
    const quint32 first = switchOnAndWaitForTheSheet();
    ASSERT_NE(first, 0u) << "no detection sheet";
    ASSERT_TRUE(waitFor([&] { return sheetGone(first); }, 120))
        << "the first detection did not end";
    ASSERT_FALSE(switchIsOff());
    // Off: the canvas without an outline, as it is drawn after a detection.
    clickTheSwitch();
    const bool off = waitFor([&] { return switchIsOff(); }, 10);
    screenshot().copy(EditorDesktop::windowGeometry(window)).save(dir.filePath("switched-off.png"));
    ASSERT_TRUE(off) << "Smart Move did not switch off; see "
                     << dir.filePath("switched-off.png").toStdString();
    ASSERT_TRUE(waitFor([&] {
        const QImage now = screenshot().copy(canvas);
        const bool same = now == before;
        before = now;
        return same;
    }));
    // On again: a second detection, cancelled from its sheet with Escape.
    const quint32 second = switchOnAndWaitForTheSheet();
    ASSERT_NE(second, 0u) << "no sheet for the second detection";
    xdotool({"windowactivate", "--sync", QString::number(second)});
    xdotool({"key", "Escape"});
    ASSERT_TRUE(waitFor([&] { return sheetGone(second); })) << "Cancel left the sheet up";
    EXPECT_TRUE(waitFor([&] { return switchIsOff(); })) << "Cancel left Smart Move on";
    // No outline stays over the canvas.
    const bool cleared = waitFor([&] { return differing() == 0; });
    screenshot().copy(canvas).save(dir.filePath("cancelled.png"));
    EXPECT_TRUE(cleared) << differing() << " pixels differ; see "
                         << dir.filePath("cancelled.png").toStdString();
    EXPECT_TRUE(editor->quit(window));
}

} // namespace
