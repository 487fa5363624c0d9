#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/Effects/EffectPasses.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/EffectsController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A canvas holding applied effects in a list, its size following adjustCanvasRect.
class CanvasDouble : public EffectTargetProtocol {
public:
    void addEffect(const Platform::ObjectRef& effect) override { effects.append(effect); }
    void removeEffect(const Platform::ObjectRef& effect) override { effects.removeAll(effect); }
    void adjustCanvasRect(const QRectF& rect) override { size = rect.size(); }
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& object) const override {
        const EffectRef wanted = effectFromObject(object);
        for (const auto& e : effects)
            if (effectFromObject(e)->effectType() == wanted->effectType())
                return e;
        return nullptr;
    }
    Platform::UndoManager* undoManager() const override { return &undo; }
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    QRectF currentTargetRect() const override { return QRectF(QPointF(), size); }
    void setShadow(const std::optional<Platform::Shadow>&) override {}
    void flattenAll() override {}
    bool isReal() const override { return true; }

    QSizeF size{100, 80};
    QList<Platform::ObjectRef> effects;
    mutable Platform::UndoManager undo;
};

class EffectsControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
    }
    void SetUp() override { QFile::remove(EffectsController::archivePath()); }
    static void step(Platform::UndoManager& undo, const std::function<void()>& action) {
        undo.beginUndoGrouping();
        action();
        undo.endUndoGrouping();
    }
};

} // namespace

TEST_F(EffectsControllerTest, TheFirstStartWritesTheKindsInOrderAndAPartialOrDamagedFileIsCompleted) {
    {
        EffectsController first;
        ASSERT_TRUE(QFile::exists(EffectsController::archivePath()));
        ASSERT_EQ(first.allEffects().size(), 2);
        EXPECT_EQ(first.allEffects()[0]->className(), "BorderEffect");
        EXPECT_EQ(first.allEffects()[1]->className(), "ShadowEffect");
        // Only a shadow kept, with its own blur: the border joins at its place.
        std::static_pointer_cast<ShadowEffect>(first.allEffects()[1])->setShadowEffectBlurRadius(9);
        const_cast<QList<EffectRef>&>(first.allEffects()).removeFirst();
        first.writeOutDefaultEffects();
    }
    {
        EffectsController second;
        ASSERT_EQ(second.allEffects().size(), 2);
        EXPECT_EQ(second.allEffects()[0]->className(), "BorderEffect");
        EXPECT_FLOAT_EQ(std::static_pointer_cast<ShadowEffect>(second.allEffects()[1])->shadowEffectBlurRadius(), 9);
    }
    // A file that does not decode is moved aside and the defaults written in its place.
    {
        QFile file(EffectsController::archivePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not an archive");
    }
    EffectsController third;
    EXPECT_EQ(third.allEffects().size(), 2);
    const QStringList aside = QFileInfo(EffectsController::archivePath()).dir().entryList({"DefaultEffects*"});
    EXPECT_GE(aside.size(), 2) << aside.join(", ").toStdString();
}

TEST_F(EffectsControllerTest, ToggleUndoAndRedoMoveTheSameBorderAndASettingChangeIsOneStep) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    controller.setTarget(canvas, canvas->appliedEffects(), {});
    step(canvas->undo, [&] { controller.toggleEffect("BorderEffect"); });
    ASSERT_EQ(canvas->effects.size(), 1);
    const auto applied = canvas->effects.first();
    EXPECT_EQ(canvas->size, QSizeF(104, 84));
    EXPECT_TRUE(controller.effectOfClassSelected("BorderEffect"));

    canvas->undo.undo();
    EXPECT_TRUE(canvas->effects.isEmpty());
    EXPECT_EQ(canvas->size, QSizeF(100, 80));
    canvas->undo.redo();
    ASSERT_EQ(canvas->effects.size(), 1);
    EXPECT_EQ(canvas->effects.first(), applied) << "redo applied another object";
    EXPECT_EQ(canvas->size, QSizeF(104, 84));

    // Toggling again takes it off; once more applies the panel's settings again.
    step(canvas->undo, [&] { controller.toggleEffect("BorderEffect"); });
    EXPECT_TRUE(canvas->effects.isEmpty());
    EXPECT_FALSE(controller.effectOfClassSelected("BorderEffect"));
    // Kinds this build does not have apply nothing.
    controller.toggleEffect("FadeEffect");
    EXPECT_TRUE(canvas->effects.isEmpty());

    // Held by a renderer, a setting change is one undo step holding the value it replaced,
    // not one for each of its two notifications; the canvas follows both ways.
    EffectRenderer renderer;
    auto border = std::make_shared<BorderEffect>();
    border->setTarget(canvas);
    renderer.addEffect(border);
    canvas->undo.removeAllActions();
    canvas->size = QSizeF(104, 84); // as applying the border left it
    step(canvas->undo, [&] { border->setValue(6.0f, QStringLiteral("borderWidth")); });
    EXPECT_EQ(canvas->undo.undoCount(), 1);
    EXPECT_EQ(canvas->size, QSizeF(112, 92));
    canvas->undo.undo();
    EXPECT_EQ(border->borderWidth(), 2.0f);
    EXPECT_EQ(canvas->size, QSizeF(104, 84));
    EXPECT_EQ(canvas->undo.redoCount(), 1);
}

TEST_F(EffectsControllerTest, SetAppliedEffectsUpdatesInPlaceRemovesTheRestAndSkipsEmptyTasks) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    controller.setTarget(canvas, canvas->appliedEffects(), {});
    auto ten = std::make_shared<BorderEffect>();
    ten->setBorderWidth(10);
    controller.setAppliedEffects({ten, std::make_shared<ShadowEffect>(), nullptr});
    ASSERT_EQ(canvas->effects.size(), 2);
    const auto border = std::dynamic_pointer_cast<BorderEffect>(canvas->effects.first());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->borderWidth(), 10.0f);
    EXPECT_EQ(std::static_pointer_cast<BorderEffect>(controller.panelEffectOfClass("BorderEffect"))->borderWidth(), 10.0f);

    auto five = std::make_shared<BorderEffect>();
    five->setBorderWidth(5);
    controller.setAppliedEffects({five});
    ASSERT_EQ(canvas->effects.size(), 1);
    EXPECT_EQ(canvas->effects.first(), border) << "the border was taken off and applied again";
    EXPECT_EQ(border->borderWidth(), 5.0f);
}
