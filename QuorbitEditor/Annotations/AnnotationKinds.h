#pragma once

// The table of every annotation kind's record, in AnnotationKind order. A new kind adds its
// record file beside its class and one line here; the checks below and those of the readers
// (the themes' style conversions, the galleries) fail the build until every reader has it.

#include "QuorbitEditor/Annotations/AnnotationKind.h"
#include "QuorbitEditor/Annotations/BrushGraphicKind.h"
#include "QuorbitEditor/Annotations/CalloutGraphicKind.h"
#include "QuorbitEditor/Annotations/CropGraphicKind.h"
#include "QuorbitEditor/Annotations/EraserGraphicKind.h"
#include "QuorbitEditor/Annotations/FillGraphicKind.h"
#include "QuorbitEditor/Annotations/FilterGraphicKind.h"
#include "QuorbitEditor/Annotations/HighlightGraphicKind.h"
#include "QuorbitEditor/Annotations/ImageGraphicKind.h"
#include "QuorbitEditor/Annotations/LineGraphicKind.h"
#include "QuorbitEditor/Annotations/MagnifyGraphicKind.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphicKind.h"
#include "QuorbitEditor/Annotations/SelectionGraphicKind.h"
#include "QuorbitEditor/Annotations/ShapeGraphicKind.h"
#include "QuorbitEditor/Annotations/SimplifyGraphicKind.h"
#include "QuorbitEditor/Annotations/SmartMoveGraphicKind.h"
#include "QuorbitEditor/Annotations/StampImageGraphicKind.h"
#include "QuorbitEditor/Annotations/StepGraphicKind.h"
#include "QuorbitEditor/Annotations/TextGraphicKind.h"

#include <QString>

#include <algorithm>
#include <string_view>

inline constexpr std::array<AnnotationKindRecord, kAnnotationKindCount> kAnnotationKinds = {
    kImageKind,     kStampImageKind, kLineKind, kCalloutKind, kRegularPolygonKind, kFilterKind,
    kSelectionKind, kHighlightKind,  kFillKind, kBrushKind,   kEraserKind,         kCropKind,
    kShapeKind,     kStepKind,       kTextKind, kMagnifyKind, kSmartMoveKind,      kSimplifyKind,
};

namespace AnnotationKinds {

constexpr bool eachRecordAtItsKind() {
    for (std::size_t i = 0; i < kAnnotationKinds.size(); ++i)
        if (std::size_t(kAnnotationKinds[i].kind) != i)
            return false;
    return true;
}

// Two kinds of one class name or one tool would leave a registry to pick one of them.
constexpr bool namesAndToolsAreUnique() {
    for (std::size_t i = 0; i < kAnnotationKinds.size(); ++i)
        for (std::size_t j = i + 1; j < kAnnotationKinds.size(); ++j) {
            const AnnotationKindRecord& a = kAnnotationKinds[i];
            const AnnotationKindRecord& b = kAnnotationKinds[j];
            if (std::string_view(a.archivedClassName) == std::string_view(b.archivedClassName))
                return false;
            if (a.toolType != kNoToolType && a.toolType == b.toolType)
                return false;
            for (const auto& made : a.makers)
                for (const auto& other : b.makers)
                    if (made.toolType != kNoToolType && made.toolType == other.toolType)
                        return false;
        }
    return true;
}

// A kind made here has its class, its archive and a drawer or none on purpose; one built
// above has none of them here.
constexpr bool builtWhereTheRecordSays() {
    for (const AnnotationKindRecord& r : kAnnotationKinds) {
        if (r.builtAbove && (r.make || r.makeDrawer || r.registerArchiveClass))
            return false;
        if (!r.builtAbove && !r.make)
            return false;
        for (const auto& made : r.makers)
            if ((made.toolType == kNoToolType) != (made.make == nullptr))
                return false;
        if (!r.archivedClassName || !*r.archivedClassName || !r.drawerClassName ||
            !*r.drawerClassName)
            return false;
    }
    return true;
}

static_assert(eachRecordAtItsKind(),
              "kAnnotationKinds lists each kind once, in AnnotationKind order");
static_assert(namesAndToolsAreUnique(),
              "two annotation kinds share an archived class name or a tool");
static_assert(builtWhereTheRecordSays(), "an annotation kind's record is incomplete");

constexpr const AnnotationKindRecord& record(AnnotationKind kind) {
    return kAnnotationKinds[std::size_t(kind)];
}

// The kind whose styles carry the tool type, if any.
constexpr const AnnotationKindRecord* forToolType(qint64 toolType) {
    for (const AnnotationKindRecord& r : kAnnotationKinds)
        if (r.toolType != kNoToolType && r.toolType == toolType)
            return &r;
    return nullptr;
}

// The kind of an object by its exact class name; a subclass without a record of its own has none.
const AnnotationKindRecord* forClassName(const QString& className);

// For the readers' own tables: does `entries` (anything with a `kind`) hold exactly the kinds
// whose record says `wanted`, each once?
template <typename Entries, typename Wanted>
constexpr bool coversExactly(const Entries& entries, Wanted wanted) {
    for (const AnnotationKindRecord& r : kAnnotationKinds) {
        const auto count = std::count_if(std::begin(entries), std::end(entries),
                                         [&](const auto& entry) { return entry.kind == r.kind; });
        if (count != (wanted(r) ? 1 : 0))
            return false;
    }
    return true;
}

} // namespace AnnotationKinds
