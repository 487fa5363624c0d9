// Combine Images as a person meets it: two pictures in the built editor's strip or its
// library, chosen with Ctrl-click, combined from the menu with a title typed in the window;
// the new document read back from its project file and from the screen.
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

#include <optional>

using namespace std::chrono_literals;

namespace {

std::optional<QPoint> centreOf(const QImage& picture, QRgb colour) {
    QRect found;
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == colour) {
                found |= QRect(x, y, 1, 1);
                ++count;
            }
    if (count < 50)
        return std::nullopt;
    return found.center();
}

void clickAt(QPoint at, const char* button) {
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
             QString::number(at.y())});
    xdotool({QStringLiteral("click"), QString::fromLatin1(button)});
}

// The one project in the library folder (the pictures opened from files have none).
QString combinedProject() {
    const QDir folder(AutoSaveDirectoryHelper::autoSaveDirectory());
    const QStringList projects = folder.entryList({QStringLiteral("*.vistproj")}, QDir::Files);
    return projects.size() == 1 ? folder.filePath(projects.first()) : QString();
}

// Right-clicks `at` until a menu of the editor shows "Combine Images..." and chooses it; false
// when no menu offers it.
bool chooseCombineFromMenuAt(qint64 pid, QPoint at) {
    std::optional<QPoint> item;
    for (int attempt = 0; attempt < 3 && !item; ++attempt) {
        const QList<quint32> before = visibleWindowsOfProcess(pid);
        clickAt(at, "3");
        if (!waitForAnotherWindow(pid, before))
            continue;
        quint32 menu = 0;
        for (const quint32 each : visibleWindowsOfProcess(pid))
            if (!before.contains(each))
                menu = each;
        TestSupport::waitUntil(
            [&] {
                const QRect place = EditorDesktop::windowGeometry(menu);
                if (const auto word = EditorDesktop::placeOfWord(grabRoot().copy(place),
                                                                 QStringLiteral("Combine")))
                    item = place.topLeft() + *word;
                return item.has_value();
            },
            10s);
        if (!item)
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    }
    if (item)
        clickAt(*item, "1");
    return item.has_value();
}

// Types the title into the open window (its title field has the focus when it shows) and
// keeps the window as it shows in `screenshot`.
void typeTitle(quint32 combine, const QString& title, const QString& screenshot) {
    EditorDesktop::keyTo(combine, QStringLiteral("ctrl+a"));
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), title});
    TestSupport::waitUntil(
        [&] {
            return EditorDesktop::recognisedText(
                       grabRoot().copy(EditorDesktop::windowGeometry(combine)))
                .contains(title);
        },
        10s);
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    grabRoot()
        .copy(EditorDesktop::windowGeometry(combine))
        .save(QDir(QStringLiteral(VISTREL_SCREENSHOT_DIR)).filePath(screenshot));
}

// What a combined project holds, in order: "image" and "step" for those objects, a text
// object's text for a text; the image objects' boxes.
struct Contents {
    QStringList kinds;
    QList<QRectF> images;
    std::shared_ptr<ImageDocument> document;
};

Contents contentsOf(const QString& project) {
    // The project's objects are read through the archive classes the editor registers.
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    Contents contents;
    contents.document = readProject(project);
    if (!contents.document)
        return contents;
    for (const auto& object : contents.document->objects()) {
        if (std::dynamic_pointer_cast<StepGraphic>(object))
            contents.kinds.append(QStringLiteral("step"));
        else if (const auto image = std::dynamic_pointer_cast<ImageGraphic>(object)) {
            contents.kinds.append(QStringLiteral("image"));
            contents.images.append(image->rotatedBoundingBox());
        } else if (const auto text = std::dynamic_pointer_cast<TextGraphic>(object))
            contents.kinds.append(text->currentText().string());
    }
    return contents;
}

// The colours the rendered project shows at the centres of its image objects.
QList<QRgb> coloursAtTheImages(const Contents& contents) {
    QList<QRgb> seen;
    const auto renderer =
        ImageDocumentRenderer::pixelRenderForDocumentData(contents.document->docData(), false);
    if (!renderer)
        return seen;
    const QImage rendered = renderer->renderWholeDocument().image();
    const double height = contents.document->canvasRect().height();
    for (const QRectF& box : contents.images) // y-up canvas points into the picture's rows
        seen.append(rendered.pixel(int(box.center().x()), int(height - box.center().y())) |
                    0xff000000);
    return seen;
}

} // namespace

TEST(CombineProgram, TwoCapturesFromTheStripBecomeOneDocumentWithTheirPicturesAndTheTitle) {
    TestSupport::TemporaryFolder in;
    const QRgb crimson = qRgb(200, 30, 40), navy = qRgb(30, 40, 170);
    QStringList files;
    for (const auto& [name, colour] :
         {std::pair{QStringLiteral("Crimson"), crimson}, std::pair{QStringLiteral("Navy"), navy}}) {
        QImage picture(160, 100, QImage::Format_RGB32);
        picture.fill(colour);
        files.append(in.file(name + QStringLiteral(".png")));
        ASSERT_TRUE(picture.save(files.last()));
    }
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setBool(true, QStringLiteral("shouldShowRecentTray"));
        editor.synchronize();
    }
    EditorProcess editor(files);
    quint32 window = 0;
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return (window = EditorDesktop::largestWindow(editor.pid())) != 0; }, 20s));
    std::optional<QPoint> places[2];
    QRect geometry;
    const auto band = [&] {
        geometry = EditorDesktop::windowGeometry(window);
        return grabRoot().copy(geometry.x(), geometry.bottom() - 170, geometry.width(), 170);
    };
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage strip = band();
            places[0] = centreOf(strip, crimson);
            places[1] = centreOf(strip, navy);
            return places[0] && places[1];
        },
        30s))
        << "both entries in the strip";
    const auto onScreen = [&](QPoint inBand) {
        return QPoint(geometry.x(), geometry.bottom() - 170) + inBand;
    };
    clickAt(onScreen(*places[0]), "1");
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    clickAt(onScreen(*places[1]), "1");
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});

    ASSERT_TRUE(chooseCombineFromMenuAt(editor.pid(), onScreen(*places[1])))
        << "Combine Images... in the strip's menu";
    const quint32 combine =
        EditorDesktop::waitForWindowNamed(editor.pid(), QStringLiteral("Combine Images"));
    ASSERT_NE(combine, 0u);

    const QString title = QStringLiteral("Steps");
    typeTitle(combine, title, QStringLiteral("combine-images-light.png"));
    // Return presses the default button, Combine.
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return EditorDesktop::windowNamed(editor.pid(), QStringLiteral("Combine Images")) == 0;
        },
        10s))
        << "the window closes on Combine";
    QString project;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !(project = combinedProject()).isEmpty(); }, 30s))
        << "the combined project in " << AutoSaveDirectoryHelper::autoSaveDirectory().toStdString()
        << ": "
        << QDir(AutoSaveDirectoryHelper::autoSaveDirectory())
               .entryList(QDir::Files)
               .join(QLatin1Char(' '))
               .toStdString();

    // Two image objects with the pictures, the title, their step badges and the two captions
    // (empty, as none was typed, yet there to be typed into), in that order.
    const Contents contents = contentsOf(project);
    ASSERT_TRUE(contents.document);
    EXPECT_EQ(contents.kinds, (QStringList{"image", "image", "Steps", "step", "step", "", ""}));
    ASSERT_EQ(contents.images.size(), 2);
    for (const QRectF& box : contents.images)
        EXPECT_EQ(box.size(), QSizeF(160, 100));
    // The rendered document shows both pictures, stacked, where their objects are.
    const QList<QRgb> seen = coloursAtTheImages(contents);
    EXPECT_TRUE(seen.contains(crimson) && seen.contains(navy))
        << std::hex << seen.value(0) << " " << seen.value(1);
    EXPECT_NE(contents.images[0].y(), contents.images[1].y());

    // The new document is at the front, selected and shown.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return EditorDesktop::windowName(window).contains(
                QFileInfo(project).completeBaseName());
        },
        20s))
        << EditorDesktop::windowName(window).toStdString();
    EXPECT_TRUE(editor.quit(window));
}

// From the library, in the dark theme: Cancel leaves the library as it was; Combine makes the
// one new project of both pictures, which the strip then shows.
TEST(CombineProgram, TwoCapturesFromTheLibraryCombineAndCancelAddsNothing) {
    ASSERT_TRUE(AutoSaveDirectoryHelper::createAutoSaveDirectory());
    const QDir library(AutoSaveDirectoryHelper::autoSaveDirectory());
    for (const QString& name : library.entryList(QDir::Files))
        QFile::remove(library.filePath(name));
    const QRgb olive = qRgb(120, 140, 20), plum = qRgb(130, 40, 120);
    for (const auto& [name, colour] :
         {std::pair{QStringLiteral("Olive"), olive}, std::pair{QStringLiteral("Plum"), plum}}) {
        QImage picture(200, 120, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(library.filePath(name + QStringLiteral(".png"))));
    }
    TestSupport::TemporaryFolder outside;
    const QString start = outside.file(QStringLiteral("Start.vistproj"));
    ASSERT_EQ(writePlainProject(start, QSize(400, 300), QColor(250, 250, 250)), QString());
    {
        Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
        editor.setInteger(1, QStringLiteral("editorThemeMode402"));
        editor.synchronize();
    }
    EditorProcess editor({start});
    const quint32 window = EditorDesktop::waitForWindowNamed(editor.pid(), QStringLiteral("Start"));
    ASSERT_NE(window, 0u);
    EditorDesktop::keyTo(window, QStringLiteral("ctrl+l"));
    std::optional<QPoint> places[2];
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            const QImage shot = grabRoot();
            places[0] = centreOf(shot, olive);
            places[1] = centreOf(shot, plum);
            return places[0] && places[1];
        },
        30s))
        << "both captures in the library";
    clickAt(*places[0], "1");
    xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")});
    clickAt(*places[1], "1");
    xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")});

    // Cancel first: the window closes and the library holds no new project.
    ASSERT_TRUE(chooseCombineFromMenuAt(editor.pid(), *places[1]))
        << "Combine Images... in the library's menu";
    quint32 combine =
        EditorDesktop::waitForWindowNamed(editor.pid(), QStringLiteral("Combine Images"));
    ASSERT_NE(combine, 0u);
    typeTitle(combine, QStringLiteral("Steps"), QStringLiteral("combine-images-dark.png"));
    EditorDesktop::keyTo(combine, QStringLiteral("Escape"));
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] {
            return EditorDesktop::windowNamed(editor.pid(), QStringLiteral("Combine Images")) == 0;
        },
        10s))
        << "Escape cancels";
    EXPECT_EQ(combinedProject(), QString())
        << library.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();

    ASSERT_TRUE(chooseCombineFromMenuAt(editor.pid(), *places[1])) << "Combine Images... again";
    combine = EditorDesktop::waitForWindowNamed(editor.pid(), QStringLiteral("Combine Images"));
    ASSERT_NE(combine, 0u);
    typeTitle(combine, QStringLiteral("Shelf"), QStringLiteral("combine-images-library.png"));
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    QString project;
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !(project = combinedProject()).isEmpty(); }, 30s))
        << library.entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    const Contents contents = contentsOf(project);
    ASSERT_TRUE(contents.document);
    EXPECT_EQ(contents.kinds, (QStringList{"image", "image", "Shelf", "step", "step", "", ""}));
    ASSERT_EQ(contents.images.size(), 2);
    for (const QRectF& box : contents.images)
        EXPECT_EQ(box.size(), QSizeF(200, 120));
    const QList<QRgb> seen = coloursAtTheImages(contents);
    EXPECT_TRUE(seen.contains(olive) && seen.contains(plum))
        << std::hex << seen.value(0) << " " << seen.value(1);
    // The pictures stay in the library beside the new project.
    EXPECT_TRUE(QFileInfo::exists(library.filePath(QStringLiteral("Olive.png"))));
    EXPECT_TRUE(QFileInfo::exists(library.filePath(QStringLiteral("Plum.png"))));
    // The new document is opened, at the front of the strip and shown.
    EXPECT_TRUE(TestSupport::waitUntil(
        [&] {
            return EditorDesktop::windowName(window).contains(
                QFileInfo(project).completeBaseName());
        },
        20s))
        << EditorDesktop::windowName(window).toStdString();
    EXPECT_TRUE(editor.quit(window));
}
