// PDF pictures in a program whose plug-ins folder lacks Qt PDF's plug-in: a PDF that needs the
// reader is no picture, with the loader's reason logged; a template in the plain form is still
// made at its size (the themes' badges unarchive) and draws nothing. Its own program: the
// plug-in is looked for once per process.
#include "ImageObjectsTestSupport.h"

#include "Platform/Core/tests/BundleTestAccess.h"
#include "QuorbitEditor/Annotations/PDFColorEditing.h"
#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

TEST(PdfPicturesWithoutTheReader, NeedingItAreRefusedWithTheReasonAndPlainOnesDrawNothing) {
    TestSupport::TemporaryFolder folder;
    Platform::BundleTestAccess::setMainRoot(folder.file(QStringLiteral("bundle-without-plug-ins")));
    const QByteArray circle = templateData(QStringLiteral("StepTool_Circle"));
    ASSERT_FALSE(circle.isEmpty());
    QByteArray rotated = circle;
    rotated.replace("/Resources << >>", "/Rotate 90 /Resources << >>");
    rotated = PDFColorEditing::rebuildCrossReference(rotated);
    ASSERT_FALSE(rotated.isEmpty());

    TestSupport::LogCapture log;
    EXPECT_FALSE(AnnotationImage::fromPdfData(rotated));
    EXPECT_TRUE(log.contains(QStringLiteral("QuorbitAnnotationPdf.so could not be loaded")))
        << log.messages().join(u'\n').toStdString();

    const auto plain = AnnotationImage::fromPdfData(circle);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSizeF(40, 40));
    EXPECT_TRUE(plain->render(QSize(40, 40)).isNull());
    EXPECT_EQ(plain->archivedData(), circle) << "the picture's bytes are kept as they came";
}
