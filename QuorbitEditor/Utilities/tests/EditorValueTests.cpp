/*
 * Checks the editor's small helpers one by one: version ordering, digests and type lookups, shadow
 * and event arithmetic, mask outlines and window coordinates. The tests share no fixture, so each
 * builds its own input and compares the result with literal values or with a second helper. Where
 * a rule has many edge cases, a local table feeds one loop and a failure prints the row's inputs.
 * The window test also needs a running GUI application and a screen, as it shows a real widget.
 */
#include "Platform/Desktop/Screens.h"
#include "Platform/Graphics/Shadow.h"
#include "QuorbitEditor/Utilities/ArrayAdditions.h"
#include "QuorbitEditor/Utilities/BezierPathBuilder.h"
#include "QuorbitEditor/Utilities/CollectionViewAdditions.h"
#include "QuorbitEditor/Utilities/EventAdditions.h"
#include "QuorbitEditor/Utilities/ReverseArrayTransformer.h"
#include "QuorbitEditor/Utilities/ShadowEstimation.h"
#include "QuorbitEditor/Utilities/StringAdditions.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"
#include "QuorbitEditor/Utilities/WindowAdditions.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

// Missing components count as zero, so 1.0 equals 1.0.0, and 2019.1 is below 2019.1.0.1 only
// because of the final 1. Letters after the digits are dropped, which makes 2019.1.8b equal to
// 2019.1.8.
TEST(VersionCompare, ComponentsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"10.0", "9.9.9", 1},
        {"1.0", "1.0.0", 0},
        {"2019.1.10", "2019.1.9", 1},
        {"2019.1.8b", "2019.1.8", 0},
        {"2019.1", "2019.1.0.1", -1},
        {"", "0", 0},
        // Texts without digits count as 0.
        {"beta", "0", 0},
        {"beta.rc", "", 0},
        {"x", "1", -1},
        {"99999999999.1", "2147483647.1", 0}, // held to the 32-bit range
        {"-1.0", "0", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VersionCompare::compareToVersion(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // The swapped call must give the opposite sign, so one row covers both directions and an
        // equal pair must be equal either way round.
        EXPECT_EQ(VersionCompare::compareToVersion(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
    EXPECT_TRUE(VersionCompare::versionIsLessThan("1.2", "1.10"));
    EXPECT_TRUE(VersionCompare::versionIsLessThanOrEqualTo("1.0", "1.0.0"));
    EXPECT_TRUE(VersionCompare::versionIsGreaterThan("1.10", "1.2"));
    EXPECT_TRUE(VersionCompare::versionIsGreaterThanOrEqualTo("1.0", "1"));
    EXPECT_TRUE(VersionCompare::versionIsEqualTo("1.0", "1.0.0"));
    EXPECT_FALSE(VersionCompare::versionIsEqualTo("1.0", "1.0.1"));
    // Only the first component takes part: 2020 beats 2019, while 2019.9 against 2019.1 is a tie
    // and so not greater.
    EXPECT_TRUE(VersionCompare::majorVersionIsGreaterThan("2020.0", "2019.9.9"));
    EXPECT_FALSE(VersionCompare::majorVersionIsGreaterThan("2019.9", "2019.1"));
    EXPECT_FALSE(VersionCompare::majorVersionIsGreaterThan("beta", "0"));

    // The numeric text order agrees on 10.0 and 9.9.9, but finds 1.0 older than 1.0.0.
    EXPECT_TRUE(StringAdditions::isNewerThanVersion("10.0", "9.9.9"));
    EXPECT_TRUE(StringAdditions::isOlderThanVersion("1.0", "1.0.0"));
    EXPECT_FALSE(StringAdditions::isOlderThanVersion("1.0.0", "1.0"));
    // Runs of digits compare by value, not character by character: 9 is below 10 although the
    // character 9 sorts after 1.
    EXPECT_TRUE(StringAdditions::isOlderThanVersion("2019.1.9", "2019.1.10"));
    // A leading zero carries no weight, so 05 and 5 tie and the pair is neither newer nor older.
    EXPECT_FALSE(StringAdditions::isNewerThanVersion("1.05", "1.5"));
    EXPECT_FALSE(StringAdditions::isOlderThanVersion("1.05", "1.5"));
    // Both second components are too large for a 64-bit integer. An order that clamped them to
    // such a type would find them equal, so this holds only while the digits themselves are
    // compared.
    EXPECT_TRUE(
        StringAdditions::isOlderThanVersion("1.99999999999999999999", "1.100000000000000000000"));

    // The first two digits of the year go and the rest stays, including a trailing letter. The
    // two-part 2019.1 below comes back unchanged.
    EXPECT_EQ(VersionCalculator::adjustedVersionForYearBasedVersions("2019.1.8"), "19.1.8");
    EXPECT_EQ(VersionCalculator::adjustedVersionForYearBasedVersions("2021.0.12b"), "21.0.12b");
    // This call takes no version, so the expected text must follow whatever version the calculator
    // holds.
    EXPECT_EQ(VersionCalculator::currentAdjustedVersion(), "19.1.8");
    EXPECT_EQ(VersionCalculator::adjustedVersionForYearBasedVersions("2019.1"), "2019.1");
}

TEST(StringAdditions, TypesDigestsAndEncodings) {
    EXPECT_EQ(StringAdditions::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(StringAdditions::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The digest depends on the encoding: a single Latin-1 byte for the same letter would hash
    // differently.
    EXPECT_EQ(StringAdditions::md5(QString::fromUtf8("\u00e9")),
              "66ddcd97cfdeabb2f6fb8a999b4bc76f"); // the two UTF-8 bytes C3 A9
    EXPECT_EQ(StringAdditions::base64Encoding(""), "");
    EXPECT_EQ(StringAdditions::base64Encoding("f"), "Zg==");
    // Sixty bytes encode to 80 characters, more than the 76 at which MIME encoders wrap, so a
    // wrapping encoder would fail here.
    EXPECT_EQ(StringAdditions::base64Encoding(QByteArray(60, '\xff')).contains('\n'), false);
    // The bits of FB FF split into 62, 63 and 60, which are +, / and 8 in the standard alphabet.
    // The URL-safe alphabet would give - and _ instead.
    EXPECT_EQ(StringAdditions::base64Encoding("\xfb\xff"), "+/8=");

    EXPECT_EQ(StringAdditions::stringUTTypeFromExtension("png"), "public.png");
    EXPECT_EQ(StringAdditions::stringUTTypeFromExtension(""), "");
    // The upper-case extension shows that the lookup ignores case.
    EXPECT_EQ(StringAdditions::stringUTTypeFromPath("/a/b/Shot.JPG"), "public.jpeg");
    EXPECT_EQ(StringAdditions::stringExtensionFromUTType("public.png"), "png");
    EXPECT_EQ(StringAdditions::stringExtensionFromUTType("com.example.nothing"), "");
    EXPECT_TRUE(StringAdditions::isVistProjPath("/x/Shot.vistproj"));
    EXPECT_FALSE(StringAdditions::isVistProjPath("/x/Shot.png"));
    EXPECT_TRUE(StringAdditions::isImageForExtension("png"));
    EXPECT_TRUE(StringAdditions::isImageForExtension("jpg"));
    EXPECT_FALSE(StringAdditions::isImageForExtension("mp4"));
    EXPECT_FALSE(StringAdditions::isImageForExtension("txt"));
    EXPECT_EQ(StringAdditions::stringForBool(true), "Yes");
    EXPECT_EQ(StringAdditions::stringForBool(false), "No");
}

TEST(EditorAdditions, ShadowsEventsListsAndFrames) {
    // In the rows with a blur above 1 the offset is rounded up and multiplied: 2.3 becomes 3,
    // times 4 is 12. In the rows with a blur of at most 1 the blur is added away from zero: -2.3
    // becomes -2, less 0.5 is -2.5, and an offset of 0 counts as positive, giving 1.
    struct Case {
        double offset, blur, expected;
    } shadows[] = {{2.3, 4, 12}, {-2.3, 0.5, -2.5}, {0, 1, 1}, {0, 4, 0}, {-1, 1, -2}, {3, 2, 6}};
    for (const Case& c : shadows) {
        // The vertical offset is the negated horizontal one, so a mix-up of the axes shows in
        // every row whose offset is not zero.
        const Platform::Shadow shadow(QPointF(c.offset, -c.offset), c.blur);
        EXPECT_DOUBLE_EQ(ShadowEstimation::estimatedXExtent(shadow), c.expected) << c.offset;
        EXPECT_DOUBLE_EQ(ShadowEstimation::estimatedYExtent(shadow),
                         ShadowEstimation::estimatedExtent(-c.offset, c.blur));
    }

    // Both coordinates round up, toward positive infinity: -1.7 becomes -1, where rounding to
    // nearest would give -2.
    EXPECT_EQ(EventAdditions::integralLocationInWindow(QPointF(10.5, -1.7)), QPointF(11, -1));
    const Qt::KeyboardModifiers commandShift = Qt::ControlModifier | Qt::ShiftModifier;
    EXPECT_EQ(EventAdditions::modifierFlags(commandShift),
              EventAdditions::kShiftFlag | EventAdditions::kCommandFlag);
    // Expected as raw bits rather than through the named constants, so a changed constant cannot
    // pass unnoticed.
    EXPECT_EQ(EventAdditions::modifierFlags(Qt::MetaModifier | Qt::AltModifier),
              (1ULL << 18) | (1ULL << 19));
    EXPECT_TRUE(EventAdditions::isAppending(Qt::ControlModifier));
    EXPECT_TRUE(EventAdditions::isAppending(Qt::ShiftModifier));
    EXPECT_FALSE(EventAdditions::isAppending(Qt::MetaModifier | Qt::AltModifier));

    QList<QString> colours = {"red", "blue", "red", "green", "blue"};
    // The first of equal entries survives and the order of the survivors is kept.
    removeDuplicates(colours);
    EXPECT_EQ(colours, QList<QString>({"red", "blue", "green"}));

    // Registration has to come before the lookup by name. The lookup is asserted, not just
    // expected, because the next lines dereference its result.
    ReverseArrayTransformer::registerTransformer();
    const auto reverse = Platform::ValueTransformer::named("ReverseArrayTransformer");
    ASSERT_TRUE(reverse);
    EXPECT_EQ(reverse->transformedValue(QVariantList{1, 2, 3}), QVariant(QVariantList{3, 2, 1}));
    EXPECT_FALSE(reverse->allowsReverseTransformation());

    // Three items of 40 take 120, and the expected left edge is the frame's width less that, 400 -
    // 120 = 280. The vertical position and height carry over.
    EXPECT_EQ(CollectionViewAdditions::rightAlignEnclosingScrollViewUsingFrame(
                  QRectF(50, 10, 400, 60), 3, 40.0),
              QRectF(280, 10, 120, 60));
    // No items, or no item width, gives no frame at all rather than an empty one.
    EXPECT_FALSE(
        CollectionViewAdditions::rightAlignEnclosingScrollViewUsingFrame(QRectF(), 0, 40.0));
    EXPECT_FALSE(CollectionViewAdditions::rightAlignEnclosingScrollViewUsingFrame(QRectF(), 2,
                                                                                  std::nullopt));
}

// The white block covers columns 2 to 5 and rows 1 to 3. It is neither square nor centred, so
// swapped axes would show in the bounds.
TEST(BezierPathBuilder, MaskOutlinesAndMoves) {
    QImage mask(8, 6, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 1; y < 4; ++y)
        for (int x = 2; x < 6; ++x)
            mask.setPixelColor(x, y, Qt::white);
    const Platform::BezierPath path = BezierPathBuilder::pathFromMask(mask);
    // The 4 x 3 block, moved up by one point.
    EXPECT_EQ(path.bounds(), QRectF(2, 2, 4, 3));
    EXPECT_TRUE(path.containsPoint(QPointF(3, 3)));
    EXPECT_FALSE(path.containsPoint(QPointF(1, 3)));
    EXPECT_TRUE(BezierPathBuilder::pathFromMask(QImage()).isEmpty());

    // The point is the new origin of the bounds, not a distance: the path starts at (2, 2) and so
    // shifts by (-12, 18), its size unchanged.
    const Platform::BezierPath moved =
        BezierPathBuilder::translatedPathToBounds(path, QPointF(-10, 20));
    EXPECT_EQ(moved.bounds(), QRectF(-10, 20, 4, 3));
}

TEST(WindowAdditions, PointsThroughTheScreensYUp) {
    QWidget window;
    window.setGeometry(100, 50, 300, 200);
    window.show();
    const QPointF windowPoint(10, 20);
    const QPointF screenPoint =
        WindowAdditions::convertWindowPointToScreenPoint(window, windowPoint);
    // 20 points above the window's bottom edge, which lies 250 points below the first
    // screen's top: y-up, that is H - 230.
    const double H = Platform::Screens::main().frame.height();
    EXPECT_EQ(screenPoint, QPointF(110, H - 230));
    // The way back must undo the conversion exactly, whatever the height of the screen.
    EXPECT_EQ(WindowAdditions::convertScreenPointToWindowPoint(window, screenPoint), windowPoint);
}
