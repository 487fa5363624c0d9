// Real recognitions with Tesseract behind the wrapper, on rendered fixtures.
#include "Libraries/TextRecognition/CEngine.h"
#include "Libraries/TextRecognition/OCREngine.h"
#include "Libraries/TextRecognition/OCRProgressProtocol.h"
#include "Libraries/TextRecognition/TextRegion.h"
#include "Libraries/TextRecognition/tests/OcrTestSupport.h"
#include "Libraries/TextRecognition/tests/TerminalCapture.h"
#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>

#include <atomic>
#include <mutex>

#include <gtest/gtest.h>

using Platform::AttributedString;

namespace {

// Drawn by renderPhrase and compared letter for letter with the recognised text, so both sides of
// the check change together.
const QString kPhrase = QStringLiteral("Grab Text works 123");

// The static initialiser registers the font file once per process, at the first call, which needs
// a running QGuiApplication. If the file can't be loaded, the family list is empty and the font is
// requested by name instead. The size is set in pixels so that the screen's resolution doesn't
// change the fixtures.
QFont fixtureFont() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Liberation Sans") : families.first();
    }();
    QFont font(family);
    font.setPixelSize(32);
    return font;
}

// Keeps the picture together with the box expected from a recognition of it. The box is measured
// from the drawn pixels, not from font metrics, which would include empty space around the glyphs.
struct Fixture {
    QImage image;
    QRect ink; // the rendered text's pixels
};

Fixture renderPhrase(QColor text, QColor background) {
    Fixture fixture;
    fixture.image = QImage(520, 110, QImage::Format_RGB32);
    fixture.image.fill(background);
    {
        // The inner block ends the painter before the image's pixels are read below.
        QPainter painter(&fixture.image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(fixtureFont());
        painter.setPen(text);
        painter.drawText(QPoint(30, 65), kPhrase);
    }
    // A pixel counts as ink when its grey value is more than 60 from the ground's. With text of
    // grey 20 on white (255), that means below 195, so the faintest antialiased edges don't widen
    // the box.
    const QRgb plain = background.rgb();
    // The bounds start inside out, so the first ink pixel found sets all four of them. Without any
    // ink the rectangle would come out invalid.
    int left = fixture.image.width(), top = fixture.image.height(), right = -1, bottom = -1;
    for (int y = 0; y < fixture.image.height(); ++y)
        for (int x = 0; x < fixture.image.width(); ++x)
            if (qAbs(qGray(fixture.image.pixel(x, y)) - qGray(plain)) > 60) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both corners are inclusive: right and bottom name the last ink column and row, which is why
    // the comparisons in the tests add 1.
    fixture.ink = QRect(QPoint(left, top), QPoint(right, bottom));
    return fixture;
}

int luminance(const Platform::Color& color) {
    return qGray(color.toQColor().rgb());
}

} // namespace

TEST(TesseractRecognitionTest, FindsTheWordsTheirBoxAndTheirColoursOnLightAndDarkGround) {
    struct Case {
        const char* name;
        QColor text, background;
        bool lightText;
    };
    const Case cases[] = {
        {"dark on white", QColor(20, 20, 20), QColor(Qt::white), false},
        {"inverted", QColor(Qt::white), QColor(30, 40, 60), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture fixture = renderPhrase(c.text, c.background);
        const auto regions = OCREngine::textRegionsInImage(fixture.image);
        ASSERT_TRUE(regions);
        // Asserted, not just expected, because first() below needs an element. The phrase's words
        // must come back joined as one region.
        ASSERT_EQ(regions->size(), 1);
        const TextRegion& region = *regions->first();
        EXPECT_EQ(region.text(), kPhrase);
        const QRect box = region.pixelBounds().toRect();
        EXPECT_NEAR(box.left(), fixture.ink.left(), 4);
        EXPECT_NEAR(box.top(), fixture.ink.top(), 4);
        // Left plus width is one past the last column, while ink.right() is the last column
        // itself. A box from 30 with width 10 ends at 40 by this sum, though its last pixel is 39.
        EXPECT_NEAR(box.left() + box.width(), fixture.ink.right() + 1, 4);
        EXPECT_NEAR(box.top() + box.height(), fixture.ink.bottom() + 1, 4);
        EXPECT_GT(region.fontSize(), 20.0);
        EXPECT_LT(region.fontSize(), 45.0);
        const int text = luminance(region.foregroundColor());
        const int ground = luminance(region.backgroundColor());
        // The order of the subtraction follows the case, so swapped colours give a negative number
        // and fail. Dark on white should come near 255 - 20 = 235, and the inverted case near 255
        // - 39 = 216.
        EXPECT_GT(c.lightText ? text - ground : ground - text, 120);

        const auto attributed = OCREngine::processImage(fixture.image);
        ASSERT_TRUE(attributed);
        EXPECT_TRUE(attributed->string().contains(kPhrase)) << attributed->string().toStdString();
    }
}

TEST(TesseractRecognitionTest, ReportsRisingProgressUpToTheEnd) {
    const Fixture fixture = renderPhrase(Qt::black, Qt::white);
    auto listener = std::make_shared<RecordingListener>();
    ASSERT_TRUE(OCREngine::processImage(fixture.image, listener));
    ASSERT_FALSE(listener->reports.isEmpty());
    // Equal neighbours pass, so a repeated percentage is fine; a step back such as 10, 40, 30 is
    // not.
    EXPECT_TRUE(std::is_sorted(listener->reports.begin(), listener->reports.end()));
    EXPECT_EQ(listener->reports.last(), 100);
}

TEST(TesseractRecognitionTest, ACancelledRecognitionAnswersNothing) {
    // Has to exist before the recognition starts, as the message checked below is logged during
    // that call.
    TestSupport::LogCapture log;
    const Fixture fixture = renderPhrase(Qt::black, Qt::white);
    auto listener = std::make_shared<RecordingListener>();
    listener->cancel = true;
    EXPECT_FALSE(OCREngine::processImage(fixture.image, listener));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Error processing document: The recognition was cancelled.")));
    // The engine serves the next recognition as before.
    EXPECT_TRUE(OCREngine::processImage(fixture.image));
}

TEST(TesseractRecognitionTest, AnEmptyOrBlankImageGivesNoText) {
    // The two kinds of nothing differ: a null image gives no result at all, while a blank page
    // gives a result that holds no text and an empty list of regions.
    EXPECT_FALSE(OCREngine::processImage(QImage()));
    QImage blank(300, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const auto text = OCREngine::processImage(blank);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->string().trimmed().isEmpty());
    const auto regions = OCREngine::textRegionsInImage(blank);
    ASSERT_TRUE(regions);
    EXPECT_TRUE(regions->isEmpty());
}

TEST(TesseractRecognitionTest, AMissingLanguagePackIsNamedInTheError) {
    // Tesseract looks up TESSDATA_PREFIX when it loads its languages, so an engine kept from an
    // earlier test would not notice the changed folder.
    forgetEngine();
    TestSupport::TemporaryFolder folder;
    const QString installed = QStringLiteral("/usr/share/tesseract-ocr/5/tessdata/");
    // The folder gets English and French but no German, which makes deu the pack the error has to
    // name. A failed link leaves the test here, before the environment is touched.
    for (const char* code : {"eng", "fra"})
        ASSERT_TRUE(QFile::link(installed + QLatin1String(code) + QStringLiteral(".traineddata"),
                                folder.file(QLatin1String(code) + QStringLiteral(".traineddata"))));
    // An unset variable and an empty one both read as empty here; the restoring code below unsets
    // it in either case.
    const QByteArray previous = qgetenv("TESSDATA_PREFIX");
    qputenv("TESSDATA_PREFIX", folder.path().toLocal8Bit());
    {
        TestSupport::LogCapture log;
        // Expectations rather than assertions in this block: an assertion would return at once and
        // leave the variable pointing at the temporary folder for the tests that follow.
        EXPECT_FALSE(OCREngine::processImage(renderPhrase(Qt::black, Qt::white).image));
        const QStringList messages = log.messages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& line) {
            return line.startsWith(QStringLiteral("Error processing document: ")) &&
                   line.contains(QStringLiteral("install the package tesseract-ocr-deu"));
        })) << messages.join(QLatin1Char('|')).toStdString();
    }
    forgetEngine();
    if (previous.isEmpty())
        qunsetenv("TESSDATA_PREFIX");
    else
        qputenv("TESSDATA_PREFIX", previous);
    // Shows that the environment is restored and that a failed start doesn't prevent a later one.
    EXPECT_TRUE(OCREngine::processImage(renderPhrase(Qt::black, Qt::white).image));
}

TEST(TesseractRecognitionTest, ATallImageReadInBandsKeepsEveryLineAtItsPlace) {
    // Three bands: lines near the top, just below the first band's greatest height, at the end.
    QImage image(560, 3400, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int baselines[] = {60, 1560, 3350};
    const QString lines[] = {QStringLiteral("First line up here"),
                             QStringLiteral("Second line in the middle"),
                             QStringLiteral("Third line far down")};
    {
        QPainter painter(&image);
        painter.setFont(fixtureFont());
        painter.setPen(Qt::black);
        for (int i = 0; i < 3; ++i)
            painter.drawText(QPoint(30, baselines[i]), lines[i]);
    }
    const auto regions = OCREngine::textRegionsInImage(image);
    ASSERT_TRUE(regions);
    // Guards the at(i) calls below; the loop also relies on the regions coming from top to bottom.
    ASSERT_EQ(regions->size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TextRegion& region = *regions->at(i);
        EXPECT_EQ(region.text(), lines[i]);
        // The box sits on the line's baseline, in the whole image's rows.
        EXPECT_LT(region.pixelBounds().top(), baselines[i] - 15);
        // For the last line the bottom must reach row 3350. A box still counted from the top of
        // its own band would end far above that.
        EXPECT_GE(region.pixelBounds().bottom(), baselines[i]);
        EXPECT_LT(region.pixelBounds().height(), 45);
    }
}

namespace {

const char* const kPageWords[] = {"capture", "window", "region", "scrolling", "annotation",
                                  "callout", "arrow",  "shape",  "library",   "search",
                                  "editor",  "preset", "export", "image",     "Fenster",
                                  "Bereich", "texte",  "2019"};

// A page of lines of words in a fixed order, in two columns when asked; the words as drawn,
// in reading order.
QImage renderWordPage(int width, int height, bool twoColumns, QStringList* words) {
    QImage page(width, height, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    QFont font = fixtureFont();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics metrics(font);
    // Two columns on a page 1100 wide get 500 each: the first runs from 20 to 520, the second from
    // 580 to 1080, with a gap of 60 between them and margins of 20.
    const int columnWidth = twoColumns ? (width - 100) / 2 : width - 40;
    // A fixed seed gives the same words on each run. It isn't reset between columns, so the second
    // continues the sequence.
    unsigned next = 7;
    for (int column = 0; column < (twoColumns ? 2 : 1); ++column) {
        const int left = 20 + column * (columnWidth + 60);
        // y is a baseline, so the first one lies an ascent below the top margin.
        for (int y = 20 + metrics.ascent(); y < height - 20; y += metrics.lineSpacing() + 4) {
            QStringList line;
            for (;;) {
                // Unsigned arithmetic wraps modulo 2^32 by definition. The low bits of such a
                // generator repeat quickly, hence the shift by 8 before the remainder. From 7 the
                // first step gives 3429651764, shifted 13397077, remainder 1 of 18: "window".
                next = next * 1103515245u + 12345u;
                const QString word =
                    QString::fromUtf8(kPageWords[(next >> 8) % std::size(kPageWords)]);
                // Measures the line with the new word included. A word that doesn't fit is
                // dropped, not carried over, and so isn't in the list of drawn words either.
                if (metrics.horizontalAdvance((line + QStringList{word}).join(QLatin1Char(' '))) >
                    columnWidth)
                    break;
                line.append(word);
            }
            painter.drawText(left, y, line.join(QLatin1Char(' ')));
            *words += line;
        }
    }
    return page;
}

// U+2028, the line separator, is named explicitly because \s without Unicode properties doesn't
// match it. Runs of breaks count as one, and those at the ends give no empty words.
QStringList wordsOf(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("[\\s\\x{2028}]+")), Qt::SkipEmptyParts);
}

// Keeps the partial texts; cancels once the first arrived, when asked to.
class PartialListener final : public OCRProgressProtocol {
public:
    void progressReport(int) override {}
    // Reads the atomic counter without taking the mutex, so a poll doesn't wait for a partial
    // being stored.
    bool shouldCancelRecognition() const override { return cancelAfterFirst && arrived > 0; }
    void add(const QString& part) {
        std::lock_guard lock(mutex);
        partials.append(part);
        // Counted after the append, so a cancel caused by this counter means the first partial is
        // already kept.
        ++arrived;
    }
    QStringList partials;
    std::atomic<int> arrived{0};
    // A plain bool, so it has to be set before the recognition starts.
    bool cancelAfterFirst = false;
    std::mutex mutex;
};

} // namespace

TEST(TesseractRecognitionTest,
     APageReadInPiecesGivesItsWordsInColumnOrderAndPartialsJoinToTheWhole) {
    QStringList drawn;
    const QImage page = renderWordPage(1100, 700, true, &drawn);
    auto listener = std::make_shared<PartialListener>();
    const auto text = OCREngine::processImageProgressively(
        page, listener, [&](const AttributedString& part) { listener->add(part.string()); });
    ASSERT_TRUE(text);
    EXPECT_GE(listener->partials.size(), 2);
    // Joined with nothing in between: the partials must carry the breaks between pieces
    // themselves.
    EXPECT_EQ(listener->partials.join(QString()), text->string());
    // Word by word in reading order: at most 1 % read differently.
    const QStringList read = wordsOf(text->string());
    // With more than 300 words the allowance below is at least 3, since the division rounds down.
    ASSERT_GT(drawn.size(), 300);
    // Words are compared by position, which makes this strict: one word lost in the middle shifts
    // those after it and counts nearly each of them as different. Columns read in the wrong order
    // fail the same way.
    int differ = std::abs(static_cast<int>(read.size() - drawn.size()));
    for (qsizetype i = 0; i < std::min(read.size(), drawn.size()); ++i)
        differ += read[i] == drawn[i] ? 0 : 1;
    EXPECT_LE(differ, drawn.size() / 100) << qPrintable(text->string().left(400));
    // The plain reading answers the same text.
    const auto plain = OCREngine::processImage(page);
    ASSERT_TRUE(plain);
    EXPECT_EQ(wordsOf(plain->string()), read);
}

TEST(TesseractRecognitionTest, CancellingAfterTheFirstPartialStopsThePiecesAndAnswersNothing) {
    QStringList drawn;
    const QImage page = renderWordPage(900, 1600, false, &drawn);
    auto listener = std::make_shared<PartialListener>();
    // The listener lets the recognition run until add() has counted a partial, so the cancel lands
    // midway, unlike a listener that cancels from the start.
    listener->cancelAfterFirst = true;
    const auto text = OCREngine::processImageProgressively(
        page, listener, [&](const AttributedString& part) { listener->add(part.string()); });
    EXPECT_FALSE(text);
    // Nothing is handed out after the cancel, and the page was left unfinished. How much the
    // first partial holds depends on the scheduler: the pieces after the first that other
    // engines finished before it all go out with it, so on a loaded machine it may hold most
    // of the page.
    std::lock_guard lock(listener->mutex);
    EXPECT_EQ(listener->partials.size(), 1);
    EXPECT_LT(wordsOf(listener->partials.join(QString())).size(), drawn.size());
}

namespace {

// The pixels that differ clearly from the ground.
QRect inkOf(const QImage& image, QColor ground) {
    // A null rectangle united with another gives the other, so the first ink pixel sets the box;
    // an image without ink returns null.
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(ground.rgb())) > 60)
                ink = ink.united(QRect(x, y, 1, 1));
    return ink;
}

} // namespace

// The `tesseract` command misreads 4 of this capture's 194 characters on its dark ground.
TEST(TesseractRecognitionTest, ASmallTerminalCaptureIsReadWithAtMostOneCharacterIn90Wrong) {
    const struct {
        const char* name;
        QColor text, ground;
    } cases[] = {
        {"light on dark", QColor(0xee, 0xee, 0xec), QColor(0x30, 0x0a, 0x24)},
        {"dark on light", QColor(0x2e, 0x34, 0x36), QColor(0xff, 0xff, 0xff)},
    };
    // Lines are joined with spaces here and in the text read, so the kind of line break doesn't
    // count as an error.
    const QString expected = TerminalCapture::lines().join(QLatin1Char(' '));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = TerminalCapture::render(c.text, c.ground);
        const auto text = OCREngine::processImage(image);
        ASSERT_TRUE(text);
        const QString read = wordsOf(text->string()).join(QLatin1Char(' '));
        // 194 / 90 rounds down to 2, so two edits pass and three fail.
        EXPECT_LE(TerminalCapture::editDistance(expected, read), expected.size() / 90)
            << qPrintable(read);
        // Small text is read enlarged; the boxes still lie on the capture's own pixels.
        const auto regions = OCREngine::textRegionsInImage(image);
        ASSERT_TRUE(regions);
        ASSERT_FALSE(regions->isEmpty());
        // The union of the regions' boxes is compared with the ink, so this checks the outer edges
        // of the whole text, not the place of each line.
        QRectF boxes;
        for (const auto& region : *regions)
            boxes = boxes.united(region->pixelBounds());
        const QRect ink = inkOf(image, c.ground);
        EXPECT_NEAR(boxes.left(), ink.left(), 4);
        EXPECT_NEAR(boxes.top(), ink.top(), 4);
        // QRectF's right() is left plus width, one past the last pixel, whereas QRect's is the
        // last pixel itself.
        EXPECT_NEAR(boxes.right(), ink.right() + 1, 4);
        EXPECT_NEAR(boxes.bottom(), ink.bottom() + 1, 4);
    }
}
