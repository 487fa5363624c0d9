// The Selection tool as a person uses it in the built editor, under the test desktop with a
// window manager, driven with xdotool and judged in the saved project's pixels.
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"

#include "TestSupport/QtPrinters.h"
#include "TestSupport/TestDesktop.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kCanvasColour(30, 160, 90);
const QColor kBlockColour(40, 60, 220);
// The block in the picture's pixels (y down) of a 600 × 400 canvas.
const QRect kBlock(200, 100, 120, 80);

bool waitFor(const std::function<bool()>& condition) {
    return TestSupport::waitUntil(condition, std::chrono::seconds(20));
}

quint32 editorWindow(qint64 pid, const QString& title) {
    const QByteArray out = TestSupport::runTool(
        "xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid), "--name",
                    QStringLiteral("^%1$").arg(QRegularExpression::escape(title))});
    return out.split('\n').value(0).trimmed().toUInt();
}

// A saved project's whole picture, y down like the screen; null when it cannot be read.
QImage savedPicture(const QString& path) {
    const auto document = readProject(path);
    if (!document)
        return {};
    return ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false)
        ->renderWholeDocument()
        .image()
        .convertToFormat(QImage::Format_ARGB32);
}

// The cases of this program share one home. Each starts from the settings of a fresh one, so
// that a choice an earlier case made in the sidebar (the wand's Auto-Fill, Edge Snapping) does
// not change what a later case's Delete or drag does; the floating panel stays hidden.
void startFromFreshSettings() {
    QFile::remove(Platform::UserDefaults::standardPath());
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
    defaults.synchronize();
}

// An editor window under test: its keys, its sidebar and screenshots of it.
class EditorWindowCase : public ::testing::Test {
protected:
    void key(const char* keys) {
        xdotool({"windowactivate", "--sync", QString::number(window)});
        xdotool({"key", "--clearmodifiers", QString::fromLatin1(keys)});
    }
    QImage screenshot() const { return EditorDesktop::screenshot(); }
    // The sidebar: the right part of the editor window beyond the canvas view.
    QRect sidebar() const {
        const QRect w = EditorDesktop::windowGeometry(window);
        return QRect(w.right() - 260, w.top(), 261, w.height());
    }
    // Where the text reader finds a word in the sidebar, on the screen.
    std::optional<QPoint> sidebarWord(const QString& word) const {
        std::optional<QPoint> place;
        waitFor([&] {
            return bool(place = EditorDesktop::placeOfWord(screenshot().copy(sidebar()), word));
        });
        if (place)
            *place += sidebar().topLeft();
        return place;
    }
    // Chooses the segment of the sidebar's fill-type control titled `title`: it turns the
    // theme's blue behind its title. False when the panel shows no such segment.
    bool chooseFillType(const QString& title) {
        const std::optional<QPoint> segment = sidebarWord(title);
        if (!segment)
            return false;
        clickOnScreen(*segment);
        return waitFor([&] {
            const QColor c = screenshot().pixelColor(*segment + QPoint(0, 8));
            return c.blue() > c.red() + 60;
        });
    }
    void saveScreenshot(const QString& name) const {
        QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
        screenshot()
            .copy(EditorDesktop::windowGeometry(window))
            .save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/") + name);
    }

    quint32 window = 0;
};

class SelectionInTheEditor : public EditorWindowCase {
protected:
    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Lifted.vistproj");
        auto document = std::make_shared<ImageDocument>();
        QImage image(600, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(kCanvasColour);
        QPainter(&image).fillRect(kBlock, kBlockColour);
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(600, 400)));
        document->setCanvasSize(QSizeF(600, 400));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        startFromFreshSettings();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Lifted");
            return window != 0;
        }));
        key("ctrl+0");
        ASSERT_TRUE(waitFor([&] {
            const QImage shot = EditorDesktop::screenshot();
            canvas = boxOfColour(shot, kCanvasColour);
            return canvas.width() == 600 && canvas.height() == 400;
        })) << canvas.width()
            << "x" << canvas.height();
    }

    // Saves until the saved project satisfies the condition.
    bool saveUntil(const std::function<bool(const std::shared_ptr<ImageDocument>&)>& condition) {
        return waitFor([&] {
            saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
            const auto saved = readProject(project);
            return saved && condition(saved);
        });
    }
    static QList<std::shared_ptr<ImageGraphic>> imagesIn(const ImageDocument::ObjectList& list) {
        QList<std::shared_ptr<ImageGraphic>> images;
        for (const auto& object : list)
            if (auto image = std::dynamic_pointer_cast<ImageGraphic>(object))
                images.append(image);
        return images;
    }

    // The first place right of a label where the sidebar's ground gives way to a control.
    std::optional<QPoint> controlRightOf(QPoint label) const {
        const QImage shot = screenshot();
        const QColor ground = shot.pixelColor(label.x() + 60, label.y() - 14);
        for (int x = label.x() + 40; x < sidebar().right(); ++x) {
            const QColor c = shot.pixelColor(x, label.y());
            if (qAbs(c.red() - ground.red()) + qAbs(c.green() - ground.green()) +
                    qAbs(c.blue() - ground.blue()) >
                30)
                return QPoint(x + 8, label.y());
        }
        return std::nullopt;
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    QRect canvas;
};

TEST_F(SelectionInTheEditor,
       ARectangleDraggedFiftyPixelsLiftsTheBlockOverATransparentHoleAndOneUndoRestoresIt) {
    key("ctrl+shift+l"); // Tools ▸ Selection
    const QPoint topLeft = canvas.topLeft() + kBlock.topLeft();
    dragOnScreen(topLeft, topLeft + QPoint(kBlock.width(), kBlock.height()), 12);
    const QPoint inside = canvas.topLeft() + kBlock.center();
    dragOnScreen(inside, inside + QPoint(50, 0), 10);

    std::shared_ptr<ImageGraphic> lifted;
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        const auto images = imagesIn(saved->objects());
        lifted = images.value(0);
        return images.size() == 1 && imagesIn(saved->flattenedObjects()).size() == 1;
    })) << "no lifted image object over a filled hole in the saved project";
    EXPECT_EQ(lifted->boundingBox().size(), QSizeF(kBlock.size()));
    EXPECT_TRUE(
        imagesIn(readProject(project)->flattenedObjects()).first()->transparentPath().has_value());

    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), QSize(600, 400));
    const QRect moved = kBlock.translated(50, 0);
    EXPECT_EQ(qAlpha(picture.pixel(kBlock.left() + 10, kBlock.center().y())), 0) << "the hole";
    EXPECT_EQ(qAlpha(picture.pixel(kBlock.left() + 45, kBlock.top() + 5)), 0);
    for (const QPoint& p :
         {moved.topLeft() + QPoint(3, 3), moved.center(), moved.bottomRight() - QPoint(3, 3)})
        EXPECT_EQ(QColor(picture.pixel(p)), kBlockColour) << p.x() << "," << p.y();
    EXPECT_EQ(QColor(picture.pixel(moved.right() + 5, moved.center().y())), kCanvasColour);

    key("ctrl+z");
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        return imagesIn(saved->objects()).isEmpty() &&
               imagesIn(saved->flattenedObjects()).isEmpty();
    })) << "one undo leaves the lift in place";
    const QImage restored = savedPicture(project);
    EXPECT_EQ(QColor(restored.pixel(kBlock.left() + 10, kBlock.center().y())), kBlockColour);
    EXPECT_EQ(QColor(restored.pixel(kBlock.right() + 30, kBlock.center().y())), kCanvasColour);
}

TEST_F(SelectionInTheEditor, AMagicWandClickAndDeleteLeaveATransparentHoleExactlyWhereTheBlockWas) {
    key("ctrl+shift+w"); // Tools ▸ Magic Wand
    clickOnScreen(canvas.topLeft() + kBlock.center());
    key("Delete");
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        return imagesIn(saved->flattenedObjects()).size() == 1;
    })) << "no hole in the saved project";
    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), QSize(600, 400));
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            wrong += (qAlpha(picture.pixel(x, y)) == 0) != kBlock.contains(x, y);
    EXPECT_EQ(wrong, 0) << "pixels whose transparency differs from the block's area";
}

TEST_F(SelectionInTheEditor,
       TheSidebarsAutoFillMakesDeleteFillTheWandsHoleWithTheSurroundingColour) {
    key("ctrl+shift+w"); // Tools ▸ Magic Wand
    ASSERT_TRUE(sidebarWord("Auto-Fill"));
    saveScreenshot(QStringLiteral("wand-panel.png"));
    ASSERT_TRUE(chooseFillType("Auto-Fill"))
        << "the Magic Wand panel's Auto-Fill segment was not chosen";
    clickOnScreen(canvas.topLeft() + kBlock.center());
    key("Delete");
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        return imagesIn(saved->flattenedObjects()).size() == 1;
    })) << "no fill in the saved project";
    EXPECT_FALSE(
        imagesIn(readProject(project)->flattenedObjects()).first()->transparentPath().has_value());
    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), QSize(600, 400));
    int wrong = 0;
    for (int y = kBlock.top(); y <= kBlock.bottom(); ++y)
        for (int x = kBlock.left(); x <= kBlock.right(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            wrong += c.alpha() != 255 || qAbs(c.red() - kCanvasColour.red()) > 12 ||
                     qAbs(c.green() - kCanvasColour.green()) > 12 ||
                     qAbs(c.blue() - kCanvasColour.blue()) > 12;
        }
    EXPECT_EQ(wrong, 0) << "pixels of the block's area not filled with the colour around it";
}

TEST_F(SelectionInTheEditor, EdgeSnappingSwitchedOnInTheSidebarTightensADrawnRectangleToTheBlock) {
    key("ctrl+shift+l"); // Tools ▸ Selection
    const std::optional<QPoint> label = sidebarWord("Snapping");
    ASSERT_TRUE(label) << "the Selection panel shows no snapping switch";
    const std::optional<QPoint> snappingSwitch = controlRightOf(*label);
    ASSERT_TRUE(snappingSwitch);
    clickOnScreen(*snappingSwitch);
    ASSERT_TRUE(sidebarWord("Tolerance")) << "the tolerance did not show with snapping on";
    // A rectangle 12 pixels larger than the block on every side.
    const QPoint from = canvas.topLeft() + kBlock.topLeft() - QPoint(12, 12);
    dragOnScreen(from, from + QPoint(kBlock.width() + 24, kBlock.height() + 24), 12);
    // The refinement's sheet closes by itself and the ants move onto the block's edge.
    const auto antsOnTheBlocksEdge = [&] {
        const QImage shot = screenshot();
        const int y = canvas.top() + kBlock.center().y();
        for (int x = canvas.left() + kBlock.left() - 2; x <= canvas.left() + kBlock.left() + 1;
             ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c != kCanvasColour && c != kBlockColour)
                return true;
        }
        return false;
    };
    const bool tightened = waitFor(antsOnTheBlocksEdge);
    saveScreenshot(QStringLiteral("selection-snapped.png"));
    ASSERT_TRUE(tightened) << "the ants did not move onto the block's edge";
    const QPoint inside = canvas.topLeft() + kBlock.center();
    dragOnScreen(inside, inside + QPoint(50, 0), 10);
    std::shared_ptr<ImageGraphic> lifted;
    ASSERT_TRUE(saveUntil([&](const std::shared_ptr<ImageDocument>& saved) {
        lifted = imagesIn(saved->objects()).value(0);
        return lifted != nullptr;
    })) << "no lifted image object in the saved project";
    saveScreenshot(QStringLiteral("selection-snapped-lifted.png"));
    const QSizeF size = lifted->boundingBox().size();
    EXPECT_NEAR(size.width(), kBlock.width(), 2) << "the lifted pixels are not the block's";
    EXPECT_NEAR(size.height(), kBlock.height(), 2);
    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), QSize(600, 400));
    EXPECT_EQ(QColor(picture.pixel(kBlock.left() - 6, kBlock.center().y())), kCanvasColour)
        << "the drawn margin around the block was lifted too";
}

// A capture large enough that the wand computes its clicks off the main thread, shown scaled
// to fit the window: two blocks on the canvas colour.
class LargeCaptureWand : public EditorWindowCase {
protected:
    static constexpr QSize kSize{2400, 1000};
    static constexpr QRect kFirst{500, 300, 300, 200};
    static constexpr QRect kSecond{1500, 500, 300, 300};
    const QColor kSecondColour{220, 60, 40};

    // What the capture shows on the canvas colour.
    virtual void paintPicture(QPainter& painter) const {
        painter.fillRect(kFirst, kBlockColour);
        painter.fillRect(kSecond, kSecondColour);
    }

    void SetUp() override {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        project = dir.filePath("Large.vistproj");
        auto document = std::make_shared<ImageDocument>();
        QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(kCanvasColour);
        QPainter painter(&image);
        paintPicture(painter);
        painter.end();
        document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(kSize)));
        document->setCanvasSize(QSizeF(kSize));
        Platform::Error error;
        ASSERT_TRUE(document->writeToURL(project, DocumentFileTypes::kProjectType, &error))
            << error.message.toStdString();
        startFromFreshSettings();
        editor = std::make_unique<EditorProcess>(QStringList{project});
        ASSERT_TRUE(waitFor([&] {
            window = editorWindow(editor->pid(), "Large");
            return window != 0;
        }));
        key("ctrl+9"); // View ▸ Zoom to Fit
        // Scaled to fit: the canvas's box on the screen keeps the picture's proportions.
        ASSERT_TRUE(waitFor([&] {
            canvas = boxOfColour(EditorDesktop::screenshot(), kCanvasColour);
            return canvas.width() > 200 &&
                   std::abs(canvas.width() * kSize.height() - canvas.height() * kSize.width()) <
                       3 * kSize.width();
        })) << canvas.width()
            << "x" << canvas.height();
    }
    QPoint onScreen(const QPoint& pixel) const {
        return canvas.topLeft() + QPoint(pixel.x() * canvas.width() / kSize.width(),
                                         pixel.y() * canvas.height() / kSize.height());
    }

    QTemporaryDir dir;
    QString project;
    std::unique_ptr<EditorProcess> editor;
    QRect canvas;
};

TEST_F(LargeCaptureWand, ClicksInQuickSuccessionAndDeleteRightAfterActOnTheLastClickedRegion) {
    key("ctrl+shift+w"); // Tools ▸ Magic Wand
    // The second click clears what the first selects, whether its region has arrived or not;
    // the third selects the second block, and Delete, pressed at once, deletes that region.
    clickOnScreen(onScreen(kFirst.center()));
    clickOnScreen(onScreen(kSecond.center()));
    clickOnScreen(onScreen(kSecond.center()));
    key("Delete");
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto saved = readProject(project);
        return saved && saved->flattenedObjects().size() == 1;
    })) << "no hole in the saved project";
    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), kSize);
    int wrong = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            wrong += (qAlpha(picture.pixel(x, y)) == 0) != kSecond.contains(x, y);
    EXPECT_EQ(wrong, 0) << "pixels whose transparency differs from the second block's area";
    EXPECT_EQ(QColor(picture.pixel(kFirst.center())), kBlockColour)
        << "the first block was deleted too";
}

// The same large capture with a band whose colour changes from left to right and a block on
// it: a content-aware fill of the block's hole has to continue the band's colours.
class LargeCaptureLift : public LargeCaptureWand {
protected:
    static constexpr QRect kBand{0, 300, 2400, 400};
    static constexpr QRect kBlock{1000, 400, 300, 200};
    static QColor bandColour(int x) { return QColor(x * 255 / 2399, 200, 255 - x * 255 / 2399); }

    void paintPicture(QPainter& painter) const override {
        for (int x = kBand.left(); x <= kBand.right(); ++x)
            painter.fillRect(QRect(x, kBand.top(), 1, kBand.height()), bandColour(x));
        painter.fillRect(kBlock, kBlockColour);
    }
};

TEST_F(LargeCaptureLift, ARectangleDraggedOffTheBlockLeavesItsHoleFilledWithTheBandsColours) {
    key("ctrl+shift+l"); // Tools ▸ Selection
    ASSERT_TRUE(chooseFillType("Auto-Fill"))
        << "the Selection panel's Auto-Fill segment was not chosen";
    saveScreenshot(QStringLiteral("selection-large-panel.png"));
    // A rectangle a little larger than the block, its edges on the band.
    const QRect drawn = kBlock.adjusted(-40, -40, 40, 40);
    dragOnScreen(onScreen(drawn.topLeft()), onScreen(drawn.bottomRight()), 12);
    const QPoint inside = onScreen(kBlock.center());
    dragOnScreen(inside, inside + QPoint(0, 200 * canvas.height() / kSize.height()), 10);

    std::shared_ptr<ImageGraphic> lifted;
    std::shared_ptr<ImageGraphic> fill;
    const bool saved = waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        const auto document = readProject(project);
        if (!document)
            return false;
        lifted = nullptr;
        for (const auto& object : document->objects())
            if (auto image = std::dynamic_pointer_cast<ImageGraphic>(object))
                lifted = image;
        fill = document->flattenedObjects().isEmpty()
                   ? nullptr
                   : std::dynamic_pointer_cast<ImageGraphic>(document->flattenedObjects().first());
        // The fill is made off the main thread; the hole shows until it arrives.
        return lifted && fill && fill->image() && !fill->transparentPath();
    });
    saveScreenshot(QStringLiteral("selection-large-lifted.png"));
    ASSERT_TRUE(saved) << "no lifted image object over a filled hole in the saved project";

    const QImage picture = savedPicture(project);
    ASSERT_EQ(picture.size(), kSize);
    // The lifted rectangle went down the canvas (y up in the project: its box went lower).
    const QRectF box = lifted->boundingBox();
    EXPECT_NEAR(box.width(), drawn.width(), 8);
    EXPECT_NEAR(box.height(), drawn.height(), 8);
    const QPoint movedCentre(int(box.center().x()), kSize.height() - int(box.center().y()));
    EXPECT_GT(movedCentre.y(), kBlock.center().y() + 100) << "the lifted pixels did not move down";
    EXPECT_EQ(QColor(picture.pixel(movedCentre)), kBlockColour)
        << "the block is not at its new place";
    // Where the block was and the lifted pixels no longer are, the band's colours continue.
    int compared = 0, wrong = 0;
    for (int y = kBlock.top(); y < movedCentre.y() - drawn.height() / 2 - 4; y += 2)
        for (int x = kBlock.left(); x <= kBlock.right(); x += 2) {
            ++compared;
            const QColor c = picture.pixelColor(x, y), want = bandColour(x);
            wrong += c.alpha() != 255 || qAbs(c.red() - want.red()) > 8 ||
                     qAbs(c.green() - want.green()) > 8 || qAbs(c.blue() - want.blue()) > 8;
        }
    EXPECT_GT(compared, 1000);
    EXPECT_EQ(wrong, 0) << "of " << compared << " pixels of the hole not the band's colour there";
}

} // namespace
