#include "AnnotationTestSupport.h"

#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/AnnotationsRegistration.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"
#include "QuorbitEditor/Annotations/GraphicFactory.h"

// A record's names are spelled apart from its class's own (className(), the archive class,
// drawerClassName()): every kind's object must answer to its record in each registry.
TEST(AnnotationKinds, EveryKindAnswersToItsRecordInEveryRegistry) {
    QuorbitAnnotations::registerAll();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    options.allowedClasses << QStringLiteral("ResizableKnobControl")
                           << QStringLiteral("TextGraphicBase");
    for (const QString& name :
         GraphicDrawerLookup::objectClassNames() + CalloutGraphic::archiveClassNames())
        options.allowedClasses << name;

    for (const AnnotationKindRecord& kind : kAnnotationKinds) {
        const QString name = QString::fromLatin1(kind.archivedClassName);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(AnnotationKinds::forClassName(name), &kind);
        EXPECT_EQ(GraphicDrawerLookup::drawerClassNameForClassName(name),
                  QString::fromLatin1(kind.drawerClassName));
        if (kind.builtAbove)
            continue; // the canvas library's tests hold its kinds to their records
        const std::shared_ptr<ShapeGraphic> object = kind.make();
        ASSERT_TRUE(object);
        EXPECT_EQ(object->className(), name);
        if (kind.toolType != kNoToolType) {
            EXPECT_EQ(object->toolType(), kind.toolType);
        }

        const auto drawer = GraphicDrawerLookup::drawerForGraphic(*object);
        ASSERT_EQ(drawer != nullptr, kind.makeDrawer != nullptr);
        if (drawer) {
            EXPECT_EQ(drawer->drawerClassName(), QString::fromLatin1(kind.drawerClassName));
        }

        if (kind.registerArchiveClass) {
            Platform::Error error;
            const QByteArray data =
                Platform::KeyedArchiver::archivedData(Platform::toVariant(object), &error);
            ASSERT_FALSE(data.isEmpty()) << error.message.toStdString();
            const auto back =
                Platform::KeyedUnarchiver::unarchivedObjectAs<ShapeGraphic>(data, options, &error);
            ASSERT_TRUE(back) << error.message.toStdString();
            EXPECT_EQ(back->className(), name);
        }

        for (const AnnotationKindRecord::ToolMaker& maker : kind.makers) {
            if (maker.toolType == kNoToolType)
                continue;
            const auto made = GraphicFactory::graphicForToolType(maker.toolType, QPointF(3, 4));
            ASSERT_TRUE(made) << maker.toolType;
            EXPECT_EQ(made->className(), name);
            EXPECT_TRUE(GraphicFactory::supportedToolTypes().contains(maker.toolType));
        }
    }
}
