#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"

#include "QuorbitEditor/Annotations/CropGraphicDrawer.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphicDrawer.h"

#include <QHash>
#include <QList>

#include <mutex>

namespace {

// Object class name to drawer class name, in the table's order.
const QList<std::pair<QString, QString>>& table() {
    static const QList<std::pair<QString, QString>> entries = {
        {QStringLiteral("ImageGraphic"), QStringLiteral("ImageGraphicDrawer")},
        {QStringLiteral("StampImageGraphic"), QStringLiteral("ImageGraphicDrawer")},
        {QStringLiteral("LineGraphic"), QStringLiteral("LineGraphicDrawer")},
        {QStringLiteral("CalloutGraphic"), QStringLiteral("CalloutGraphicDrawer")},
        {QStringLiteral("RegularPolygonGraphic"), QStringLiteral("RegularPolygonGraphicDrawer")},
        {QStringLiteral("FilterGraphic"), QStringLiteral("FilterGraphicDrawer")},
        {QStringLiteral("SelectionGraphic"), QStringLiteral("SelectionGraphicDrawer")},
        {QStringLiteral("HighlightGraphic"), QStringLiteral("HighlightGraphicDrawer")},
        {QStringLiteral("FillGraphic"), QStringLiteral("FillGraphicDrawer")},
        {QStringLiteral("BrushGraphic"), QStringLiteral("BrushGraphicDrawer")},
        {QStringLiteral("EraserGraphic"), QStringLiteral("Vistrel.EraserGraphicDrawer")},
        {QStringLiteral("CropGraphic"), QStringLiteral("CropGraphicDrawer")},
        {QStringLiteral("ShapeGraphic"), QStringLiteral("GraphicDrawerBase")},
        {QStringLiteral("StepGraphic"), QStringLiteral("StepGraphicDrawer")},
        {QStringLiteral("TextGraphic"), QStringLiteral("TextGraphicDrawer")},
        {QStringLiteral("Vistrel.MagnifyGraphic"), QStringLiteral("Vistrel.MagnifyGraphicDrawer")},
        {QStringLiteral("SmartMoveGraphic"), QStringLiteral("SelectionGraphicDrawer")},
        {QStringLiteral("SimplifyGraphic"), QStringLiteral("Vistrel.SimplifyGraphicDrawer")},
    };
    return entries;
}

struct Factories {
    std::mutex mutex;
    QHash<QString, GraphicDrawerLookup::Factory> byDrawerClass{
        {QStringLiteral("GraphicDrawerBase"), [] { return std::make_unique<GraphicDrawerBase>(); }},
        {QStringLiteral("CropGraphicDrawer"), [] { return std::make_unique<CropGraphicDrawer>(); }},
        {QStringLiteral("TextGraphicDrawer"), [] { return std::make_unique<TextGraphicDrawer>(); }},
    };
};

Factories& factories() {
    static Factories f;
    return f;
}

} // namespace

QString GraphicDrawerLookup::drawerClassNameForClassName(const QString& className) {
    static const QHash<QString, QString> byClass = [] {
        QHash<QString, QString> h;
        for (const auto& [object, drawer] : table())
            h.insert(object, drawer);
        return h;
    }();
    return byClass.value(className);
}

QStringList GraphicDrawerLookup::objectClassNames() {
    QStringList names;
    for (const auto& entry : table())
        names.append(entry.first);
    return names;
}

std::unique_ptr<GraphicDrawerBase>
GraphicDrawerLookup::drawerForGraphic(const ShapeGraphic& graphic) {
    const QString drawerClass = drawerClassNameForClassName(graphic.className());
    if (drawerClass.isEmpty())
        return nullptr;
    Factory factory;
    {
        std::lock_guard lock(factories().mutex);
        factory = factories().byDrawerClass.value(drawerClass);
    }
    return factory ? factory() : nullptr;
}

void GraphicDrawerLookup::registerDrawerFactory(const QString& drawerClassName, Factory factory) {
    std::lock_guard lock(factories().mutex);
    factories().byDrawerClass.insert(drawerClassName, std::move(factory));
}
