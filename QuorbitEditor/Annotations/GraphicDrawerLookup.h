#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class GraphicDrawerBase;
class ShapeGraphic;

// Which drawer draws an object, by the object's exact class name: a subclass without an
// entry of its own gets none and draws nothing.
class GraphicDrawerLookup {
public:
    using Factory = std::function<std::unique_ptr<GraphicDrawerBase>()>;

    // A new drawer for the object, or none.
    static std::unique_ptr<GraphicDrawerBase> drawerForGraphic(const ShapeGraphic& graphic);
    // The drawer class name for an object class name; empty when it has none.
    static QString drawerClassNameForClassName(const QString& className);
    // The 18 object class names in table order.
    static QStringList objectClassNames();
    // Each kind of drawer is supplied by the library that builds it.
    static void registerDrawerFactory(const QString& drawerClassName, Factory factory);
};
