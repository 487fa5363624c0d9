/*
 * Puts project files on disk and asks the reader for the preview bytes inside them. One project
 * comes from ImageDocument's own writer, and the others are assembled with HandArchive to get
 * contents of a chosen shape. A file with a usable preview must give back PNG bytes, and the rest
 * must give an empty result.
 */
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ProjectPreviewReader.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "QuorbitEditor/Document/tests/HandArchive.h"
#include "TestSupport/TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// One colour fills the whole image and PNG is lossless, so a test may sample any pixel and compare
// it exactly.
QByteArray png(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return Platform::ImageCodecs::write(Platform::Bitmap(image), Platform::BitmapFileType::PNG);
}

} // namespace

TEST(ProjectPreviewReader, ReadsThePreviewOfAProjectThisSystemWrote) {
    registerDocumentTestClasses();
    auto document = std::make_shared<ImageDocument>();
    Platform::Error error;
    // The document takes its 40 by 30 size from this picture, and the preview is measured against
    // it below.
    ASSERT_TRUE(document->readFromData(png(40, 30, qRgb(250, 120, 0)),
                                       QString::fromLatin1(DocumentFileTypes::kPNGType), &error));
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("orange.vistproj"));
    ASSERT_TRUE(
        document->writeToURL(path, QString::fromLatin1(DocumentFileTypes::kProjectType), &error))
        << error.description().toStdString();

    const auto preview = ProjectPreviewReader::previewImageDataForFileAtURL(path);
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->startsWith("\x89PNG"));
    const auto decoded = Platform::ImageCodecs::read(*preview);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitmap.image().size(), QSize(40, 30));
    // The middle of the 40 by 30 picture, well away from its edges.
    EXPECT_EQ(QColor(decoded->bitmap.image().pixel(20, 15)), QColor(250, 120, 0));
}

TEST(ProjectPreviewReader, ObjectsOfUnknownKindsDoNotHideThePreview) {
    // A project of a newer version: its objects are of a kind this build has never heard of.
    HandArchive a;
    const QByteArray stored = png(8, 8, qRgb(0, 0, 255));
    // The unknown object sits in the same root dictionary as the preview, so a reader that gave up
    // on it would lose the preview too.
    const QVariant future =
        a.object(QStringLiteral("HologramGraphic"), {{QStringLiteral("depth"), 3}},
                 {QStringLiteral("ShapeGraphic")});
    const QByteArray project = a.finish(a.dictionary({
        {QStringLiteral("graphics"), a.array({future})},
        {QStringLiteral("previewImageData"), a.add(stored)},
    }));
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("newer.vistproj"));
    TestSupport::writeFile(path, project);
    registerDocumentTestClasses();

    // The result must match the stored bytes exactly; an empty result fails the comparison as
    // well.
    EXPECT_EQ(ProjectPreviewReader::previewImageDataForFileAtURL(path), stored);
}

TEST(ProjectPreviewReader, AnythingElseGivesNoPreview) {
    TestSupport::TemporaryFolder folder;
    HandArchive a;
    const QByteArray withoutPreview =
        a.finish(a.dictionary({{QStringLiteral("graphics"), a.array({})}}));
    // The key is present, but it holds a string where the reader expects bytes.
    HandArchive b;
    const QByteArray notData = b.finish(
        b.dictionary({{QStringLiteral("previewImageData"), b.string(QStringLiteral("x"))}}));
    // The cases run from a plain picture through empty, non-archive and half-length contents to
    // two complete archives, one without the key and one with the wrong kind of value.
    const struct {
        const char* name;
        QByteArray contents;
    } cases[] = {
        {"picture.png", png(4, 4, qRgb(1, 2, 3))},
        {"empty.vistproj", {}},
        {"text.vistproj", "not an archive"},
        {"cut.vistproj", withoutPreview.left(withoutPreview.size() / 2)},
        {"bare.vistproj", withoutPreview},
        {"string.vistproj", notData},
    };
    registerDocumentTestClasses();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(QString::fromLatin1(c.name));
        TestSupport::writeFile(path, c.contents);
        EXPECT_FALSE(ProjectPreviewReader::previewImageDataForFileAtURL(path));
    }
    // This path was never written, so a file that does not exist must also give an empty result.
    EXPECT_FALSE(
        ProjectPreviewReader::previewImageDataForFileAtURL(folder.file(QStringLiteral("gone"))));
}
