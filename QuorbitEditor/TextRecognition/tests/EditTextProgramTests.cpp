// Edit Text as a person meets it in the built editor on the test desktop: a picture of two
// lines of words, Edit ▸ Select All, the canvas menu's "Edit Text...", the words become text
// objects where they were drawn (checked in the saved project), and Undo gives back the
// picture as it was.
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/App/tests/EditorDesktopSupport.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kPaper(250, 238, 196);
const QSize kPicture(640, 360);

struct Line {
    QString text;
    int baseline; // pixels from the top
};
const Line kLines[] = {{QStringLiteral("Harvest notes from the orchard"), 90},
                       {QStringLiteral("mention a quiet pelican"), 290}};

bool waitFor(const std::function<bool()>& condition,
             std::chrono::seconds limit = std::chrono::seconds(30)) {
    return TestSupport::waitUntil(condition, limit);
}

QImage picture() {
    QImage image(kPicture, QImage::Format_ARGB32_Premultiplied);
    image.fill(kPaper);
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const Line& line : kLines)
        painter.drawText(40, line.baseline, line.text);
    return image;
}

QString writeProject(const QString& path, const QImage& image) {
    QuorbitDocument::registerAll();
    auto document = std::make_shared<ImageDocument>();
    document->setShouldAutoZoomToFit(false);
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(image.size())));
    document->setCanvasSize(QSizeF(image.size()));
    Platform::Error error;
    if (!document->writeToURL(path, DocumentFileTypes::kProjectType, &error))
        return error.message.isEmpty() ? QStringLiteral("not written") : error.message;
    return {};
}

// How many pixels of two pictures of one size differ.
int differingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
    return count;
}

QString lower(const QString& text) {
    return text.toLower().simplified();
}

} // namespace

TEST(EditTextProgram,
     TheCanvasMenusEditTextTurnsTheSelectedWordsIntoTextObjectsAndUndoGivesThePictureBack) {
    QuorbitAnnotations::registerAll();
    QuorbitDocument::registerAll();
    // The floating properties panel sits beside every selection; it has tests of its own.
    Platform::UserDefaults defaults(Platform::UserDefaults::standardPath());
    defaults.setBool(false, QString::fromLatin1(FloatyController::kShowFloatyKey));
    defaults.synchronize();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("Words.vistproj"));
    ASSERT_EQ(writeProject(project, picture()), QString());

    EditorProcess editor({project}, false, true);
    quint32 window = 0;
    ASSERT_TRUE(waitFor([&] {
        return (window = EditorDesktop::windowNamed(editor.pid(), QStringLiteral("Words"))) != 0;
    }));
    const auto key = [&](const char* keys) {
        EditorDesktop::keyTo(window, QString::fromLatin1(keys));
    };
    key("ctrl+0"); // Actual Size: one screen pixel is one canvas point
    QRect canvas;
    ASSERT_TRUE(waitFor([&] {
        canvas = boxOfColour(EditorDesktop::screenshot(), kPaper);
        return canvas.size() == kPicture;
    })) << canvas.width()
        << "x" << canvas.height();
    // The inside of the canvas, clear of the selection's edge.
    const QRect inside = canvas.adjusted(6, 6, -6, -6);
    const QImage before = EditorDesktop::screenshot().copy(inside);

    key("ctrl+a");
    const QPoint between = canvas.topLeft() + QPoint(320, 180);
    const QList<quint32> windowsBefore = visibleWindowsOfProcess(editor.pid());
    xdotool({"mousemove", "--sync", QString::number(between.x()), QString::number(between.y())});
    xdotool({"click", "3"});
    ASSERT_TRUE(waitForAnotherWindow(editor.pid(), windowsBefore)) << "no menu opened";
    quint32 popup = 0;
    for (const quint32 id : visibleWindowsOfProcess(editor.pid()))
        if (!windowsBefore.contains(id))
            popup = id;
    ASSERT_NE(popup, 0u);
    EXPECT_TRUE(waitFor([&] { return editor.log().contains(QStringLiteral("Edit Text...")); }))
        << "the canvas menu offers Edit Text";
    const QRect area = EditorDesktop::windowGeometry(popup);
    std::optional<QPoint> item;
    ASSERT_TRUE(waitFor([&] {
        const QImage shot = EditorDesktop::screenshot().copy(area);
        const auto word = EditorDesktop::placeOfWord(shot, QStringLiteral("Edit"));
        if (word)
            item = area.topLeft() + *word;
        return word.has_value();
    })) << "the menu shows no Edit Text";
    clickOnScreen(*item);

    // Each line a text object with its words, over the place it was drawn (y up on the canvas).
    QList<std::shared_ptr<TextGraphic>> made;
    int writes = 0;
    ASSERT_TRUE(waitFor(
        [&] {
            writes += saveAndWaitForWrite([&] { key("ctrl+s"); }, project) ? 1 : 0;
            made = savedObjectsOf<TextGraphic>(project);
            return made.size() >= 2;
        },
        std::chrono::seconds(480))) // reading on a machine busy on every core
        << "no text objects were made: " << made.size() << " saved, " << writes
        << " writes, readable " << (readProject(project) != nullptr);
    ASSERT_EQ(made.size(), 2);
    for (const Line& line : kLines) {
        SCOPED_TRACE(line.text.toStdString());
        std::shared_ptr<TextGraphic> found;
        for (const auto& text : made)
            if (lower(text->currentText().string()) == lower(line.text))
                found = text;
        ASSERT_TRUE(found) << made.value(0)->currentText().string().toStdString() << " | "
                           << made.value(1)->currentText().string().toStdString();
        const double drawnMiddle = kPicture.height() - (line.baseline - 12); // the letters' middle
        EXPECT_NEAR(found->boundingBox().center().y(), drawnMiddle, 16);
        EXPECT_NEAR(found->boundingBox().left(), 40, 16);
        // Type of about the drawn size: 34-pixel letters give a line some 40 points high.
        EXPECT_NEAR(found->boundingBox().height(), 40, 12);
    }
    EXPECT_FALSE(editor.log().contains(QStringLiteral("Unable to find text")));
    const QImage edited = EditorDesktop::screenshot().copy(inside);
    EXPECT_GT(differingPixels(edited, before), 500) << "the text objects show on the canvas";
    QDir().mkpath(QStringLiteral(VISTREL_SCREENSHOT_DIR));
    edited.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/edit-text-made.png"));

    // One undo: the text objects go, the picture is as it was.
    key("ctrl+z");
    ASSERT_TRUE(waitFor([&] {
        saveAndWaitForWrite([&] { key("ctrl+s"); }, project);
        return savedObjectsOf<TextGraphic>(project).isEmpty();
    })) << "undo left text objects: "
        << editor.log().toStdString();
    QImage after;
    EXPECT_TRUE(waitFor([&] {
        after = EditorDesktop::screenshot().copy(inside);
        return differingPixels(after, before) == 0;
    })) << differingPixels(after, before)
        << " pixels differ";
    after.save(QStringLiteral(VISTREL_SCREENSHOT_DIR "/edit-text-undone.png"));
}
