#include "QuorbitEditor/Document/ImageDocumentData.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/ArchivePlaceholder.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/MutableArray.h"
#include "Platform/Archive/MutableDictionary.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Image/ImageCodecs.h"
#include "QuorbitEditor/Annotations/CropGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using Platform::Bitmap;
using Platform::MutableArray;
using Platform::MutableDictionary;

void registerClasses() {
    static const bool done = [] {
        ShapeGraphic::registerArchiveClass();
        CropGraphic::registerArchiveClass();
        return true;
    }();
    (void)done;
}

QImage pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, 255));
    return image;
}

std::shared_ptr<ShapeGraphic> graphic(const QRectF& rect) {
    auto g = std::make_shared<ShapeGraphic>();
    g->updatePointsForRect(rect);
    return g;
}

// A document with every part of the root dictionary set.
std::shared_ptr<ImageDocumentData> fullDocument() {
    registerClasses();
    auto data = std::make_shared<ImageDocumentData>();
    data->setBackgroundImageRep(Bitmap(pattern(40, 20), QSizeF(20, 10)));
    data->setBackgroundPosition({12, 40.5});
    data->setCanvasSize({300, 200});
    data->setGraphics({graphic({10, 10, 50, 30}), std::make_shared<CropGraphic>()});
    data->setFlattenedGraphics({graphic({0, 0, 5, 5})});
    data->setOriginalGraphics({graphic({1, 2, 3, 4})});
    data->setShadow(Platform::Shadow({3, -3}, 6, Platform::Color::rgb(0, 0, 0, 0.5)));
    data->setBackgroundColor(Platform::Color::rgb(0.2, 0.4, 0.6, 0.8));
    data->setStepToolNextInc(QStringLiteral("4"));
    data->setStepToolNextIncNumber(QStringLiteral("4"));
    data->setStepToolNextIncLower(QStringLiteral("d"));
    data->setStepToolNextIncUpper(QStringLiteral("D"));
    data->setShouldAutoZoomToFit(true);
    data->setAutoSimplifyDetailLevel(5);
    data->toolData().insert(QStringLiteral("Simplify"),
                            QVariantMap{{QStringLiteral("simplifyOpacity"), 0.5}});
    return data;
}

// The archive is the comparable form: objects compare by what they write.
QByteArray archiveOf(const QVariantMap& root) {
    Platform::Error error;
    const QByteArray data = ImageDocumentData::archivedDictionary(root, &error);
    EXPECT_FALSE(data.isEmpty()) << error.message.toStdString();
    return data;
}

TEST(ImageDocumentDataTest, RootDictionaryRoundTripsIdentically) {
    const auto data = fullDocument();
    const QVariantMap root = data->dictionaryRep();
    EXPECT_EQ(QStringList(root.keys()),
              (QStringList{"autoSimplifyDetail", "backgroundColor", "backgroundShadow",
                           "backgroundSize", "flatGraphics", "graphics", "imageRepData",
                           "lastModifiedByVistrelVersion", "originalGraphics", "position", "scale",
                           "shouldAutoZoomToFit", "size", "stepNext", "stepNextLower",
                           "stepNextNumber", "stepNextUpper", "toolDataDictionary", "version"}));
    EXPECT_EQ(root.value("position").toString(), "{12, 40.5}");
    EXPECT_EQ(root.value("backgroundSize").toString(), "{20, 10}");
    EXPECT_EQ(root.value("version").toDouble(), 2.3);
    EXPECT_EQ(root.value("scale").toDouble(), 2.0);

    const QByteArray archive = archiveOf(root);
    ImageDocumentData loaded;
    Platform::Error error;
    ASSERT_TRUE(loaded.loadFromDictionaryData(archive, &error)) << error.message.toStdString();
    const QVariantMap again = loaded.dictionaryRep();
    ASSERT_EQ(again.keys(), root.keys());
    for (const QString& name : root.keys())
        EXPECT_EQ(archiveOf({{name, again.value(name)}}), archiveOf({{name, root.value(name)}}))
            << name.toStdString();
    EXPECT_EQ(archiveOf(again), archive);
    EXPECT_EQ(loaded.graphics().size(), 2);
    EXPECT_EQ(loaded.backgroundImageRep()->image().convertToFormat(QImage::Format_ARGB32),
              pattern(40, 20).convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(loaded.previouslyEditedVistrelVersion(), "2019.1.8");
    EXPECT_FALSE(loaded.gammaWasCorrected());
    loaded.toolData()[QStringLiteral("Other")] = QVariantMap{};
    EXPECT_EQ(loaded.toolData().size(), 2);
}

// The dictionary is a snapshot: edits after it is built never reach what a background
// writer archives.
TEST(ImageDocumentDataTest, DictionaryIsIndependentOfLaterEdits) {
    const auto data = fullDocument();
    const QVariantMap root = data->dictionaryRep();
    const QByteArray before = archiveOf(root);
    auto first = std::static_pointer_cast<ShapeGraphic>(data->graphics().first());
    first->updatePointsForRect({100, 100, 7, 7});
    data->setGraphics({});
    data->toolData().clear();
    EXPECT_EQ(archiveOf(root), before);
}

TEST(ImageDocumentDataTest, AbsentValuesWriteNoKeys) {
    ImageDocumentData empty;
    const QVariantMap root = empty.dictionaryRep();
    for (const char* absent :
         {"imageRepData", "position", "backgroundSize", "backgroundShadow", "toolDataDictionary"})
        EXPECT_FALSE(root.contains(absent)) << absent;
    EXPECT_TRUE(empty.isDocumentEmpty());

    ImageDocumentData loaded;
    ASSERT_TRUE(loaded.loadFromDictionaryData(archiveOf(root)));
    EXPECT_TRUE(loaded.toolData().isEmpty());
    EXPECT_FALSE(loaded.backgroundImageRep());
    EXPECT_TRUE(loaded.isDocumentEmpty());
}

TEST(ImageDocumentDataTest, ResetAndSetters) {
    ImageDocumentData data;
    EXPECT_EQ(data.canvasSize(), QSizeF(0, 0));
    EXPECT_EQ(data.scale(), 1.0);
    EXPECT_EQ(data.stepToolNextInc(), "1");
    EXPECT_EQ(data.stepToolNextIncLower(), "a");
    EXPECT_EQ(data.stepToolNextIncUpper(), "A");
    data.setStepToolNextInc(QString());
    EXPECT_EQ(data.stepToolNextInc(), "1");
    data.setBackgroundColor(Platform::Color::rgb(0, 0, 0, 0.01));
    EXPECT_FALSE(data.isDocumentEmpty());
    data.setBackgroundImageRep(Bitmap(pattern(2000, 1000), QSizeF(1000, 500)));
    EXPECT_EQ(data.backgroundSize(), QSizeF(1000, 500));
    EXPECT_EQ(data.scale(), 2.0);
    data.setOriginalGraphics({graphic({0, 0, 1, 1})});
    data.resetToEmptyDoc();
    EXPECT_EQ(data.originalGraphics().size(), 1);
    EXPECT_FALSE(data.backgroundImageRep());
}

QByteArray pngOf(const QImage& image, const QSizeF& points = {}) {
    return Platform::ImageCodecs::write(Bitmap(image, points), Platform::BitmapFileType::PNG);
}

// A PNG with a gAMA chunk above 1.0 (written by old versions as the inverse).
QByteArray pngWithBadGamma() {
    QByteArray png = pngOf(pattern(4, 4));
    // After the signature (8) and IHDR (4 + 4 + 13 + 4): insert gAMA 2.2 (220000).
    QByteArray chunk;
    const auto put32 = [&](QByteArray& out, quint32 v) {
        out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    };
    QByteArray body("gAMA");
    put32(body, 220000);
    put32(chunk, 4);
    chunk.append(body);
    quint32 crc = 0xffffffffu;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put32(chunk, crc ^ 0xffffffffu);
    png.insert(33, chunk);
    return png;
}

// Older files: the background keys in their precedence, no version and no scale.
TEST(ImageDocumentDataTest, LegacyDictionariesLoad) {
    registerClasses();
    const QImage big = pattern(8, 8);
    const QImage small = pattern(4, 4);
    struct Case {
        const char* name;
        QVariantMap root;
        QSize pixels;
        bool gammaCorrected;
    };
    const QVariant image = QVariant::fromValue(Platform::Image(Bitmap(big)));
    const QVariant bitmap = QVariant::fromValue(Bitmap(small));
    const QByteArray badGamma = pngWithBadGamma();
    const Case cases[] = {
        {"background before all",
         {{"background", image}, {"imageRep", bitmap}, {"imageRepData", badGamma}},
         {8, 8},
         false},
        {"imageRep before data", {{"imageRep", bitmap}, {"imageRepData", badGamma}}, {4, 4}, false},
        {"data with gamma check", {{"imageRepData", badGamma}}, {4, 4}, true},
    };
    for (const Case& c : cases) {
        ImageDocumentData data;
        Platform::Error error;
        ASSERT_TRUE(data.loadFromDictionary(c.root, &error))
            << c.name << error.message.toStdString();
        EXPECT_EQ(data.backgroundImageRep()->image().size(), c.pixels) << c.name;
        EXPECT_EQ(data.gammaWasCorrected(), c.gammaCorrected) << c.name;
        EXPECT_EQ(data.backgroundSize(), QSizeF(0, 0))
            << c.name << ": overwritten by the absent key, which gives zero";
        EXPECT_EQ(data.scale(), 1.0) << c.name;
        EXPECT_EQ(data.autoSimplifyDetailLevel(), 8) << c.name;
    }

    // No scale key: 1, even for a bitmap with twice as many pixels as points.
    ImageDocumentData data;
    ASSERT_TRUE(data.loadFromDictionary(
        {{"imageRepData", pngOf(big, QSizeF(4, 4))}, {"backgroundSize", "{4, 4}"}}));
    EXPECT_EQ(data.scale(), 1.0);
    EXPECT_EQ(data.backgroundSize(), QSizeF(4, 4));
}

class InvalidGraphic : public ShapeGraphic {
public:
    bool isValid() const override { return false; }
};

TEST(ImageDocumentDataTest, TrimsInvalidObjectsAndKeepsUnknownOnesAsPlaceholders) {
    registerClasses();
    ImageDocumentData::ObjectList list{graphic({0, 0, 1, 1}), std::make_shared<InvalidGraphic>(),
                                       graphic({0, 0, 2, 2})};
    EXPECT_EQ(ImageDocumentData::trimInvalidGraphics(list).size(), 2);

    // A class outside the project-file set is never decoded: it stays in the list as an
    // inert placeholder, as do the effect classes this build cannot read yet.
    static bool decoded = false;
    Platform::ArchiveClass outsider;
    outsider.name = QStringLiteral("OutsideClass");
    outsider.make = [] { return std::make_shared<Platform::Object>(); };
    outsider.decode = [](Platform::Object&, Platform::KeyedUnarchiver&) { return decoded = true; };
    outsider.encode = [](const Platform::Object&, Platform::KeyedArchiver& coder) {
        coder.encodeInt(1, QStringLiteral("effects"));
    };
    class Outsider : public Platform::Object {
    public:
        QString className() const override { return QStringLiteral("OutsideClass"); }
    };
    Platform::ArchiveClassRegistry::registerClass(outsider);
    const QVariantMap root{
        {"flatGraphics",
         QVariant::fromValue(MutableArray{{Platform::toVariant(std::make_shared<Outsider>())}})}};
    const QByteArray archive = ImageDocumentData::archivedDictionary(root);
    ASSERT_FALSE(archive.isEmpty());
    ImageDocumentData data;
    Platform::Error error;
    ASSERT_TRUE(data.loadFromDictionaryData(archive, &error)) << error.message.toStdString();
    ASSERT_EQ(data.flattenedGraphics().size(), 1);
    const auto placeholder =
        std::dynamic_pointer_cast<Platform::ArchivePlaceholder>(data.flattenedGraphics().first());
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->archivedClassName(), "OutsideClass");
    EXPECT_FALSE(decoded);
}

// Outside files: refused classes, damaged data and values of the wrong kind are errors.
TEST(ImageDocumentDataTest, HostileInputFailsCleanly) {
    registerClasses();
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"not an archive", QByteArray("garbage")},
        {"root not a dictionary", ImageDocumentData::archivedDictionary({}).isEmpty()
                                      ? QByteArray()
                                      : Platform::KeyedArchiver::archivedData(QStringLiteral("x"))},
        {"graphics not a list", ImageDocumentData::archivedDictionary({{"graphics", "x"}})},
        {"damaged PNG", ImageDocumentData::archivedDictionary(
                            {{"imageRepData", QByteArray("\x89PNG\r\n\x1a\nxx")}})},
        {"colour not a colour",
         ImageDocumentData::archivedDictionary(
             {{"backgroundColor", Platform::KeyedArchiver::archivedData(1)}})},
    };
    for (const auto& c : cases) {
        ImageDocumentData data;
        Platform::Error error;
        EXPECT_FALSE(data.loadFromDictionaryData(c.data, &error)) << c.name;
        EXPECT_FALSE(error.message.isEmpty()) << c.name;
    }
}

} // namespace
