// Effects carried by capture presets and captures: the task that holds one, and the readers
// of preset archives refusing classes they do not know.
#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/CapturePresets/CaptureProfile.h"
#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/Effects.h"
#include "Common/Effects/ShadowEffect.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

#include <gtest/gtest.h>

namespace {

class EffectTasks : public ::testing::Test {
protected:
    // Runs once before the suite's first test. Both sets are needed, since one archive holds a
    // task or preset together with the effect inside it.
    static void SetUpTestSuite() {
        CaptureProfiles::registerAll();
        Effects::registerAll();
    }
    // Takes the allow-list from the caller, because captures and presets are each read with their
    // own. A refusal gives no value and leaves its reason in `error`.
    static std::optional<QVariant> read(const QByteArray& data, const QSet<QString>& allowed,
                                        Platform::Error* error) {
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = allowed;
        return Platform::KeyedUnarchiver::unarchivedObject(data, options, error);
    }
};

} // namespace

TEST_F(EffectTasks, ATaskCarriesItsEffectThroughACaptureArchiveAndACopySharesIt) {
    auto border = std::make_shared<BorderEffect>();
    border->setBorderWidth(10);
    border->setEffectColor(Platform::Color::rgb(1, 0, 0));
    for (const EffectRef& effect :
         {EffectRef(border), EffectRef(std::make_shared<ShadowEffect>())}) {
        const auto task = CaptureEffectsTask::taskWithEffect(effect);
        // Compares pointers, not settings: a later change to the effect shows through the task,
        // and through the copy made below as well.
        EXPECT_EQ(task->effect(), effect) << "the task holds the effect itself";
        EXPECT_EQ(task->captureTaskOperation(), 2u);
        EXPECT_EQ(task->effectTitle(), effect->humanReadableName());
        const auto copy = std::dynamic_pointer_cast<CaptureEffectsTask>(task->copy());
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->effect(), effect) << "a copy shares the effect";

        Platform::Error error;
        const QByteArray data =
            Platform::KeyedArchiver::archivedData(Platform::toVariant(task), &error);
        ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
        const auto root = read(data, CaptureArchive::allowedClasses(), &error);
        ASSERT_TRUE(root) << error.description().toStdString();
        const auto back = Platform::objectFromVariantAs<CaptureEffectsTask>(*root);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->captureTaskOperation(), 2u);
        // Reading builds a new effect, so identity no longer holds and the settings are compared
        // instead.
        const EffectRef effectBack = effectFromObject(back->effect());
        ASSERT_TRUE(effectBack) << effect->className().toStdString();
        EXPECT_TRUE(effectBack->isEqualTo(*effect)) << effect->className().toStdString();
    }
    // Without an effect the task has no title and applies nothing.
    CaptureEffectsTask empty;
    EXPECT_TRUE(empty.effectTitle().isEmpty());
}

TEST_F(EffectTasks, APresetNamingAClassOutsideTheAllowListIsRefusedWithTheClassNamed) {
    const auto preset = std::make_shared<CaptureProfile>();
    preset->addCaptureEffectTask(
        CaptureEffectsTask::taskWithEffect(std::make_shared<BorderEffect>()));
    Platform::Error error;
    const QByteArray good =
        Platform::KeyedArchiver::archivedData(QVariantList{Platform::toVariant(preset)}, &error);
    ASSERT_FALSE(good.isEmpty()) << error.description().toStdString();
    // The untouched archive has to be readable first; otherwise the refusal below could have some
    // other cause than the changed name.
    ASSERT_TRUE(read(good, CaptureProfiles::allowedClasses(), &error))
        << error.description().toStdString();
    // The same preset naming a class of the same name length that nothing here knows (a
    // plug-in's or a forged file's), so the binary archive stays well formed.
    QByteArray forged = good;
    // Both names have 12 characters, so the lengths and offsets stored in the binary data still
    // hold. The check that follows makes sure the name was found in the bytes and replaced.
    forged.replace("BorderEffect", "ForgedEffect");
    ASSERT_NE(forged, good);
    // Cleared so that the text checked at the end can only come from the second read.
    error = {};
    EXPECT_FALSE(read(forged, CaptureProfiles::allowedClasses(), &error));
    EXPECT_TRUE(error.description().contains("ForgedEffect")) << error.description().toStdString();
}
