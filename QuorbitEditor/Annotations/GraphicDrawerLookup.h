#pragma once

#include "QuorbitEditor/Annotations/AnnotationKind.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class GraphicDrawerBase;
class ShapeGraphic;

// Which drawer draws an object, by the record of the object's exact class (AnnotationKinds.h):
// a subclass without a record of its own gets none and draws nothing.
class GraphicDrawerLookup {
public:
    using Factory = std::function<std::unique_ptr<GraphicDrawerBase>()>;

    // A new drawer for the object, or none.
    static std::unique_ptr<GraphicDrawerBase> drawerForGraphic(const ShapeGraphic& graphic);
    // The drawer class name for an object class name; empty when it has none.
    static QString drawerClassNameForClassName(const QString& className);
    // The object class names of every kind, in AnnotationKind order.
    static QStringList objectClassNames();
    // The drawer of a kind whose class is built in a library above this one.
    static void registerDrawerFactory(AnnotationKind kind, Factory factory);
};
