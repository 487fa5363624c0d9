// The effect styles: the built-in ones, a style's thumbnail geometry, its stand-in canvas,
// copies, the stored list read as outside input, and choosing a style.
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/ShadowEffect.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectStyles.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "QuorbitEditor/Effects/EffectsGalleryCollectionView.h"
#include "QuorbitEditor/Effects/EffectsGalleryController.h"
#include "QuorbitEditor/Galleries/GalleryItem.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QFile>
#include <QMenu>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the style's list, so comparing the result checks the order of the effects as
// well as their kinds.
QStringList classesOf(const EffectDrawerRef& drawer) {
    QStringList names;
    for (const EffectRef& effect : drawer->styleListOfEffects())
        names << effect->className();
    return names;
}

// A canvas keeping its effects in a list.
class CanvasDouble : public EffectTargetProtocol {
public:
    // Appends without looking for an effect of the same kind, so a duplicate applied by the code
    // under test would show up in the list.
    void addEffect(const Platform::ObjectRef& effect) override { effects.append(effect); }
    void removeEffect(const Platform::ObjectRef& effect) override { effects.removeAll(effect); }
    void adjustCanvasRect(const QRectF&) override {}
    // Matches by effect type alone, so an effect with other settings still counts as found.
    // Returns null when the canvas has none of that type.
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& object) const override {
        for (const auto& e : effects)
            if (effectFromObject(e)->effectType() == effectFromObject(object)->effectType())
                return e;
        return nullptr;
    }
    Platform::UndoManager* undoManager() const override { return nullptr; }
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    // A fixed rectangle, which adding or removing effects does not change.
    QRectF currentTargetRect() const override { return QRectF(0, 0, 200, 150); }
    void setShadow(const std::optional<Platform::Shadow>&) override {}
    void flattenAll() override {}
    bool isReal() const override { return true; }
    QList<Platform::ObjectRef> effects;
};

// Gives each test the state of a first start. The gallery reads and writes the shared user
// defaults, so without the cleanup in SetUp a style kept by one test would appear in the next.
class EffectStyles : public ::testing::Test {
protected:
    // Runs once for the suite. Styles contain effects, canvases and graphics that are archived,
    // read back and drawn, so their classes and passes are registered before the first test.
    static void SetUpTestSuite() {
        QuorbitAnnotations::registerAll();
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
        EffectsGalleryController::registerDefaults();
    }
    void SetUp() override {
        // A missing file is no error here: the result of the removal is ignored.
        QFile::remove(EffectsController::archivePath());
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            EffectsGalleryController::kEffectGalleryItemsKey);
    }
    // Archives an object directly, without the gallery item that archivedGalleryItemsForGraphics
    // puts around a style. The stored list may hold either form, and the reading tests use both.
    static QByteArray archived(const Platform::ObjectRef& object) {
        return Platform::KeyedArchiver::archivedData(Platform::toVariant(object));
    }
};

} // namespace

TEST_F(EffectStyles, TheFirstStartShowsTheFourBuiltInStylesInOrder) {
    // No effects controller is needed to list the styles, only to apply them to a canvas.
    EffectsGalleryController gallery(nullptr);
    const QList<EffectDrawerRef> items = gallery.items();
    // The indexes 0 to 3 used below depend on this count, so a wrong one ends the test.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(classesOf(items[0]), QStringList{});
    EXPECT_EQ(classesOf(items[1]), (QStringList{"EdgeEffect", "ShadowEffect"}));
    EXPECT_EQ(classesOf(items[2]), (QStringList{"EdgeEffect", "ShadowEffect", "BorderEffect"}));
    EXPECT_EQ(classesOf(items[3]), (QStringList{"PerspectiveEffect", "ReflectionEffect"}));
    const EffectRef edge = items[2]->styleListOfEffects().first();
    // The settings are read by key, as the archive and the panel name them, so renaming a key
    // breaks this check too.
    EXPECT_EQ(edge->valueForKey("edgeEffectSides").toUInt(), 10u);
    EXPECT_EQ(edge->valueForKey("edgeEffectStyle").toUInt(), 1u);
    EXPECT_FLOAT_EQ(edge->valueForKey("edgeEffectSize").toFloat(), 25.0f);
    EXPECT_FLOAT_EQ(items[3]->styleListOfEffects().first()->valueForKey("xRotation").toFloat(),
                    -20.0f);
    // Captions and tooltips; note the capitals.
    EXPECT_EQ(items[0]->tooltipForObject(), "No Effects");
    // A style's tooltip is made of its effects' own tooltips in list order, one on each line.
    EXPECT_EQ(items[1]->tooltipForObject(),
              items[1]->styleListOfEffects()[0]->quickStyleTooltip() + "\n" +
                  items[1]->styleListOfEffects()[1]->quickStyleTooltip());
    // Every effect of a style targets its own canvas.
    for (const EffectDrawerRef& drawer : items)
        for (const EffectRef& effect : drawer->styleListOfEffects())
            EXPECT_EQ(effect->target(), drawer->fakeCanvas());
    // The style without effects draws the see-through sample with its caption in white.
    const QImage none = items[0]->renderedCanvas();
    // Counts fully opaque white pixels. The limit of 20 asks for visible lettering without
    // depending on the exact glyph shapes of a font.
    int white = 0;
    for (int y = 0; y < none.height(); ++y)
        for (int x = 0; x < none.width(); ++x)
            white +=
                QColor(none.pixel(x, y)) == QColor(Qt::white) && qAlpha(none.pixel(x, y)) == 255;
    EXPECT_GT(white, 20);
    // A style with effects draws them: the shadow reaches beyond the sample, and the
    // perspective's reflection shows below the tilted sample.
    EXPECT_GT(items[1]->currentTargetRect().width(), EffectGalleryFakeCanvas::kDefaultWidth);
    const QImage tilted = items[3]->renderedCanvas();
    const QRectF sample = items[3]->fakeCanvas()->backgroundImageRect();
    // Without room below the sample there would be no reflection row to scan, so the test stops
    // here.
    ASSERT_GT(tilted.height(), int(sample.height()) + 4)
        << "the reflection did not grow the canvas";
    // The sample's y is measured from the bottom of the canvas while image rows run from the top.
    // Its lower edge is therefore at row height - y, and the scan runs two rows below that. With a
    // height of 150 and y = 40, for instance, it would read row 112.
    int reflected = 0;
    for (int x = 0; x < tilted.width(); ++x)
        reflected += qAlpha(tilted.pixel(x, tilted.height() - int(sample.y()) + 2)) > 0;
    // A third of the width is enough, since the tilted sample need not reach across the whole
    // canvas.
    EXPECT_GT(reflected, tilted.width() / 3) << "no reflection under the sample";
}

TEST_F(EffectStyles, AThumbnailIsScaledToFitAndPlacedByWholeHalves) {
    EffectGalleryObjectDrawer drawer;
    ASSERT_EQ(drawer.currentTargetRect(), QRectF(0, 0, 118.25, 88.75));
    const auto placement = drawer.placementInRect(QRectF(0, 0, 100, 100));
    // The smaller ratio wins, so that both sides fit: 100 / 118.25 is 0.8457, while 100 / 88.75
    // would be 1.127 and overflow the width. The exact comparison requires the division in double
    // precision before narrowing to float.
    EXPECT_EQ(placement.scale, float(100 / 118.25));
    EXPECT_NEAR(placement.scale, 0.845666, 1e-6);
    // The origin is in unscaled units, in which the cell is 118.25 on a side. Half of that is cut
    // to 59 and half of 88.75 to 44, which leaves 15; exact centring would give 14.75.
    // Horizontally both halves are 59, hence 0.
    EXPECT_EQ(placement.origin, QPointF(0, 15));
    // The stand-in canvas takes whole points and shifts by the truncated origin.
    auto canvas = drawer.fakeCanvas();
    auto border = std::make_shared<BorderEffect>();
    drawer.applyEffect(border);
    // Taken before the canvas changes, as the reference for the shift checked below.
    const QRectF borderTarget = border->targetRect();
    canvas->setTargetCanvasRect(QRectF(0, 0, 118.25, 88.75));
    canvas->adjustCanvasRect(QRectF(-10.7, -10.2, 138.9, 108.4));
    // The size is cut from 138.9 × 108.4 to 138 × 108, and the origin returns to zero because the
    // contents take up the shift.
    EXPECT_EQ(canvas->targetCanvasRect(), QRectF(0, 0, 138, 108));
    // Truncation goes towards zero, so -10.7 and -10.2 both shift by 10; rounding down would give
    // 11. The sample moves but keeps its fractional size.
    EXPECT_EQ(canvas->backgroundImageRect(), QRectF(10, 10, 118.25, 88.75));
    // Effects move together with the sample, or the border would no longer frame it.
    EXPECT_EQ(border->targetRect(), borderTarget.translated(10, 10));
    // Unusable rectangles change nothing.
    canvas->adjustCanvasRect(QRectF(0, 0, std::nan(""), 10));
    canvas->adjustCanvasRect(QRectF(0, 0, -5, 10));
    EXPECT_EQ(canvas->targetCanvasRect(), QRectF(0, 0, 138, 108));
}

TEST_F(EffectStyles, ACopiedStyleComparesEqualAndIsIndependent) {
    const EffectDrawerRef source = EffectStylesDefaults::defaultItems()[2];
    const EffectDrawerRef copy = source->copyDrawer();
    // Equality goes by the contents of the styles, as the two drawers are separate objects.
    EXPECT_TRUE(copy->isEqualTo(*source));
    EXPECT_EQ(copy->currentTargetRect(), source->currentTargetRect());
    EXPECT_EQ(copy->renderedCanvas(), source->renderedCanvas());
    // The copied effects must point at the copy's own canvas. If they still targeted the source's,
    // changing the copy would alter the source's thumbnail.
    for (const EffectRef& effect : copy->styleListOfEffects())
        EXPECT_EQ(effect->target(), copy->fakeCanvas());
    // The last effect of this style is the border, whose built-in width is 2. Changing it must
    // make the copies differ and leave the source at 2.
    copy->styleListOfEffects().last()->setValue(9.0f, "borderWidth");
    EXPECT_FALSE(copy->isEqualTo(*source));
    EXPECT_FLOAT_EQ(source->styleListOfEffects().last()->valueForKey("borderWidth").toFloat(),
                    2.0f);
    // Removing an effect from the copy must not shorten the source's list, which shows that the
    // lists are not shared either.
    copy->unapplyEffect(copy->styleListOfEffects().first());
    EXPECT_EQ(source->styleListOfEffects().size(), 3);
    EXPECT_FALSE(copy->isEqualTo(*EffectStylesDefaults::defaultItems()[0]));
}

TEST_F(EffectStyles, TheStoredListIsReadAsOutsideInput) {
    // A valid entry that accompanies most of the damaged ones below, to show that one unreadable
    // entry does not take its neighbours with it.
    const QByteArray good = EffectsGalleryController::archivedGalleryItemsForGraphics(
                                {EffectStylesDefaults::defaultItems()[1]})
                                .first()
                                .toByteArray();
    // Two well-formed archives of an accepted class whose geometry is unusable: one has a negative
    // width, the other an enormous one. They pass decoding, so the values themselves have to be
    // checked.
    auto bad = std::make_shared<EffectGalleryObjectDrawer>();
    bad->setCurrentTargetRect(QRectF(0, 0, -40, 20));
    auto huge = std::make_shared<EffectGalleryObjectDrawer>();
    huge->setCurrentTargetRect(QRectF(0, 0, 1e7, 20));
    auto selection = std::make_shared<SelectionGraphic>();
    struct Case {
        const char* what;
        QVariant value;
        int expected; // styles read; 4 stands for the built-in styles
    };
    // There are two levels of failure. A value that is not a list of data blocks is refused whole
    // and gives the built-in styles, even when one entry is good. Inside a proper list, a bad
    // entry is dropped and the rest is kept. An empty list is a valid choice and stays empty.
    const Case cases[] = {
        {"a string", QStringLiteral("not styles"), 4},
        {"a list holding a number", QVariantList{good, 5}, 4},
        {"another class", QVariantList{good, archived(std::make_shared<BorderEffect>())}, 1},
        {"undecodable data", QVariantList{QByteArray("bplist00 garbage"), good}, 1},
        {"a selection object", QVariantList{archived(selection), good}, 1},
        {"a negative canvas", QVariantList{archived(bad), good}, 1},
        {"a canvas beyond the limits", QVariantList{good, archived(huge)}, 1},
        {"an empty list", QVariantList{}, 0},
    };
    for (const Case& c : cases) {
        const QList<EffectDrawerRef> items =
            EffectsGalleryController::itemsFromStoredValue(c.value);
        EXPECT_EQ(items.size(), c.expected) << c.what;
        // The survivor must be the good style. It stands before the bad entry in some cases and
        // after it in others, so reading has to continue past a failure.
        if (c.expected == 1) {
            EXPECT_EQ(classesOf(items[0]), (QStringList{"EdgeEffect", "ShadowEffect"})) << c.what;
        }
    }
    // A stored style comes back with its settings and its shadow.
    const QList<EffectDrawerRef> read =
        EffectsGalleryController::itemsFromStoredValue(QVariantList{good});
    ASSERT_EQ(read.size(), 1);
    EXPECT_TRUE(read[0]->isEqualTo(*EffectStylesDefaults::defaultItems()[1]));
    // The shadow is also held by the canvas, apart from the effect that sets it, so it has to be
    // restored there as well.
    EXPECT_TRUE(read[0]->fakeCanvas()->effectShadow().has_value());
    EXPECT_EQ(read[0]->currentTargetRect(),
              EffectStylesDefaults::defaultItems()[1]->currentTargetRect());
}

TEST_F(EffectStyles, StylesAreStoredAsGalleryItemsHoldingTheirDrawer) {
    const EffectDrawerRef style = EffectStylesDefaults::defaultItems()[2];
    const QVariantList stored = EffectsGalleryController::archivedGalleryItemsForGraphics({style});
    // There is one archive per style, which is what lets a damaged style be skipped on its own.
    ASSERT_EQ(stored.size(), 1);
    // Read back as a plain gallery item, as the galleries read theirs.
    Platform::KeyedUnarchiver::Options options;
    // The allowed effect classes do not cover the objects around them, so the item, the drawer,
    // its canvas and the renderer are added by name. An archive containing a class outside the
    // list is not to be decoded.
    options.allowedClasses = Effects::allowedArchiveClasses();
    options.allowedClasses << "GalleryItem"
                           << "EffectGalleryObjectDrawer"
                           << "EffectGalleryFakeCanvas"
                           << "EffectRenderer";
    Platform::Error error;
    const auto root =
        Platform::KeyedUnarchiver::unarchivedObject(stored[0].toByteArray(), options, &error);
    ASSERT_TRUE(root.has_value()) << error.description().toStdString();
    const auto item = Platform::objectFromVariantAs<GalleryItem>(*root);
    ASSERT_TRUE(item);
    // An item holds either an annotation in docObject or a style in drawableObject; here the first
    // stays empty.
    EXPECT_FALSE(item->docObject());
    EXPECT_TRUE(item->isEffect());
    EXPECT_FALSE(item->canBeFavorited());
    EXPECT_FALSE(item->isDraggableToCanvas());
    const auto drawer =
        std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject());
    ASSERT_TRUE(drawer);
    // The comparison is with the original style, so the settings must survive both archiving and
    // the wrapping in an item.
    EXPECT_TRUE(drawer->isEqualTo(*style));
    EXPECT_EQ(item->tooltipForDocumentObject(), style->tooltipForObject());
    // Items compare by their styles; an effect style never equals an annotation's.
    EXPECT_TRUE(item->isEqualToGalleryItem(
        *GalleryItem::galleryItemWithDrawableObject(style->copyDrawer())));
    EXPECT_FALSE(item->isEqualToGalleryItem(
        *GalleryItem::galleryItemWithDrawableObject(EffectStylesDefaults::defaultItems()[1])));
    // An item made from a null graphic has no style to compare, and must neither match nor crash.
    EXPECT_FALSE(item->isEqualToGalleryItem(*GalleryItem::galleryItemWithGraphic(nullptr)));
    // Its thumbnail is the style's own, fitted into the gallery's cell.
    const QImage thumbnail = item->imageRepresentation();
    ASSERT_EQ(thumbnail.size(), QSize(GalleryItem::kThumbnailSide, GalleryItem::kThumbnailSide));
    // Starts from full transparency, so pixels the style leaves undrawn compare as empty instead
    // of holding uninitialised memory.
    QImage expected(thumbnail.size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&expected);
        style->drawForGalleryInRect(
            painter, QRectF(0, 0, GalleryItem::kThumbnailSide, GalleryItem::kThumbnailSide));
    }
    // QImage equality also looks at the pixel format, so the thumbnail is first brought to the
    // format of the expected image.
    EXPECT_EQ(thumbnail.convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
    // An object that is not drawable in a gallery leaves the item empty.
    EXPECT_FALSE(GalleryItem::galleryItemWithDrawableObject(std::make_shared<BorderEffect>())
                     ->drawableObject());
}

TEST_F(EffectStyles, StoredGalleryItemsAreReadWithTheAllowList) {
    auto bad = std::make_shared<EffectGalleryObjectDrawer>();
    bad->setCurrentTargetRect(QRectF(0, 0, -40, 20));
    // Builds a stored item around an arbitrary object, including ones that the gallery would not
    // put there. A shape goes in as an annotation and anything else as a drawable; null gives an
    // item with neither.
    const auto itemOf = [](const Platform::ObjectRef& object) {
        auto item = std::make_shared<GalleryItem>();
        if (auto graphic = std::dynamic_pointer_cast<ShapeGraphic>(object))
            item->setDocObject(graphic);
        else
            item->setDrawableObject(object);
        return QVariant(Platform::KeyedArchiver::archivedData(
            Platform::toVariant(std::static_pointer_cast<Platform::Object>(item))));
    };
    const QVariant good = EffectsGalleryController::archivedGalleryItemsForGraphics(
                              {EffectStylesDefaults::defaultItems()[1]})
                              .first();
    struct Case {
        const char* what;
        QVariantList value;
        int expected;
    };
    // All the rows expect one style: a wrapped object must pass the same checks as a bare one, and
    // the item around it does not make it acceptable.
    const Case cases[] = {
        {"an item of a good style", {good}, 1},
        {"an item holding a selection object",
         {itemOf(std::make_shared<SelectionGraphic>()), good},
         1},
        {"an item whose style has a negative canvas", {good, itemOf(bad)}, 1},
        {"an empty item", {itemOf(nullptr), good}, 1},
    };
    for (const Case& c : cases) {
        const QList<EffectDrawerRef> items =
            EffectsGalleryController::itemsFromStoredValue(c.value);
        // Asserts rather than expects, because the next line reads the first style.
        ASSERT_EQ(items.size(), c.expected) << c.what;
        EXPECT_EQ(classesOf(items[0]), (QStringList{"EdgeEffect", "ShadowEffect"})) << c.what;
    }
}

TEST_F(EffectStyles, AnUnkeptCombinationIsTheManagersTemporaryItemAndIsNotStored) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    // The gallery applies styles through this controller, so it needs a canvas before the first
    // click.
    controller.setTarget(canvas, {}, {});
    EffectsGalleryController gallery(&controller);
    EffectsGalleryCollectionView view(gallery);
    view.clicked(2);
    GalleryManager& manager = gallery.galleryManager();
    // The clicked combination equals a kept style, so there is nothing to show temporarily.
    EXPECT_TRUE(manager.tempGalleryItems().isEmpty());
    // Returns -1 for a style without a border, a value no width used here has, so a missing border
    // cannot pass as a match.
    const auto borderWidthOf = [](const GalleryItemRef& item) {
        for (const EffectRef& effect :
             std::dynamic_pointer_cast<EffectGalleryObjectDrawer>(item->drawableObject())
                 ->styleListOfEffects())
            if (effect->className() == "BorderEffect")
                return effect->valueForKey("borderWidth").toFloat();
        return -1.0f;
    };
    controller.panelEffectOfClass("BorderEffect")->setValue(7.0f, "borderWidth");
    // The view is told of the change explicitly; it then compares the canvas's combination with
    // the kept styles.
    view.propertyChanged();
    ASSERT_EQ(manager.tempGalleryItems().size(), 1);
    // Kept to check below that the next change updates this very item and does not create another.
    const GalleryItemRef temporary = manager.tempGalleryItems().first();
    EXPECT_TRUE(temporary->isNewGalleryItem());
    EXPECT_EQ(manager.currentItem(), temporary);
    EXPECT_FLOAT_EQ(borderWidthOf(temporary), 7.0f);
    // The next change moves the same item to the new combination; nothing of it is stored.
    controller.panelEffectOfClass("BorderEffect")->setValue(9.0f, "borderWidth");
    view.propertyChanged();
    ASSERT_EQ(manager.tempGalleryItems().size(), 1);
    EXPECT_EQ(manager.tempGalleryItems().first(), temporary);
    EXPECT_FLOAT_EQ(borderWidthOf(temporary), 9.0f);
    EXPECT_EQ(gallery.items().size(), 4);
    // The stored list is read as well as the one in memory, since a temporary item could leak into
    // either.
    EXPECT_EQ(EffectsGalleryController::itemsFromStoredValue(
                  Platform::UserDefaults::standardUserDefaults().objectForKey(
                      EffectsGalleryController::kEffectGalleryItemsKey))
                  .size(),
              4);
    // Choosing a kept style selects it, and the temporary item goes with the combination.
    ASSERT_EQ(view.styleIndexOfCell(2), 1);
    view.clicked(2);
    EXPECT_EQ(view.selectedIndex(), 1);
    // Compares references: the manager's current item holds the gallery's own drawer, not a copy.
    EXPECT_EQ(manager.currentItem()->drawableObject(), gallery.items()[1]);
    EXPECT_FALSE(view.showsCurrentCombination());
    EXPECT_TRUE(manager.tempGalleryItems().isEmpty());
    EXPECT_EQ(manager.content().size(), 4);
}

TEST_F(EffectStyles, ChoosingAStyleAppliesExactlyItsEffectsAndResetKeepsTheFourStored) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    controller.setTarget(canvas, {}, {});
    EffectsGalleryController gallery(&controller);
    EffectsGalleryCollectionView view(gallery);
    ASSERT_EQ(gallery.items().size(), 4);
    // A canvas without effects matches the first style, which has none.
    EXPECT_EQ(view.selectedIndex(), 0);
    view.clicked(2);
    QStringList applied;
    for (const auto& effect : canvas->effects)
        applied << effect->className();
    // Sorted because the test is about which effects are applied, not about the order in which the
    // controller adds them.
    applied.sort();
    EXPECT_EQ(applied, (QStringList{"BorderEffect", "EdgeEffect", "ShadowEffect"}));
    EXPECT_EQ(view.selectedIndex(), 2);
    EXPECT_FALSE(view.showsCurrentCombination());
    // A setting no style holds shows the combination as a cell of its own, which keeps it.
    controller.panelEffectOfClass("BorderEffect")->setValue(7.0f, "borderWidth");
    view.propertyChanged();
    // No kept style has a border width of 7, so no index is selected.
    EXPECT_EQ(view.selectedIndex(), -1);
    ASSERT_TRUE(view.showsCurrentCombination());
    // The extra cell comes first and has no style index; cell 3 then leads to style 2.
    EXPECT_EQ(view.styleIndexOfCell(0), -1);
    EXPECT_EQ(view.styleIndexOfCell(3), 2);
    // Clicking the extra cell keeps the combination: it is appended as the fifth style, selected
    // at index 4 and written to the defaults.
    view.clicked(0);
    ASSERT_EQ(gallery.items().size(), 5);
    EXPECT_EQ(view.selectedIndex(), 4);
    EXPECT_EQ(EffectsGalleryController::itemsFromStoredValue(
                  Platform::UserDefaults::standardUserDefaults().objectForKey(
                      EffectsGalleryController::kEffectGalleryItemsKey))
                  .size(),
              5);
    // The style without effects removes them all.
    view.clicked(0);
    // With the combination kept, the extra cell is gone and cell 0 is once more the style without
    // effects.
    EXPECT_TRUE(canvas->effects.isEmpty());
    // The empty area's one menu item restores exactly the four built-in styles, stored.
    QMenu* menu = view.menuForPoint(QPoint(5, view.height() - 2));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Reset Default Quick Effects");
    // Triggering the action directly runs the reset without opening the menu, which would wait for
    // a user.
    menu->actions().first()->trigger();
    EXPECT_EQ(gallery.items().size(), 4);
    // Reads the defaults again, because a reset that changed only the list in memory would be
    // undone at the next start.
    const auto stored = EffectsGalleryController::itemsFromStoredValue(
        Platform::UserDefaults::standardUserDefaults().objectForKey(
            EffectsGalleryController::kEffectGalleryItemsKey));
    ASSERT_EQ(stored.size(), 4);
    // Checks position by position, so the kept fifth style must be gone and the original order
    // restored.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(stored[i]->isEqualTo(*EffectStylesDefaults::defaultItems()[i])) << i;
}
