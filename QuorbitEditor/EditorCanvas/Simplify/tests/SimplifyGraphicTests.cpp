// Placeholders as objects: their defaults, the kind and colour rules, the palette groups,
// archives (round trip, lenient reads, bad groups), joining another document, the order of
// their points and the layout of their text lines.
#include "SimplifyTestSupport.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "QuorbitEditor/Annotations/tests/AnnotationTestSupport.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"

using Platform::KeyedArchiver;
using Platform::KeyedUnarchiver;

namespace {

KeyedUnarchiver::Options options() {
    KeyedUnarchiver::Options o;
    o.allowedClasses = KeyedUnarchiver::platformValueClasses();
    o.allowedClasses << QStringLiteral("SimplifyGraphic");
    return o;
}

// The check is an EXPECT because gtest's ASSERT macros need a function returning void. A failed
// read therefore reports its error and still returns null, so callers must assert on the result
// before dereferencing it.
std::shared_ptr<SimplifyGraphic> readBack(const QByteArray& data) {
    Platform::Error error;
    auto read = KeyedUnarchiver::unarchivedObjectAs<SimplifyGraphic>(data, options(), &error);
    EXPECT_TRUE(read) << error.message.toStdString();
    return read;
}

std::shared_ptr<SimplifyGraphic> roundTrip(const std::shared_ptr<SimplifyGraphic>& g) {
    return readBack(KeyedArchiver::archivedData(Platform::toVariant(g)));
}

// An archive of a placeholder as another writer made it: the base keys and `write`'s own.
std::shared_ptr<SimplifyGraphic> readRaw(std::function<void(KeyedArchiver&)> write) {
    // The lambda behind a function-local static runs on the first call and not again, so the class
    // is registered once although the archive table calls this helper for each of its cases.
    static const bool registered = [] {
        registerRawClass(QStringLiteral("RawSimplifyGraphic"), QStringLiteral("SimplifyGraphic"));
        return true;
    }();
    (void)registered;
    // `write` is captured by value because the archiver runs this lambda later, while it encodes
    // the object.
    auto raw = std::make_shared<RawArchivedObject>(
        QStringLiteral("RawSimplifyGraphic"), [write](KeyedArchiver& c) {
            // The larger corner comes first, the order adjustPointsIfFlipped gives a finished
            // object. These two points span a box of 50 by 30 at (10, 20).
            c.encodeObject(QVariantList{QStringLiteral("{60, 50}"), QStringLiteral("{10, 20}")},
                           QStringLiteral("_points"));
            c.encodeFloat(1.1f, QStringLiteral("_shapeGraphicVersion"));
            c.encodeFloat(1, QStringLiteral("_opacity"));
            write(c);
        });
    return readBack(KeyedArchiver::archivedData(Platform::toVariant(raw)));
}

std::shared_ptr<SimplifyGraphic> box(qint64 type, const QRectF& rect) {
    auto g = std::make_shared<SimplifyGraphic>();
    g->setSimplifyGraphicType(type);
    g->setPointsByBoundingBox(rect);
    return g;
}

} // namespace

TEST_F(SimplifyCanvas, ANewPlaceholderIsAnUngroupedGreyImageKindWithTheTextDefaults) {
    const SimplifyGraphic g;
    EXPECT_EQ(g.simplifyGraphicType(), SimplifyGraphic::Image);
    // Groups 0 to 3 are the palette slots, and 4 stands for no group, where the object keeps a
    // fill of its own.
    EXPECT_EQ(g.colorPaletteGroup(), 4);
    EXPECT_EQ(g.simplifyFillColor().toQColor(), QColor(146, 146, 146));
    EXPECT_EQ(g.simplifyTextHeight(), 15);
    EXPECT_EQ(g.simplifyGapSize(), 10);
    EXPECT_EQ(g.horizontalTextAlignment(), 0u);
    EXPECT_EQ(g.backgroundTextColor().alpha(), 0);
    EXPECT_EQ(g.toolType(), 19);
    EXPECT_FALSE(g.isAutoSimplify() || g.hasManualEdits() || g.finalized());
    // This compares addresses, not colours: both calls have to return a reference to the same
    // object.
    EXPECT_EQ(&SimplifyTool::initialColor(), &SimplifyTool::initialColor());

    // The expected text pins the wording, the field order and the rectangle written as origin then
    // size, so any change to the description has to be made here too.
    auto r = box(SimplifyGraphic::Rectangle, QRectF(10, 20, 30, 40));
    EXPECT_EQ(r->description(),
              "<SimplifyGraphic> bounds: {{10, 20}, {30, 40}} colorPaletteGroup: 4 "
              "autoSimplify: false simplifyGraphicType: 0");
}

TEST_F(SimplifyCanvas, KindChangesResetTheCornerAndMarkEditedAutoObjects) {
    auto g = box(SimplifyGraphic::RoundedRectangle, QRectF(0, 0, 50, 50));
    // The corner starts away from 0.95 so that the two moves can be told apart: leaving the
    // rounded kind keeps 0.6, and entering it again puts 0.95 back.
    g->setControlPoint(QPointF(0.6, 1));
    g->setSimplifyGraphicType(SimplifyGraphic::Circle);
    EXPECT_EQ(g->controlPoint(), QPointF(0.6, 1)) << "leaving the rounded kind keeps the corner";
    g->setSimplifyGraphicType(SimplifyGraphic::RoundedRectangle);
    EXPECT_EQ(g->controlPoint(), QPointF(0.95, 1));
    // The setter ignores an unknown kind and keeps the one it had. Reading 99 from an archive
    // behaves differently, since there is no earlier kind to keep: it gives kind 6.
    g->setSimplifyGraphicType(99);
    EXPECT_EQ(g->simplifyGraphicType(), SimplifyGraphic::RoundedRectangle) << "no kind of 99";

    // Setting kind 0 on an auto object leaves the edited flag clear, while kind 1, a move of half
    // a point or a new fill raises it. Not every setter call therefore counts as an edit.
    const struct {
        const char* name;
        std::function<void(SimplifyGraphic&)> change;
        bool edited;
    } cases[] = {
        {"kind set to rectangle", [](SimplifyGraphic& o) { o.setSimplifyGraphicType(0); }, false},
        {"kind set to circle", [](SimplifyGraphic& o) { o.setSimplifyGraphicType(1); }, true},
        {"moved", [](SimplifyGraphic& o) { o.moveBy(QPointF(0.5, 0)); }, true},
        {"fill colour set", [](SimplifyGraphic& o) { o.setSimplifyFillColor(kRed); }, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh auto object, because an edited flag raised by one case
        // would otherwise carry over and hide the result of the next.
        auto a = SimplifyGraphic::withSimplification(QRectF(5, 5, 40, 20), 0);
        ASSERT_TRUE(a->isAutoSimplify());
        c.change(*a);
        EXPECT_EQ(a->hasManualEdits(), c.edited) << c.name;
        // A copy drops the auto, edited and finalized flags whatever the source holds, but keeps
        // the palette group. Archiving differs: the round trip below brings the flags back.
        const auto copy = a->copyAs<SimplifyGraphic>();
        EXPECT_FALSE(copy->isAutoSimplify() || copy->hasManualEdits() || copy->finalized())
            << c.name;
        EXPECT_EQ(copy->colorPaletteGroup(), a->colorPaletteGroup()) << c.name;
    }
}

TEST_F(SimplifyCanvas, PaletteGroupsFollowTheFirstMatchingSlot) {
    setPalette({kRed, kGreen, kRed, kYellow});
    EXPECT_EQ(tool->groupForColor(kRed), 0) << "slots 1 and 3 equal: the first wins";
    EXPECT_EQ(tool->groupForColor(kYellow), 3);
    EXPECT_EQ(tool->groupForColor(kBlue), 4);
    // Group 0 takes the colour of the second slot for its text background, and the other groups,
    // the ungrouped 4 included, take the first slot's.
    EXPECT_EQ(tool->backgroundTextFillColorForGroup(0).toQColor(), kGreen.toQColor());
    for (int group : {1, 2, 3, 4})
        EXPECT_EQ(tool->backgroundTextFillColorForGroup(group).toQColor(), kRed.toQColor());

    auto g = box(SimplifyGraphic::Rectangle, QRectF(0, 0, 20, 20));
    // Setting the fill also chooses the group: yellow sits in slot 3 and gives group 3, while blue
    // is in no slot and gives 4.
    g->setSimplifyFillColor(kYellow);
    EXPECT_EQ(g->colorPaletteGroup(), 3);
    g->setSimplifyFillColor(kBlue);
    EXPECT_EQ(g->colorPaletteGroup(), 4);
    EXPECT_EQ(g->simplifyShapeColor()->toQColor(), kBlue.toQColor());

    // A grouped object follows a palette change on its next drawing.
    g->setColorPaletteGroup(1);
    EXPECT_EQ(g->simplifyShapeColor()->toQColor(), kGreen.toQColor());
    setPalette({kRed, kBlue, kRed, kYellow});
    EXPECT_EQ(g->simplifyShapeColor()->toQColor(), kBlue.toQColor());
    // The fill is read after the shape colour, so this pins the state once a drawing has asked for
    // the colour: the stored fill has moved from green to blue with slot 1.
    EXPECT_EQ(g->simplifyFillColor().toQColor(), kBlue.toQColor());
}

TEST_F(SimplifyCanvas, ArchivesRoundTripAndReadOldOrOddValuesSoundly) {
    setPalette({kRed, kGreen, kBlue, kYellow});
    auto g = box(SimplifyGraphic::VariableText, QRectF(10, 10, 80, 60));
    g->setColorPaletteGroup(4);
    // Blue is also slot 2 of this palette, so setSimplifyFillColor would put the object in group
    // 2. The private setter changes the colour and leaves the group at 4, which is what the
    // archive has to preserve.
    g->setPrivateFillColor(kBlue);
    g->setBackgroundTextColor(kYellow);
    g->setSimplifyTextHeight(22);
    g->setSimplifyGapSize(4);
    g->setHorizontalTextAlignment(2);
    g->setIsAutoSimplify(true);
    g->setHasManualEdits(true);
    g->setControlPoint(QPointF(0.7, 1));
    g->setDocumentToolData(toolDataWith({kRed, kGreen, kBlue, kYellow}));
    const auto read = roundTrip(g);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->simplifyGraphicType(), SimplifyGraphic::VariableText);
    EXPECT_EQ(read->colorPaletteGroup(), 4);
    EXPECT_EQ(read->simplifyFillColor().toQColor(), kBlue.toQColor());
    EXPECT_EQ(read->backgroundTextColor().toQColor(), kYellow.toQColor());
    EXPECT_EQ(read->simplifyTextHeight(), 22);
    EXPECT_EQ(read->simplifyGapSize(), 4);
    EXPECT_EQ(read->horizontalTextAlignment(), 2u);
    // Nothing above sets finalized. Reading does that by itself, as the raw archives below show:
    // they write no such key and still come back finalized.
    EXPECT_TRUE(read->isAutoSimplify() && read->hasManualEdits() && read->finalized());
    EXPECT_EQ(read->controlPoint(), QPointF(0.7, 1));
    EXPECT_EQ(read->boundingBox(), QRectF(10, 10, 80, 60));
    ASSERT_TRUE(read->toolDataSnapshot());
    EXPECT_TRUE(read->toolDataSnapshot()->contains(QStringLiteral("Simplify")));

    // Missing text keys do not give the 15 and 10 of a new object: the height reads as 10 and the
    // gap as 1. A written gap of 0.5 is raised to 1, and a height of 12 is kept. A missing group
    // reads as 0, so those cases expect the first slot's red.
    const struct {
        const char* name;
        std::function<void(KeyedArchiver&)> write;
        qint64 type;
        qint32 group;
        float height, gap;
        QColor fill;
    } cases[] = {
        {"text keys 12 and 0.5",
         [](KeyedArchiver& c) {
             c.encodeInt(3, QStringLiteral("simplifyGraphicTypeKey"));
             c.encodeFloat(12, QStringLiteral("simplifyTextHeightKey"));
             c.encodeFloat(0.5f, QStringLiteral("simplifyGapSizeKey"));
             c.encodeInt(4, QStringLiteral("colorPaletteGroupingKey"));
         },
         3, 4, 12, 1, QColor(146, 146, 146)},
        // A missing kind reads as 0, a rectangle.
        {"no text keys",
         [](KeyedArchiver& c) { c.encodeInt(0, QStringLiteral("simplifyGraphicTypeKey")); }, 0, 0,
         10, 1, kRed.toQColor()},
        {"kind 99",
         [](KeyedArchiver& c) { c.encodeInt(99, QStringLiteral("simplifyGraphicTypeKey")); }, 6, 0,
         10, 1, kRed.toQColor()},
        // Groups no palette slot answers: ungrouped in the palette colour nearest its own.
        {"group 5",
         [](KeyedArchiver& c) {
             // The shade is near blue but not equal to it. The object ends with the exact palette
             // blue and group 4, so neither the bad group nor the archived shade survives.
             c.encodeInt(5, QStringLiteral("colorPaletteGroupingKey"));
             c.encodeObject(QVariant::fromValue(Color::rgb(0.2, 0.25, 0.85)),
                            QStringLiteral("simplifyFillColorKey"));
         },
         0, 4, 10, 1, kBlue.toQColor()},
        {"group 2^33",
         [](KeyedArchiver& c) {
             // The low 32 bits of 2^33 are all zero, so narrowing the value before checking its
             // range would turn it into the valid group 0 and a red fill. The expected 4 and
             // yellow need the check on the full 64-bit number.
             c.encodeInt(qint64(1) << 33, QStringLiteral("colorPaletteGroupingKey"));
             c.encodeObject(QVariant::fromValue(Color::rgb(0.85, 0.8, 0.2)),
                            QStringLiteral("simplifyFillColorKey"));
         },
         0, 4, 10, 1, kYellow.toQColor()},
        {"grouped colour comes from the palette",
         [](KeyedArchiver& c) {
             // Group 1 is valid, so slot 1's green wins over the blue stored beside it.
             c.encodeInt(1, QStringLiteral("colorPaletteGroupingKey"));
             c.encodeObject(QVariant::fromValue(kBlue), QStringLiteral("simplifyFillColorKey"));
         },
         0, 1, 10, 1, kGreen.toQColor()},
    };
    for (const auto& c : cases) {
        const auto o = readRaw(c.write);
        ASSERT_TRUE(o) << c.name;
        EXPECT_EQ(o->simplifyGraphicType(), c.type) << c.name;
        EXPECT_EQ(o->colorPaletteGroup(), c.group) << c.name;
        EXPECT_EQ(o->simplifyTextHeight(), c.height) << c.name;
        EXPECT_EQ(o->simplifyGapSize(), c.gap) << c.name;
        ASSERT_TRUE(o->simplifyShapeColor()) << c.name;
        EXPECT_EQ(o->simplifyShapeColor()->toQColor(), c.fill) << c.name;
        EXPECT_TRUE(o->finalized()) << c.name;
    }
}

// A document observes a placeholder in one registration, hears its own keys and a shape's,
// undoes their changes, and stops hearing it when it leaves; a second observer is its own.
TEST_F(SimplifyCanvas, ADocumentObservesAPlaceholdersKeysInOneRegistrationUntilItLeaves) {
    auto g = box(SimplifyGraphic::VariableText, QRectF(0, 0, 80, 60));
    document->insertObject(g, 0);
    EXPECT_EQ(g->observationCount(), 1);
    QStringList heard;
    // Only the address of this variable matters, as the identity of the second observer. It has to
    // stay alive until stopObservingWithObserver is called with it.
    const int other = 0;
    g->startObservingWithObserver(&other, [&](const Platform::KeyValueChange& c) {
        // Prior notifications are skipped so that one change adds one entry. Each key then appears
        // twice in the list, once for the edit and once for its undo.
        if (!c.isPrior)
            heard << c.keyPath;
    });
    EXPECT_EQ(g->observationCount(), 2);
    auto* undo = document->undoManager();
    // With grouping by event off, the explicit begin and end calls bound each step, so one undo
    // reverts exactly one edit.
    undo->setGroupsByEvent(false);
    struct Edit {
        QString key;
        QVariant value;
    };
    const Edit edits[] = {{QStringLiteral("simplifyTextHeight"), 22.0f},
                          {QStringLiteral("rotation"), 30.0f},
                          {QStringLiteral("strokeWidth"), 3.0f}};
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.key.toStdString());
        const QVariant before = g->valueForKey(edit.key);
        undo->beginUndoGrouping();
        ASSERT_TRUE(g->setValue(edit.value, edit.key));
        undo->endUndoGrouping();
        ASSERT_TRUE(undo->canUndo());
        undo->undo();
        EXPECT_EQ(g->valueForKey(edit.key), before);
        // Clearing the stack lets canUndo answer for the next edit alone, and leaves it empty for
        // the check after the object has gone.
        undo->removeAllActions();
    }
    EXPECT_EQ(heard, (QStringList{"simplifyTextHeight", "simplifyTextHeight", "rotation",
                                  "rotation", "strokeWidth", "strokeWidth"}));
    // The second observer leaves first, so the count falls from 2 to 1 here, and reaching 0 after
    // removeObject shows that the document ended its own registration.
    g->stopObservingWithObserver(&other);
    document->removeObject(g);
    EXPECT_EQ(g->observationCount(), 0);
    g->setValue(15.0f, QStringLiteral("simplifyTextHeight"));
    EXPECT_FALSE(undo->canUndo()) << "no step once it left";
    EXPECT_EQ(heard.size(), 6);
}

TEST_F(SimplifyCanvas, ADocumentWithAnotherPaletteUngroupsWhatJoinsIt) {
    for (const bool samePalette : {false, true}) {
        auto g = box(SimplifyGraphic::Rectangle, QRectF(0, 0, 20, 20));
        g->setColorPaletteGroup(1);
        g->setPrivateFillColor(kGreen);
        g->setDocumentToolData(toolDataWith({kRed, kGreen, kBlue, kYellow}));
        auto target = std::make_shared<ImageDocumentData>();
        // With yellow in slot 1, keeping group 1 would turn the green object yellow. It is
        // ungrouped to 4 and stays green; when the slot is green in both palettes, the group is
        // kept.
        target->toolData() = toolDataWith({kRed, samePalette ? kGreen : kYellow, kBlue, kYellow});
        g->setDocumentData(target);
        EXPECT_EQ(g->colorPaletteGroup(), samePalette ? 1 : 4) << samePalette;
        EXPECT_EQ(g->simplifyShapeColor()->toQColor(), kGreen.toQColor()) << samePalette;
    }
}

TEST_F(SimplifyCanvas, FinishedObjectsKeepTheLargerCornerFirstWhicheverWayTheyWereDragged) {
    const QPointF a(10, 20), b(90, 70);
    // In the last two drags neither point is a corner of the expected pair, so swapping the points
    // is not enough: x and y have to be ordered separately.
    for (const auto& [first, last] :
         {std::pair{a, b}, std::pair{b, a}, std::pair{QPointF(10, 70), QPointF(90, 20)},
          std::pair{QPointF(90, 20), QPointF(10, 70)}}) {
        SimplifyGraphic g(QList<QPointF>{first, last});
        g.adjustPointsIfFlipped();
        EXPECT_EQ(g.points().first(), QPointF(90, 70));
        EXPECT_EQ(g.points().last(), QPointF(10, 20));
        EXPECT_EQ(SimplifyGraphic::graphicScaleFromPoint(g.points().first(), g.points().last()),
                  QPointF(1, 1));
    }
}

TEST_F(SimplifyCanvas, TextLinesFillTheBoxFromTheTopByKindAndAlignment) {
    // Lines of 15 with gaps of 10 need no gap after the last one, so the count is (height + 10) /
    // 25 rounded down: 110 / 25 gives 4, 125 / 25 exactly 5, 24 / 25 gives 0 and 30 / 25 gives 1.
    for (const auto& [height, lines] :
         {std::pair{100.0, 4}, std::pair{115.0, 5}, std::pair{14.0, 0}, std::pair{20.0, 1}}) {
        auto g = box(SimplifyGraphic::AllJustifiedText, QRectF(0, 0, 200, height));
        EXPECT_EQ(g->numberOfTextLines(), lines) << height;
    }
    const auto widths = [](const std::shared_ptr<SimplifyGraphic>& g) {
        QList<double> w;
        for (const QRectF& r : g->textLineRects())
            w.append(r.width());
        return w;
    };
    // 7 lines of 15 with gaps of 10: 7 × 25 − 10 = 165 points.
    auto variable = box(SimplifyGraphic::VariableText, QRectF(0, 0, 200, 165));
    // The widths repeat in threes as 100, 75 and 85 percent of the box. Asking again gives the
    // same list, so the pattern starts afresh on each call.
    EXPECT_EQ(widths(variable), (QList<double>{200, 150, 170, 200, 150, 170, 200}));
    EXPECT_EQ(widths(variable), (QList<double>{200, 150, 170, 200, 150, 170, 200}))
        << "drawn again";
    // 65 points hold three lines, and the last is cut to three quarters, 150 of 200. A single line
    // is also the last one, so the 15-point box gives 150 and not 200.
    auto justified = box(SimplifyGraphic::JustifiedText, QRectF(0, 0, 200, 65));
    EXPECT_EQ(widths(justified), (QList<double>{200, 200, 150}));
    EXPECT_EQ(widths(box(SimplifyGraphic::JustifiedText, QRectF(0, 0, 200, 15))),
              QList<double>{150});

    const auto rects = justified->textLineRects();
    EXPECT_EQ(rects.first(), QRectF(0, 50, 200, 15)) << "line 0 against the top edge (y up)";
    EXPECT_EQ(rects.last().x(), 0);
    // The last line leaves 200 − 150 = 50 points free. Alignment 0 puts none of it on the left, 1
    // puts all 50 there and 2 puts half, 25.
    justified->setHorizontalTextAlignment(1);
    EXPECT_EQ(justified->textLineRects().last().x(), 50);
    justified->setHorizontalTextAlignment(2);
    // A width of 202 makes the truncation visible: a quarter is 50.5, and half of that would be
    // 25.25 if the fraction were kept.
    auto odd = box(SimplifyGraphic::JustifiedText, QRectF(0, 0, 202, 15));
    odd->setHorizontalTextAlignment(2);
    EXPECT_EQ(justified->textLineRects().last().x(), 25);
    EXPECT_EQ(odd->textLineRects().last().x(), 25) << "half of 50 (a quarter of 202, truncated)";
}

TEST_F(SimplifyCanvas, ASavedProjectKeepsWhatAutoSimplifyMade) {
    auto made = SimplifyGraphic::withSimplification(QRectF(10, 10, 50, 20), 1);
    made->setHasManualEdits(true);
    canvas->addGraphic(made);
    auto copy = std::make_shared<ImageDocument>();
    Platform::Error error;
    // The document is written to bytes and read into a separate one, so the checks below see what
    // the project format stores and not the object still held in memory.
    ASSERT_TRUE(copy->readFromData(document->docData()->dataRep(&error),
                                   DocumentFileTypes::kProjectType, &error))
        << error.message.toStdString();
    ASSERT_EQ(copy->objects().size(), 1);
    const auto read = std::dynamic_pointer_cast<SimplifyGraphic>(copy->objects().first());
    ASSERT_TRUE(read);
    // The flags that a copy loses must survive a save, and the object keeps its guid as well, so
    // it is still the same object after loading.
    EXPECT_TRUE(read->isAutoSimplify() && read->hasManualEdits());
    EXPECT_EQ(read->guid(), made->guid());
}
