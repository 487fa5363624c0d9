#include "QuorbitEditor/Themes/GalleryItemGenerator.h"

#include "QuorbitEditor/Annotations/BrushGraphic.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"
#include "QuorbitEditor/Annotations/HighlightGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/MagnifyGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"
#include "QuorbitEditor/Annotations/StepGraphic.h"
#include "QuorbitEditor/Annotations/TextGraphic.h"

namespace {

using TC = ToolConverter;

// The installed face of `name` with the trait, or none.
std::optional<QString> faceWithTrait(const QString& name, const QString& trait) {
    if (name.contains(trait))
        return name;
    const QString face = name + QLatin1Char(' ') + trait;
    if (TextGraphicBase::fontIsInstalled(face))
        return face;
    return std::nullopt;
}

// The text settings that text styles and callouts share, in the order they are applied.
void applyTextInfo(TextGraphicBase& text, const StyleDictionary& info) {
    text.setFontName(TC::fontNameForInfo(info));
    text.setFontSize(TC::fontSizeForInfo(info));
    if (const auto raw = TC::rawFontNameForInfo(info))
        GalleryItemGenerator::requestedFontNames().append(*raw);
    if (TC::isFontBoldForInfo(info))
        if (const auto bold = faceWithTrait(text.fontName(), QStringLiteral("Bold")))
            text.setFontName(*bold);
    if (TC::isFontItalicForInfo(info))
        if (const auto italic = faceWithTrait(text.fontName(), QStringLiteral("Italic")))
            text.setFontName(*italic);
    if (TC::isFontUnderlinedForInfo(info))
        text.setFontUnderline(1);
    text.setHorizontalTextAlignment(TC::horizontalAlignmentForInfo(info));
    text.setVerticalAlignment(TC::verticalAlignmentForInfo(info));
    text.setFontColor(TC::textFillColorForInfo(info));
}

std::shared_ptr<ShapeGraphic> callout(const StyleDictionary& info) {
    auto c = std::make_shared<CalloutGraphic>(QPointF(), true);
    c->setPoints({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    applyTextInfo(*c, info);
    c->setFillColor(TC::fillColorForInfo(info));
    c->setStrokeColor(TC::strokeColorForInfo(info));
    c->setStrokeWidth(TC::strokeWidthForInfo(info));
    c->setOpacity(TC::opacityForInfo(info));
    c->setShadow(TC::shadowForInfo(info));
    c->setTextPadding(TC::paddingForInfo(info));
    c->setLineStyle(TC::lineDashForInfo(info));
    c->setBodyStyleNum(qint64(TC::calloutShapeForInfo(info)));
    c->setTailCount(TC::calloutHasTails(info) ? 1 : 0);
    return c;
}

std::shared_ptr<ShapeGraphic> line(const StyleDictionary& info) {
    auto l = std::make_shared<LineGraphic>();
    l->setLineStyle(TC::lineDashForInfo(info));
    l->setFirstHeadStyle(qint64(TC::lineStartCapForInfo(info)));
    l->setSecondHeadStyle(qint64(TC::lineEndCapForInfo(info)));
    l->setStrokeColor(TC::strokeColorForInfo(info));
    l->setStrokeWidth(TC::strokeWidthForInfo(info));
    l->setOpacity(TC::opacityForInfo(info));
    l->setShadow(TC::shadowForInfo(info));
    return l;
}

std::shared_ptr<ShapeGraphic> pen(const StyleDictionary& info) {
    auto b = std::make_shared<BrushGraphic>();
    b->setStrokeColor(TC::strokeColorForInfo(info));
    b->setStrokeWidth(TC::strokeWidthForInfo(info));
    b->setOpacity(TC::opacityForInfo(info));
    b->setShadow(TC::shadowForInfo(info));
    return b;
}

std::shared_ptr<ShapeGraphic> highlight(const StyleDictionary& info) {
    auto h = std::make_shared<HighlightGraphic>();
    h->setFillColor(TC::fillColorForInfo(info));
    return h;
}

std::shared_ptr<ShapeGraphic> step(const StyleDictionary& info) {
    const auto fill = TC::fillColorForInfo(info);
    auto s = fill ? StepGraphic::graphicForStyle(TC::stepStyleForInfo(info), *fill)
                  : StepGraphic::graphicForStyle(TC::stepStyleForInfo(info));
    if (!s)
        return nullptr;
    s->setNumberingStyle(TC::stepSequenceForInfo(info));
    s->setOpacity(TC::opacityForInfo(info));
    s->setShadow(TC::shadowForInfo(info));
    s->setStrokeColor(TC::strokeColorForInfo(info));
    return s;
}

std::shared_ptr<ShapeGraphic> shape(const StyleDictionary& info) {
    auto r = std::make_shared<RegularPolygonGraphic>();
    r->setStyle(qint64(TC::polygonShapeForInfo(info)));
    r->setLineStyle(TC::lineDashForInfo(info));
    r->setFillColor(TC::fillColorForInfo(info));
    r->setStrokeColor(TC::strokeColorForInfo(info));
    r->setStrokeWidth(TC::strokeWidthForInfo(info));
    r->setOpacity(TC::opacityForInfo(info));
    r->setShadow(TC::shadowForInfo(info));
    return r;
}

std::shared_ptr<ShapeGraphic> fill(const StyleDictionary& info) {
    auto f = std::make_shared<FillGraphic>();
    // The fill object keeps its fill colour as its outline colour.
    f->setStrokeColor(TC::fillColorForInfo(info));
    f->setVisibleTolerance(TC::toleranceForInfo(info));
    return f;
}

std::shared_ptr<ShapeGraphic> text(const StyleDictionary& info) {
    auto t = std::make_shared<TextGraphic>();
    applyTextInfo(*t, info);
    t->setFontStrokeColor(TC::textStrokeColorForInfo(info));
    t->setFontStrokeWidth(double(TC::textLineWidthForInfo(info)));
    t->setOpacity(TC::opacityForInfo(info));
    t->setShadow(TC::shadowForInfo(info));
    return t;
}

std::shared_ptr<ShapeGraphic> magnify(const StyleDictionary& info) {
    auto m = std::make_shared<MagnifyGraphic>();
    m->setStrokeColor(TC::strokeColorForInfo(info));
    m->setStrokeWidth(TC::strokeWidthForInfo(info));
    m->setMagnifyScale(TC::magnifyScaleForInfo(info));
    return m;
}

} // namespace

QStringList& GalleryItemGenerator::requestedFontNames() {
    static QStringList names;
    return names;
}

GalleryItemRef GalleryItemGenerator::galleryItemWithInfo(const StyleDictionary& info) {
    std::shared_ptr<ShapeGraphic> object;
    switch (TC::toolModeForInfo(info)) {
    case ShapeGraphic::ToolCallout: object = callout(info); break;
    case ShapeGraphic::ToolArrow: object = line(info); break;
    case ShapeGraphic::ToolPen: object = pen(info); break;
    case ShapeGraphic::ToolHighlight: object = highlight(info); break;
    case ShapeGraphic::ToolStep: object = step(info); break;
    case ShapeGraphic::ToolShape: object = shape(info); break;
    case ShapeGraphic::ToolFill: object = fill(info); break;
    case ShapeGraphic::ToolText: object = text(info); break;
    case ShapeGraphic::ToolMagnify: object = magnify(info); break;
    default: break;
    }
    return object ? GalleryItem::galleryItemWithGraphic(object) : nullptr;
}

// Quick style to style dictionary.

namespace {

StyleDictionary fontInfo(const TextGraphicBase& text) {
    const QString name = text.fontName();
    return TC::infoForFont(TextGraphicBase::fontIsInstalled(name) ? std::optional<QString>(name) : std::nullopt,
                           text.fontSize());
}

template <typename T> const T* as(const ShapeGraphic& object, const char* className) {
    return object.className() == QLatin1String(className) ? dynamic_cast<const T*>(&object) : nullptr;
}

} // namespace

std::optional<StyleDictionary> GalleryItemExporter::infoDictionaryForItem(const GalleryItem& item) {
    const auto object = item.docObject();
    if (!object)
        return std::nullopt;
    const qint64 type = object->toolType();
    StyleDictionary info = TC::infoForToolType(type);
    const auto add = [&](const StyleDictionary& part) { TC::merge(info, part); };
    switch (type) {
    case ShapeGraphic::ToolCallout: {
        const auto* c = as<CalloutGraphic>(*object, "CalloutGraphic");
        if (!c)
            return std::nullopt;
        add(TC::infoForCalloutShape(quint64(c->bodyStyleNum()), c->tailCount() > 0));
        add(TC::infoForBackgroundColor(c->fillColor()));
        add(TC::infoForForegroundColor(c->strokeColor()));
        add(TC::infoForFontColor(c->fontColor()));
        add(TC::infoForOpacity(c->opacity()));
        add(TC::infoForShadow(c->shadow()));
        add(TC::infoForStrokeWidth(c->strokeWidth()));
        add(TC::infoForPadding(c->textPadding()));
        add(TC::infoForLineStyle(c->lineStyle()));
        add(fontInfo(*c));
        add(TC::infoForFontUnderline(c->fontUnderline()));
        add(TC::infoForHorizontalAlign(c->horizontalTextAlignment()));
        add(TC::infoForVerticalAlign(c->verticalAlignment()));
        return info;
    }
    case ShapeGraphic::ToolArrow: {
        const auto* l = as<LineGraphic>(*object, "LineGraphic");
        if (!l)
            return std::nullopt;
        add(TC::infoForLineCap(quint64(l->firstHeadStyle()), true));
        add(TC::infoForLineCap(quint64(l->secondHeadStyle()), false));
        add(TC::infoForForegroundColor(l->strokeColor()));
        add(TC::infoForOpacity(l->opacity()));
        add(TC::infoForShadow(l->shadow()));
        add(TC::infoForLineWidth(l->strokeWidth()));
        add(TC::infoForLineStyle(l->lineStyle()));
        return info;
    }
    case ShapeGraphic::ToolPen: {
        const auto* b = as<BrushGraphic>(*object, "BrushGraphic");
        if (!b)
            return std::nullopt;
        add(TC::infoForForegroundColor(b->strokeColor()));
        add(TC::infoForOpacity(b->opacity()));
        add(TC::infoForShadow(b->shadow()));
        add(TC::infoForStrokeWidth(b->strokeWidth()));
        add(TC::infoForPenShape());
        return info;
    }
    case ShapeGraphic::ToolHighlight: {
        const auto* h = as<HighlightGraphic>(*object, "HighlightGraphic");
        if (!h)
            return std::nullopt;
        add(TC::infoForBackgroundColor(h->fillColor()));
        return info;
    }
    case ShapeGraphic::ToolStep: {
        const auto* s = as<StepGraphic>(*object, "StepGraphic");
        if (!s)
            return std::nullopt;
        add(TC::infoForStepStyle(s->stepStyle()));
        add(TC::infoForStepSequence(s->numberingStyle()));
        add(TC::infoForBackgroundColor(s->fillColor()));
        add(TC::infoForForegroundColor(s->strokeColor()));
        add(TC::infoForOpacity(s->opacity()));
        add(TC::infoForShadow(s->shadow()));
        return info;
    }
    case ShapeGraphic::ToolShape: {
        const auto* r = as<RegularPolygonGraphic>(*object, "RegularPolygonGraphic");
        if (!r)
            return std::nullopt;
        add(TC::infoForBackgroundColor(r->fillColor()));
        add(TC::infoForForegroundColor(r->strokeColor()));
        add(TC::infoForOpacity(r->opacity()));
        add(TC::infoForShadow(r->shadow()));
        add(TC::infoForStrokeWidth(r->strokeWidth()));
        add(TC::infoForShape(quint64(r->style())));
        add(TC::infoForLineStyle(r->lineStyle()));
        return info;
    }
    case ShapeGraphic::ToolFill: {
        const auto* f = as<FillGraphic>(*object, "FillGraphic");
        if (!f)
            return std::nullopt;
        add(TC::infoForBackgroundColor(f->strokeColor()));
        add(TC::infoForTolerance(f->visibleTolerance()));
        return info;
    }
    case ShapeGraphic::ToolText: {
        const auto* t = as<TextGraphic>(*object, "TextGraphic");
        if (!t)
            return std::nullopt;
        add(TC::infoForFontColor(t->fontColor()));
        add(TC::infoForTextOutlineColor(t->fontStrokeColor()));
        add(TC::infoForOpacity(t->opacity()));
        add(TC::infoForShadow(t->shadow()));
        add(TC::infoForTextOutlineWidth(t->fontStrokeWidth()));
        add(fontInfo(*t));
        add(TC::infoForFontUnderline(t->fontUnderline()));
        add(TC::infoForHorizontalAlign(t->horizontalTextAlignment()));
        add(TC::infoForVerticalAlign(t->verticalAlignment()));
        return info;
    }
    case ShapeGraphic::ToolMagnify: {
        const auto* m = as<MagnifyGraphic>(*object, "Vistrel.MagnifyGraphic");
        if (!m)
            return std::nullopt;
        add(TC::infoForForegroundColor(m->strokeColor()));
        add(TC::infoForMagnification(m->magnifyScale()));
        add(TC::infoForStrokeWidth(m->strokeWidth()));
        return info;
    }
    default:
        return std::nullopt;
    }
}
