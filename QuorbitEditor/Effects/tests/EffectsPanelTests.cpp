// The effects panel's list off screen: its array controller turning selections into applied
// and removed effects, and its rows as a person clicks and hovers them.
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/Panels/EffectPreview.h"
#include "Common/Effects/Panels/EffectSettingsBaseViewController.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectsArrayController.h"
#include "QuorbitEditor/Effects/EffectsController.h"
#include "QuorbitEditor/Effects/EffectsPanelView.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A canvas that keeps its effects in a list and writes down each one added or removed.
class CanvasDouble : public EffectTargetProtocol {
public:
    // The list, the renderer and the log change together, so a test can check any one of them for
    // the same call.
    void addEffect(const Platform::ObjectRef& effect) override {
        effects.append(effect);
        renderer.addEffect(effect);
        log << "+" + effect->className();
    }
    // removeAll compares shared pointers, so the controller has to hand back the very object it
    // added; an equal copy would stay in the list, although the log would still gain its "-" line.
    void removeEffect(const Platform::ObjectRef& effect) override {
        effects.removeAll(effect);
        renderer.removeEffect(effect);
        log << "-" + effect->className();
    }
    // The origin is dropped: currentTargetRect reports the kept size at (0, 0).
    void adjustCanvasRect(const QRectF& rect) override { size = rect.size(); }
    // Matches by effect type, not by identity or settings, and the first match wins. The argument
    // has to convert to an effect, because the result is dereferenced at once.
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& object) const override {
        const EffectRef wanted = effectFromObject(object);
        for (const auto& e : effects)
            if (effectFromObject(e)->effectType() == wanted->effectType())
                return e;
        return nullptr;
    }
    // The method is const but hands out a pointer that can change the manager, which is why undo
    // is mutable.
    Platform::UndoManager* undoManager() const override { return &undo; }
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    QRectF currentTargetRect() const override { return QRectF(QPointF(), size); }
    void setShadow(const std::optional<Platform::Shadow>&) override {}
    void flattenAll() override {}
    qint64 annotationObjectCount() const override { return 0; }
    bool isReal() const override { return true; }

    QSizeF size{200, 150};
    EffectRenderer renderer;
    QList<Platform::ObjectRef> effects;
    // One entry per call in call order, the sign followed by the class name, such as
    // "+BorderEffect".
    QStringList log;
    mutable Platform::UndoManager undo;
};

class EffectsPanelTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the registrations are in place before a
    // controller or a panel is made.
    static void SetUpTestSuite() {
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
    }
    void SetUp() override {
        // The archive goes before the controller is built, so nothing an earlier run stored there
        // can reach this test.
        QFile::remove(EffectsController::archivePath());
        controller = std::make_unique<EffectsController>();
        canvas = std::make_shared<CanvasDouble>();
        controller->setTarget(canvas, {}, {});
        // A flat grey icon stands in for a drawn preview, so the rows need no effect rendering for
        // their pictures.
        panel = std::make_unique<EffectsPanelView>(*controller, [](const EffectRef&) {
            QImage icon(20, 20, QImage::Format_ARGB32_Premultiplied);
            icon.fill(Qt::darkGray);
            return icon;
        });
        // The height leaves free space under the last row, which the click between the rows needs.
        // The view is shown so that layout and mouse events work as they do on screen.
        panel->view()->resize(240, 700);
        panel->view()->show();
    }
    // Gives -1 when no row has the class.
    int indexOf(const char* effectClass) const {
        const auto content = panel->arrayController().arrangedObjects();
        for (int i = 0; i < content.size(); ++i)
            if (content[i]->className() == QLatin1String(effectClass))
                return i;
        return -1;
    }
    // Relies on the items standing in the same order as the arranged objects. The class must be
    // present, since an index of -1 is not valid for at().
    EffectsItemView* row(const char* effectClass) const {
        return panel->collectionView()->items().at(indexOf(effectClass))->view();
    }
    void click(QWidget* widget) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(40, widget->height() / 2));
    }

    // Members are destroyed in reverse order, so the panel goes before the controller it was given
    // a reference to.
    std::unique_ptr<EffectsController> controller;
    std::shared_ptr<CanvasDouble> canvas;
    std::unique_ptr<EffectsPanelView> panel;
};

} // namespace

TEST_F(EffectsPanelTest, ASelectionRemovesFirstThenAppliesEachInDescendingOrder) {
    EffectsArrayController& rows = panel->arrayController();
    ASSERT_EQ(rows.arrangedObjects().size(), 8);
    // The names are read from the rows themselves, so the expected log holds whichever effect sits
    // at which index.
    const QStringList names = [&] {
        QStringList n;
        for (const auto& object : rows.arrangedObjects())
            n << object->className();
        return n;
    }();
    rows.setSelectionIndexes({1, 3});
    EXPECT_EQ(canvas->log, (QStringList{"+" + names[3], "+" + names[1]}));
    canvas->log.clear();
    // Neither old row is in the new selection, so both go before anything is added: -3, -1, +5,
    // +2.
    rows.setSelectionIndexes({2, 5});
    EXPECT_EQ(canvas->log,
              (QStringList{"-" + names[3], "-" + names[1], "+" + names[5], "+" + names[2]}));
    EXPECT_EQ(rows.selectionIndexes(), (QList<int>{2, 5}));
    // Moving the selection to show the document's effects applies and removes nothing.
    canvas->log.clear();
    // Row 0 is chosen without telling the canvas, so rows and canvas disagree; mirrorSelection
    // then has to bring back 2 and 5 from what is applied.
    rows.setSelectionIndexesQuietly({0});
    rows.mirrorSelection();
    EXPECT_TRUE(canvas->log.isEmpty());
    EXPECT_EQ(rows.selectionIndexes(), (QList<int>{2, 5}));
    // Undo through the document is mirrored into the rows.
    canvas->undo.undo();
    // Says just that the undo changed the canvas, not how many effects one undo step covers.
    EXPECT_NE(canvas->effects.size(), 2);
    EXPECT_EQ(rows.selectionIndexes().size(), int(controller->selectedEffects().size()));
    // Out of range: refused, nothing applied.
    canvas->log.clear();
    // With eight rows the last valid index is 7.
    EXPECT_FALSE(rows.setSelectionIndexes({9}));
    EXPECT_TRUE(canvas->log.isEmpty());
}

TEST_F(EffectsPanelTest, ClickingARowTogglesItsEffectWithUndoAndTheRowShowsIt) {
    // The same view pointer is used through clicks, undo and redo, so the row must be updated in
    // place and not rebuilt.
    EffectsItemView* border = row("BorderEffect");
    EXPECT_FALSE(border->isSelected());
    click(border);
    ASSERT_EQ(canvas->effects.size(), 1) << canvas->log.join(" ").toStdString();
    EXPECT_EQ(canvas->effects.first()->className(), "BorderEffect");
    EXPECT_TRUE(border->isSelected());
    // isVisibleTo asks whether the gear would show if the row did, so the answer does not depend
    // on the window's own state.
    EXPECT_TRUE(border->findPropertiesGear()->isVisibleTo(border));
    canvas->undo.undo();
    EXPECT_TRUE(canvas->effects.isEmpty());
    EXPECT_FALSE(border->isSelected());
    canvas->undo.redo();
    EXPECT_TRUE(border->isSelected());
    click(border);
    EXPECT_TRUE(canvas->effects.isEmpty());
    EXPECT_FALSE(border->isSelected());
    // The selected row is blue inside a one-point dark frame.
    click(border);
    const QImage drawn = border->grab().toImage();
    // Column 0 is the frame; the point (5, 2) lies just inside it, near the top of the row.
    EXPECT_EQ(QColor(drawn.pixel(0, 10)), KRKThemeManager::sharedInstance().vistrelDarkColor());
    EXPECT_EQ(QColor(drawn.pixel(5, 2)), KRKThemeManager::sharedInstance().vistrelBlueColor());
    // A click between the rows (below the last one) changes nothing.
    const int before = int(canvas->effects.size());
    EffectsCollectionView* list = panel->collectionView();
    // bottom() is the row's last pixel line, so this point is three pixels further down; the
    // assertion after it makes sure that is still inside the list.
    const int below = list->items().last()->view()->geometry().bottom() + 3;
    ASSERT_LT(below, list->height());
    QTest::mouseClick(list, Qt::LeftButton, {}, QPoint(40, below));
    EXPECT_EQ(canvas->effects.size(), before);
}

TEST_F(EffectsPanelTest, TheGearShowsOnHoverAndOpensAFreshPanelWithoutItsPreview) {
    EffectsCollectionView* list = panel->collectionView();
    EffectsItemView* shadow = row("ShadowEffect");
    EffectsItemView* fade = row("FadeEffect");
    // The hover is set directly, so the test does not depend on where the real pointer is.
    list->updateHoverItem(shadow);
    EXPECT_TRUE(shadow->findPropertiesGear()->isVisibleTo(shadow));
    EXPECT_FALSE(fade->findPropertiesGear()->isVisibleTo(fade));
    list->updateHoverItem(fade);
    EXPECT_FALSE(shadow->findPropertiesGear()->isVisibleTo(shadow));
    EXPECT_TRUE(fade->findPropertiesGear()->isVisibleTo(fade));
    QEvent leave(QEvent::Leave);
    // sendEvent delivers before it returns, so the result can be checked on the next line.
    QApplication::sendEvent(list, &leave);
    EXPECT_FALSE(fade->findPropertiesGear()->isVisibleTo(fade));
    EXPECT_EQ(list->currentHoverItem(), nullptr);

    // The gear of an unchosen row chooses it and opens its panel.
    EffectCollectionViewItem* item = shadow->effectItem();
    item->showProperties(shadow->findPropertiesGear());
    EXPECT_TRUE(shadow->isSelected());
    ASSERT_NE(item->propertiesPopover(), nullptr);
    ASSERT_NE(item->propertiesViewController(), nullptr);
    EXPECT_TRUE(item->propertiesViewController()->effectPreviewHidden());
    EXPECT_EQ(item->propertiesViewController()->effectPreview()->effect(), nullptr);
    // While it is open a click on the row does not switch the effect.
    const int applied = int(canvas->effects.size());
    click(shadow);
    EXPECT_EQ(canvas->effects.size(), applied);
    // Closing drops pop-over and panel; the next gear click makes new ones.
    const QPointer<EffectSettingsBaseViewController> first = item->propertiesViewController();
    item->propertiesPopover()->close();
    // Lets the events queued by the close run before the pointers are checked.
    QApplication::processEvents();
    EXPECT_EQ(item->propertiesPopover(), nullptr);
    EXPECT_EQ(item->propertiesViewController(), nullptr);
    item->showProperties(shadow->findPropertiesGear());
    EXPECT_NE(item->propertiesViewController(), first.data());
    // Closed again so that no pop-over is open when the fixture is torn down.
    item->propertiesPopover()->close();
    QApplication::processEvents();
}

TEST_F(EffectsPanelTest, TheSplitHasItsTitlesAndRemembersItsDividerUnderItsKey) {
    EffectsSplitView* split = panel->splitView();
    EXPECT_EQ(split->topTitle(), "Quick Effects");
    EXPECT_EQ(split->bottomTitle(), "Effect Styles");
    EXPECT_EQ(split->userDefaultsKey(), "defaultExpandedBottomSize");
    // Read from the standard defaults and not through the split view, so the value is checked
    // under the key itself.
    EXPECT_FLOAT_EQ(
        Platform::UserDefaults::standardUserDefaults().floatForKey("defaultExpandedBottomSize"),
        300.0f);
}
