#include "Common/Effects/EffectKinds.h"
#include "Common/Effects/Effects.h"

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

#include <gtest/gtest.h>

// A record's type and class name are written apart from its class's own: every kind must
// answer to its record, read back as itself through the effects' allow-list, and be found by
// its name.
TEST(EffectKinds, EveryKindAnswersToItsRecordAndReadsBackAsItself) {
    Effects::registerAll();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Effects::allowedArchiveClasses();
    for (const EffectKindRecord& kind : kEffectKinds) {
        SCOPED_TRACE(kind.archivedClassName);
        const EffectRef effect = kind.make();
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->className(), QString::fromLatin1(kind.archivedClassName));
        EXPECT_EQ(effect->effectType(), quint32(kind.type));
        EXPECT_EQ(EffectKinds::forClassName(effect->className()), &kind);
        Platform::Error error;
        const QByteArray data = Platform::KeyedArchiver::archivedData(
            Platform::toVariant(Platform::ObjectRef(effect)), &error);
        ASSERT_FALSE(data.isEmpty()) << error.message.toStdString();
        const auto back =
            Platform::KeyedUnarchiver::unarchivedObjectAs<BaseEffect>(data, options, &error);
        ASSERT_TRUE(back) << error.description().toStdString();
        EXPECT_EQ(back->className(), effect->className());
    }
}
