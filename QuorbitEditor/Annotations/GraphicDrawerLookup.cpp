#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"

#include "QuorbitEditor/Annotations/AnnotationKinds.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include <mutex>

namespace {

// The drawers supplied from above, by kind.
struct SuppliedDrawers {
    std::mutex mutex;
    std::array<GraphicDrawerLookup::Factory, kAnnotationKindCount> byKind;
};

SuppliedDrawers& supplied() {
    static SuppliedDrawers drawers;
    return drawers;
}

} // namespace

QString GraphicDrawerLookup::drawerClassNameForClassName(const QString& className) {
    const AnnotationKindRecord* kind = AnnotationKinds::forClassName(className);
    return kind ? QString::fromLatin1(kind->drawerClassName) : QString();
}

QStringList GraphicDrawerLookup::objectClassNames() {
    QStringList names;
    for (const AnnotationKindRecord& kind : kAnnotationKinds)
        names.append(QString::fromLatin1(kind.archivedClassName));
    return names;
}

std::unique_ptr<GraphicDrawerBase>
GraphicDrawerLookup::drawerForGraphic(const ShapeGraphic& graphic) {
    const AnnotationKindRecord* kind = AnnotationKinds::forClassName(graphic.className());
    if (!kind)
        return nullptr;
    if (kind->makeDrawer)
        return kind->makeDrawer();
    if (!kind->builtAbove)
        return nullptr;
    Factory factory;
    {
        std::lock_guard lock(supplied().mutex);
        factory = supplied().byKind[std::size_t(kind->kind)];
    }
    return factory ? factory() : nullptr;
}

void GraphicDrawerLookup::registerDrawerFactory(AnnotationKind kind, Factory factory) {
    std::lock_guard lock(supplied().mutex);
    supplied().byKind[std::size_t(kind)] = std::move(factory);
}
