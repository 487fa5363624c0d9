/*
 * Converts quick styles in both directions between a style dictionary and an annotation object.
 * One table pairs each themeable kind with a function that builds an object from a dictionary and
 * one that adds an object's settings to a dictionary, and both public entry points find their row
 * through the tool type. Building reads the tool type from the dictionary and wraps the finished
 * object in a gallery item; exporting reads it from the object and writes it into the dictionary
 * first. The text-carrying builders also append to a per-thread list of font names that the caller
 * has to empty.
 */
#include "QuorbitEditor/Themes/GalleryItemGenerator.h"

#include "QuorbitEditor/Annotations/AnnotationKinds.h"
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
    // A plain substring test: "Arial Bold" asked for "Bold" comes back unchanged, with no check
    // that it is installed. Otherwise "Arial" becomes "Arial Bold", which counts only when that
    // face is installed.
    if (name.contains(trait))
        return name;
    const QString face = name + QLatin1Char(' ') + trait;
    if (TextGraphicBase::fontIsInstalled(face))
        return face;
    return std::nullopt;
}

// The text settings that text styles and callouts share, in the order they are applied.
void applyTextInfo(TextGraphicBase& text, const StyleDictionary& info) {
    // The base face has to be set before the bold and italic steps, because both read the name
    // back from the text and extend it.
    text.setFontName(TC::fontNameForInfo(info));
    text.setFontSize(TC::fontSizeForInfo(info));
    // The name as the dictionary gives it is recorded, not the face the text ends up with, so a
    // missing font can still be reported. Repeats are not filtered: two styles with the same font
    // add two entries.
    if (const auto raw = TC::rawFontNameForInfo(info))
        GalleryItemGenerator::requestedFontNames().append(*raw);
    if (TC::isFontBoldForInfo(info))
        if (const auto bold = faceWithTrait(text.fontName(), QStringLiteral("Bold")))
            text.setFontName(*bold);
    // Works on the name the bold step left. With both traits "Arial" goes to "Arial Bold" and then
    // asks for "Arial Bold Italic"; if that face is not installed the text stays bold only.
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
    // The corners of a 100 by 100 square. No geometry is read from the dictionary, so every
    // callout style starts with this same body.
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
    // Only the presence of tails survives a round trip: a callout with three tails is exported as
    // having tails and comes back with one.
    c->setTailCount(TC::calloutHasTails(info) ? 1 : 0);
    return c;
}

// The start cap belongs to the first head and the end cap to the second. lineInfo passes true for
// the first and false for the second, so a change to one side without the other would swap the
// arrowheads of a style that is exported and read again.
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

// Takes no dash style, and penInfo writes none. The pen shape that penInfo adds is not read here
// either.
std::shared_ptr<ShapeGraphic> pen(const StyleDictionary& info) {
    auto b = std::make_shared<BrushGraphic>();
    b->setStrokeColor(TC::strokeColorForInfo(info));
    b->setStrokeWidth(TC::strokeWidthForInfo(info));
    b->setOpacity(TC::opacityForInfo(info));
    b->setShadow(TC::shadowForInfo(info));
    return b;
}

// The colour is the whole style; opacity and shadow keep whatever a new highlight object has.
std::shared_ptr<ShapeGraphic> highlight(const StyleDictionary& info) {
    auto h = std::make_shared<HighlightGraphic>();
    h->setFillColor(TC::fillColorForInfo(info));
    return h;
}

std::shared_ptr<ShapeGraphic> step(const StyleDictionary& info) {
    const auto fill = TC::fillColorForInfo(info);
    // The fill is handed over at creation because the object is made for a style and colour
    // together. Without a fill in the dictionary the overload without a colour chooses, which is
    // not the same as clearing the fill afterwards.
    auto s = fill ? StepGraphic::graphicForStyle(TC::stepStyleForInfo(info), *fill)
                  : StepGraphic::graphicForStyle(TC::stepStyleForInfo(info));
    // A step style may yield no object. The null travels up to galleryItemWithInfo, which then
    // answers no item.
    if (!s)
        return nullptr;
    s->setNumberingStyle(TC::stepSequenceForInfo(info));
    s->setOpacity(TC::opacityForInfo(info));
    s->setShadow(TC::shadowForInfo(info));
    s->setStrokeColor(TC::strokeColorForInfo(info));
    return s;
}

// The counterpart of shapeInfo; a setting added to one of the two needs its partner in the other,
// or it is lost when a style is exported and read back.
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
    // The tolerance is passed through the visible value here and in fillInfo, so both directions
    // use the same scale.
    f->setVisibleTolerance(TC::toleranceForInfo(info));
    return f;
}

std::shared_ptr<ShapeGraphic> text(const StyleDictionary& info) {
    auto t = std::make_shared<TextGraphic>();
    // Shared text settings come first, then the outline, opacity and shadow. The callout builder
    // uses the same helper but has no text outline.
    applyTextInfo(*t, info);
    t->setFontStrokeColor(TC::textStrokeColorForInfo(info));
    t->setFontStrokeWidth(double(TC::textLineWidthForInfo(info)));
    t->setOpacity(TC::opacityForInfo(info));
    t->setShadow(TC::shadowForInfo(info));
    return t;
}

// Opacity and shadow are not part of a magnifier style in either direction.
std::shared_ptr<ShapeGraphic> magnify(const StyleDictionary& info) {
    auto m = std::make_shared<MagnifyGraphic>();
    m->setStrokeColor(TC::strokeColorForInfo(info));
    m->setStrokeWidth(TC::strokeWidthForInfo(info));
    m->setMagnifyScale(TC::magnifyScaleForInfo(info));
    return m;
}

} // namespace

QStringList& GalleryItemGenerator::requestedFontNames() {
    // Per thread: an import builds its theme on a worker while the main thread may build others.
    static thread_local QStringList names;
    // The reference is to the calling thread's own list, so emptying it, building the styles and
    // checking the names must happen on one thread. Nothing here empties it.
    return names;
}

// Quick style to style dictionary.

namespace {

StyleDictionary fontInfo(const TextGraphicBase& text) {
    // A face that is not installed is left out and only the size is passed with it, so the
    // dictionary does not name a font this machine lacks. The callers add underline separately but
    // nothing for bold or italic.
    const QString name = text.fontName();
    return TC::infoForFont(TextGraphicBase::fontIsInstalled(name) ? std::optional<QString>(name)
                                                                  : std::nullopt,
                           text.fontSize());
}

// Merges in place, so whatever the caller already put in the dictionary, such as the tool type, is
// the base that the parts are added to.
void add(StyleDictionary& info, const StyleDictionary& part) {
    TC::merge(info, part);
}

bool calloutInfo(const ShapeGraphic& object, StyleDictionary& info) {
    // The cast comes before the first merge here and in the exporters below, so an object of the
    // wrong class leaves the dictionary untouched.
    const auto* c = dynamic_cast<const CalloutGraphic*>(&object);
    if (!c)
        return false;
    // Shape and tails go in as one part, although the builder reads them with two separate calls.
    add(info, TC::infoForCalloutShape(quint64(c->bodyStyleNum()), c->tailCount() > 0));
    add(info, TC::infoForBackgroundColor(c->fillColor()));
    add(info, TC::infoForForegroundColor(c->strokeColor()));
    add(info, TC::infoForFontColor(c->fontColor()));
    add(info, TC::infoForOpacity(c->opacity()));
    add(info, TC::infoForShadow(c->shadow()));
    add(info, TC::infoForStrokeWidth(c->strokeWidth()));
    add(info, TC::infoForPadding(c->textPadding()));
    add(info, TC::infoForLineStyle(c->lineStyle()));
    add(info, fontInfo(*c));
    add(info, TC::infoForFontUnderline(c->fontUnderline()));
    add(info, TC::infoForHorizontalAlign(c->horizontalTextAlignment()));
    add(info, TC::infoForVerticalAlign(c->verticalAlignment()));
    return true;
}

bool lineInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* l = dynamic_cast<const LineGraphic*>(&object);
    if (!l)
        return false;
    add(info, TC::infoForLineCap(quint64(l->firstHeadStyle()), true));
    add(info, TC::infoForLineCap(quint64(l->secondHeadStyle()), false));
    add(info, TC::infoForForegroundColor(l->strokeColor()));
    add(info, TC::infoForOpacity(l->opacity()));
    add(info, TC::infoForShadow(l->shadow()));
    add(info, TC::infoForLineWidth(l->strokeWidth()));
    add(info, TC::infoForLineStyle(l->lineStyle()));
    return true;
}

bool penInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* b = dynamic_cast<const BrushGraphic*>(&object);
    if (!b)
        return false;
    add(info, TC::infoForForegroundColor(b->strokeColor()));
    add(info, TC::infoForOpacity(b->opacity()));
    add(info, TC::infoForShadow(b->shadow()));
    add(info, TC::infoForStrokeWidth(b->strokeWidth()));
    add(info, TC::infoForPenShape());
    return true;
}

bool highlightInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* h = dynamic_cast<const HighlightGraphic*>(&object);
    if (!h)
        return false;
    add(info, TC::infoForBackgroundColor(h->fillColor()));
    return true;
}

// No stroke width is exported, matching the builder, which sets none.
bool stepInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* s = dynamic_cast<const StepGraphic*>(&object);
    if (!s)
        return false;
    add(info, TC::infoForStepStyle(s->stepStyle()));
    add(info, TC::infoForStepSequence(s->numberingStyle()));
    add(info, TC::infoForBackgroundColor(s->fillColor()));
    add(info, TC::infoForForegroundColor(s->strokeColor()));
    add(info, TC::infoForOpacity(s->opacity()));
    add(info, TC::infoForShadow(s->shadow()));
    return true;
}

bool shapeInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* r = dynamic_cast<const RegularPolygonGraphic*>(&object);
    if (!r)
        return false;
    add(info, TC::infoForBackgroundColor(r->fillColor()));
    add(info, TC::infoForForegroundColor(r->strokeColor()));
    add(info, TC::infoForOpacity(r->opacity()));
    add(info, TC::infoForShadow(r->shadow()));
    add(info, TC::infoForStrokeWidth(r->strokeWidth()));
    add(info, TC::infoForShape(quint64(r->style())));
    add(info, TC::infoForLineStyle(r->lineStyle()));
    return true;
}

bool fillInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* f = dynamic_cast<const FillGraphic*>(&object);
    if (!f)
        return false;
    // Exported as the background colour although it is the outline that is read: the builder
    // stores the dictionary's fill colour there. Reading another colour here would break the round
    // trip.
    add(info, TC::infoForBackgroundColor(f->strokeColor()));
    add(info, TC::infoForTolerance(f->visibleTolerance()));
    return true;
}

bool textInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* t = dynamic_cast<const TextGraphic*>(&object);
    if (!t)
        return false;
    add(info, TC::infoForFontColor(t->fontColor()));
    add(info, TC::infoForTextOutlineColor(t->fontStrokeColor()));
    add(info, TC::infoForOpacity(t->opacity()));
    add(info, TC::infoForShadow(t->shadow()));
    add(info, TC::infoForTextOutlineWidth(t->fontStrokeWidth()));
    // The font part is merged by the same helper as for callouts, so both treat a missing face
    // alike.
    add(info, fontInfo(*t));
    add(info, TC::infoForFontUnderline(t->fontUnderline()));
    add(info, TC::infoForHorizontalAlign(t->horizontalTextAlignment()));
    add(info, TC::infoForVerticalAlign(t->verticalAlignment()));
    return true;
}

bool magnifyInfo(const ShapeGraphic& object, StyleDictionary& info) {
    const auto* m = dynamic_cast<const MagnifyGraphic*>(&object);
    if (!m)
        return false;
    add(info, TC::infoForForegroundColor(m->strokeColor()));
    add(info, TC::infoForMagnification(m->magnifyScale()));
    add(info, TC::infoForStrokeWidth(m->strokeWidth()));
    return true;
}

// A themeable kind's style conversions, both ways.
struct ThemeStyle {
    AnnotationKind kind;
    // May answer null, as the step builder does, so the result has to be tested before use.
    std::shared_ptr<ShapeGraphic> (*fromInfo)(const StyleDictionary& info);
    // Adds the object's own settings; false for an object not of the kind's class.
    bool (*addInfo)(const ShapeGraphic& object, StyleDictionary& info);
};

// Rows are found by kind, so their order does not affect the lookup. A kind newly marked themeable
// needs a row with both functions, or the check below stops the build.
constexpr ThemeStyle kThemeStyles[] = {
    {AnnotationKind::Callout, callout, calloutInfo},
    {AnnotationKind::Line, line, lineInfo},
    {AnnotationKind::Brush, pen, penInfo},
    {AnnotationKind::Highlight, highlight, highlightInfo},
    {AnnotationKind::Step, step, stepInfo},
    {AnnotationKind::RegularPolygon, shape, shapeInfo},
    {AnnotationKind::Fill, fill, fillInfo},
    {AnnotationKind::Text, text, textInfo},
    {AnnotationKind::Magnify, magnify, magnifyInfo},
};
static_assert(
    AnnotationKinds::coversExactly(kThemeStyles,
                                   [](const AnnotationKindRecord& r) { return r.themeable; }),
    "every themeable annotation kind, and only those, converts to and from a style dictionary");

// The conversions of the themeable kind whose styles carry the tool type.
const ThemeStyle* themeStyleForToolType(qint64 toolType) {
    // Two stages: the tool type gives the kind's record, and the record's kind gives the row. An
    // unknown tool type and a kind that is not themeable both end here with null.
    const AnnotationKindRecord* kind = AnnotationKinds::forToolType(toolType);
    if (!kind || !kind->themeable)
        return nullptr;
    for (const ThemeStyle& style : kThemeStyles)
        if (style.kind == kind->kind)
            return &style;
    // Not reached while the compile-time check holds, since a themeable kind then has a row.
    return nullptr;
}

} // namespace

GalleryItemRef GalleryItemGenerator::galleryItemWithInfo(const StyleDictionary& info) {
    const ThemeStyle* style = themeStyleForToolType(TC::toolModeForInfo(info));
    // A tool type without a row and a builder that gives up both leave the object null, so the
    // caller sees one kind of failure: no item.
    const std::shared_ptr<ShapeGraphic> object = style ? style->fromInfo(info) : nullptr;
    return object ? GalleryItem::galleryItemWithGraphic(object) : nullptr;
}

std::optional<StyleDictionary> GalleryItemExporter::infoDictionaryForItem(const GalleryItem& item) {
    const auto object = item.docObject();
    if (!object)
        return std::nullopt;
    const qint64 type = object->toolType();
    const ThemeStyle* style = themeStyleForToolType(type);
    // Only an object of the kind's exact class: a subclass's settings may not read back.
    if (!style || object->className() !=
                      QLatin1String(AnnotationKinds::record(style->kind).archivedClassName))
        return std::nullopt;
    // The tool type has to be in the dictionary, because galleryItemWithInfo picks the builder
    // from it.
    StyleDictionary info = TC::infoForToolType(type);
    // The cast inside would accept a subclass, which is why the class name is compared above. A
    // failure here drops the partly made dictionary instead of returning it.
    if (!style->addInfo(*object, info))
        return std::nullopt;
    return info;
}
