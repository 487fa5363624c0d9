// The property panels as built from their layouts, the sidebar's choice of tool and panel,
// the floating panel's place, and the built-in style lists.
#include "ToolTestSupport.h"

#include "QuorbitEditor/EditorCanvas/SelectionNotifyingArrayController.h"

#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/CPEyedropper.h"
#include "Libraries/KorvaneKit/KRKButton.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/SelectionGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"
#include "QuorbitEditor/Controls/FontPanel.h"
#include "QuorbitEditor/Controls/ProgressWindow.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/EditorCanvas/Tools/CutoutTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/ShapeSelectionTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StepTool.h"
#include "QuorbitEditor/EditorCanvas/Tools/StyleLists.h"
#include "QuorbitEditor/EditorCanvas/Tools/WandSelectionTool.h"
#include "QuorbitEditor/Galleries/CutoutGalleryViewController.h"
#include "QuorbitEditor/ToolProperties/FloatyController.h"
#include "QuorbitEditor/ToolProperties/MoveToolPropertyViewController.h"
#include "QuorbitEditor/ToolProperties/PropertyAndStylesView.h"
#include "QuorbitEditor/ToolProperties/SelectionToolPropertyViewControllers.h"
#include "QuorbitEditor/ToolProperties/StyleControls.h"
#include "QuorbitEditor/ToolProperties/ToolPropertyViewController.h"
#include "TestSupport/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

using Platform::Color;
using Platform::ObjectRef;

namespace {

// A line is two points, and the second lies 60 across and 30 down from the first: the default
// place gives (20, 20) to (80, 50). Tests that need two lines pass another start so that the two
// don't overlap.
std::shared_ptr<LineGraphic> line(const Color& c, QPointF at = {20, 20}) {
    auto l = std::make_shared<LineGraphic>(at);
    l->setPoints({at, at + QPointF(60, 30)});
    l->setStrokeColor(c);
    return l;
}

// The tools in ToolController's list and the user defaults are shared by the whole process, so
// what one test stores is there for the next. The fixture clears the line tool's stored settings
// and no other tool's; a test that changes the settings of another tool has to remove their key
// itself and load the settings again, as the fill and outline test does.
class Panels : public ToolCanvas {
protected:
    // The order counts: the stored key goes first, then the tools load their settings, so that the
    // line tool finds nothing stored. Arrow is made the active tool last, so a test that sets no
    // tool works with Arrow.
    void SetUp() override {
        ToolCanvas::SetUp();
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(
            QStringLiteral("LineToolSettingsKey"));
        for (const auto& tool : ToolController::listOfTools())
            tool->loadSettings();
        tools().setToolType(ShapeGraphic::ToolArrow);
    }
    // Panels take a shared pointer to the controller. This one joins the ownership that already
    // exists instead of starting a second one, which would delete the controller twice. It needs a
    // controller that is already held by a shared pointer.
    std::shared_ptr<ToolController> shared() {
        return std::static_pointer_cast<ToolController>(tools().shared_from_this());
    }
    // An empty list leaves nothing selected, which several tests use to go back to the active
    // tool's own state. The event loop turns once before returning, so work posted by the change
    // has run by the time the caller makes its checks.
    void select(const QList<ObjectRef>& objects) {
        canvas->clearSelection();
        canvas->graphicsArrayController().setSelectedObjects(objects);
        QCoreApplication::processEvents();
    }
};

TEST(StyleLists, KeysAndPicturesAreInTheirFixedOrder) {
    const QStringList keys = StyleLists::orderedKeys();
    // The count is asserted rather than expected because first() and last() below need a list that
    // isn't empty.
    ASSERT_EQ(keys.size(), 20);
    EXPECT_EQ(keys.first(), QStringLiteral("fillColor"));
    EXPECT_EQ(keys.last(), QStringLiteral("magnifyShape"));
    EXPECT_LT(keys.indexOf(QStringLiteral("secondHeadStyle")),
              keys.indexOf(QStringLiteral("firstHeadStyle")));
    // The shadow of the letters counts as a font key while the shadow of the shape does not,
    // although both are shadows; underline is not among the font keys either.
    const QSet<QString> fonts = StyleLists::fontKeys();
    EXPECT_TRUE(fonts.contains(QStringLiteral("fontShadow")));
    EXPECT_FALSE(fonts.contains(QStringLiteral("shadow")));
    EXPECT_FALSE(fonts.contains(QStringLiteral("fontUnderline")));
    const QStringList tails = StyleLists::arrowTailItemNames(),
                      heads = StyleLists::arrowHeadItemNames();
    ASSERT_EQ(tails.size(), 7);
    ASSERT_EQ(heads.size(), 7);
    // The two lists must run in step, because the same place in both stands for the same kind of
    // line end. A name differs between them just in its side: replacing "_Left" with "_Right" in a
    // tail's name must give the head's name at that place.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(QString(tails[i]).replace(QStringLiteral("_Left"), QStringLiteral("_Right")),
                  heads[i]);
    EXPECT_EQ(StyleLists::simplifyShapeItemNames().mid(0, 3),
              (QStringList{"Callout5Black", "Callout6Black", "Callout4Black"}));
    const auto bodies = StyleLists::calloutBodyItems();
    // The first item carries body style 13, which shows that a picture's place in the list is not
    // its body number. Code that takes an index from the picker has to go through the item to get
    // the number to store.
    ASSERT_EQ(bodies.size(), 19);
    EXPECT_EQ(bodies.first().bodyStyle, 13);
    // Every picture exists, one per value.
    for (const QImage& picture : StyleLists::arrowHeadItems())
        EXPECT_FALSE(picture.isNull());
    // Each line end shows as a line draws it: no two alike, on either side.
    QuorbitAnnotations::registerAll();
    // Counts the pixels whose alpha is over 128 on the scale of 0 to 255, so faint smoothed edges
    // don't count as drawn. A picture that exists but is blank gives 0, which the check for a null
    // image would let through.
    const auto inked = [](const QImage& picture) {
        int ink = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ink += qAlpha(picture.pixel(x, y)) > 128;
        return ink;
    };
    // The inner loop starts at i + 1, so a pair is compared once and no picture with itself: seven
    // pictures make 21 pairs. Tails are compared with tails and heads with heads, not across the
    // two lists.
    for (const QList<QImage>& list : {StyleLists::arrowTailItems(), StyleLists::arrowHeadItems()})
        for (int i = 0; i < list.size(); ++i) {
            EXPECT_GT(inked(list[i]), 20) << i;
            for (int j = i + 1; j < list.size(); ++j)
                EXPECT_NE(list[i], list[j]) << "line ends " << i << " and " << j << " look alike";
        }
    // Every callout body shows.
    for (const StyleLists::CalloutBodyItem& item : bodies)
        EXPECT_GT(inked(StyleLists::calloutBodyPicture(item)), 20)
            << "body " << item.bodyStyle << " is blank";
}

TEST_F(Panels, APanelBindsTheControlsOfItsLayoutInKeyOrder) {
    // The layout names five keys in an order unlike the fixed one, with width before colour and
    // the first head before the second, so a panel that merely kept the order of its layout would
    // fail.
    ToolPropertyViewController panel(
        shared(), QStringLiteral("Test"),
        {"strokeWidth", "strokeColor", "firstHeadStyle", "secondHeadStyle", "fontName"});
    // Key order, not layout order; the font menu is not offered, so its key is left out.
    EXPECT_EQ(panel.validOrderedKeys(),
              (QStringList{"strokeColor", "strokeWidth", "secondHeadStyle", "firstHeadStyle"}));
    // The keys must also be bound before anything is selected: at this point the canvas has no
    // graphic of the test on it.
    EXPECT_EQ(panel.boundKeys(), panel.validOrderedKeys());
    // The tail picker stands under "secondHeadStyle" and shows the line's start.
    EXPECT_EQ(ToolPropertyViewController::valueKeyForPanelKey(QStringLiteral("secondHeadStyle")),
              QStringLiteral("firstHeadStyle"));
    const auto l = line(Color::rgb(1, 0, 0));
    // The two ends get different values so that a lost swap shows. The picker under panel key
    // "firstHeadStyle" must read 6, the line's "secondHeadStyle", and the one under
    // "secondHeadStyle" must read 2, the line's "firstHeadStyle".
    l->setValue(QVariant(qint64(6)), QStringLiteral("secondHeadStyle"));
    l->setValue(QVariant(qint64(2)), QStringLiteral("firstHeadStyle"));
    canvas->addGraphic(l);
    select({l});
    auto* head =
        qobject_cast<StyleImagePicker*>(panel.controlForKey(QStringLiteral("firstHeadStyle")));
    auto* tail =
        qobject_cast<StyleImagePicker*>(panel.controlForKey(QStringLiteral("secondHeadStyle")));
    // The cast gives null both for a missing control and for one of another class. Stopping here
    // keeps the next lines from using a null pointer.
    ASSERT_TRUE(head && tail);
    EXPECT_EQ(head->styleValue(), 6);
    EXPECT_EQ(tail->styleValue(), 2);
    // A width typed into the field reaches the selected line.
    auto* width =
        qobject_cast<StyleNumberField*>(panel.controlForKey(QStringLiteral("strokeWidth")));
    ASSERT_TRUE(width);
    // Setting the field's value is enough to reach the line; the test sends no signal of its own
    // here, unlike the tests further down that drive the pop-up pickers.
    width->setValue(8);
    EXPECT_EQ(l->strokeWidth(), 8.0f);
    // Two lines of two colours: the well shows the mixed state.
    const auto other = line(Color::rgb(0, 0, 1), {50, 150});
    canvas->addGraphic(other);
    select({l, other});
    auto* well = qobject_cast<StyleColorWell*>(panel.controlForKey(QStringLiteral("strokeColor")));
    ASSERT_TRUE(well);
    EXPECT_TRUE(well->showsMixedState());
    // With the blue line alone the colours agree again, so the mixed state has to go and the well
    // has to take that line's colour, not keep the red of the first one.
    select({other});
    EXPECT_FALSE(well->showsMixedState());
    EXPECT_EQ(well->color(), QColor(Qt::blue));
    // Without a tool controller nothing stays bound.
    panel.setToolController(nullptr);
    EXPECT_TRUE(panel.boundKeys().isEmpty());
}

TEST_F(Panels, TheSliderRangesFollowTheKeyAndTheTextTool) {
    // A row gives a key, a tool type and the two ends of the range. "strokeWidth" appears twice on
    // purpose: it runs from 1 to 50 for type 2 but from 0 to 10 for type 16, so the key alone
    // doesn't settle the range.
    struct Row {
        const char* key;
        int toolType;
        double minimum, maximum;
    } rows[] = {{"strokeWidth", 2, 1, 50},
                {"strokeWidth", 16, 0, 10},
                {"fontStrokeWidth", 16, 0, 10},
                {"blurRadius", 7, 1, 50},
                {"fontSize", 16, 1, 150}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The range is worked out without a panel or a selection, from the two arguments alone.
        // The pair holds the minimum first and the maximum second.
        const auto range =
            ToolPropertyViewController::sliderRange(QString::fromLatin1(row.key), row.toolType);
        EXPECT_EQ(range.first, row.minimum);
        EXPECT_EQ(range.second, row.maximum);
    }
}

TEST_F(Panels, TheSidebarShowsThePanelOfTheSelectionsToolOrTheActiveTool) {
    PropertyAndStylesView sidebar;
    sidebar.setToolController(shared());
    auto poly = std::make_shared<RegularPolygonGraphic>(QPointF(100, 100));
    // The polygon gets its points from a rectangle. It serves as an object of another kind than
    // the line, so that a selection of both belongs to no single tool.
    poly->updatePointsForRect(QRectF(100, 100, 50, 40));
    const auto l = line(Color::rgb(1, 0, 0));
    canvas->addGraphic(poly);
    canvas->addGraphic(l);
    // A row sets the active tool and the selection and gives the layout and the two heights to
    // expect. The second row is the telling one: Move is active, but the one selected line brings
    // up the line layout and a gallery of 275, while the theme chooser stays at 0 because
    // something is selected.
    struct Row {
        const char* what;
        qint64 active;
        QList<ObjectRef> selection;
        const char* layout;
        int gallery, chooser;
    } rows[] = {
        {"nothing selected: the active tool's panel",
         ShapeGraphic::ToolArrow,
         {},
         "LineToolProperties",
         275,
         35},
        {"one line under Move: the Arrow panel",
         ShapeGraphic::ToolMove,
         {l},
         "LineToolProperties",
         275,
         0},
        {"two kinds under Blur: the Blur panel",
         ShapeGraphic::ToolBlur,
         {l, poly},
         "FilterToolProperties",
         275,
         0},
        {"Move alone: no gallery", ShapeGraphic::ToolMove, {}, "MoveToolProperties", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The old selection goes before the tool changes, so the switch can't act on the objects
        // of the row before. The row's own objects are selected after it, and the sidebar is
        // refreshed last, when both the tool and the selection are in place.
        canvas->clearSelection();
        tools().setToolType(int(row.active));
        select(row.selection);
        sidebar.refreshViewControllersForCurrentTool();
        // The next line uses the panel without a check of its own, so a missing panel has to end
        // the test here.
        ASSERT_TRUE(sidebar.currentToolPropertyView());
        EXPECT_EQ(sidebar.currentToolPropertyView()->layoutName(), QString::fromLatin1(row.layout));
        EXPECT_EQ(sidebar.galleryPaneHeight(), row.gallery);
        EXPECT_EQ(sidebar.themeChooserHeight(), row.chooser);
    }
}

TEST_F(Panels, EachMovePanelMadeTellsTheInAppMessages) {
    QStringList triggers;
    // The hook belongs to the class, not to one panel, and this function refers to a local list.
    // It therefore has to be taken out again before the test ends.
    MoveToolPropertyViewController::setTriggerInAppMessage(
        [&](const QString& trigger) { triggers << trigger; });
    // This local name hides the fixture's tools() for the rest of the test. The list is indexed by
    // tool type, and the raw pointers taken from it stay good because the list goes on holding the
    // tools.
    const auto& tools = ToolController::listOfTools();
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ToolPropertyPanels::propertiesViewController(
            tools.value(ShapeGraphic::ToolMove).get(), shared()));
    EXPECT_TRUE(ToolPropertyPanels::propertiesViewController(
        tools.value(ShapeGraphic::ToolArrow).get(), shared()));
    MoveToolPropertyViewController::setTriggerInAppMessage({});
    // Two Move panels give two messages, so the message belongs to the making of a panel and is
    // not held back after the first. The Arrow panel made after them adds none.
    EXPECT_EQ(triggers, QStringList({"Editor: Move Tool", "Editor: Move Tool"}));
}

// Every tool's panel fits the 240-point sidebar beside a vertical scroll bar: a wide field
// (the Text panel's font pop-ups and spin boxes beside "Text Outline Width") narrows instead of
// the panel growing a horizontal scroll bar.
TEST_F(Panels, EveryToolsPanelFitsTheSidebarsWidth) {
    PropertyAndStylesView sidebar;
    sidebar.setToolController(shared());
    // The scroll bar takes 16 of the 240 points, so a panel may ask for at most 224.
    constexpr int kSidebarWidth = 240, kScrollBar = 16;
    for (const qint64 type :
         {ShapeGraphic::ToolText, ShapeGraphic::ToolCallout, ShapeGraphic::ToolArrow,
          ShapeGraphic::ToolShape, ShapeGraphic::ToolStep, ShapeGraphic::ToolStamp,
          ShapeGraphic::ToolBlur, ShapeGraphic::ToolFill, ShapeGraphic::ToolSelection,
          ShapeGraphic::ToolMagicWand}) {
        // A selected object could bring up the panel of its own tool, and the loop would then
        // measure the wrong one.
        canvas->clearSelection();
        tools().setToolType(int(type));
        sidebar.refreshViewControllersForCurrentTool();
        ToolPropertyViewController* panel = sidebar.currentToolPropertyView();
        ASSERT_TRUE(panel) << type;
        // The minimum hint is the width below which the layout can't shrink, so this is the value
        // that decides whether a horizontal scroll bar is needed. A panel that would merely like
        // to be wider passes.
        EXPECT_LE(panel->view()->minimumSizeHint().width(), kSidebarWidth - kScrollBar)
            << qPrintable(panel->layoutName());
    }
}

TEST_F(Panels, TheCutOutToolsPanelShowsItsStyleAndAClickGivesTheToolAnother) {
    PropertyAndStylesView sidebar;
    sidebar.setToolController(shared());
    tools().setToolType(int(ShapeGraphic::ToolCutOut));
    sidebar.refreshViewControllersForCurrentTool();
    // The cut-out styles sit in the sidebar's gallery pane, so they are found through the
    // gallery's controller and not through the property view. The cast gives null if another
    // gallery is showing.
    auto* panel = dynamic_cast<CutoutGalleryViewController*>(sidebar.galleryViewController());
    ASSERT_TRUE(panel) << "the cut-out styles' buttons";
    auto* cutout = dynamic_cast<CutoutTool*>(tools().currentBaseTool());
    ASSERT_TRUE(cutout && cutout->style());
    // Gives the tag of the first checked button, or -1 if none is checked. It captures by
    // reference, so after the variable panel is set again below it looks at the new panel's
    // buttons.
    const auto checked = [&] {
        for (const QAbstractButton* button : panel->cutoutButtons())
            if (button->isChecked())
                return button->property(CutoutGalleryViewController::kTagProperty).toInt();
        return -1;
    };
    EXPECT_EQ(checked(), 0) << "the tool's first style, a horizontal strip, is on";
    // The click has to change the tool's style, not just the button: the two checks that follow
    // read the direction and the effect from the tool itself.
    panel->cutoutButtons()[6]->click();
    EXPECT_EQ(cutout->style()->direction(), quint64(CutoutStyle::Vertical));
    EXPECT_EQ(cutout->style()->effectStyle(), quint64(CutoutStyle::Shark));
    // The panel made again for the tool shows the style it now has.
    tools().setToolType(int(ShapeGraphic::ToolArrow));
    sidebar.refreshViewControllersForCurrentTool();
    tools().setToolType(int(ShapeGraphic::ToolCutOut));
    sidebar.refreshViewControllersForCurrentTool();
    // The pointer is fetched again because the refreshes replaced the gallery; the old one must
    // not be used after them. Tag 6 in the new panel can come only from the style the tool kept,
    // since the new buttons were not clicked.
    panel = dynamic_cast<CutoutGalleryViewController*>(sidebar.galleryViewController());
    ASSERT_TRUE(panel);
    EXPECT_EQ(checked(), 6);
}

// The frame is worked out in three steps: put right of the selection, moved to its left if the
// right edge doesn't allow it, then kept 10 inside the area. The last check takes a panel 300 wide
// in an area of 200: the far bound is 190, so x becomes 190 - 300 = -110, where the near bound
// would have given 10.
TEST(FloatyPlacement, ThePanelSitsAboveRightOfTheSelectionAndFlipsBeforeTheRightEdge) {
    const QRectF panel(0, 0, 120, 30);
    // Traced for the 120 by 30 panel: the first row's selection ends at x 300, so x is 308, and y
    // is 300 - 30 - 8 = 262. Near the right edge, 858 + 120 = 978 passes 900, so x becomes 750 - 8
    // - 120 = 622. At the top, 45 - 38 = 7 is raised to 40 + 10 = 50. The wide selection would
    // flip to -428 and is brought back to 10.
    struct Row {
        const char* what;
        QRectF selection;
        QRectF scrollArea;
        QPointF expected;
    } rows[] = {
        {"room on the right: 8 right of it, 8 above it",
         {200, 300, 100, 50},
         {0, 40, 1000, 700},
         {308, 262}},
        // The area starts at x 200: its right edge is at 900, not at its width 700.
        {"an area that does not start at 0", {600, 300, 100, 50}, {200, 40, 700, 700}, {708, 262}},
        {"near the right edge: left of it", {750, 300, 100, 50}, {200, 40, 700, 700}, {622, 262}},
        {"at the top: kept 10 inside", {200, 45, 100, 50}, {0, 40, 1000, 700}, {308, 50}},
        {"far left and flipped: kept 10 inside",
         {-300, 300, 1400, 50},
         {0, 40, 1000, 700},
         {10, 262}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const QRectF frame =
            FloatyController::computeFloatyFrame(panel, row.selection, row.scrollArea);
        EXPECT_EQ(frame.topLeft(), row.expected);
        // The panel is moved and not resized, also where it has to be pushed back inside the area.
        EXPECT_EQ(frame.size(), panel.size());
    }
    // A panel that does not fit: the far bound wins.
    EXPECT_EQ(FloatyController::constrainRect({0, 0, 300, 30}, {0, 0, 200, 200}, 10).x(), -110);
}

TEST_F(Panels, TheFloatingPanelShowsOnlyTheKeysEverySelectedObjectOffers) {
    // The selection is handed to this controller directly, without a canvas selection, so the test
    // covers the choice of keys alone.
    FloatyViewController floaty;
    floaty.setToolController(shared());
    const auto l = line(Color::rgb(1, 0, 0));
    auto poly = std::make_shared<RegularPolygonGraphic>(QPointF(100, 100));
    poly->updatePointsForRect(QRectF(100, 100, 50, 40));
    floaty.setSelectedObjects({l});
    EXPECT_TRUE(floaty.shownKeys().contains(QStringLiteral("strokeWidth")));
    EXPECT_TRUE(floaty.shownKeys().contains(QStringLiteral("firstHeadStyle")));
    // The keys shown are those the two objects have in common: the polygon has no line ends, so
    // "firstHeadStyle" drops out, while the outline colour, which both have, stays.
    floaty.setSelectedObjects({l, poly});
    EXPECT_FALSE(floaty.shownKeys().contains(QStringLiteral("firstHeadStyle")));
    EXPECT_TRUE(floaty.shownKeys().contains(QStringLiteral("strokeColor")));
    // No objects must give no keys. A plain "offered by all of them" test would hold for any key
    // when the list is empty, so this case needs its own check.
    floaty.setSelectedObjects({});
    EXPECT_TRUE(floaty.shownKeys().isEmpty());
}

} // namespace

TEST_F(Panels, TheTextFontPopUpsSetASelectedTextsFontInOneUndoStep) {
    tools().setToolType(ShapeGraphic::ToolText);
    auto text = std::make_shared<TextGraphic>(QPointF(40, 40));
    // The family is one that isn't installed. The pop-up must still name it as the text's font,
    // and not fall back to some family it does have.
    text->setFontName(QStringLiteral("No Such Family Qz"));
    canvas->addGraphicAndAddToSelected(text);
    QCoreApplication::processEvents();
    // Adding the text may leave undo steps of its own. They are cleared here so that the font
    // change is the one thing the counts at the end can see.
    undo().removeAllActions();
    auto panel = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    ASSERT_TRUE(panel);
    // The result is dropped, so the call is made for its effect: the view is asked for before the
    // pop-ups are read from the panel.
    panel->view();
    KRKPopUpButton* families = panel->fontFamilyPopUp();
    ASSERT_TRUE(families && panel->typefacePopUp());
    // The count may be larger than the number of families, since the pop-up may hold entries
    // besides them, such as one for a family that isn't installed.
    EXPECT_GE(families->count(), KRKFontMenuController::availableFamilies().size());
    panel->setSelectedObjects({text});
    EXPECT_EQ(families->titleOfSelectedItem(), "No Such Family Qz");
    const QString family = KRKFontMenuController::availableFamilies().first();
    const int index = families->findText(family);
    // In a Qt combo box, setting the index in code doesn't send activated, which stands for a
    // choice made by the user. The test sends it by hand after the index is set, so that the panel
    // sees a finished choice.
    families->setCurrentIndex(index);
    emit families->activated(index);
    // The families are compared, not the names, because a text stores the name of a font, which
    // need not be the same as the name of its family.
    EXPECT_EQ(KRKFontMenuController::familyOfFontName(text->fontName()), family);
    ASSERT_TRUE(undo().canUndo());
    undo().undo();
    EXPECT_EQ(text->fontName(), "No Such Family Qz");
    EXPECT_FALSE(undo().canUndo()) << "the font change was more than one undo step";
    // Panels of other tools have no font menu.
    tools().setToolType(ShapeGraphic::ToolArrow);
    EXPECT_EQ(ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared())
                  ->fontMenuController(),
              nullptr);
}

// The Text panel's alignment rows sit under a disclosure triangle: a press opens them in
// 0.2 s (the triangle turns down) and another closes them; a new panel starts as the last one
// was left, without animation. The buttons set the selected text's alignment and show it.
TEST_F(Panels, TheAlignmentAreaOpensUnderItsTriangleAndItsButtonsAlignTheSelectedText) {
    // The open or closed state lives in the user defaults and outlasts a panel. The key is removed
    // at the start so that the area begins closed whatever was stored before.
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    const QString key = QString::fromLatin1(ToolPropertyViewController::kShowAdvancedPropertiesKey);
    defaults.removeObjectForKey(key);
    tools().setToolType(ShapeGraphic::ToolText);
    auto text = std::make_shared<TextGraphic>(QPointF(40, 40));
    canvas->addGraphicAndAddToSelected(text);
    QCoreApplication::processEvents();
    auto panel = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    ASSERT_TRUE(panel);
    // The view has to be on screen for the later isVisible() check, which also needs the parents
    // to be shown. isHidden() asks just about the area itself, so it works for panels that are not
    // shown.
    panel->view()->show();
    QWidget* area = panel->advancedTextPropertiesView();
    QAbstractButton* triangle = panel->propertiesTriangle();
    ASSERT_TRUE(area && triangle) << "the Text panel has no advanced area";
    EXPECT_TRUE(panel->propertiesCollapsed());
    EXPECT_TRUE(area->isHidden());
    EXPECT_EQ(panel->triangleAngle(), 0);

    triangle->click();
    EXPECT_TRUE(area->isVisible()) << "the area shows from the start of its animation";
    // The end of the animation is awaited by both signs, the state and the angle, because one may
    // change before the other. The height and the stored key are checked after it, not halfway
    // through.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return !panel->propertiesCollapsed() && panel->triangleAngle() == -90; }));
    EXPECT_GT(area->height(), 0);
    EXPECT_TRUE(defaults.boolForKey(key));
    {
        // This second panel lives just for this block, beside the first one. No event is handled
        // between making it and checking it, so an angle of -90 means that it started open and
        // didn't turn.
        auto next =
            ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
        EXPECT_FALSE(next->propertiesCollapsed()) << "a new panel starts as the last was left";
        EXPECT_EQ(next->triangleAngle(), -90);
        EXPECT_FALSE(next->advancedTextPropertiesView()->isHidden());
    }

    // Left, centre, right, justified; top, middle, bottom.
    const auto horizontal = panel->horizontalAlignmentButtons();
    const auto vertical = panel->verticalAlignmentButtons();
    ASSERT_EQ(horizontal.size(), 4);
    ASSERT_EQ(vertical.size(), 3);
    Platform::Error error;
    // Reads the alignment from the tool controller, so the checks show that a click reached the
    // stored value and did not merely change the look of the button.
    const auto valueOf = [&](const char* name) {
        return tools().valueForKey(QLatin1String(name), &error).toULongLong();
    };
    horizontal[1]->click();
    // The number stored is not the button's place: the centre button at place 1 stores 2, and
    // further down the value 1 checks the button at place 2, the right one. For the vertical
    // buttons place 2 does store 2.
    EXPECT_EQ(valueOf("horizontalTextAlignment"), 2u);
    EXPECT_TRUE(horizontal[1]->isChecked());
    EXPECT_FALSE(horizontal[0]->isChecked());
    vertical[2]->click();
    EXPECT_EQ(valueOf("verticalAlignment"), 2u);
    EXPECT_TRUE(vertical[2]->isChecked());
    // An alignment set elsewhere (the Text menu) shows in the buttons.
    tools().setHorizontalAlignment(1);
    EXPECT_TRUE(horizontal[2]->isChecked());
    EXPECT_FALSE(horizontal[1]->isChecked());

    triangle->click();
    // Closing is awaited in the same way, since the area is hidden and the key is cleared as part
    // of an animated change.
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return panel->propertiesCollapsed() && panel->triangleAngle() == 0; }));
    EXPECT_TRUE(area->isHidden());
    EXPECT_FALSE(defaults.boolForKey(key));
    auto closed = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    EXPECT_TRUE(closed->propertiesCollapsed());

    // The Callout panel has the area too; a panel without text has none.
    tools().setToolType(ShapeGraphic::ToolCallout);
    EXPECT_TRUE(ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared())
                    ->propertiesTriangle());
    tools().setToolType(ShapeGraphic::ToolArrow);
    EXPECT_FALSE(ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared())
                     ->propertiesTriangle());
    // Leaves nothing stored, so a Text or Callout panel in a later test starts closed.
    defaults.removeObjectForKey(key);
}

TEST_F(Panels, ThePenSwitchStoresItsKeyAndTheStepButtonRestartsTheNumbering) {
    tools().setToolType(ShapeGraphic::ToolPen);
    auto pen = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    pen->view();
    KRKSwitch* vector = pen->createAsVectorSwitch();
    ASSERT_TRUE(vector);
    const QString key = QStringLiteral("BrushCreateAsVectorKey");
    // The starting state is whatever is stored, on or off, so the test compares the two instead of
    // expecting one of them.
    EXPECT_EQ(vector->isOn(), Platform::UserDefaults::standardUserDefaults().boolForKey(key));
    // Switching twice covers both directions whichever state came first: one of the two changes
    // stores true and the other false.
    vector->setOn(!vector->isOn());
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().boolForKey(key), vector->isOn());
    vector->setOn(!vector->isOn());
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults().boolForKey(key), vector->isOn());
    Platform::UserDefaults::standardUserDefaults().removeObjectForKey(key);

    tools().setToolType(ShapeGraphic::ToolStep);
    for (int i = 0; i < 3; ++i)
        canvas->addGraphic(
            tools().currentBaseTool()->createShapeGraphicAtPoint(QPointF(50 + 40 * i, 50)));
    // Makes sure the numbering has moved on after the three steps. Without this, a restart button
    // that does nothing would pass, because the next number would be "1" all along.
    ASSERT_NE(document->docData()->stepToolNextInc(), QStringLiteral("1"));
    auto step = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    step->view();
    ASSERT_TRUE(step->restartButton());
    step->restartButton()->click();
    EXPECT_EQ(document->docData()->stepToolNextInc(), QStringLiteral("1"));
}

TEST_F(Panels, TheShadowPickerSetsTheSelectedTextsShadowAndFollowsTheCalloutBody) {
    tools().setToolType(ShapeGraphic::ToolText);
    auto text = std::make_shared<TextGraphic>(QPointF(40, 40));
    // The shadow is taken off before the text is added, so the picker starts with none and the
    // first click can only set one.
    text->setShadow(std::nullopt);
    canvas->addGraphicAndAddToSelected(text);
    QCoreApplication::processEvents();
    auto panel = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    ASSERT_TRUE(panel);
    auto* picker = qobject_cast<ShadowPickerView*>(panel->controlForKey(QStringLiteral("shadow")));
    ASSERT_TRUE(picker) << "the Text panel has no shadow picker";
    EXPECT_TRUE(picker->controlEnabled());
    EXPECT_FALSE(picker->selectedShadow());
    // The top-left cell casts up and left; the text and its letters take it.
    picker->clickAtPoint({10, 50});
    // The shadow is optional, and the next line reads through it, so a missing one must end the
    // test here.
    ASSERT_TRUE(text->shadow());
    // Upwards is positive in these offsets: (-3, 3) is left and up, and the (3, -3) used below is
    // right and down.
    EXPECT_EQ(text->shadow()->offset(), QPointF(-3, 3));
    ASSERT_TRUE(text->fontShadow());
    EXPECT_EQ(text->fontShadow()->offset(), QPointF(-3, 3));
    // Clicking it again takes the shadow away.
    picker->clickAtPoint({10, 50});
    EXPECT_FALSE(text->shadow());
    // A shadow set elsewhere (a quick style, undo) shows in the picker.
    Platform::Error error;
    // The value goes in through the tool controller, past the picker. Both the selected text and
    // the picker must follow, so the panel has to listen for changes it didn't make.
    tools().setValue(QVariant::fromValue(ShadowPickerView::shadowWithOffset(3, -3, 3)),
                     QStringLiteral("shadow"), &error);
    ASSERT_TRUE(picker->selectedShadow());
    EXPECT_EQ(picker->selectedShadow()->offset(), QPointF(3, -3));
    EXPECT_EQ(text->shadow()->offset(), QPointF(3, -3));
    // A shape of the tool or the callout body is what the shadow falls from: a callout body
    // that draws no shape turns the picker off, one that does turns it on again.
    select({});
    // The text was deselected first, so the panel made next follows the Callout tool and not a
    // text that is still selected.
    tools().setToolType(ShapeGraphic::ToolCallout);
    auto callout =
        ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    auto* calloutShadow =
        qobject_cast<ShadowPickerView*>(callout->controlForKey(QStringLiteral("shadow")));
    auto* bodies =
        qobject_cast<StyleImagePicker*>(callout->controlForKey(QStringLiteral("bodyStyleNum")));
    ASSERT_TRUE(calloutShadow && bodies);
    // Stays -1 when no body in the picker's list lacks a shape. The checks that need such a body
    // are then left out, and just the ones with body 0 run.
    int withoutShape = -1;
    for (const StyleLists::CalloutBodyItem& item : StyleLists::calloutBodyItems()) {
        // A throwaway callout, not put on the canvas, tells whether a body number draws a shape,
        // so the test carries no list of numbers that could go out of date.
        CalloutGraphic probe(QPointF(0, 0), true);
        probe.setBodyStyleNum(item.bodyStyle);
        if (!probe.shouldDrawBody())
            withoutShape = item.bodyStyle;
    }
    // The signal is sent by hand with the same value, in the way a choice in the picker would
    // announce it.
    bodies->setStyleValue(0);
    emit bodies->styleValueChanged(0);
    EXPECT_TRUE(calloutShadow->controlEnabled());
    if (withoutShape >= 0) {
        bodies->setStyleValue(withoutShape);
        emit bodies->styleValueChanged(withoutShape);
        EXPECT_FALSE(calloutShadow->controlEnabled()) << "body " << withoutShape;
        bodies->setStyleValue(0);
        emit bodies->styleValueChanged(0);
        EXPECT_TRUE(calloutShadow->controlEnabled());
    }
    // The callout picker stores the body number its picture stands for, not its place.
    auto box = std::make_shared<CalloutGraphic>(QPointF(60, 60), true);
    box->setPoints({QPointF(60, 60), QPointF(160, 120)});
    canvas->addGraphic(box);
    select({box});
    // Works by place in the list, where the calls with setStyleValue above work by body number.
    // The two differ: place 0 holds body 13.
    const auto choose = [&](int index) {
        bodies->setCurrentIndex(index);
        emit bodies->activated(index);
    };
    choose(0);
    EXPECT_EQ(box->bodyStyleNum(), 13u);
    const QStringList names = [] {
        QStringList list;
        for (const StyleLists::CalloutBodyItem& item : StyleLists::calloutBodyItems())
            list.append(item.image);
        return list;
    }();
    // The place of body 0 is looked up by its picture's name, so the check doesn't depend on where
    // in the list it stands.
    choose(int(names.indexOf(QStringLiteral("Callout0Black"))));
    EXPECT_EQ(box->bodyStyleNum(), 0u);
}

// The fill well is there only for a tool that fills a shape, the outline well for one that
// draws an outline: a callout body without a shape turns both off, a shape without an outline
// (dash type -1) its outline well, and each comes back with the change that brought it.
TEST_F(Panels, TheFillAndOutlineWellsFollowTheCalloutBodyAndTheOutlinesDashType) {
    // The body of text alone is no picture of the picker (a text's own style): a quick style
    // or a theme gives it.
    int withoutShape = -1;
    // Goes through all body numbers, not through the picker's list as the shadow test does,
    // because a body without a shape need not be in that list.
    for (int number = 0; number < CalloutGraphic::kBodyNumberCount; ++number) {
        CalloutGraphic probe(QPointF(0, 0), true);
        probe.setBodyStyleNum(number);
        if (!probe.shouldDrawBody())
            withoutShape = number;
    }
    ASSERT_GE(withoutShape, 0) << "no callout body without a shape";
    // A step sets one key for a tool and gives the state the two wells must then have.
    struct Step {
        const char* name;
        qint64 toolType;
        const char* key;
        qint64 value;
        bool fill, outline;
    };
    // The steps build on one another and must stay in this order. The third puts a shape back, so
    // that the fourth, dash type -1, shows the outline well going off by itself while the fill
    // well stays on. The fifth brings the outline back.
    const Step steps[] = {
        {"a callout with a body", ShapeGraphic::ToolCallout, "bodyStyleNum", 0, true, true},
        {"a callout of text alone", ShapeGraphic::ToolCallout, "bodyStyleNum", withoutShape, false,
         false},
        {"a callout with a body again", ShapeGraphic::ToolCallout, "bodyStyleNum", 0, true, true},
        {"a callout without an outline", ShapeGraphic::ToolCallout, "lineStyle", -1, true, false},
        {"a callout with an outline", ShapeGraphic::ToolCallout, "lineStyle", 0, true, true},
        {"a shape with an outline", ShapeGraphic::ToolShape, "lineStyle", 0, true, true},
        {"a shape without an outline", ShapeGraphic::ToolShape, "lineStyle", -1, true, false},
        {"a shape with an outline again", ShapeGraphic::ToolShape, "lineStyle", 0, true, true},
    };
    std::unique_ptr<ToolPropertyViewController> panel;
    // No step has this tool type, so the first step makes a panel.
    qint64 shownTool = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The panel is made again just when the tool changes. Within one tool the same panel lives
        // on, so its wells have to follow the change of value; a new panel for each step would
        // merely show that a panel starts out right.
        if (step.toolType != shownTool) {
            tools().setToolType(step.toolType);
            panel =
                ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
            ASSERT_TRUE(panel);
            shownTool = step.toolType;
        }
        // As a quick style or the floating panel's outline pop-up sets them.
        Platform::Error error;
        tools().setValue(QVariant(step.value), QLatin1String(step.key), &error);
        QWidget* fill = panel->controlForKey(QStringLiteral("fillColor"));
        QWidget* outline = panel->controlForKey(QStringLiteral("strokeColor"));
        // Both wells must exist in all the states: a well that doesn't apply is turned off, not
        // taken out of the panel.
        ASSERT_TRUE(fill && outline);
        EXPECT_EQ(fill->isEnabled(), step.fill);
        EXPECT_EQ(outline->isEnabled(), step.outline);
    }
    // The styles go back to their defaults for the tests after this one.
    for (const char* key : {"CalloutToolSettingsKey", "PolygonToolSettingsKey"})
        Platform::UserDefaults::standardUserDefaults().removeObjectForKey(QLatin1String(key));
    // Removing the keys changes what is stored but not the tools in memory, which outlive this
    // test. Loading again makes them drop the values set by the steps.
    for (const auto& tool : ToolController::listOfTools())
        tool->loadSettings();
}

// The callout bodies' pop-up opens from the top of the panel, the long list in view.
TEST_F(Panels, TheCalloutBodyPopUpOpensFromThePanelsTop) {
    tools().setToolType(ShapeGraphic::ToolCallout);
    auto panel = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    ASSERT_TRUE(panel);
    panel->view()->resize(320, 600);
    panel->view()->show();
    // Lets the layout run, so that the picker has its final place before y() is read.
    QCoreApplication::processEvents();
    auto* bodies =
        qobject_cast<StyleImagePicker*>(panel->controlForKey(QStringLiteral("bodyStyleNum")));
    ASSERT_TRUE(bodies);
    // Were the picker at the very top, the offset would be 0 and the next check would say nothing.
    EXPECT_GT(bodies->y(), 0);
    // The offset is counted from the picker itself, so it has to undo the picker's own distance
    // from the top: a picker at y 120 needs -120.
    EXPECT_EQ(bodies->popupVerticalOffset(), -bodies->y());
    // The other pickers open where they are.
    tools().setToolType(ShapeGraphic::ToolShape);
    auto shapes = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    auto* style = qobject_cast<StyleImagePicker*>(shapes->controlForKey(QStringLiteral("style")));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->popupVerticalOffset(), 0);
}

TEST_F(Panels, ATextWithoutATextOutlineColourTakesItsOutlineColourWhenItsPanelBinds) {
    // The first row has an outline colour to take over. The second has none, and black must come
    // out, so the panel needs a fallback for a text with neither colour.
    struct Row {
        const char* name;
        std::optional<Color> outline;
        Color expected;
    } rows[] = {{"outline colour", Color::rgb(1, 0, 0), Color::rgb(1, 0, 0)},
                {"no outline colour", std::nullopt, Color::rgb(0, 0, 0)}};
    tools().setToolType(ShapeGraphic::ToolText);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto text = std::make_shared<TextGraphic>(QPointF(40, 40));
        Platform::Error error;
        // An empty QVariant takes the colour away, which is how the second row gets a text without
        // an outline colour.
        text->setValue(row.outline ? QVariant::fromValue(*row.outline) : QVariant(),
                       QStringLiteral("strokeColor"), &error);
        text->setValue(QVariant(), QStringLiteral("fontStrokeColor"), &error);
        // Blue is neither of the expected colours, red and black, so a text outline wrongly taken
        // from the font colour would show.
        const Color fontColour = Color::rgb(0, 0, 1);
        text->setFontColor(fontColour);
        // Shows that the colour is still missing at this point. What is found further down must
        // then have come from selecting the text or from making its panel.
        ASSERT_FALSE(text->fontStrokeColor());
        canvas->addGraphic(text);
        // The text has to be selected before the panel is made, since the panel binds to the
        // selection it finds.
        select({text});
        auto panel =
            ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
        ASSERT_TRUE(panel);
        ASSERT_TRUE(text->fontStrokeColor());
        EXPECT_EQ(text->fontStrokeColor()->toQColor(), row.expected.toQColor());
        // Only the text outline is filled in.
        ASSERT_TRUE(text->fontColor());
        EXPECT_EQ(text->fontColor()->toQColor(), fontColour.toQColor());
        // The text stays on the canvas but leaves the selection, so the next row starts without
        // it.
        select({});
    }
}

TEST_F(Panels, TheFillEyedropperPicksFromAFrozenGrabAndItsPickBecomesTheFillColour) {
    tools().setToolType(ShapeGraphic::ToolFill);
    auto panel = ToolPropertyPanels::propertiesViewController(tools().currentBaseTool(), shared());
    ASSERT_TRUE(panel && panel->eyedropperButton());
    EXPECT_FALSE(panel->eyedropper()) << "made before its first use";
    auto* well = qobject_cast<StyleColorWell*>(panel->controlForKey(QStringLiteral("strokeColor")));
    ASSERT_TRUE(well);
    panel->eyedropperButton()->click();
    CPEyedropper* eyedropper = panel->eyedropper();
    // The picker is made by the press and then kept, which the comparison of pointers after the
    // second press checks.
    ASSERT_TRUE(eyedropper);
    // A second press opens the same picker again.
    panel->eyedropperButton()->click();
    EXPECT_EQ(panel->eyedropper(), eyedropper);
    // Giving up leaves the well as it was and closes the picker.
    const QColor before = well->color();
    // The test calls the function that takes the picker's result directly, so no real click on the
    // screen is needed. An empty value stands for giving up.
    panel->magnifierColorSelected(std::nullopt);
    EXPECT_EQ(well->color(), before);
    EXPECT_FALSE(eyedropper->isShowing());
    // A pick is the Fill tool's colour.
    panel->eyedropperButton()->click();
    panel->magnifierColorSelected(QColor(12, 200, 34));
    EXPECT_EQ(well->color(), QColor(12, 200, 34));
    // The Fill tool keeps its colour under "strokeColor", the same key as an outline colour.
    // Reading it from the tool shows that the pick changed more than the well.
    EXPECT_EQ(tools()
                  .currentBaseTool()
                  ->settingForKey(QStringLiteral("strokeColor"))
                  .value<Color>()
                  .toQColor(),
              QColor(12, 200, 34));
    EXPECT_FALSE(eyedropper->isShowing());
    // Outside every screen there is no colour.
    EXPECT_FALSE(eyedropper->colorAtGlobalPoint(QPoint(-100000, -100000)));
}

TEST_F(Panels, ChoosingAToolWhileTheEffectsPanelShowsShowsThePropertiesAfterTheEvent) {
    // These two stand in for the window: the query reads the first, and the handler clears it as a
    // real switch to the properties would. Both functions hold references to these locals and have
    // to be taken out before the test returns.
    bool effectsShown = true;
    int shown = 0;
    ToolController::setEffectsViewVisibleQuery([&] { return effectsShown; });
    ToolController::setShowPropertiesViewHandler([&] {
        ++shown;
        effectsShown = false;
    });
    tools().setToolType(ShapeGraphic::ToolShape);
    // At this point the query would answer true, so a check made during the switch would already
    // have counted one.
    EXPECT_EQ(shown, 0) << "the check waits for the switch to end";
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // With the properties shown nothing happens.
    tools().setToolType(ShapeGraphic::ToolArrow);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    // The same tool again still brings the properties back.
    effectsShown = true;
    // The tool doesn't change here, so the check must not depend on a change of tool type.
    tools().setToolType(ShapeGraphic::ToolArrow);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
    // A window gone before the check is not called.
    effectsShown = true;
    tools().setToolType(ShapeGraphic::ToolShape);
    // The handler goes away after the check was set up but before it runs. The check must look the
    // handler up when it runs and accept that there is none.
    ToolController::setShowPropertiesViewHandler({});
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 2);
    // The query still refers to a local variable of this test, so it must not stay in place for
    // later ones.
    ToolController::setEffectsViewVisibleQuery({});
}

TEST_F(Panels, TheFontPanelsUnderlineGivesTheSelectedTextsAttributesToTheWholeTextInOneUndoStep) {
    tools().setToolType(ShapeGraphic::ToolText);
    auto text = std::make_shared<TextGraphic>(QPointF(40, 40));
    // Starts from the attributes that the text itself gives, so the two runs differ in nothing but
    // the strikethrough added to the second.
    QVariantMap first = text->currentTextAttributesFromGraphicProperties();
    Platform::AttributedString mixed(QStringLiteral("Hi"), first);
    QVariantMap second = first;
    second.insert(QStringLiteral("NSStrikethrough"), qint64(1));
    mixed.append(QStringLiteral(" there"), second);
    text->setCurrentText(mixed);
    canvas->addGraphic(text);
    select({text});
    // Setting up and adding the text may be undoable too; clearing the list makes the undo below
    // take back the click and nothing else.
    undo().removeAllActions();
    tools().orderFrontFontPanel();
    FontPanel* panel = FontPanel::sharedFontPanel(false);
    ASSERT_TRUE(panel);
    // A click turns the box over, so it has to start unchecked for the click to mean "underline".
    EXPECT_FALSE(panel->underlineBox()->isChecked());
    panel->underlineBox()->click();
    // The first character's attributes, underlined, cover the whole text.
    const Platform::AttributedString& changed = text->currentText();
    EXPECT_EQ(changed.string(), QStringLiteral("Hi there"));
    // "Hi" takes places 0 and 1 and " there" takes 2 to 7, so 0 and 5 look into the two former
    // runs. At 5 the strikethrough must be gone, because the attributes of the first character
    // replaced those of the second run. A missing attribute reads as 0.
    for (const qsizetype at : {qsizetype(0), qsizetype(5)}) {
        EXPECT_EQ(changed.attributesAt(at).value(QStringLiteral("NSUnderline")).toLongLong(), 1)
            << at;
        EXPECT_EQ(changed.attributesAt(at).value(QStringLiteral("NSStrikethrough")).toLongLong(), 0)
            << at;
    }
    // One undo has to bring back the mixed attributes, not just take the underline away: the
    // strikethrough at place 5 is there again.
    undo().undo();
    EXPECT_EQ(
        text->currentText().attributesAt(5).value(QStringLiteral("NSStrikethrough")).toLongLong(),
        1);
    EXPECT_FALSE(undo().canUndo()) << "more than one undo step";
    // Two texts have no one text: nothing changes.
    auto other = std::make_shared<TextGraphic>(QPointF(140, 40));
    // The second text has no strikethrough either, so with both selected a value of 1 in one of
    // them could come just from the click.
    other->setCurrentText(Platform::AttributedString(QStringLiteral("B"), first));
    canvas->addGraphic(other);
    select({text, other});
    panel->strikethroughBox()->click();
    EXPECT_EQ(
        text->currentText().attributesAt(0).value(QStringLiteral("NSStrikethrough")).toLongLong(),
        0);
    EXPECT_EQ(
        other->currentText().attributesAt(0).value(QStringLiteral("NSStrikethrough")).toLongLong(),
        0);
    // The font panel is shared and outlives the test, so it is put away here.
    panel->hide();
}

// The Selection and Magic Wand panels: the snapping section's heights and the warning box, the
// shape buttons, the fill type per tool and its help, and the tolerance applied on release.
class SelectionPanels : public Panels {
protected:
    // The keys are removed before a test makes its first panel, so the panels start from the
    // values that apply when nothing is stored. A test that wants a stored value sets it
    // afterwards and then makes the panel.
    void SetUp() override {
        Panels::SetUp();
        for (const char* key :
             {ShapeSelectionTool::kSelectionShapeKey, ShapeSelectionTool::kAutoFillTypeKey,
              ShapeSelectionTool::kSnappingEnabledKey, WandSelectionTool::kAutoFillTypeKey,
              WandSelectionTool::kGlobalColorKey, WandSelectionTool::kToleranceKey})
            defaults().removeObjectForKey(QString::fromLatin1(key));
    }
    static Platform::UserDefaults& defaults() {
        return Platform::UserDefaults::standardUserDefaults();
    }
    // The tool is made active first, because the panel belongs to the active tool and the tests go
    // on to reach that tool through the controller. The caller owns the panel, and several can
    // live at once.
    std::unique_ptr<ShapeSelectionToolPropertyViewController> selectionPanel() {
        tools().setToolType(ShapeGraphic::ToolSelection);
        return std::make_unique<ShapeSelectionToolPropertyViewController>(shared());
    }
    std::unique_ptr<WandToolPropertyViewController> wandPanel() {
        tools().setToolType(ShapeGraphic::ToolMagicWand);
        return std::make_unique<WandToolPropertyViewController>(shared());
    }
    // Sets the warning on the active tool and not on a panel, so a panel must learn of it by
    // notice. It needs the panel's tool to be still active.
    void raiseWarning(bool on) { tools().currentBaseTool()->setShowLowToleranceWarning(on); }
};

TEST_F(SelectionPanels, TheSnappingSectionsHeightFollowsTheSwitchAndTheWarning) {
    const auto panel = selectionPanel();
    ASSERT_TRUE(panel->snappingModeSwitch());
    EXPECT_FALSE(panel->snappingModeSwitch()->isOn()) << "no stored snapping reads as off";
    // The section has three heights: 49 with snapping off, 86 with it on, and 151 with it on and
    // the warning showing, which leaves 65 for the warning.
    EXPECT_EQ(panel->snappingSection()->maximumHeight(), 49);
    raiseWarning(true);
    EXPECT_EQ(panel->snappingSection()->maximumHeight(), 49) << "off stays 49 with the warning";
    // The warning was raised while the switch was off, so switching on must take the present state
    // of the warning into account and go straight to 151.
    panel->snappingModeSwitch()->click();
    EXPECT_TRUE(
        defaults().boolForKey(QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey)));
    EXPECT_EQ(panel->snappingSection()->maximumHeight(), 151);
    EXPECT_FALSE(panel->orangeWarningBoxSmall()->isHidden());
    raiseWarning(false);
    EXPECT_EQ(panel->snappingSection()->maximumHeight(), 86)
        << "the tool controller's notice reached the panel";
    EXPECT_TRUE(panel->orangeWarningBoxSmall()->isHidden());

    // A warning of 100 characters keeps the small box; 101 move to the large one.
    for (const auto& [length, large] : {std::pair{100, false}, std::pair{101, true}}) {
        // Snapping is still stored as on from the click above, so the new panel can show the
        // warning.
        const auto other = selectionPanel();
        other->selectionToleranceWarningText()->setText(QString(length, QLatin1Char('w')));
        // The tool may still carry the warning from the panel before. Taking it back first makes
        // the next call a real change, and the box is then chosen with the new text in place.
        raiseWarning(false);
        raiseWarning(true);
        EXPECT_EQ(!other->orangeWarningBoxLarge()->isHidden(), large) << length;
        EXPECT_EQ(!other->orangeWarningBoxSmall()->isHidden(), !large) << length;
    }
}

TEST_F(SelectionPanels, TheShapeButtonsChooseTheStoredShape) {
    {
        const auto panel = selectionPanel();
        EXPECT_TRUE(panel->shapeButton(SelectionGraphic::RectangleShape)->isChecked())
            << "nothing stored: rectangle";
        panel->shapeButton(SelectionGraphic::PolygonShape)->click();
        EXPECT_EQ(
            defaults().integerForKey(QString::fromLatin1(ShapeSelectionTool::kSelectionShapeKey)),
            4);
        // These are the shapes that have a button; 2 is left out because it has none. Besides the
        // chosen 4, the others must give up both their check and their highlight.
        for (quint32 shape : {0u, 1u, 3u, 4u}) {
            EXPECT_EQ(panel->shapeButton(shape)->isChecked(), shape == 4) << shape;
            EXPECT_EQ(!panel->shapeHighlight(shape)->isHidden(), shape == 4) << shape;
        }
        // The cast is unchecked and relies on selectionPanel() having made the Selection tool
        // active.
        EXPECT_TRUE(
            static_cast<ShapeSelectionTool*>(tools().currentBaseTool())->shouldDrawOnClick());
    }
    // The rectangle is what an empty store gives, not a fallback for a value without a button:
    // with 2 stored, no button may be checked, the rectangle's included.
    defaults().setInteger(2, QString::fromLatin1(ShapeSelectionTool::kSelectionShapeKey));
    const auto panel = selectionPanel();
    for (quint32 shape : {0u, 1u, 3u, 4u})
        EXPECT_FALSE(panel->shapeButton(shape)->isChecked())
            << "a stored wand shape chooses no button";
}

TEST_F(SelectionPanels, EachToolKeepsItsFillTypeAndTheChosenSegmentExplainsItself) {
    {
        const auto panel = selectionPanel();
        // The segments are pressed with mouse events sent to their buttons, so the view is shown
        // first.
        panel->view()->show();
        KRKSegmentedControl* control = panel->segmentedAutoFillControl();
        EXPECT_EQ(control->selectedSegment(), 0);
        // Segment 0 is already the chosen one. Pressing it again must still bring up its help, so
        // the help can't depend on the selection changing.
        QTest::mouseClick(control->findChildren<QAbstractButton*>().value(0), Qt::LeftButton);
        ASSERT_TRUE(panel->messagePopover()) << "the chosen segment shows its help";
        KRKPopover* first = panel->messagePopover();
        EXPECT_EQ(
            defaults().integerForKey(QString::fromLatin1(ShapeSelectionTool::kAutoFillTypeKey)), 0);
        QTest::mouseClick(control->findChildren<QAbstractButton*>().value(0), Qt::LeftButton);
        // The pointer is the same as before, so the popover already open is used again.
        EXPECT_EQ(panel->messagePopover(), first) << "a second help while one shows";
        QTest::mouseClick(control->findChildren<QAbstractButton*>().value(1), Qt::LeftButton);
        EXPECT_EQ(control->selectedSegment(), 1);
        EXPECT_EQ(
            defaults().integerForKey(QString::fromLatin1(ShapeSelectionTool::kAutoFillTypeKey)), 1);
    }
    const auto wand = wandPanel();
    // The Selection tool has just stored 1 under its own key, so a wand that read that key would
    // show 1 here.
    EXPECT_EQ(wand->segmentedAutoFillControl()->selectedSegment(), 0) << "the wand's own fill type";
    EXPECT_FALSE(wand->globalColorSwitch()->isOn());
    wand->globalColorSwitch()->click();
    EXPECT_TRUE(defaults().boolForKey(QString::fromLatin1(WandSelectionTool::kGlobalColorKey)));
    // A new Selection panel still finds 1, so making the wand's panel and using it left the other
    // tool's fill type alone.
    EXPECT_EQ(selectionPanel()->segmentedAutoFillControl()->selectedSegment(), 1);
}

TEST_F(SelectionPanels, DraggingTheToleranceRecomputesTheWandSelectionsOnlyOnRelease) {
    // White on the left, then stripes 10 pixels wide, each 25 levels darker.
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // The white reaches from x 0 to 99. Stripe 1 covers x 100 to 109 with level 230, and stripe 10
    // covers 190 to 199 with level 5, so a wider tolerance can take in more stripes and widen the
    // selection.
    image.fill(Qt::white);
    for (int k = 1; k <= 10; ++k)
        for (int x = 90 + 10 * k; x < 100 + 10 * k; ++x)
            for (int y = 0; y < 100; ++y)
                image.setPixelColor(x, y, QColor(255 - 25 * k, 255 - 25 * k, 255 - 25 * k));
    // The bitmap and the canvas are both 200 by 100, so a width measured on the selection's path
    // can be read as a number of pixels.
    document->setBackgroundImageRep(Platform::Bitmap(image, QSizeF(200, 100)));
    document->setCanvasSize({200, 100});
    const auto panel = wandPanel();
    QSlider* slider = panel->toleranceSlider();
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->value(), 20);
    ObjectRef made;
    // The point (20, 50) is in the white part. The callback puts the selection on the canvas as
    // well as keeping it, because changing the tolerance has to find it there.
    tools().createGraphicForActiveToolAtPoint({20, 50}, false, [&](const ObjectRef& o) {
        made = o;
        canvas->addSelectionGraphic(o);
    });
    const auto selection = std::dynamic_pointer_cast<SelectionGraphic>(made);
    ASSERT_TRUE(selection);
    const double before = selection->srcPath()->bounds().width();
    // Counted after the selection was made, so that just the steps added by the recomputations
    // would show.
    const int undoSteps = document->undoManager()->undoCount();
    // Holds the slider as a mouse would, so the change of value that follows counts as part of a
    // drag.
    slider->setSliderDown(true);
    slider->setValue(95);
    EXPECT_EQ(selection->srcPath()->bounds().width(), before) << "recomputed while dragged";
    // The tool takes the new tolerance at once, while dragging; it's the recomputing of the
    // selection that waits.
    EXPECT_DOUBLE_EQ(static_cast<WandSelectionTool*>(tools().currentBaseTool())->wandTolerance(),
                     95);
    slider->setSliderDown(false); // the release
    const double released = selection->srcPath()->bounds().width();
    EXPECT_NE(released, before) << "not recomputed on release";
    // A key applies at once: 0 keeps the white alone.
    QTest::keyClick(slider, Qt::Key_Home);
    // The Home key goes to the slider's minimum. The slider isn't held now, so there is no release
    // to wait for.
    EXPECT_EQ(slider->value(), 0);
    // At tolerance 0 the first stripe, 25 levels darker, is out, which leaves the white from x 0
    // to 99.
    EXPECT_EQ(selection->srcPath()->bounds().width(), 100);
    EXPECT_EQ(document->undoManager()->undoCount(), undoSteps)
        << "the recomputation made undo entries";
}

TEST_F(SelectionPanels, TheSnappingToleranceRefinesTheSnappedSelectionsOnReleaseOnly) {
    // Stored before the panel is made, so that it comes up with snapping already on.
    defaults().setBool(true, QString::fromLatin1(ShapeSelectionTool::kSnappingEnabledKey));
    const auto panel = selectionPanel();
    auto selection = std::make_shared<SelectionGraphic>(QPointF(20, 20));
    // The corner points and the source path describe the same rectangle, 100 by 60 from (20, 20),
    // so the selection is consistent before it is refined.
    selection->setPoints({{20, 20}, {120, 80}});
    selection->setSrcPath(Platform::BezierPath::withRect(QRectF(20, 20, 100, 60)));
    // Snapping is a state of the selection too, apart from the stored setting; this marks it as
    // one to refine when the tolerance changes.
    selection->setSnappingEnabled(true);
    canvas->addSelectionGraphic(selection);
    QSlider* slider = panel->toleranceSlider();
    slider->setSliderDown(true);
    slider->setValue(60);
    // The progress window serves as the sign that refining has begun: there is none while it isn't
    // running.
    EXPECT_FALSE(ShapeSelectionTool::snappingProgressWindow()) << "refined while dragged";
    slider->setSliderDown(false);
    // This looks right after the release, before events are handled, so the window has to be there
    // as soon as the work starts.
    EXPECT_TRUE(ShapeSelectionTool::snappingProgressWindow()) << "not refined on release";
    // The work ends later, while events are being handled, and the window goes away with it. The
    // limit of 20 seconds leaves room for a slow machine.
    EXPECT_TRUE(TestSupport::waitUntil([] { return !ShapeSelectionTool::snappingProgressWindow(); },
                                       std::chrono::seconds(20)));
    // A window that closed isn't enough: the refining must also have left a snapped path on the
    // selection.
    EXPECT_TRUE(selection->snapPath().has_value());
}
