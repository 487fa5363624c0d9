#include "QuorbitEditor/Document/HTMLPasteboardReader.h"
#include "QuorbitEditor/Document/tests/PasteboardTestSupport.h"

#include "Platform/Core/Clock.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/AutoSaveDirectoryHelper.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/tests/FakeLibrary.h"
#include "QuorbitEditor/Document/tests/TestEditorWindow.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// The document controller's new document from a pasteboard holding only HTML reaches the
// HTML reader through the hook it installs, and the image becomes a document.
TEST(PasteboardNewDocumentTest, HTMLOnThePasteboardBecomesADocumentOfItsImage) {
    installPasteboardTestFactory();
    TestSupport::TemporaryFolder autosaveParent;
    const QString folder = autosaveParent.file(QStringLiteral("Autosaved Captures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(AutoSaveDirectoryHelper::setAutoSaveDirectory(folder));
    Platform::ManualClock clock;
    EditorDocumentController controller{clock};
    TestEditorWindow window;
    FakeLibrary library;
    Platform::MemoryPasteboard pasteboard;
    EditorDocumentController::install(&controller);
    controller.setEditorWindow(&window);
    controller.setLibrary(&library);
    controller.setPasteboard(&pasteboard);
    HTMLPasteboardReader::installDocumentMaker();

    QImage pixels(21, 13, QImage::Format_ARGB32);
    pixels.fill(Qt::blue);
    TestSupport::LocalHttpServer server;
    server.route("/shot.png", {Platform::ImageCodecs::write(Platform::Bitmap(pixels),
                                                            Platform::BitmapFileType::PNG),
                               "image/png"});
    const QByteArray html = "<img src=\"" + server.url("/shot.png").toEncoded() + "\"/>";
    pasteboard.declareTypes({QLatin1String(Platform::Pasteboard::kHtml)}, {});
    pasteboard.setData(html, QLatin1String(Platform::Pasteboard::kHtml));

    controller.newDocumentFromPasteboard(pasteboard);
    EXPECT_TRUE(controller.documents().isEmpty()); // the image is still on its way
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !controller.documents().isEmpty(); }));
    const auto document = std::dynamic_pointer_cast<ImageDocument>(controller.documents().first());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(21, 13));

    EditorDocumentController::setHTMLPasteboardDocumentMaker({});
    EditorDocumentController::install(nullptr);
}

} // namespace
