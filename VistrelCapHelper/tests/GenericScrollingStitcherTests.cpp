// The pixel stitcher of accessible scrolling captures: placements found from the frames' own
// rows, hints tried first and dropped after a failed guess, overlaps cut in the middle.
#include "VistrelCapHelper/GenericScrollingStitcher.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

using Frames = GenericScrollingStitcher::Frames;
using Placements = GenericScrollingStitcher::Placements;

// The seed fixes the picture, so every run sees the same pixels, and different seeds give pictures
// with no rows in common. Random rows also make a chance match at a wrong offset practically
// impossible. Alpha is forced to 255, which keeps each colour valid in the premultiplied format.
QImage noise(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return picture;
}

// Frames of `size` whose tops lie at `tops` in one column at x.
std::vector<QImage> column(const QImage& document, int x, QSize size,
                           const std::vector<int>& tops) {
    // Each top plus the frame height has to stay within the document, because QImage::copy fills
    // whatever lies outside with transparent pixels, and those would no longer match the
    // neighbouring frame.
    std::vector<QImage> frames;
    for (const int top : tops)
        frames.push_back(document.copy(x, top, size.width(), size.height()));
    return frames;
}

// A hint as the bars give it: the frame's bottom in the whole picture, counted upwards.
Placement hintFor(int top, QSize frame, int documentHeight) {
    // For a 700-row document, a 200-row frame whose top is at 130 gets y = 700 - 130 - 200 = 370,
    // and the last frame, with its top at 500, gets 0.
    return {QRectF(QPointF(0, 0), QSizeF(frame)),
            QRectF(0, documentHeight - top - frame.height(), frame.width(), frame.height())};
}

// Keeps the order of the frames. As y counts from the bottom of the whole picture, frames taken
// from top to bottom give falling values that end at 0.
std::vector<double> ys(const std::vector<Placement>& placements) {
    std::vector<double> result;
    for (const auto& placement : placements)
        result.push_back(placement.destinationRect.y());
    return result;
}

} // namespace

TEST(GenericScrollingStitcher, FramesOfAScrolledDocumentGoBackToTheDocumentWhateverTheHintsSay) {
    const QImage document = noise(120, 700, 3);
    const QSize frame(120, 200);
    // The steps are uneven on purpose: neighbours share 70, 70, 60 and 100 rows, so one overlap
    // found once and repeated for each pair would not give the right picture.
    const std::vector<int> tops{0, 130, 260, 400, 500};
    struct Case {
        const char* name;
        bool trusts;
        std::function<Placements()> hints;
    };
    const std::vector<Case> cases{
        {"no hints", false, [] { return Placements{}; }},
        {"right hints", false,
         [&] {
             std::vector<Placement> column;
             for (const int top : tops)
                 column.push_back(hintFor(top, frame, document.height()));
             return Placements{column};
         }},
        {"wrong hints", false,
         [&] {
             std::vector<Placement> column;
             // Halved tops of 0, 65, 130, 200 and 250 claim overlaps of 135, 135, 130 and 150
             // rows, none of which the pixels bear out.
             for (const int top : tops)
                 column.push_back(hintFor(top / 2, frame, document.height()));
             return Placements{column};
         }},
        {"empty hints, trusted", true,
         [&] { return Placements{std::vector<Placement>(tops.size())}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stitcher for each case, so that nothing from an earlier case can help a later one.
        GenericScrollingStitcher stitcher(1.0, c.trusts);
        const Frames frames{column(document, 0, frame, tops)};
        const auto placements = stitcher.stitchImages(frames, c.hints());
        ASSERT_TRUE(placements);
        // These are 700 - top - 200 for each top, the same numbers that hintFor gives for the
        // right hints.
        EXPECT_EQ(ys(placements->front()), (std::vector<double>{500, 370, 240, 100, 0}));
        const QImage stitched = stitcher.drawImages(frames, *placements);
        // QImage's comparison also looks at the format, hence the conversion before the pixels are
        // compared.
        EXPECT_EQ(stitched.convertToFormat(QImage::Format_ARGB32_Premultiplied), document);
    }
}

TEST(GenericScrollingStitcher, TwoColumnsMeetSidewaysAndTheSecondReusesTheFirstsRows) {
    const QImage document = noise(300, 500, 5);
    // Frames 200 wide, taken at x 0 and x 100, cover the 300 columns and share the middle 100. No
    // hints are given, so the sideways shift has to come from the pixels too.
    const QSize frame(200, 200);
    Frames frames{column(document, 0, frame, {0, 150, 300}),
                  column(document, 100, frame, {0, 150, 300})};
    GenericScrollingStitcher stitcher;
    auto placements = stitcher.stitchImages(frames, {});
    ASSERT_TRUE(placements);
    ASSERT_EQ(placements->size(), 2u);
    // The top frame of the second column: x is its shift of 100, and y is 500 - 0 - 200 = 300.
    EXPECT_EQ(placements->at(1).front().destinationRect, QRectF(100, 300, 200, 200));
    EXPECT_EQ(stitcher.drawImages(frames, *placements), document);

    // The second column's own rows would say otherwise: it takes the first column's positions.
    frames[1] = {document.copy(100, 0, 200, 200), noise(200, 200, 8),
                 document.copy(100, 300, 200, 200)};
    placements = stitcher.stitchImages(frames, {});
    ASSERT_TRUE(placements);
    EXPECT_EQ(ys(placements->at(1)), ys(placements->at(0)));
}

TEST(GenericScrollingStitcher, PairsEdgeCases) {
    const QImage hundred = noise(80, 100, 9);
    {
        SCOPED_TRACE("one frame");
        GenericScrollingStitcher stitcher;
        const auto placements = stitcher.stitchImages({{hundred}}, {});
        ASSERT_TRUE(placements);
        EXPECT_EQ(placements->front().front().destinationRect, QRectF(0, 0, 80, 100));
        EXPECT_EQ(placements->front().front().sourceRect, QRectF(0, 0, 80, 100));
        EXPECT_EQ(stitcher.drawImages({{hundred}}, *placements), hundred);
    }
    {
        SCOPED_TRACE("identical frames lie on each other");
        GenericScrollingStitcher stitcher;
        const auto placements = stitcher.stitchImages({{hundred, hundred}}, {});
        ASSERT_TRUE(placements);
        // The overlap is the full 100 rows, so the second frame adds no height.
        EXPECT_EQ(ys(placements->front()), (std::vector<double>{0, 0}));
    }
    {
        SCOPED_TRACE("nothing alike, hints trusted: edge to edge");
        GenericScrollingStitcher stitcher(1.0, true);
        const auto placements = stitcher.stitchImages({{hundred, noise(80, 100, 10)}}, {});
        ASSERT_TRUE(placements);
        // With no overlap the picture is 200 rows tall, and the first frame sits above the second
        // at y = 100.
        EXPECT_EQ(ys(placements->front()), (std::vector<double>{100, 0}));
    }
    {
        SCOPED_TRACE("a trusted hint of 250 rows is taken without looking");
        GenericScrollingStitcher stitcher(1.0, true);
        const QSize size(80, 600);
        // The overlap is 600 - 350 = 250 rows. The two frames come from different seeds and share
        // no rows, so y = 350 can only have come from the hint.
        const Placements hints{{hintFor(0, size, 950), hintFor(350, size, 950)}};
        const auto placements =
            stitcher.stitchImages({{noise(80, 600, 1), noise(80, 600, 2)}}, hints);
        ASSERT_TRUE(placements);
        EXPECT_EQ(ys(placements->front()), (std::vector<double>{350, 0}));
    }
    {
        SCOPED_TRACE("after a failed guess the hints are dropped");
        // The first pair's hint is empty (a search); the second pair's trusted hint lies and is
        // not taken: the previous pair's overlap, checked by its pixels, is.
        const QImage document = noise(80, 400, 12);
        const QSize size(80, 200);
        const Frames frames{column(document, 0, size, {0, 100, 200})};
        const Placements hints{{hintFor(40, size, 400), Placement{}, hintFor(200, size, 400)}};
        GenericScrollingStitcher stitcher(1.0, true);
        const auto placements = stitcher.stitchImages(frames, hints);
        ASSERT_TRUE(placements);
        // Both pairs truly overlap by 100 rows, which is why the first pair's overlap also fits
        // the second: 400 - 100 - 200 = 100 for the middle frame.
        EXPECT_EQ(ys(placements->front()), (std::vector<double>{200, 100, 0}));
    }
    {
        SCOPED_TRACE("cancelled or empty: no placements");
        GenericScrollingStitcher stitcher;
        EXPECT_FALSE(stitcher.stitchImages({}, {}));
        EXPECT_FALSE(stitcher.stitchImages({{}}, {}));
        // The flag is set before the call, on two frames that were placed without trouble above,
        // so only the cancelling can account for the empty result.
        stitcher.scrollingCaptureCancelled = true;
        EXPECT_FALSE(stitcher.stitchImages({{hundred, hundred}}, {}));
    }
}

TEST(GenericScrollingStitcher, DifferencesCountBytesApartByMoreThanTwoInsideTheCentre) {
    const QImage base = noise(1000, 10, 4);
    // Changes one blue byte in the top row of a copy and leaves `base` as it was. Where adding
    // would pass 255 it subtracts instead, so the distance is exactly `by` and doesn't carry into
    // green: 254 changed by 3 becomes 251.
    const auto changed = [&](int x, int by) {
        QImage copy = base;
        QRgb& pixel = reinterpret_cast<QRgb*>(copy.scanLine(0))[x];
        const int blue = int(pixel & 0xffu);
        pixel = (pixel & 0xffffff00u) | QRgb(blue + by <= 255 ? blue + by : blue - by);
        return copy;
    };
    struct Case {
        const char* name;
        int x;
        int by;
        float proportion;
        bool differs;
    };
    // A proportion of 0.8 leaves out the first 100 of the 1000 columns, so 99 is skipped and 100
    // counts. The trim is not mirrored on the right, where even column 999 is compared.
    for (const Case c :
         {Case{"two apart", 500, 2, 1.0f, false}, Case{"three apart", 500, 3, 1.0f, true},
          Case{"column 99 outside the centre", 99, 50, 0.8f, false},
          Case{"column 100 inside the centre", 100, 50, 0.8f, true},
          Case{"the right edge is compared", 999, 50, 0.8f, true}}) {
        SCOPED_TRACE(c.name);
        const float score = GenericScrollingStitcher::verticalDifference(changed(c.x, c.by), base,
                                                                         10, c.proportion);
        // One differing byte scores 1 / (10 rows * 1000 columns) = 0.0001. The divisor stays the
        // full width even when the proportion narrows the columns compared.
        EXPECT_EQ(score, c.differs ? 1.0f / (10 * 1000) : 0.0f);
    }
    // Asking for 11 rows of pictures that have 10 gives the score 1, even for a picture against
    // itself, so an overlap taller than the frames can't pass for a match.
    EXPECT_EQ(GenericScrollingStitcher::verticalDifference(base, base, 11, 1.0f), 1.0f);
}
