#include "QuorbitEditor/Document/HTMLPasteboardReader.h"
#include "QuorbitEditor/Document/PasteboardManager.h"
#include "QuorbitEditor/Document/PasteboardReaders.h"
#include "QuorbitEditor/Document/QuorbitDocumentPboardReader.h"
#include "QuorbitEditor/Document/tests/DocumentTestSupport.h"
#include "QuorbitEditor/Document/tests/PasteboardTestSupport.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/ImageGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "TestSupport/LocalHttpServer.h"
#include "TestSupport/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Objects = PasteboardReaderProtocol::Objects;

QByteArray pngData(int width, int height, double dpi = 72) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

QByteArray tiffData() {
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::green);
    return Platform::ImageCodecs::write(Platform::Bitmap(image), Platform::BitmapFileType::TIFF);
}

std::shared_ptr<RegularPolygonGraphic> rectangle(const QRectF& rect) {
    auto shape = std::make_shared<RegularPolygonGraphic>();
    shape->updatePointsForRect(rect);
    return shape;
}

// Runs the main loop until `done` holds or the time is up.
bool spinUntil(const std::function<bool()>& done, int milliseconds = 15000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// What the readers answer, as the class names of the objects; "none" for no answer.
QStringList answer(Platform::MemoryPasteboard& pasteboard) {
    std::optional<Objects> result;
    PasteboardReaders::objectsFromPasteboard(pasteboard,
                                             [&](Objects objects) { result = std::move(objects); });
    EXPECT_TRUE(spinUntil([&] { return result.has_value(); }));
    if (!result || !*result)
        return {QStringLiteral("none")};
    QStringList names;
    for (const Platform::ObjectRef& object : **result)
        names << object->className();
    return names;
}

void put(Platform::MemoryPasteboard& pasteboard, const QHash<QString, QByteArray>& contents) {
    pasteboard.declareTypes(contents.keys(), {});
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        pasteboard.setData(it.value(), it.key());
}

class PasteboardReadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        installPasteboardTestFactory();
        ControlFormatterErrorHandler::setBeepHandler([this] { ++beeps; });
    }
    void TearDown() override { ControlFormatterErrorHandler::setBeepHandler({}); }

    Platform::MemoryPasteboard pasteboard;
    int beeps = 0;
};

TEST_F(PasteboardReadingTest, ReaderOrder) {
    TestSupport::TemporaryFolder folder;
    const QString png = folder.file(QStringLiteral("shot.png"));
    const QString project = folder.file(QStringLiteral("work.vistproj"));
    const QString text = folder.file(QStringLiteral("notes.txt"));
    for (const auto& [path, bytes] :
         {std::pair{png, pngData(4, 3)}, std::pair{project, QByteArray("bplist00 not a bitmap")},
          std::pair{text, QByteArray("hello")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString objectsType = PasteboardManager::objectsType();
    const QString documentType = PasteboardManager::documentType();
    const QByteArray objects = PasteboardManager::archivedObjects({rectangle({0, 0, 5, 5})});
    auto emptyDocument = std::make_shared<ImageDocument>();
    emptyDocument->setCanvasSize({50, 50});
    auto capture = std::make_shared<ImageDocument>();
    QImage red(20, 20, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    capture->setBackgroundImageRep(Platform::Bitmap(red));
    capture->setCanvasSize({20, 20});
    capture->addObject(rectangle({2, 2, 5, 5}));
    const QByteArray foreign = Platform::KeyedArchiver::archivedData(
        QVariantList{Platform::toVariant(std::make_shared<ImageDocument>())});
    auto uris = [](const QStringList& paths) {
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        return Platform::Pasteboard::encodeUrlList(urls);
    };

    struct Case {
        const char* name;
        QHash<QString, QByteArray> contents;
        QStringList expected;
        int beeps;
    };
    const Case cases[] = {
        {"objects beat the document",
         {{objectsType, objects}, {documentType, capture->documentArchive()}},
         {"RegularPolygonGraphic"},
         0},
        {"a document with a background: its picture, then its live objects",
         {{documentType, capture->documentArchive()}},
         {"ImageGraphic", "RegularPolygonGraphic"},
         0},
        {"an objects archive naming another class is passed over",
         {{objectsType, foreign}, {"text/plain", "abc"}},
         {"TextGraphic"},
         0},
        {"an empty document answers nothing",
         {{documentType, emptyDocument->documentArchive()}, {"text/plain", "abc"}},
         {"TextGraphic"},
         0},
        {"file names of a project and a PNG",
         {{"text/uri-list", uris({project, png})}},
         {"ImageGraphic"},
         0},
        {"no readable file ends the search",
         {{"text/uri-list", uris({text})}, {"text/plain", "abc"}},
         {},
         0},
        {"a web address pastes as its text",
         {{"text/uri-list", "https://example.com/page\r\n"}},
         {"TextGraphic"},
         0},
        {"TIFF", {{"image/tiff", tiffData()}}, {"ImageGraphic"}, 0},
        {"plain text", {{"text/plain", "abc"}}, {"TextGraphic"}, 0},
        {"empty text beeps, and HTML without an image answers an empty list",
         {{"text/plain", ""}},
         {},
         1},
        {"HTML only: the text reader beeps first", {{"text/html", "<p>no image</p>"}}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        put(pasteboard, c.contents);
        EXPECT_EQ(answer(pasteboard), c.expected);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(PasteboardReadingTest, CopiedDocumentsKeepWhatLiesOnTheirCanvas) {
    auto document = std::make_shared<ImageDocument>();
    document->setCanvasSize({100, 100});
    auto inside = rectangle({10, 10, 20, 20});
    auto outside = rectangle({150, 150, 20, 20});
    auto across = rectangle({90, 90, 30, 30});
    auto dot = rectangle({50, 50, 0, 0});
    for (const auto& object : {inside, outside, across, dot})
        document->addObject(object);
    const auto objects = QuorbitDocumentPboardReader::objectsFromDocument(*document);
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0], inside);
    EXPECT_EQ(objects[1], across);
    EXPECT_EQ(objects[2], dot);

    // A picture covers the canvas exactly: centred on the canvas's centre.
    QImage red(100, 100, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    document->setBackgroundImageRep(Platform::Bitmap(red));
    const auto withPicture = QuorbitDocumentPboardReader::objectsFromDocument(*document);
    ASSERT_EQ(withPicture.size(), 4);
    const auto picture = std::dynamic_pointer_cast<ImageGraphic>(withPicture.first());
    ASSERT_TRUE(picture && picture->image());
    EXPECT_EQ(picture->boundingBox(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(picture->image()->size(), QSizeF(100, 100));
}

class HTMLReaderTest : public PasteboardReadingTest {
protected:
    // The HTML reader's answer: the image sizes in points; nothing before the deadline fails.
    std::optional<QList<QSizeF>> readHTML(const QByteArray& html) {
        put(pasteboard, {{"text/html", html}});
        HTMLPasteboardReader reader;
        std::optional<Objects> result;
        reader.readObjectsFromPasteboard(pasteboard, [&](Objects o) { result = std::move(o); });
        if (!spinUntil([&] { return result.has_value(); }) || !*result)
            return std::nullopt;
        QList<QSizeF> sizes;
        for (const auto& object : **result)
            if (const auto image = std::dynamic_pointer_cast<ImageGraphic>(object)) {
                EXPECT_EQ(image->boundingBox().center(), QPointF());
                sizes << image->image()->size();
            }
        return sizes;
    }

    TestSupport::LocalHttpServer server;
};

TEST_F(HTMLReaderTest, OnlyTheFirstImageWithAnAddressIsTried) {
    server.route("/a.png", {pngData(30, 20), "image/png"});
    server.route("/b.png", {pngData(40, 10), "image/png"});
    const QByteArray a = server.url("/a.png").toEncoded();
    const QByteArray b = server.url("/b.png").toEncoded();
    const QByteArray missing = server.url("/missing.png").toEncoded();
    const QByteArray data = "data:image/png;base64," + pngData(300, 200, 144).toBase64();

    struct Case {
        const char* name;
        QByteArray html;
        QList<QSizeF> sizes;
    };
    const Case cases[] = {
        {"the first image",
         "<div><img src=\"" + a + "\"/><img src=\"" + b + "\"/></div>",
         {QSizeF(30, 20)}},
        {"a source that makes no address is passed over",
         "<div><img src=\"http://bad host/x.png\"/><img src=\"" + b + "\"/></div>",
         {QSizeF(40, 10)}},
        {"an unreadable first image: the second is never tried",
         "<div><img src=\"" + missing + "\"/><img src=\"" + b + "\"/></div>",
         {}},
        {"only exactly \"img\" counts", "<div><IMG src=\"" + a + "\"/></div>", {}},
        {"parsing stops at the first error", "<div><p></div><img src=\"" + a + "\"/>", {}},
        {"data addresses; one point per pixel whatever the resolution",
         "<img src=\"" + data + "\"/>",
         {QSizeF(300, 200)}},
        {"no image at all", "<p>text</p>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readHTML(c.html), c.sizes);
    }
    EXPECT_EQ(server.requestCount("/a.png"), 1);
    EXPECT_EQ(server.requestCount("/b.png"), 1);
    EXPECT_EQ(server.requestCount("/missing.png"), 1);
}

TEST_F(HTMLReaderTest, LocalFilesAreRefused) {
    TestSupport::TemporaryFolder folder;
    const QString path = folder.file(QStringLiteral("secret.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pngData(10, 10));
    file.close();
    server.route("/redirect", {{},
                               "text/html",
                               302,
                               TestSupport::LocalHttpServer::Response::Kind::Complete,
                               -1,
                               {"Location: " + QUrl::fromLocalFile(path).toEncoded()}});

    TestSupport::LogCapture log;
    EXPECT_EQ(readHTML("<img src=\"" + QUrl::fromLocalFile(path).toEncoded() + "\"/>"),
              QList<QSizeF>());
    EXPECT_EQ(readHTML("<img src=\"" + server.url("/redirect").toEncoded() + "\"/>"),
              QList<QSizeF>());
    EXPECT_EQ(readHTML("<img src=\"secret.png\"/>"), QList<QSizeF>()); // no scheme at all
    EXPECT_TRUE(log.contains(QStringLiteral("HTMLPasteboardReader could not read the image")));

    // A new document from the pasteboard refuses it the same way.
    put(pasteboard,
        {{"text/html", "<img src=\"" + QUrl::fromLocalFile(path).toEncoded() + "\"/>"}});
    HTMLPasteboardReader reader;
    int made = 0;
    reader.createDocumentWithPasteboard(pasteboard,
                                        [&](const QByteArray&, const QString&) { ++made; });
    spinUntil([&] { return !reader.isReading(); });
    EXPECT_FALSE(reader.imageData());
    EXPECT_EQ(made, 0);
}

TEST_F(HTMLReaderTest, AStalledServerDoesNotBlockTheEventLoop) {
    server.route("/stalled.png", {pngData(50, 50), "image/png", 200,
                                  TestSupport::LocalHttpServer::Response::Kind::StallBody});
    put(pasteboard,
        {{"text/html", "<img src=\"" + server.url("/stalled.png").toEncoded() + "\"/>"}});
    auto reader = std::make_shared<HTMLPasteboardReader>();
    bool answered = false;
    reader->readObjectsFromPasteboard(pasteboard, [&](Objects) { answered = true; });
    // The main loop keeps turning while the server holds the body back.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    spinUntil([&] { return ticks >= 20; }, 5000);
    EXPECT_GE(ticks, 20);
    EXPECT_FALSE(answered);
    EXPECT_TRUE(reader->isReading());
    EXPECT_EQ(server.requestCount("/stalled.png"), 1);
    // Dropping the reader ends the read; its answer never comes.
    reader.reset();
    drainMainQueue();
    EXPECT_FALSE(answered);
}

TEST_F(HTMLReaderTest, NewDocumentFromTheImageBytes) {
    const QByteArray image = pngData(12, 8);
    server.route("/image.png", {image, "image/png"});
    put(pasteboard,
        {{"text/html", "<html><body><img src=\"" + server.url("/image.png").toEncoded() +
                           "\"/></body></html>"}});
    QList<std::pair<QByteArray, QString>> made;
    HTMLPasteboardReader::createDocumentFromPasteboard(
        pasteboard, [&](const QByteArray& bytes, const QString& type) {
            made.append({bytes, type});
        });
    ASSERT_TRUE(spinUntil([&] { return !made.isEmpty(); }));
    EXPECT_EQ(made.size(), 1);
    EXPECT_EQ(made.first().first, image);
    EXPECT_EQ(made.first().second, QStringLiteral("public.tiff"));
}

} // namespace
