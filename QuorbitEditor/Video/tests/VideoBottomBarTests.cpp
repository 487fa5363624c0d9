// The editor window's bottom bar while a movie is shown, beside an image at another zoom.
#include "Platform/Media/tests/MovieFixtures.h"
#include "QuorbitEditor/App/BottomBar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/tests/EditorTestSupport.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/RecordingTrayManager.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/VideoRegistration.h"

#include "TestSupport/QtPrinters.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Takes one editor window from an image to a movie and back, and reads the bottom bar's zoom and
// scale buttons after each switch. Both documents are opened through the controller the window is
// built on, so the bar changes by way of the document switch and not by direct calls to it. The
// event loop has to run between a step and its checks; processEventsFor keeps it turning for the
// full time given, through idle moments too, where a single processEvents call could return before
// a timer is due.
void processEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents();
}

} // namespace

TEST(VideoBottomBar, AMovieShowsTheFixedZoomAndItsOwnSizeAndTheImageGetsItsZoomBack) {
    QTemporaryDir dir;
    EditorDocumentController documents;
    RecordingTrayManager tray{documents};
    QuorbitVideo::registerAll(documents);
    EditorDocumentController::install(&documents);
    auto window = std::make_unique<EditorWindow>(documents);
    documents.setEditorWindow(window.get());
    BottomBarViewController& bar = window->editorViewController().bottomBar();

    const QString image = dir.filePath("Picture.vistproj");
    ASSERT_EQ(writePlainProject(image, QSize(1000, 500), Qt::white), QString());
    documents.openDocumentWithContentsOfURL(image, true, {});
    window->show();
    QApplication::processEvents();
    const auto picture = window->currentDocument();
    auto* view = dynamic_cast<EditorImageView*>(window->imageController()->editorImageView());
    ASSERT_NE(view, nullptr);
    // Half size differs from the movie's fixed 100%, so a zoom text left over from the image would
    // show up in the checks below.
    view->zoomViewToAbsoluteScale(0.5);
    processEventsFor(50);
    ASSERT_EQ(bar.zoomButton()->text(), "50%");

    const QString clip = dir.filePath("clip.mp4");
    ASSERT_TRUE(MovieFixtures::writeCodedMovie(clip, 30, 30, false, QSize(320, 200)));
    documents.openDocumentWithContentsOfURL(clip, true, {});
    processEventsFor(100);
    const auto movie = std::dynamic_pointer_cast<VideoDocument>(window->currentDocument());
    ASSERT_NE(movie, nullptr);
    // isHidden tells whether the button itself was hidden; isVisible would also be false because
    // of a hidden parent.
    EXPECT_TRUE(bar.zoomButton()->isHidden());
    EXPECT_EQ(bar.zoomButton()->text(), "100%");
    EXPECT_FALSE(bar.scaleButton()->isEnabled());
    EXPECT_EQ(bar.scaleButton()->text(), movie->canvasSizeAsString());
    EXPECT_NE(bar.scaleButton()->text(),
              std::dynamic_pointer_cast<ImageDocument>(picture)->canvasSizeAsString());
    EXPECT_EQ(bar.scaleButton()->toolTip(), "Video Dimensions");

    window->editorViewController().switchToEditorForDocument(picture);
    processEventsFor(100);
    EXPECT_FALSE(bar.zoomButton()->isHidden());
    // Compared with the view's own text, so the bar must follow the image's view and not keep the
    // movie's "100%".
    EXPECT_EQ(bar.zoomButton()->text(), view->zoomAsString());
    EXPECT_TRUE(bar.scaleButton()->isEnabled());
    EXPECT_EQ(bar.scaleButton()->toolTip(), "Resize image");

    // The controller lets go of the window before the window is destroyed, and the installed
    // pointer is cleared before the local controller goes out of scope.
    documents.setEditorWindow(nullptr);
    window.reset();
    EditorDocumentController::install(nullptr);
}
