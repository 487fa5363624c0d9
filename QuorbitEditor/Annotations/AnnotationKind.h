#pragma once

#include <QPointF>
#include <QtGlobal>

#include <array>
#include <cstddef>
#include <limits>
#include <memory>

class GraphicDrawerBase;
class ShapeGraphic;

// Every class of annotation object a project can hold, in the order of the drawer table.
// The registries and switches of the editor are indexed by this key, not by a class name, so
// a kind one of them forgets fails the build (see AnnotationKinds.h).
enum class AnnotationKind : int {
    Image,
    StampImage,
    Line,
    Callout,
    RegularPolygon,
    Filter,
    Selection,
    Highlight,
    Fill,
    Brush,
    Eraser,
    Crop,
    Shape,
    Step,
    Text,
    Magnify,
    SmartMove,
    Simplify, // the last: a new kind goes before it, or the count below follows the new last
};
inline constexpr std::size_t kAnnotationKindCount = std::size_t(AnnotationKind::Simplify) + 1;

// A tool type no tool has: the kinds that no tool of their own makes.
inline constexpr qint64 kNoToolType = std::numeric_limits<qint64>::min();

// One kind's entry in every registry: declared once, in the kind's record file beside its
// object class (`<Class>Kind.h`), and read by the archive registration, the drawer lookup,
// the factory, the project and theme allow-lists, the themes and the galleries.
struct AnnotationKindRecord {
    using MakeAt = std::shared_ptr<ShapeGraphic> (*)(const QPointF& point);
    // A tool that makes objects of the kind, and how it starts one at a point.
    struct ToolMaker {
        qint64 toolType = kNoToolType;
        MakeAt make = nullptr;
    };

    AnnotationKind kind;
    // Written into project and theme files: never change one.
    const char* archivedClassName;
    const char* drawerClassName;
    // The tool type the kind's styles carry; kNoToolType when no tool of its own has it.
    qint64 toolType = kNoToolType;
    // What the factory makes for a tool type; a second tool may make the same class.
    std::array<ToolMaker, 2> makers{};
    // A plain object of the kind; none for a kind whose class is built above this library.
    std::shared_ptr<ShapeGraphic> (*make)() = nullptr;
    // The kind's drawer; none draws it when empty (a class built above supplies its drawer at
    // start-up through GraphicDrawerLookup::registerDrawerFactory).
    std::unique_ptr<GraphicDrawerBase> (*makeDrawer)() = nullptr;
    void (*registerArchiveClass)() = nullptr;
    // Its styles take the theme's colours (ToolTheme, GalleryItemGenerator).
    bool themeable = false;
    // A style of the kind may be dragged from its gallery onto the canvas.
    bool draggableToCanvas = false;
    // Theme and style files may hold it.
    bool inThemeFiles = false;
    // Supplied by a library above this one (the class, its archive and its drawer).
    bool builtAbove = false;
};

namespace AnnotationKindMaking {

template <typename T> std::shared_ptr<ShapeGraphic> at(const QPointF& point) {
    return std::make_shared<T>(point);
}
template <typename T> std::shared_ptr<ShapeGraphic> plain() {
    return std::make_shared<T>();
}
template <typename T> std::unique_ptr<GraphicDrawerBase> drawer() {
    return std::make_unique<T>();
}

} // namespace AnnotationKindMaking
