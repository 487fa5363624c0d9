/*
 * Holds an in-memory pasteboard and one over Qt's clipboard to the same expectations through their
 * common interface. Content is either written by a one-step helper or declared as a list of types
 * whose data is then set at once or fetched from an owner when first read. A new write or
 * declaration replaces what was there and takes the pasteboard from the previous owner. The last
 * test covers the static name and URL list conversions, which need no pasteboard.
 */
#include "Platform/Desktop/ClipboardPasteboard.h"
#include "Platform/Desktop/MemoryPasteboard.h"
#include "Platform/Desktop/PasteboardOwner.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>

#include <gtest/gtest.h>

using namespace Platform;

namespace {

const QString kDocument = QStringLiteral("application/x-vistrel-document");
const QString kObjects = QStringLiteral("application/x-vistrel-objects");

// Keeps a log of the types it was asked for and counts lost ownership. The bytes it returns
// contain the type's name, so a test can tell which request they answer.
class RecordingOwner final : public PasteboardOwner {
public:
    QStringList asked;
    int lostOwnership = 0;
    QByteArray provideData(Pasteboard&, const QString& type) override {
        asked << type;
        return "provided " + type.toUtf8();
    }
    void pasteboardChangedOwner(Pasteboard&) override { ++lostOwnership; }
};

enum class Kind { Memory, Clipboard };

class PasteboardCases : public ::testing::TestWithParam<Kind> {
protected:
    // Runs before each test, so each gets a new pasteboard object. The clipboard kind still wraps
    // the application's single clipboard, whose content can remain from an earlier test, so tests
    // write or declare before they read.
    void SetUp() override {
        if (GetParam() == Kind::Memory)
            m_pasteboard = std::make_unique<MemoryPasteboard>();
        else
            m_pasteboard = std::make_unique<ClipboardPasteboard>(QGuiApplication::clipboard());
    }
    Pasteboard& pasteboard() { return *m_pasteboard; }

private:
    std::unique_ptr<Pasteboard> m_pasteboard;
};

} // namespace

TEST_P(PasteboardCases, CommonKindsRoundTrip) {
    Pasteboard& pb = pasteboard();
    ASSERT_TRUE(pb.writeString(QStringLiteral("Grüße ✓")));
    EXPECT_EQ(pb.string(), QStringLiteral("Grüße ✓"));
    // A write replaces the whole content, so text leaves no HTML behind, just as the URLs written
    // next leave no text.
    EXPECT_FALSE(pb.html());

    const QList<QUrl> urls{QUrl(QStringLiteral("https://example.com/a?b=c")),
                           QUrl::fromLocalFile(QStringLiteral("/tmp/with space/ä.png"))};
    ASSERT_TRUE(pb.writeUrls(urls));
    EXPECT_EQ(pb.urls(), urls);
    // Only local files count as file names: the https address is left out, and the path comes back
    // with its space and umlaut unescaped.
    EXPECT_EQ(pb.fileNames(), QStringList{QStringLiteral("/tmp/with space/ä.png")});
    EXPECT_FALSE(pb.string());

    ASSERT_TRUE(pb.writeFileNames({QStringLiteral("/a/b.vistproj"), QStringLiteral("/c/d e.png")}));
    EXPECT_EQ(pb.fileNames(),
              (QStringList{QStringLiteral("/a/b.vistproj"), QStringLiteral("/c/d e.png")}));

    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30, 255));
    // One half-transparent pixel away from the corner shows that both alpha and position survive
    // the round trip.
    image.setPixelColor(3, 2, QColor(255, 0, 0, 128));
    ASSERT_TRUE(pb.writeImage(image));
    const QImage back = pb.image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(back.size(), image.size());
    EXPECT_EQ(back.pixelColor(3, 2), QColor(255, 0, 0, 128));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(10, 200, 30, 255));

    // Declaring the three types together lets them coexist; separate writes would each remove the
    // one before.
    pb.declareTypes({QLatin1String(Pasteboard::kHtml), QLatin1String(Pasteboard::kRtf),
                     QLatin1String(Pasteboard::kString)},
                    {});
    EXPECT_TRUE(pb.setData("<b>bold</b>", QLatin1String(Pasteboard::kHtml)));
    EXPECT_TRUE(pb.setData("{\\rtf1 bold}", QLatin1String(Pasteboard::kRtf)));
    EXPECT_TRUE(pb.setData("bold", QLatin1String(Pasteboard::kString)));
    EXPECT_EQ(pb.html(), QStringLiteral("<b>bold</b>"));
    EXPECT_EQ(pb.rtf(), QByteArray("{\\rtf1 bold}"));
    EXPECT_EQ(pb.string(), QStringLiteral("bold"));
}

TEST_P(PasteboardCases, PrivateTypesHoldDataGivenNow) {
    Pasteboard& pb = pasteboard();
    const int before = pb.changeCount();
    const int count = pb.declareTypes({kDocument, kObjects}, {});
    EXPECT_GT(count, before);
    EXPECT_EQ(pb.types(), (QStringList{kDocument, kObjects}));
    // The length is given because the data contains a zero byte, at which a plain literal would be
    // cut off: 8 characters and 2 more bytes make 10.
    EXPECT_TRUE(pb.setData(QByteArray("bplist00\x00\x01", 10), kDocument));
    // Data for a type that was not declared is refused.
    EXPECT_FALSE(pb.setData("x", QLatin1String(Pasteboard::kPng)));
    EXPECT_EQ(pb.data(kDocument), QByteArray("bplist00\x00\x01", 10));
    EXPECT_FALSE(pb.data(QLatin1String(Pasteboard::kPng)));
    // Declaring types moves the count; setting data, whether accepted or refused, does not.
    EXPECT_EQ(pb.changeCount(), count);
}

TEST_P(PasteboardCases, LazyDataComesFromTheOwnerOnFirstRead) {
    Pasteboard& pb = pasteboard();
    auto owner = std::make_shared<RecordingOwner>();
    pb.declareTypes({kObjects, QLatin1String(Pasteboard::kString)}, owner);
    // Data given now is served without the owner, and neither this call nor hasType() asks it for
    // the type still owed.
    EXPECT_TRUE(pb.setData("now", QLatin1String(Pasteboard::kString)));
    EXPECT_TRUE(owner->asked.isEmpty());
    EXPECT_TRUE(pb.hasType(kObjects));

    EXPECT_EQ(pb.data(kObjects), QByteArray("provided application/x-vistrel-objects"));
    // The second read is answered from the bytes kept after the first, so the owner's log has a
    // single entry.
    EXPECT_EQ(pb.data(kObjects), QByteArray("provided application/x-vistrel-objects"));
    EXPECT_EQ(pb.string(), QStringLiteral("now"));
    EXPECT_EQ(owner->asked, QStringList{kObjects});

    // Someone else takes the pasteboard: the owner hears it once and is not asked again.
    pb.writeString(QStringLiteral("other"));
    EXPECT_EQ(owner->lostOwnership, 1);
    EXPECT_FALSE(pb.data(kObjects));
    EXPECT_EQ(owner->asked.size(), 1);
}

TEST_P(PasteboardCases, AnOwnerThatIsGoneProvidesNothing) {
    Pasteboard& pb = pasteboard();
    auto owner = std::make_shared<RecordingOwner>();
    pb.declareTypes({kDocument}, owner);
    // The pasteboard does not keep its owner alive. Once this last reference is gone the type is
    // still listed, but reading it yields nothing.
    owner.reset();
    EXPECT_TRUE(pb.hasType(kDocument));
    EXPECT_FALSE(pb.data(kDocument));
}

TEST_P(PasteboardCases, OversizedImagesAreRefusedUnread) {
    Pasteboard& pb = pasteboard();
    // A PNG header that claims 70000 x 70000 pixels.
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") +
                     QByteArray::fromHex("0001117000011170") + QByteArray::fromHex("0806000000") +
                     QByteArray::fromHex("3f3e34cb");
    pb.declareTypes({QLatin1String(Pasteboard::kPng)}, {});
    pb.setData(png, QLatin1String(Pasteboard::kPng));
    // 70000 x 70000 is 4.9 billion pixels, about 19.6 GB at four bytes each. The result is a null
    // image, the same as for bytes that are no image at all.
    EXPECT_TRUE(pb.image().isNull());
    pb.setData("not an image", QLatin1String(Pasteboard::kPng));
    EXPECT_TRUE(pb.image().isNull());
}

// Bytes are decoded as the format their type names, never as whatever they look like.
TEST_P(PasteboardCases, ImagesAreDecodedOnlyAsTheirTypesFormat) {
    Pasteboard& pb = pasteboard();
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::green);
    auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Checked because an encoder that is not installed would leave the bytes empty, and the
        // mismatched cases below would then yield a null image for the wrong reason.
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return bytes;
    };
    pb.declareTypes({QLatin1String(Pasteboard::kPng)}, {});
    pb.setData(encoded("BMP"), QLatin1String(Pasteboard::kPng));
    EXPECT_TRUE(pb.image().isNull());
    pb.declareTypes({QLatin1String(Pasteboard::kTiff)}, {});
    pb.setData(encoded("PNG"), QLatin1String(Pasteboard::kTiff));
    EXPECT_TRUE(pb.image().isNull());
    // The right bytes under the same declaration replace the wrong ones. This decode shows that
    // the null image above came from the mismatch and not from missing TIFF support.
    pb.setData(encoded("TIFF"), QLatin1String(Pasteboard::kTiff));
    EXPECT_EQ(pb.image().size(), QSize(3, 2));
}

// Runs each PasteboardCases test once per kind. The suffix returned below must be unique and free
// of spaces to be a valid test name.
INSTANTIATE_TEST_SUITE_P(Pasteboards, PasteboardCases,
                         ::testing::Values(Kind::Memory, Kind::Clipboard),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Memory ? "Memory" : "Clipboard";
                         });

// Known system names map to fixed MIME types, a name that already is a MIME type passes unchanged,
// and an unknown one is kept behind a prefix so that it stays distinct.
TEST(Pasteboard, SystemTypeNamesBecomeMimeNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"VistrelDocumentPasteboardType", "application/x-vistrel-document"},
        {"KRVVistrelPboardType", "application/x-vistrel-objects"},
        {"NSFilenamesPboardType", "text/uri-list"},
        {"public.tiff", "image/tiff"},
        {"image/png", "image/png"},
        {"SomePrivateType", "application/x-vistrel-type.SomePrivateType"},
    };
    for (const auto& [name, mime] : cases)
        EXPECT_EQ(Pasteboard::mimeType(QLatin1String(name)), QLatin1String(mime)) << name;
    // Four lines give two addresses: the one starting with # and the empty one are skipped. Lines
    // may end in CRLF or in a bare LF, and %20 equals a space in the parsed URL.
    EXPECT_EQ(
        Pasteboard::decodeUrlList("# comment\r\nfile:///a%20b\r\n\r\nhttps://x.org/\n"),
        (QList<QUrl>{QUrl(QStringLiteral("file:///a b")), QUrl(QStringLiteral("https://x.org/"))}));
}
