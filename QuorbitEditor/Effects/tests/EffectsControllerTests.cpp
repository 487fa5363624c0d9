/*
 * Exercises the effects controller without a window: toggling, undo, settings, switching documents
 * and the question before flattening. An in-memory canvas stands in for the document; the
 * controller applies effects to it, and the assertions read back its effect list, its size and its
 * undo stack. The controller's own panel effects are separate objects from the applied ones, so
 * many checks compare the two sides. The tests share state outside their own objects: the defaults
 * archive on disk, which is deleted before each test, and the user defaults and alert script,
 * which the last test prepares itself.
 */
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/ShadowEffect.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Document/DocumentRegistration.h"
#include "QuorbitEditor/EditorCanvas/FlattenWarningDialog.h"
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
    // The list answers the controller's and the tests' queries while the renderer watches the same
    // object, so both must gain and lose an effect together.
    void addEffect(const Platform::ObjectRef& effect) override {
        effects.append(effect);
        renderer.addEffect(effect);
    }
    void removeEffect(const Platform::ObjectRef& effect) override {
        effects.removeAll(effect);
        renderer.removeEffect(effect);
    }
    void adjustCanvasRect(const QRectF& rect) override { size = rect.size(); }
    // Matches by effect type, not by identity: a border with width 10 finds an applied border with
    // width 5. The object passed in must hold an effect, since the result of the conversion is
    // dereferenced at once. Null means that no effect of that type is applied.
    Platform::ObjectRef findEffectMatching(const Platform::ObjectRef& object) const override {
        const EffectRef wanted = effectFromObject(object);
        for (const auto& e : effects)
            if (effectFromObject(e)->effectType() == wanted->effectType())
                return e;
        return nullptr;
    }
    Platform::UndoManager* undoManager() const override { return &undo; }
    // Returns the list by value, so a caller holds a snapshot that later toggles don't change.
    QList<Platform::ObjectRef> appliedEffects() const override { return effects; }
    // The origin is fixed at zero, so a border's growth shows in the size alone: 2 on every side
    // turns 100×80 into 104×84.
    QRectF currentTargetRect() const override { return QRectF(QPointF(), size); }
    // Ignored, so an applied shadow shows in the effect list but not in the size.
    void setShadow(const std::optional<Platform::Shadow>&) override {}
    void flattenAll() override { ++flattened; }
    qint64 annotationObjectCount() const override { return objects; }
    bool isReal() const override { return true; }

    QSizeF size{100, 80};
    qint64 objects = 0;
    int flattened = 0;
    // Registers an undo step for each setting change of an applied effect.
    EffectRenderer renderer;
    QList<Platform::ObjectRef> effects;
    // Mutable because undoManager() is const yet hands out a pointer through which steps are
    // recorded. Being declared last, it is destroyed first, so whatever its steps hold is released
    // while the effects and the renderer still exist.
    mutable Platform::UndoManager undo;
};

// A border that, like the perspective, paints the objects into the image when applied.
class FlatteningBorder : public BorderEffect {
public:
    QString className() const override { return QStringLiteral("FlatteningBorder"); }
    bool requiresFlatten() const override { return true; }
    void applyEffectToTarget(const std::shared_ptr<EffectTargetProtocol>& target) override {
        target->flattenAll();
        BorderEffect::applyEffectToTarget(target);
    }
    // The copy must be of this class too: a plain border in its place would not report that it
    // requires flattening. It starts with default settings, as the tests with this class don't
    // look at its width.
    std::shared_ptr<BaseEffect> copyEffect() const override {
        return std::make_shared<FlatteningBorder>();
    }
};

class EffectsControllerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QuorbitDocument::registerAll();
        EffectPasses::registerAll();
    }
    // Without the archive a controller starts from the defaults, so nothing written by an earlier
    // test is read here. A file that is already missing is fine; the result is ignored.
    void SetUp() override { QFile::remove(EffectsController::archivePath()); }
    // Bundles whatever the action registers into one group, so that a single undo() takes the
    // whole action back.
    static void step(Platform::UndoManager& undo, const std::function<void()>& action) {
        undo.beginUndoGrouping();
        action();
        undo.endUndoGrouping();
    }
};

} // namespace

TEST_F(EffectsControllerTest,
       TheFirstStartWritesTheKindsInOrderAndAPartialOrDamagedFileIsCompleted) {
    const auto classes = [](const QList<EffectRef>& effects) {
        QStringList names;
        for (const auto& effect : effects)
            names << effect->className();
        return names;
    };
    const QStringList order = Effects::defaultOrder();
    const qsizetype shadowAt = order.indexOf("ShadowEffect");
    // Also rules out the -1 of a missing kind before it is used as an index. At least one kind
    // must precede the shadow, or putting the missing kinds back in front of it would go untested.
    ASSERT_GE(shadowAt, 1);
    {
        EffectsController first;
        ASSERT_TRUE(QFile::exists(EffectsController::archivePath()));
        ASSERT_EQ(classes(first.allEffects()), order);
        EXPECT_LT(order.indexOf("BorderEffect"), shadowAt);
        // Only a shadow kept, with its own blur: the others join at their places.
        std::static_pointer_cast<ShadowEffect>(first.allEffects()[shadowAt])
            ->setShadowEffectBlurRadius(9);
        auto& all = const_cast<QList<EffectRef>&>(first.allEffects());
        // Copied out of the list first: the next line replaces the list's contents, and this
        // reference keeps the shadow alive.
        const EffectRef shadow = all[shadowAt];
        all = {shadow};
        first.writeOutDefaultEffects();
    }
    {
        EffectsController second;
        ASSERT_EQ(classes(second.allEffects()), order);
        EXPECT_FLOAT_EQ(std::static_pointer_cast<ShadowEffect>(second.allEffects()[shadowAt])
                            ->shadowEffectBlurRadius(),
                        9);
    }
    // A file that does not decode is moved aside and the defaults written in its place.
    {
        // The inner scope closes the file, which flushes the text to disk before the third
        // controller reads it.
        QFile file(EffectsController::archivePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not an archive");
    }
    EffectsController third;
    EXPECT_EQ(third.allEffects().size(), order.size());
    const QStringList aside =
        QFileInfo(EffectsController::archivePath()).dir().entryList({"DefaultEffects*"});
    // The pattern matches both the fresh archive and the one moved aside, hence two. It is a lower
    // bound because SetUp deletes just the archive itself, so files set aside by earlier runs may
    // still be there.
    EXPECT_GE(aside.size(), 2) << aside.join(", ").toStdString();
}

TEST_F(EffectsControllerTest, ToggleUndoAndRedoMoveTheSameBorderAndASettingChangeIsOneStep) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    controller.setTarget(canvas, canvas->appliedEffects(), {});
    step(canvas->undo, [&] { controller.toggleEffect("BorderEffect"); });
    ASSERT_EQ(canvas->effects.size(), 1);
    // Kept to compare identity after the redo: an equal border in a new object would not pass.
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
    // A class that is no effect kind applies nothing.
    controller.toggleEffect("NoSuchEffect");
    EXPECT_TRUE(canvas->effects.isEmpty());

    // Held by a renderer, a setting change is one undo step holding the value it replaced,
    // not one for each of its two notifications; the canvas follows both ways.
    EffectRenderer renderer;
    auto border = std::make_shared<BorderEffect>();
    border->setTarget(canvas);
    renderer.addEffect(border);
    // Drops the steps of the toggles above, so the count below starts from zero.
    canvas->undo.removeAllActions();
    canvas->size = QSizeF(104, 84); // as applying the border left it
    step(canvas->undo, [&] { border->setValue(6.0f, QStringLiteral("borderWidth")); });
    EXPECT_EQ(canvas->undo.undoCount(), 1);
    // Going from 2 to 6 adds 4 on every side, so 104×84 becomes 112×92.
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
    // The null entry is the empty task: three entries go in, two effects come out. The border is
    // listed first, which is why it is looked for at the front below.
    controller.setAppliedEffects({ten, std::make_shared<ShadowEffect>(), nullptr});
    ASSERT_EQ(canvas->effects.size(), 2);
    const auto border = std::dynamic_pointer_cast<BorderEffect>(canvas->effects.first());
    ASSERT_TRUE(border);
    EXPECT_EQ(border->borderWidth(), 10.0f);
    EXPECT_EQ(std::static_pointer_cast<BorderEffect>(controller.panelEffectOfClass("BorderEffect"))
                  ->borderWidth(),
              10.0f);

    auto five = std::make_shared<BorderEffect>();
    five->setBorderWidth(5);
    controller.setAppliedEffects({five});
    // The shadow is absent from the new list and so is taken off, while the border stays.
    ASSERT_EQ(canvas->effects.size(), 1);
    EXPECT_EQ(canvas->effects.first(), border) << "the border was taken off and applied again";
    EXPECT_EQ(border->borderWidth(), 5.0f);
}

TEST_F(EffectsControllerTest, ThePanelEffectAndTheAppliedOneFollowEachOtherThroughUndo) {
    EffectsController controller;
    auto canvas = std::make_shared<CanvasDouble>();
    controller.setTarget(canvas, {}, {});
    step(canvas->undo, [&] { controller.toggleEffect("BorderEffect"); });
    const auto panel =
        std::static_pointer_cast<BorderEffect>(controller.panelEffectOfClass("BorderEffect"));
    const auto applied = std::static_pointer_cast<BorderEffect>(canvas->effects.first());
    // Were they one object, the equal widths checked below would prove nothing about the two
    // following each other.
    ASSERT_NE(panel, applied);
    // The panel's setting reaches the document; its undo comes back to the panel.
    step(canvas->undo, [&] { panel->setBorderWidth(7); });
    EXPECT_EQ(applied->borderWidth(), 7.0f);
    EXPECT_EQ(canvas->size, QSizeF(114, 94));
    canvas->undo.undo();
    EXPECT_EQ(applied->borderWidth(), 2.0f);
    EXPECT_EQ(panel->borderWidth(), 2.0f);
    canvas->undo.redo();
    EXPECT_EQ(panel->borderWidth(), 7.0f);

    // Another document shown: the panel lets the first one's border go and follows the new one.
    auto other = std::make_shared<CanvasDouble>();
    auto framed = std::make_shared<BorderEffect>();
    framed->setBorderWidth(12);
    // Put straight into the list, bypassing addEffect, like an effect the document already had:
    // neither the size nor this canvas's renderer takes part.
    other->effects.append(framed);
    int refreshed = 0;
    controller.addPropertyChangeObserver(this, [&] { ++refreshed; });
    // The third list holds the effects of the document being left, which the panel has to let go.
    controller.setTarget(other, other->appliedEffects(), canvas->appliedEffects());
    EXPECT_GT(refreshed, 0) << "the gallery is told";
    // On a switch the document's value wins: the panel's 7 gives way to 12.
    EXPECT_EQ(panel->borderWidth(), 12.0f);
    EXPECT_TRUE(controller.effectOfClassSelected("BorderEffect"));
    EXPECT_EQ(framed->target(), std::static_pointer_cast<EffectTargetProtocol>(other));
    panel->setBorderWidth(4);
    EXPECT_EQ(framed->borderWidth(), 4.0f);
    EXPECT_EQ(applied->borderWidth(), 7.0f) << "still bound to the document no longer shown";
    controller.removePropertyChangeObserver(this);

    // Without effects the selection is empty again.
    controller.setTarget(canvas, {}, other->appliedEffects());
    // The canvas still holds its border; the selection follows the empty list passed in, until the
    // sync below hands over the real one.
    EXPECT_FALSE(controller.effectOfClassSelected("BorderEffect"));
    controller.syncSelectedEffectsToStyleEffects(canvas->appliedEffects());
    EXPECT_TRUE(controller.effectOfClassSelected("BorderEffect"));
}

TEST_F(EffectsControllerTest, AnEffectThatFlattensAsksFirstWhenThereAreObjects) {
    auto& defaults = Platform::UserDefaults::standardUserDefaults();
    // A stored choice to suppress the warning would keep the question from being asked in the
    // first two rows.
    defaults.removeObjectForKey(FlattenWarningDialog::suppressInfoFlattenWarningKey());
    Platform::Alert::Answer answer;
    Platform::Alert::setTestScript([&](const Platform::Alert&) { return answer; });
    const auto flattening = std::make_shared<FlatteningBorder>();
    // The last two rows script the button that refuses, so the effect can be applied there just
    // because nobody was asked.
    const struct {
        qint64 objects;
        bool suppressed;
        int button;
        bool asked;
        bool applied;
    } rows[] = {
        {3, false, Platform::Alert::kSecondButtonReturn, true, false},
        {3, false, Platform::Alert::kFirstButtonReturn, true, true},
        {3, true, Platform::Alert::kSecondButtonReturn, false, true},
        {0, false, Platform::Alert::kSecondButtonReturn, false, true},
    };
    for (const auto& row : rows) {
        EffectsController controller;
        auto canvas = std::make_shared<CanvasDouble>();
        canvas->objects = row.objects;
        controller.setTarget(canvas, {}, {});
        // Recorded alerts outlive a row, so they are cleared for the count below to cover this row
        // alone.
        Platform::Alert::clearRecordedAlerts();
        answer = {row.button, false};
        controller.setSuppressFlattenWarning(row.suppressed);
        controller.applyEffect(flattening);
        const std::string label =
            std::to_string(row.objects) + (row.suppressed ? " suppressed" : "");
        EXPECT_EQ(Platform::Alert::recordedAlerts().size(), row.asked ? 1 : 0) << label;
        EXPECT_EQ(canvas->effects.size(), row.applied ? 1 : 0) << label;
        // A refusal must leave the objects unpainted, and an accepted effect must flatten exactly
        // once.
        EXPECT_EQ(canvas->flattened, row.applied ? 1 : 0) << label;
    }
    // The script captures the local answer by reference and would outlive it if left installed.
    Platform::Alert::setTestScript({});
}
