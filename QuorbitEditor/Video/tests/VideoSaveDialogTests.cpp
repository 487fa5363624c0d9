// The accessory of a video or GIF document's Save As panel.
#include "QuorbitEditor/Video/AnimatedGIFDocument.h"
#include "QuorbitEditor/Video/GIFExportDialogs.h"
#include "QuorbitEditor/Video/GIFUtil.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/VideoRegistration.h"
#include "QuorbitEditor/Video/tests/VideoTestSupport.h"

#include "Platform/Image/GifWriter.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/SavePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Walks the Save As accessory through two documents: a movie, whose format pop-up offers two
// choices, and a GIF, whose pop-up has a single choice and is disabled. For the movie, a format
// change has to carry through to the option controls, the panel's allowed file types and the
// extension of the name already typed. Each half asks for its accessory after prepareSavePanel has
// run.
TEST(VideoSaveDialog, GifShowsItsOptionsAndTakesTheExtensionAndAGifDocumentOffersGifOnly) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("clip.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 30, 30));
    const auto movie = VideoDocument::newDocumentWithURL(clip);
    ASSERT_TRUE(movie);
    SavePanel panel;
    ASSERT_TRUE(movie->prepareSavePanel(panel));
    VideoSaveDialog* accessory = movie->videoSaveDialog();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(panel.accessoryView(), accessory);
    EXPECT_EQ(accessory->formatPopUp()->count(), 2);
    EXPECT_TRUE(accessory->formatPopUp()->isEnabled());
    EXPECT_FALSE(accessory->isGIF());
    // The panel is not shown here, so isVisible would be false for every control; isHidden tells
    // whether this one was explicitly hidden.
    EXPECT_TRUE(accessory->optimizationPopUp()->isHidden()) << "GIF options shown for MPEG-4";
    EXPECT_EQ(panel.allowedFileTypes(), QStringList{"mp4"});

    panel.setNameFieldStringValue("clip.mp4");
    // Setting the index from code does not emit Qt's activated signal, which comes from a user's
    // choice, so formatChanged is called by hand.
    accessory->formatPopUp()->setCurrentIndex(1);
    accessory->formatChanged();
    EXPECT_TRUE(accessory->isGIF());
    EXPECT_FALSE(accessory->optimizationPopUp()->isHidden());
    EXPECT_FALSE(accessory->fadeToBlackCheckbox()->isHidden());
    EXPECT_EQ(panel.allowedFileTypes(), QStringList{"gif"});
    EXPECT_EQ(panel.nameFieldStringValue(), "clip.gif");
    EXPECT_FALSE(accessory->customOptionsButton()->isEnabled())
        << "custom options without the custom type";
    accessory->setOptimizationType(2);
    // Emitted by hand for the same reason; type 2 is the custom one, which enables the button.
    emit accessory->optimizationPopUp()->activated(2);
    EXPECT_TRUE(accessory->customOptionsButton()->isEnabled());
    accessory->formatPopUp()->setCurrentIndex(0);
    accessory->formatChanged();
    EXPECT_EQ(panel.nameFieldStringValue(), "clip.mp4");

    // A GIF document: GIF only, the pop-up disabled.
    QVector<Platform::GifWriter::Frame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage image(QSize(40, 20), QImage::Format_ARGB32);
        // Hues 0, 60 and 120 give red, yellow and green, so no two frames are alike.
        image.fill(QColor::fromHsv(i * 60, 255, 255));
        frames.push_back({image, 0.1});
    }
    const QString path = folder.filePath("anim.gif");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Platform::GifWriter::write(frames, 0, false));
    // Closing flushes the buffered bytes, so the document opened from this path finds the whole
    // GIF.
    file.close();
    GIFPlaceholderComposition::setPlaceholderMoviePath(QStringLiteral(GIF_PLACEHOLDER_MOVIE));
    EditorDocumentController controller;
    QuorbitVideo::registerAll(controller);
    // The cast gives null for any other document class, so the assertion also checks which class
    // the path led to.
    auto document = std::dynamic_pointer_cast<AnimatedGIFDocument>(
        DocumentFileTypes::documentInstanceForURL(path));
    ASSERT_TRUE(document);
    SavePanel gifPanel;
    document->prepareSavePanel(gifPanel);
    VideoSaveDialog* gifAccessory = document->videoSaveDialog();
    ASSERT_TRUE(gifAccessory);
    EXPECT_EQ(gifAccessory->formatPopUp()->count(), 1);
    EXPECT_FALSE(gifAccessory->formatPopUp()->isEnabled());
    EXPECT_TRUE(gifAccessory->isGIF());
    EXPECT_EQ(gifPanel.allowedFileTypes(), QStringList{"gif"});
    GIFPlaceholderComposition::setPlaceholderMoviePath({});
    delete gifAccessory;
    delete accessory;
}
