// The effects' settings panels as a program shows them: built off screen, shown and hidden,
// their controls moved and their effects changed from outside.
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/Panels/EdgeControlView.h"
#include "Common/Effects/Panels/EffectPreview.h"
#include "Common/Effects/Panels/EffectPropertyPanels.h"
#include "Common/Effects/ShadowEffect.h"
#include "Common/VistrelCommon/Controls/ShadowPickerView.h"
#include "Libraries/KorvaneKit/KRKColorWell.h"
#include "Libraries/KorvaneKit/KRKFontMenuController.h"
#include "Libraries/KorvaneKit/KRKPopUpButton.h"
#include "Libraries/KorvaneKit/KRKSwitch.h"

#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The centre of a side's bar in the control's y-up coordinates.
QPointF barCentre(const EdgeControlView& view, quint32 side) {
    // Each point lies 5 units in from its edge, halfway along the side. As y grows upwards, the
    // top bar is near H and the bottom bar near 0, the reverse of Qt's widget coordinates.
    const qreal W = view.width(), H = view.height();
    switch (side) {
    case EdgeControlView::Left:
        return {5, H / 2};
    case EdgeControlView::Right:
        return {W - 5, H / 2};
    case EdgeControlView::Top:
        return {W / 2, H - 5};
    default:
        return {W / 2, 5};
    }
}

// Builds a panel for the effect, shows it and hands it to the caller, who owns it. With
// previewHidden the preview is hidden before the show, so it is not given the effect and adds no
// observations or redraws to what a test counts.
template <typename Panel>
std::unique_ptr<Panel> shownPanel(const EffectRef& effect, bool previewHidden = true) {
    auto panel = std::make_unique<Panel>(effect);
    if (previewHidden)
        panel->setEffectPreviewHidden(true);
    // Does nothing when hiding the preview has already loaded the view.
    panel->view();
    panel->show();
    return panel;
}

} // namespace

// Drives the side picker by points in its own y-up coordinates, then by a real mouse event, and
// last by setting the value directly. The expected numbers show the bits: left is 1, right 2, top
// 4 and bottom 8.
TEST(EdgeControlView, ClicksToggleTheSideUnderThePointAndTheValueKeepsOnlyTheFourSides) {
    EdgeControlView view;
    // Called by hand because no panel loads the view here.
    view.awakeFromNib();
    ASSERT_EQ(view.sidesPathParts().size(), 4);
    // 10 is 2 + 8, so the right and bottom sides start out chosen.
    view.setCtrlEdgeEffectsSides(10);
    struct Step {
        std::optional<quint32> side; // none: the centre
        quint32 expected;
    };
    // The steps build on each other: 10 gains left (11), loses it (10), gains top (14), ignores
    // the centre (14), loses top (10), loses bottom (2) and loses right (0).
    for (const Step& step :
         {Step{EdgeControlView::Left, 11}, Step{EdgeControlView::Left, 10},
          Step{EdgeControlView::Top, 14}, Step{std::nullopt, 14}, Step{EdgeControlView::Top, 10},
          Step{EdgeControlView::Bottom, 2}, Step{EdgeControlView::Right, 0}}) {
        const QPointF at = step.side ? barCentre(view, *step.side)
                                     : QPointF(view.width() / 2.0, view.height() / 2.0);
        view.clickAtPoint(at);
        EXPECT_EQ(view.ctrlEdgeEffectsSides(), step.expected) << at.x() << "," << at.y();
    }
    // A press through Qt's y-down coordinates lands on the same bar.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(view.width() / 2, 4));
    EXPECT_EQ(view.ctrlEdgeEffectsSides(), 4u);
    // Only the low four bits are kept: 0x1F is 16 + 15 and reads back as 15, while 0x30 has none
    // of the four and reads back as 0.
    for (const auto& [given, read] : std::initializer_list<std::pair<quint32, quint32>>{
             {15, 15}, {0, 0}, {0x1F, 15}, {0x30, 0}}) {
        view.setCtrlEdgeEffectsSides(given);
        EXPECT_EQ(view.ctrlEdgeEffectsSides(), read) << given;
    }
    // Setting the value in code has to select the drawn parts as well, not just store the number.
    view.setCtrlEdgeEffectsSides(15);
    for (const auto& part : view.sidesPathParts())
        EXPECT_TRUE(part->isSelected());
}

// Checks that the style number, the menu and the picture at the centre agree, also for a title the
// menu does not have and a style number without a picture.
TEST(EdgeEffectControlView, TheStyleMenuSetsTheStyleAndTheCentreShowsIt) {
    EdgeEffectControlView view;
    view.awakeFromNib();
    // Composed the same way as the view's own picture, so that the two can be compared pixel by
    // pixel after the selection below.
    const QImage torn = EdgeEffectControlView::createImageForButtonImage(
        EdgePanelArtwork::imageNamed(QStringLiteral("Edge_Torn_Light")), view.tornTitle());
    EXPECT_EQ(torn.size(), QSize(71, 41));
    ASSERT_EQ(view.popupButtonMenu()->actions().size(), 3);
    QStringList titles;
    for (QAction* item : view.popupButtonMenu()->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{"Wave", "Shark", "Torn"}));
    // The third item, "Torn", gives style 2: the styles count from 0 in the order of the menu.
    view.popupMenuSelection(view.popupButtonMenu()->actions().at(2));
    EXPECT_EQ(view.ctrlEdgeEffectStyle(), 2u);
    EXPECT_EQ(view.curEffectTypeImage(), torn);
    EXPECT_FALSE(view.centerButton()->icon().isNull());
    // This action is not one of the menu's, so selecting it has to leave the style at 2.
    QAction other(QStringLiteral("Zigzag"));
    view.popupMenuSelection(&other);
    EXPECT_EQ(view.ctrlEdgeEffectStyle(), 2u);
    // A number beyond the three styles is stored as given, but it has no picture, so both the
    // image and the button's icon become empty.
    view.setCtrlEdgeEffectStyle(3);
    EXPECT_EQ(view.ctrlEdgeEffectStyle(), 3u);
    EXPECT_TRUE(view.curEffectTypeImage().isNull());
    EXPECT_TRUE(view.centerButton()->icon().isNull());
    for (const char* name :
         {"EdgeButton_Left_Off", "EdgeButton_Bottom_On", "EdgeButton_Middle_Off", "Edge_Wave_Dark"})
        EXPECT_FALSE(EdgePanelArtwork::imageNamed(QLatin1String(name)).isNull()) << name;
    // An unknown name yields a null image and no failure, so callers can test for it with isNull.
    EXPECT_TRUE(EdgePanelArtwork::imageNamed(QStringLiteral("Edge_Zigzag_Light")).isNull());
}

// Uses the effect's observation count to see the bindings come and go, and checks in both
// directions that values pass while the panel is shown and stop when it is hidden.
TEST(EffectPanels, BindingsExistOnlyWhileShownAndCarryChangesBothWays) {
    Effects::registerAll();
    const auto border = std::make_shared<BorderEffect>();
    // The count before any panel exists; hiding has to bring it back to exactly this number, or an
    // observation has leaked.
    const int idle = border->observationCount();
    auto panel = std::make_unique<BorderEffectPropertiesViewController>(border);
    // Hides the preview so that its own observations do not enter the counts. This also loads the
    // view, and the next check shows that loading alone binds nothing.
    panel->setEffectPreviewHidden(true);
    EXPECT_EQ(border->observationCount(), idle);
    // The second round shows that a panel can be bound again after being hidden.
    for (int round = 0; round < 2; ++round) {
        panel->show();
        EXPECT_TRUE(panel->bindingsAreMade());
        const int bound = border->observationCount();
        EXPECT_GT(bound, idle);
        // In the second round the field still holds the 9 typed while hidden and the effect holds
        // 2. Reading 2 shows that binding loads the effect's value into the control and not the
        // other way round.
        EXPECT_EQ(panel->widthField()->value(), 2);
        panel->widthField()->setValue(6);
        EXPECT_EQ(border->borderWidth(), 6.0f);
        border->setValue(QVariant::fromValue(Platform::Color::fromQColor(QColor(200, 0, 0))),
                         QStringLiteral("effectColor"));
        EXPECT_EQ(panel->strokeColorWell()->color(), QColor(200, 0, 0));
        // Puts the width back to 2, so that the check after hiding can tell an edit of the field
        // from a change of the effect.
        border->setValue(2.0f, QStringLiteral("borderWidth"));
        EXPECT_EQ(panel->widthField()->value(), 2);
        panel->hide();
        EXPECT_EQ(border->observationCount(), idle) << round;
        // Hidden, the two sides no longer reach each other.
        panel->widthField()->setValue(9);
        EXPECT_EQ(border->borderWidth(), 2.0f);
        border->setValue(3.0f, QStringLiteral("borderWidth"));
        EXPECT_EQ(panel->widthField()->value(), 9);
        // Restores the 2 that the next round expects to find.
        border->setValue(2.0f, QStringLiteral("borderWidth"));
    }
    // Shown twice in a row, still one set of bindings.
    panel->show();
    const int once = border->observationCount();
    // The panel is already bound here. viewWillAppear removes the old bindings before making new
    // ones, so the count must not grow.
    panel->viewWillAppear();
    EXPECT_EQ(border->observationCount(), once);
    // An effect of another kind leaves a panel inert.
    const auto wrongKind = std::make_shared<BorderEffect>();
    const int before = wrongKind->observationCount();
    // A border effect in a shadow panel: the panel still loads and shows, but panelEffect is null,
    // so nothing is bound and the effect gains no observers.
    auto shadowPanel = shownPanel<ShadowEffectPropertiesViewController>(wrongKind);
    EXPECT_EQ(shadowPanel->bindingCount(), 0);
    EXPECT_EQ(wrongKind->observationCount(), before);
    auto infoPanel = shownPanel<CaptureInfoPropertiesViewController>(wrongKind);
    // The font menu is not set up either when the effect is of another class.
    EXPECT_EQ(infoPanel->fontMenuController(), nullptr);
    EXPECT_EQ(infoPanel->bindingCount(), 0);
}

// Checks the height arithmetic on three panels of different layouts, made through the table of
// panel makers.
TEST(EffectPanels, HidingThePreviewTakesItsStripOffThePanel) {
    for (const EffectRef& effect :
         {EffectRef(std::make_shared<BorderEffect>()), EffectRef(std::make_shared<EdgeEffect>()),
          EffectRef(std::make_shared<CaptureInfoEffect>())}) {
        // Made without a parent, so the unique_ptr is the only owner.
        std::unique_ptr<EffectSettingsBaseViewController> panel(
            EffectPanels::propertiesViewController(effect));
        ASSERT_TRUE(panel) << effect->className().toStdString();
        panel->view();
        const QRect preview = panel->effectPreview()->geometry();
        ASSERT_EQ(preview.height(), 120);
        // QRect::bottom() is y + height - 1, hence the extra 1 to get the true distance of 10 from
        // the edge.
        ASSERT_EQ(panel->height() - preview.bottom() - 1, 10);
        const int full = panel->height();
        panel->setEffectPreviewHidden(true);
        // 130 is the preview's height of 120 plus the margin of 10 below it; the margin above the
        // preview stays.
        EXPECT_EQ(panel->height(), full - 130);
        EXPECT_TRUE(panel->effectPreview()->isHidden());
        panel->setEffectPreviewHidden(false);
        // Showing the preview again does not give the height back.
        EXPECT_EQ(panel->height(), full - 130);
    }
    EXPECT_EQ(EffectPanels::xibName("FadeEffect"), "FadeEffectProperties");
    EXPECT_EQ(EffectPanels::propertiesViewControllerClassName("CaptureInfoEffect"),
              "CaptureInfoPropertiesViewController");
    // A null effect is accepted and simply has no panel.
    EXPECT_FALSE(EffectPanels::hasPanel(nullptr));
}

// Clicks parts of the shadow picker and follows the result to the offset controls and, through the
// binding, to the effect.
TEST(EffectPanels, TheShadowPickersCentreDimsAndDisablesTheOffset) {
    const auto shadow = std::make_shared<ShadowEffect>();
    auto panel = shownPanel<ShadowEffectPropertiesViewController>(shadow);
    ASSERT_EQ(panel->bindingCount(), 6);
    // A label without an opacity effect counts as fully opaque, so the check holds whether the
    // panel removes the effect or sets it to 1.
    const auto opacity = [&] {
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(panel->offsetLabel()->graphicsEffect());
        return dim ? dim->opacity() : 1.0;
    };
    EXPECT_TRUE(panel->offsetSlider()->isEnabled());
    const auto& parts = panel->shadowPicker()->parts();
    ASSERT_EQ(parts.size(), 9);
    // The centre part casts no offset; any direction brings the controls back.
    int centre = -1;
    // Finds the centre by its zero offset, so the test does not depend on the order of the parts.
    for (int i = 0; i < parts.size(); ++i)
        if (parts[i].shadow.offset().isNull())
            centre = i;
    ASSERT_GE(centre, 0);
    panel->shadowPicker()->clickAtPoint(parts[centre].path.boundingRect().center());
    EXPECT_FALSE(panel->offsetSlider()->isEnabled());
    EXPECT_FALSE(panel->offsetField()->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 0.5);
    // The pick must also have reached the effect, not just the controls.
    EXPECT_TRUE(shadow->valueForKey("effectShadowControlShadow")
                    .value<Platform::Shadow>()
                    .offset()
                    .isNull());
    // The next part, wrapping round at the end: with the centre at 8 this gives 8 + 1 = 9, and 9 %
    // 9 = 0. It cannot be the centre itself.
    const int direction = (centre + 1) % parts.size();
    panel->shadowPicker()->clickAtPoint(parts[direction].path.boundingRect().center());
    EXPECT_TRUE(panel->offsetSlider()->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    // Clicking the chosen part again chooses no shadow: dimmed as well.
    panel->shadowPicker()->clickAtPoint(parts[direction].path.boundingRect().center());
    EXPECT_FALSE(panel->offsetField()->isEnabled());
}

// Follows the custom text, a switch and the font menu between the panel and the effect.
TEST(EffectPanels, CaptureInformationTextReachesTheEffectAtEachKeystroke) {
    const auto info = std::make_shared<CaptureInfoEffect>();
    // Set before the panel exists, so finding it in the field shows that the panel loads the
    // effect's text.
    info->setCustomText(QStringLiteral("kept"));
    auto panel = shownPanel<CaptureInfoPropertiesViewController>(info);
    ASSERT_NE(panel->fontMenuController(), nullptr);
    EXPECT_EQ(panel->customText()->text(), "kept");
    // Compared with the effect's own value, so the test does not rely on the default of the
    // switch.
    EXPECT_EQ(panel->customText()->isEnabled(), info->valueForKey("shouldShowCustomText").toBool());
    panel->showCustomText()->setOn(true);
    EXPECT_TRUE(info->valueForKey("shouldShowCustomText").toBool());
    EXPECT_TRUE(panel->customText()->isEnabled());
    // Emptied before the observer is added, so that the clearing itself is not recorded in seen.
    panel->customText()->clear();
    QStringList seen;
    const auto token =
        info->observe("customText", Platform::KeyValueObservingNew,
                      [&](const Platform::KeyValueChange&) { seen << info->customText(); });
    QTest::keyClicks(panel->customText(), "Ab");
    // One entry per key: a panel that wrote only at the end of editing would give no "A".
    EXPECT_EQ(seen, (QStringList{"A", "Ab"}));
    // Two presses remove "b" and then "A"; the last one has to carry the empty string to the
    // effect too.
    QTest::keyClick(panel->customText(), Qt::Key_Backspace);
    QTest::keyClick(panel->customText(), Qt::Key_Backspace);
    EXPECT_EQ(info->customText(), "");
    // Undo elsewhere moves the switch.
    info->setValue(false, "shouldShowAppName");
    EXPECT_FALSE(panel->showAppNameSwitch()->isOn());
    info->setValue(true, "shouldShowAppName");
    EXPECT_TRUE(panel->showAppNameSwitch()->isOn());
    // The font menu writes the family chosen.
    const QStringList families = KRKFontMenuController::availableFamilies();
    ASSERT_FALSE(families.isEmpty());
    const int index = panel->fontFamilyPopUp()->findText(families.last());
    panel->fontFamilyPopUp()->setCurrentIndex(index);
    // Emitted by hand to play the user's choice, since the line above only sets the index in code.
    emit panel->fontFamilyPopUp()->activated(index);
    // The effect stores a font name, which is turned back into its family before comparing.
    EXPECT_EQ(KRKFontMenuController::familyOfFontName(info->effectFont()), families.last());
}

// Counts redraws to show that a visible preview follows the keys its panel gave it, redraws once
// per change and ignores other keys.
TEST(EffectPanels, AShownPreviewRedrawsForItsKeysAndNotForOthers) {
    int drawn = 0;
    // The drawer is shared by all previews and captures the local counter by reference, so the end
    // of the test replaces it with an empty one.
    EffectPreviewDrawing::setDrawer([&](const EffectRef&, const QSize& size) {
        ++drawn;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    });
    const auto info = std::make_shared<CaptureInfoEffect>();
    auto panel = shownPanel<CaptureInfoPropertiesViewController>(info, false);
    EffectPreview* preview = panel->effectPreview();
    ASSERT_TRUE(preview && preview->isVisible());
    EXPECT_EQ(preview->effect(), info);
    // Taken as a base because showing may already have drawn more than once; the checks below
    // count from here.
    const int start = preview->refreshCount();
    EXPECT_GE(start, 1);
    EXPECT_FALSE(preview->pixmap().isNull());
    info->setValue(QStringLiteral("hello"), "customText");
    EXPECT_EQ(preview->refreshCount(), start + 1);
    // The font size is not among the keys this panel's preview watches, so the count stays at
    // start + 1.
    info->setValue(20.0f, "effectFontSize");
    EXPECT_EQ(preview->refreshCount(), start + 1);
    info->setValue(QVariant::fromValue(Platform::Color::fromQColor(Qt::blue)), "effectFontColor");
    EXPECT_EQ(preview->refreshCount(), start + 2);
    // The drawer ran once for each refresh, with no drawing outside them.
    EXPECT_EQ(drawn, preview->refreshCount());
    // The border panel as a preset's settings show it: preview shown, redrawn for its keys.
    const auto framed = std::make_shared<BorderEffect>();
    auto borderPanel = shownPanel<BorderEffectPropertiesViewController>(framed, false);
    ASSERT_TRUE(borderPanel->effectPreview()->isVisible());
    const int drawnBefore = borderPanel->effectPreview()->refreshCount();
    // The change goes from the field through the binding to the effect and from there to the
    // preview, and must cause a single redraw.
    borderPanel->widthField()->setValue(8);
    EXPECT_EQ(framed->borderWidth(), 8.0f);
    EXPECT_EQ(borderPanel->effectPreview()->refreshCount(), drawnBefore + 1);
    // The opacity changes the colour with it: one picture for the two.
    const int drawnBeforeOpacity = drawn;
    // Setting 50 changes borderOpacity and also the alpha of effectColor, to about 0.5, yet the
    // preview may be drawn only once.
    framed->setValue(50.0f, "borderOpacity");
    EXPECT_EQ(borderPanel->effectPreview()->refreshCount(), drawnBefore + 2);
    EXPECT_EQ(drawn, drawnBeforeOpacity + 1);
    EXPECT_FLOAT_EQ(framed->borderOpacity(), 50.0f);
    EXPECT_NEAR(framed->effectColor().resolved().alpha(), 0.5, 0.01);
    // So does the panel's slider, and a key the preview does not draw changes nothing.
    borderPanel->opacitySlider()->setValue(30);
    EXPECT_EQ(borderPanel->effectPreview()->refreshCount(), drawnBefore + 3);
    framed->setValue(QRectF(0, 0, 50, 40), "targetRect");
    EXPECT_EQ(borderPanel->effectPreview()->refreshCount(), drawnBefore + 3);
    // A panel whose preview is hidden first never has it watch the effect.
    const auto border = std::make_shared<BorderEffect>();
    auto hidden = shownPanel<BorderEffectPropertiesViewController>(border, true);
    // setupPreviewWithObserverKeys returns early for a hidden preview, so its effect is still null
    // although the panel itself is shown and bound.
    EXPECT_EQ(hidden->effectPreview()->effect(), nullptr);
    EffectPreviewDrawing::setDrawer({});
}
