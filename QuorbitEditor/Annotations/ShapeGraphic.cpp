#include "QuorbitEditor/Annotations/ShapeGraphic.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Archive/NullValue.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/BezierPath.h"
#include "Platform/Model/UndoManager.h"
#include "QuorbitEditor/Annotations/AnnotationTheme.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"
#include "QuorbitEditor/Annotations/GraphicDrawerLookup.h"
#include "QuorbitEditor/CanvasGeometry/CanvasModifierFlags.h"
#include "QuorbitEditor/CanvasGeometry/SinglePrecision.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <typeindex>

namespace {

const QString kVersionKey = QStringLiteral("_shapeGraphicVersion");
const QString kOpacityKey = QStringLiteral("_opacity");
const QString kZOrderKey = QStringLiteral("_zOrder");
const QString kStrokeWidthKey = QStringLiteral("_strokeWidth");
const QString kColorKey = QStringLiteral("_color");
const QString kFillColorKey = QStringLiteral("_fillColor");
const QString kShadowKey = QStringLiteral("_shadow");
const QString kToolTypeStringKey = QStringLiteral("_toolTypeString");
const QString kLegacyToolTypeKey = QStringLiteral("_toolType");
const QString kRasterfarianKey = QStringLiteral("_rasterfarian");
const QString kLineStyleKey = QStringLiteral("lineStyle");
const QString kGuidKey = QStringLiteral("objectGUID");
const QString kIgnoresUndoAllKey = QStringLiteral("_ignoresUndoAll");

// The style key names the panels and tools use.
const QString kVisibleOpacity = QStringLiteral("visibleOpacity");
const QString kStrokeWidth = QStringLiteral("strokeWidth");
const QString kStrokeColor = QStringLiteral("strokeColor");
const QString kFillColor = QStringLiteral("fillColor");
const QString kShadow = QStringLiteral("shadow");
const QString kLineStyle = QStringLiteral("lineStyle");
const QString kControlPoint = QStringLiteral("controlPoint");

template <typename T> std::optional<T> optionalFrom(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<T>())
        return v.value<T>();
    return std::nullopt;
}
template <typename T> QVariant variantFrom(const std::optional<T>& v) {
    return v ? QVariant::fromValue(*v) : QVariant();
}

// A style key takes its own kind, nothing or the null placeholder; anything else is logged
// and leaves the value as it was.
template <typename T> bool acceptsOptional(const QVariant& v, const QString& key) {
    if (!v.isValid() || v.metaType() == QMetaType::fromType<T>() ||
        v.metaType() == QMetaType::fromType<Platform::NullValue>())
        return true;
    Platform::log(QStringLiteral("Ignoring the value of kind %@ for the key %@"),
                  QString::fromLatin1(v.typeName()), key);
    return false;
}

// An object value of a typed key that holds something else: logged, and read as if the key
// were missing, so one odd value does not cost the whole document.
bool isWrongKind(const QVariant& v, QMetaType expected, const QString& key) {
    if (!v.isValid() || v.metaType() == expected)
        return false;
    Platform::log(QStringLiteral("Ignoring the value of kind %@ for the key %@"),
                  QString::fromLatin1(v.typeName()), key);
    return true;
}

} // namespace

ShapeGraphic::ShapeGraphic()
    : m_strokeColor(Platform::Color::rgb(1, 0, 0)), m_fillColor(Platform::Color::white(1)),
      m_shadow(defaultShadow()), m_guid(newUUIDString()) {
    setRotation(0);
    setAspectRatioToLockTo(1);
}

ShapeGraphic::ShapeGraphic(const QPointF& point) : ShapeGraphic() {
    ResizableKnobControl::setPoints({point, point});
}

ShapeGraphic::ShapeGraphic(const QList<QPointF>& points) : ShapeGraphic() {
    ResizableKnobControl::setPoints(points);
}

ShapeGraphic::~ShapeGraphic() = default;

QString ShapeGraphic::className() const {
    return QStringLiteral("ShapeGraphic");
}

bool ShapeGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("ShapeGraphic") || ResizableKnobControl::isKindOfClass(name);
}

QString ShapeGraphic::description() const {
    QString text = ResizableKnobControl::description();
    for (const QPointF& p : points())
        text += QStringLiteral(" <%1>").arg(Platform::BraceStrings::fromPoint(p));
    return text;
}

const Platform::PropertyTable& ShapeGraphic::propertyTable() const {
    using SG = ShapeGraphic;
    using Platform::Color;
    using Platform::Shadow;
    // The numeric keys a binding may clear take any value, so a cleared one reaches
    // setNilValueForKey instead of being refused.
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ResizableKnobControl::propertyTable())
            .add<QVariant>(
                kStrokeWidth,
                [](const Object& o) { return QVariant(static_cast<const SG&>(o).strokeWidth()); },
                [](Object& o, const QVariant& v) {
                    auto& g = static_cast<SG&>(o);
                    if (!v.isValid())
                        return g.setNilValueForKey(kStrokeWidth);
                    bool ok = false;
                    const float w = v.toFloat(&ok);
                    if (ok)
                        g.setStrokeWidth(w);
                })
            .add<QVariant>(
                kVisibleOpacity,
                [](const Object& o) {
                    return QVariant(static_cast<const SG&>(o).visibleOpacity());
                },
                [](Object& o, const QVariant& v) {
                    auto& g = static_cast<SG&>(o);
                    if (!v.isValid())
                        return g.setNilValueForKey(kVisibleOpacity);
                    bool ok = false;
                    const float p = v.toFloat(&ok);
                    if (ok)
                        g.setVisibleOpacity(p);
                })
            .add<QVariant>(
                kStrokeColor,
                [](const Object& o) {
                    return variantFrom(static_cast<const SG&>(o).strokeColor());
                },
                [](Object& o, const QVariant& v) {
                    if (acceptsOptional<Color>(v, kStrokeColor))
                        static_cast<SG&>(o).setStrokeColor(optionalFrom<Color>(v));
                })
            .add<QVariant>(
                kFillColor,
                [](const Object& o) { return variantFrom(static_cast<const SG&>(o).fillColor()); },
                [](Object& o, const QVariant& v) {
                    if (acceptsOptional<Color>(v, kFillColor))
                        static_cast<SG&>(o).setFillColor(optionalFrom<Color>(v));
                })
            .add<QVariant>(
                kShadow,
                [](const Object& o) { return variantFrom(static_cast<const SG&>(o).shadow()); },
                [](Object& o, const QVariant& v) {
                    // The null placeholder, like nothing, means no shadow.
                    if (acceptsOptional<Shadow>(v, kShadow))
                        static_cast<SG&>(o).setShadow(optionalFrom<Shadow>(v));
                })
            .add(kLineStyle, &SG::lineStyle, &SG::setLineStyle)
            .add(kControlPoint, &SG::controlPoint, &SG::setControlPoint)
            .add(QStringLiteral("opacity"), &SG::opacity, &SG::setOpacity)
            .add(QStringLiteral("zOrder"), &SG::zOrder, &SG::setZOrder)
            .add(QStringLiteral("toolType"), &SG::toolType, &SG::setToolType)
            .add(QStringLiteral("rasterfarian"), &SG::rasterfarian, &SG::setRasterfarian)
            .add(QStringLiteral("ignoresUndoAll"), &SG::ignoresUndoAll, &SG::setIgnoresUndoAll)
            .add(QStringLiteral("isBeingEdited"), &SG::isBeingEdited, &SG::setIsBeingEdited)
            .add(QStringLiteral("isBeingMovedOrResized"), &SG::isBeingMovedOrResized,
                 &SG::setIsBeingMovedOrResized)
            .add(QStringLiteral("isInGallery"), &SG::isInGallery, &SG::setIsInGallery)
            .add(QStringLiteral("isBeingCreated"), &SG::isBeingCreated, &SG::setIsBeingCreated)
            .add(QStringLiteral("guid"), &SG::guid, &SG::setGuid)
            .add(QStringLiteral("selectedPointIndex"), &SG::selectedPointIndex,
                 &SG::setSelectedPointIndex)
            .addReadOnly(QStringLiteral("toolName"), &SG::toolName)
            .addDependency(kVisibleOpacity, {QStringLiteral("opacity")})
            .addDependency(QStringLiteral("opacity"), {kVisibleOpacity});
    return table;
}

// Unknown keys read as nothing and are ignored on write, so a panel or a tool may address
// any key on any object.
QVariant ShapeGraphic::valueForUndefinedKey(const QString&, Platform::Error*) const {
    return {};
}

bool ShapeGraphic::setValueForUndefinedKey(const QVariant&, const QString&, Platform::Error*) {
    return true;
}

void ShapeGraphic::setNilValueForKey(const QString& key) {
    if (key == kStrokeWidth)
        setStrokeWidth(1);
    else if (key == kVisibleOpacity)
        setVisibleOpacity(100);
}

const QList<std::pair<QString, qint64>>& ShapeGraphic::toolTypeNames() {
    static const QList<std::pair<QString, qint64>> names = {
        {QStringLiteral("Preferences"), ToolPreferences},
        {QStringLiteral("Selection"), ToolSelection},
        {QStringLiteral("Callout"), ToolCallout},
        {QStringLiteral("Line"), ToolArrow},
        {QStringLiteral("Arrow"), ToolArrow},
        {QStringLiteral("Stamp"), ToolStamp},
        {QStringLiteral("Pen"), ToolPen},
        {QStringLiteral("Highlight"), ToolHighlight},
        {QStringLiteral("VectorSelection"), ToolMove},
        {QStringLiteral("Filter"), ToolBlur},
        {QStringLiteral("Step"), ToolStep},
        {QStringLiteral("RegularPolygon"), ToolShape},
        {QStringLiteral("Fill"), ToolFill},
        {QStringLiteral("Eraser"), ToolEraser},
        {QStringLiteral("Text"), ToolText},
        {QStringLiteral("Magnify"), ToolMagnify},
        {QStringLiteral("Wand"), ToolMagicWand},
        {QStringLiteral("Simplify"), ToolSimplify},
    };
    return names;
}

qint64 ShapeGraphic::toolTypeForName(const QString& name) {
    for (const auto& [n, type] : toolTypeNames())
        if (n == name)
            return type;
    return ToolSelection;
}

QString ShapeGraphic::nameForToolType(qint64 toolType) {
    for (const auto& [n, type] : toolTypeNames())
        if (type == toolType)
            return n;
    return {};
}

float ShapeGraphic::visibleOpacity() const {
    return SinglePrecision::toFloat(double(m_opacity) * 100.0);
}

void ShapeGraphic::setVisibleOpacity(float percent) {
    m_opacity = SinglePrecision::toFloat(double(percent) / 100.0);
}

Platform::Shadow ShapeGraphic::defaultShadow() {
    return Platform::Shadow(QPointF(3, -3), 2, AnnotationTheme::defaultShadowColor());
}

qint64 ShapeGraphic::toolType() const {
    if (const auto p = parent())
        return p->toolType();
    return m_toolType;
}

QString ShapeGraphic::validGUID() const {
    return m_guid.isEmpty() ? newUUIDString() : m_guid;
}

QString ShapeGraphic::newUUIDString() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::shared_ptr<const ShapeGraphic> ShapeGraphic::rootGraphic() const {
    // An object that no shared pointer holds has no root to hand out but its parents'.
    auto self = std::static_pointer_cast<const ShapeGraphic>(weak_from_this().lock());
    for (auto p = parent(); p; p = p->parent())
        self = p;
    return self;
}

QList<std::shared_ptr<ShapeGraphic>> ShapeGraphic::children() const {
    return {};
}

float ShapeGraphic::getVersion() const {
    return 1.1f;
}

// Archive.

void ShapeGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ResizableKnobControl::encodeWithCoder(coder);
    coder.encodeFloat(getVersion(), kVersionKey);
    coder.encodeFloat(m_opacity, kOpacityKey);
    coder.encodeInt(m_zOrder, kZOrderKey);
    coder.encodeFloat(m_strokeWidth, kStrokeWidthKey);
    coder.encodeObject(variantFrom(m_strokeColor), kColorKey);
    coder.encodeObject(variantFrom(m_fillColor), kFillColorKey);
    coder.encodeObject(variantFrom(shadow()), kShadowKey);
    const QString name = nameForToolType(m_toolType);
    coder.encodeObject(name.isEmpty() ? QVariant() : QVariant(name), kToolTypeStringKey);
    coder.encodeBool(m_rasterfarian, kRasterfarianKey);
    coder.encodeInt(static_cast<qint32>(m_lineStyle), kLineStyleKey);
    coder.encodeObject(validGUID(), kGuidKey);
    coder.encodeBool(m_ignoresUndoAll, kIgnoresUndoAllKey);
}

bool ShapeGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ResizableKnobControl::initWithCoder(coder))
        return false;
    const float opacity = coder.decodeFloat(kOpacityKey);
    const qint32 zOrder = coder.decodeInt(kZOrderKey);
    const float strokeWidth = coder.decodeFloat(kStrokeWidthKey);
    const QMetaType colorType = QMetaType::fromType<Platform::Color>();
    QVariant color = coder.decodeObject(kColorKey);
    if (isWrongKind(color, colorType, kColorKey))
        color = {};
    QVariant fill = coder.decodeObject(kFillColorKey);
    if (isWrongKind(fill, colorType, kFillColorKey))
        fill = {};
    // The null placeholder keeps the default shadow; a stored shadow or nothing replaces it.
    const QVariant shadow = coder.decodeObject(kShadowKey);
    const bool keepsDefaultShadow = shadow.metaType() == QMetaType::fromType<Platform::NullValue>();
    qint64 toolType = ToolSelection;
    if (coder.containsValueForKey(kToolTypeStringKey)) {
        const QVariant name = coder.decodeObject(kToolTypeStringKey);
        if (!isWrongKind(name, QMetaType::fromType<QString>(), kToolTypeStringKey))
            toolType = toolTypeForName(name.toString());
    } else {
        toolType = coder.decodeInt(kLegacyToolTypeKey);
    }
    const bool rasterfarian = coder.decodeBool(kRasterfarianKey);
    const qint32 lineStyle = coder.decodeInt(kLineStyleKey);
    QVariant guid = coder.decodeObject(kGuidKey);
    if (isWrongKind(guid, QMetaType::fromType<QString>(), kGuidKey))
        guid = {};
    const bool ignoresUndoAll = coder.decodeBool(kIgnoresUndoAllKey);
    if (coder.hasFailed())
        return false;

    m_opacity = opacity;
    m_zOrder = zOrder;
    m_strokeWidth = strokeWidth;
    m_strokeColor = optionalFrom<Platform::Color>(color);
    m_fillColor = optionalFrom<Platform::Color>(fill);
    if (!keepsDefaultShadow) {
        if (isWrongKind(shadow, QMetaType::fromType<Platform::Shadow>(), kShadowKey))
            m_shadow.reset();
        else
            m_shadow = optionalFrom<Platform::Shadow>(shadow);
    }
    m_toolType = toolType;
    m_rasterfarian = rasterfarian;
    m_lineStyle = lineStyle;
    m_guid = guid.toString();
    m_guid = validGUID();
    m_ignoresUndoAll = ignoresUndoAll;
    return true;
}

void ShapeGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<ShapeGraphic>(
        QStringLiteral("ShapeGraphic"),
        {QStringLiteral("ShapeGraphic"), QStringLiteral("ResizableKnobControl"),
         QStringLiteral("NSObject")}));
}

void ShapeGraphic::removeShadowPropertyIfNull(Platform::AttributedString& text) {
    const QString shadowKey = QStringLiteral("NSShadow");
    Platform::AttributedString cleaned;
    qsizetype start = 0;
    for (const auto& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        if (attributes.value(shadowKey).metaType() == QMetaType::fromType<Platform::NullValue>())
            attributes.remove(shadowKey);
        cleaned.append(text.string().mid(start, run.length), attributes);
        start += run.length;
    }
    text = cleaned;
}

// Copying and comparing.

std::shared_ptr<ShapeGraphic> ShapeGraphic::makeInstance() const {
    return std::make_shared<ShapeGraphic>();
}

std::shared_ptr<ShapeGraphic> ShapeGraphic::copy() const {
    auto copy = makeInstance();
    copyValuesInto(*copy);
    return copy;
}

void ShapeGraphic::copyValuesInto(ShapeGraphic& copy) const {
    copy.ResizableKnobControl::setPoints(points());
    copy.setRotation(rotation());
    copy.m_zOrder = m_zOrder;
    copy.m_strokeColor = m_strokeColor;
    copy.m_strokeWidth = m_strokeWidth;
    copy.m_fillColor = m_fillColor;
    copy.m_opacity = m_opacity;
    copy.m_isBeingEdited = m_isBeingEdited;
    copy.m_isBeingMovedOrResized = m_isBeingMovedOrResized;
    copy.m_lineStyle = m_lineStyle;
    copy.m_shadow = m_shadow;
    copy.m_toolType = toolType();
    copy.m_rasterfarian = m_rasterfarian;
    copy.m_guid = newUUIDString();
}

QSet<QString> ShapeGraphic::setOfToolModifyableKeys() const {
    return {kVisibleOpacity, kStrokeWidth, kStrokeColor, kFillColor, kShadow, kLineStyle};
}

QSet<QString> ShapeGraphic::setOfIgnoredToolModifyableKeys() const {
    return {};
}

QSet<QString> ShapeGraphic::setOfFloatyPropertyKeys() const {
    QSet<QString> keys = setOfToolModifyableKeys();
    keys.remove(kVisibleOpacity);
    keys.remove(kShadow);
    keys.remove(kLineStyle);
    return keys;
}

bool ShapeGraphic::isSelectionProperty(const ShapeGraphic& other, const QString& key) {
    return other.isKindOfClass(QStringLiteral("SelectionGraphic")) &&
           (key == QStringLiteral("snappingEnabled") || key == QStringLiteral("tolerance"));
}

void ShapeGraphic::copyToolModifyableKeysFrom(const ShapeGraphic& other) {
    const QSet<QString> keys = other.setOfToolModifyableKeys() & setOfToolModifyableKeys();
    for (const QString& key : keys) {
        if (isSelectionProperty(other, key))
            continue;
        setValue(other.valueForKey(key), key);
    }
}

std::shared_ptr<ShapeGraphic> ShapeGraphic::snapshotCopy() const {
    auto snapshot = copy();
    snapshot->setGuid(guid());
    return snapshot;
}

bool ShapeGraphic::isEqualToColor(const Platform::Color& a, const Platform::Color& b) {
    // toQColor resolves a catalogue colour itself, and its result is already RGB.
    return a.toQColor().rgba64() == b.toQColor().rgba64();
}

bool ShapeGraphic::isPropertyEqual(const QVariant& a, const QVariant& b, const QString&) {
    if (!a.isValid() && !b.isValid())
        return true;
    if (!a.isValid())
        return false;
    const QMetaType colorType = QMetaType::fromType<Platform::Color>();
    if (a.metaType() == colorType && b.metaType() == colorType)
        return isEqualToColor(a.value<Platform::Color>(), b.value<Platform::Color>());
    return a == b;
}

bool ShapeGraphic::isEqualTo(const ShapeGraphic& other) const {
    if (toolType() != other.toolType())
        return false;
    // The compared keys are the class's own: made once per class (per thread), since making the
    // two sets cost more than the comparison itself when a style is matched against a gallery.
    thread_local QHash<std::type_index, QList<QString>> comparedKeys;
    auto found = comparedKeys.find(std::type_index(typeid(*this)));
    if (found == comparedKeys.end()) {
        QList<QString> keys =
            (setOfToolModifyableKeys() - setOfIgnoredToolModifyableKeys()).values();
        // The colours and the width first: styles of a gallery differ in them most often, so
        // a style compared with many others leaves most comparisons at the first key.
        const auto rank = [](const QString& key) {
            return key == kStrokeColor ? 0 : key == kFillColor ? 1 : key == kStrokeWidth ? 2 : 3;
        };
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const QString& x, const QString& y) { return rank(x) < rank(y); });
        found = comparedKeys.insert(std::type_index(typeid(*this)), keys);
    }
    // The colours straight from the members: boxing two colours in variants for each of a
    // gallery's styles cost more than comparing them. No kind loosens their comparison.
    const auto sameColor = [](const std::optional<Platform::Color>& a,
                              const std::optional<Platform::Color>& b) {
        return a && b ? isEqualToColor(*a, *b) : !a && !b;
    };
    for (const QString& key : std::as_const(*found)) {
        if (key == kStrokeColor) {
            if (!sameColor(m_strokeColor, other.m_strokeColor))
                return false;
            continue;
        }
        if (key == kFillColor) {
            if (!sameColor(m_fillColor, other.m_fillColor))
                return false;
            continue;
        }
        if (key == kControlPoint) {
            if (controlPoint() != other.controlPoint())
                return false;
            continue;
        }
        if (!isPropertyEqualForKey(valueForKey(key), other.valueForKey(key), key))
            return false;
    }
    return true;
}

// Observation.

void ShapeGraphic::startObservingWithObserver(const void* observer,
                                              const Platform::KeyValueObserver& handler) {
    const auto options = Platform::KeyValueObservingOld | Platform::KeyValueObservingPrior;
    addObserver(observer, QStringLiteral("points"), options, handler);
    for (const QString& key : setOfToolModifyableKeys())
        addObserver(observer, key, options, handler);
    addObserver(observer, QStringLiteral("rotation"), options, handler);
}

void ShapeGraphic::stopObservingWithObserver(const void* observer) {
    safeRemoveObserver(observer, QStringLiteral("points"));
    for (const QString& key : setOfToolModifyableKeys())
        safeRemoveObserver(observer, key);
    safeRemoveObserver(observer, QStringLiteral("rotation"));
}

// Points and movement.

void ShapeGraphic::setPoints(const QList<QPointF>& points) {
    ResizableKnobControl::setPoints(points);
}

void ShapeGraphic::addPoint(const QPointF& point) {
    QList<QPointF> list = points();
    list.append(point);
    setPoints(list);
}

void ShapeGraphic::updatePointsForRect(const QRectF& rect) {
    setPoints({rect.topLeft(), QPointF(rect.x() + rect.width(), rect.y() + rect.height())});
}

void ShapeGraphic::moveBy(const QPointF& delta) {
    setPoints(VistrelHelpers::movePoints(points(), delta));
}

void ShapeGraphic::canvasShiftedBy(const QPointF& delta) {
    moveBy(delta);
}

void ShapeGraphic::growByXbyY(float x, float y) {
    QList<QPointF> list = points();
    for (QPointF& p : list)
        p = QPointF(p.x() * x, p.y() * y);
    setPoints(list);
}

void ShapeGraphic::scaleByXbyY(float x, float y) {
    growByXbyY(x, y);
    setStrokeWidth(SinglePrecision::toFloat(m_strokeWidth * ((double(x) + double(y)) / 2.0)));
}

QTransform ShapeGraphic::applyTransformWithScale(const QPointF& scale) {
    const QPointF c = centerPoint();
    QTransform t;
    t.translate(c.x(), c.y());
    t.scale(scale.x(), scale.y());
    t.translate(-c.x(), -c.y());
    QList<QPointF> list = points();
    for (QPointF& p : list)
        p = t.map(p);
    setPoints(list);
    return t;
}

// Areas to redraw.

float ShapeGraphic::strokeAllowance(float strokeWidth, float rotation) {
    const double whole = std::trunc(std::fabs(double(rotation)));
    const double r = std::fmod(whole, 90.0);
    if (r == 0)
        return SinglePrecision::toFloat(strokeWidth * 0.5f);
    return SinglePrecision::toFloat(double(strokeWidth) * (r / 90.0 * 1.42) * 0.5);
}

QRectF ShapeGraphic::rotatedBoundingBox() const {
    const double a = strokeAllowance(m_strokeWidth, rotation());
    return ResizableKnobControl::rotatedBoundingBox().adjusted(-a, -a, a, a);
}

QList<QRectF> ShapeGraphic::dirtyRects() const {
    const double m = double(m_strokeWidth) * 0.5 + 1.01;
    QRectF r = rotatedBoundingBox().adjusted(-m, -m, m, m);
    if (const auto s = shadow()) {
        const double dx = std::fabs(s->offset().x()) + s->blurRadius();
        const double dy = std::fabs(s->offset().y()) + s->blurRadius();
        r.adjust(-dx, -dy, dx, dy);
    }
    return {r};
}

QRectF ShapeGraphic::dirtyRect() const {
    QRectF united;
    bool first = true;
    for (const QRectF& r : dirtyRects()) {
        united = first ? r : united.united(r);
        first = false;
    }
    return united;
}

QRectF ShapeGraphic::boundingRectForSnapping() const {
    const QRectF box = boundingBox();
    if (m_strokeColor && m_strokeColor->resolved().alpha() == 0)
        return box;
    const double h = double(m_strokeWidth) * 0.5;
    return box.adjusted(-h, -h, h, h);
}

QList<QRectF> ShapeGraphic::dirtyKnobRectsWithTolerance(float tolerance) const {
    QList<QRectF> rects = knobRectsWithTolerance(tolerance);
    rects.append(knobRectForPoint(rotateKnob(), tolerance));
    rects.append(hotKnobRectsWithTolerance(tolerance));
    return rects;
}

QList<QRectF> ShapeGraphic::controlKnobRectsWithTolerance(float tolerance) const {
    return hotKnobRectsWithTolerance(tolerance);
}

// Control point.

QList<QPointF> ShapeGraphic::controlPointHotKnobs() const {
    const QRectF box = boundingBox();
    const QPointF p(box.x() + m_controlPoint.x() * box.width(),
                    box.y() + m_controlPoint.y() * box.height());
    return {rotatePoint(p)};
}

void ShapeGraphic::moveControlPointToPoint(const QPointF& point, quint32) {
    const QPointF p = unrotatePoint(point);
    const QRectF box = boundingBox();
    double t = box.width() != 0 ? (p.x() - box.x()) / box.width() : 0.55;
    if (!(t >= 0.55))
        t = 0.55;
    if (t > 0.95)
        t = 0.95;
    setValue(QPointF(t, 1), kControlPoint);
}

float ShapeGraphic::cornerRadius() const {
    const QRectF box = boundingBox();
    return SinglePrecision::toFloat((1 - m_controlPoint.x()) * (box.width() + box.height()) * 0.5);
}

// Freeform points.

void ShapeGraphic::moveFreeformPointTo(const QPointF& point, quint32 modifierFlags) {
    QList<QPointF> list = points();
    if (m_selectedPointIndex < 0 || m_selectedPointIndex >= list.size())
        return;
    const qsizetype i = m_selectedPointIndex;
    const QPointF previous = list.at(i == 0 ? list.size() - 1 : i - 1);
    const bool shift = (modifierFlags & CanvasModifierFlags::Shift) != 0;
    list[i] =
        VistrelHelpers::adjustCurrentPoint(VistrelHelpers::integralPoint(point), previous, shift);
    setPoints(list);
}

Platform::BezierPath ShapeGraphic::generatePolygonPath() const {
    Platform::BezierPath path;
    const QList<QPointF> list = points();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i == 0)
            path.moveTo(list.at(i));
        else
            path.lineTo(list.at(i));
    }
    if (!list.isEmpty())
        path.closePath();
    path.setLineJoinStyle(Platform::BezierPath::LineJoin::Round);
    return path;
}

QList<QPointF> ShapeGraphic::rotatedPolygonKnobs() const {
    QList<QPointF> list = points();
    if (isRotated())
        for (QPointF& p : list)
            p = rotatePoint(p);
    return list;
}

// Undo of knob drags.

QVariantMap ShapeGraphic::undoableKnobs() const {
    return {{QStringLiteral("_points"), QVariant::fromValue(points())},
            {QStringLiteral("_rotation"), QVariant(rotation())}};
}

void ShapeGraphic::setupUndoableKnobs(const QVariantMap& knobs, Platform::UndoManager& undoManager,
                                      const void* target, const ChangeKeyPath& changeKeyPath) {
    const auto self = std::static_pointer_cast<ShapeGraphic>(weak_from_this().lock());
    if (!self)
        return;
    const float storedRotation = knobs.value(QStringLiteral("_rotation")).toFloat();
    if (storedRotation != rotation())
        undoManager.registerStep(target, knobStep(self, QStringLiteral("rotation"),
                                                  QVariant(storedRotation), changeKeyPath));
    undoManager.registerStep(target,
                             knobStep(self, QStringLiteral("points"),
                                      knobs.value(QStringLiteral("_points")), changeKeyPath));
}

std::unique_ptr<Platform::UndoStep>
ShapeGraphic::knobStep(const std::shared_ptr<ShapeGraphic>& self, const QString& keyPath,
                       const QVariant& value, const ChangeKeyPath& changeKeyPath) {
    return std::make_unique<Platform::ChangeValueStep>(
        self, keyPath, value,
        [changeKeyPath](const Platform::ObjectRef& object, const QString& key, const QVariant& to) {
            changeKeyPath(key, std::static_pointer_cast<ShapeGraphic>(object), to);
        });
}

// Hit testing.

bool ShapeGraphic::hitTest(const QPointF& point, float tolerance) const {
    const QPointF p = unrotatePoint(point);
    const QRectF box = boundingBox();
    if (p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() && p.y() <= box.bottom())
        return true;
    for (const QRectF& r : knobRectsWithTolerance(tolerance))
        if (r.contains(p))
            return true;
    return false;
}

std::shared_ptr<ShapeGraphic> ShapeGraphic::childAtPoint(const QPointF& point,
                                                         float tolerance) const {
    const auto list = children();
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i)->hitTest(point, tolerance))
            return list.at(i);
    return nullptr;
}

bool ShapeGraphic::shouldIgnoreResizeWithZoom(double zoom, double knobTolerance) const {
    const QRectF box = boundingBox();
    return box.width() * box.height() * zoom <=
           knobTolerance * knobTolerance * double(knobs().size());
}

// Gallery.

QList<QPointF> ShapeGraphic::galleryItemTemplatePoints() {
    return {QPointF(5, 12), QPointF(52, 49)};
}

void ShapeGraphic::prepareForGallery() {
    setPoints(galleryItemTemplatePoints());
    setRotation(0);
    m_isInGallery = true;
}

std::shared_ptr<ShapeGraphic> ShapeGraphic::draggableGalleryObject() const {
    auto c = copy();
    c->growByXbyY(3, 3);
    return c;
}

QString ShapeGraphic::tooltipForObject() const {
    using Tip = ToolTipHelper;
    return Platform::format(
        Platform::tr(QStringLiteral("Localizable"), QStringLiteral("%@\n%@\n%@\n%@")),
        Tip::outlineStringForColor(strokeColor()), Tip::fillStringForColor(fillColor()),
        Tip::stringForOpacity(opacity()), Tip::directionStringForShadow(shadow()));
}

// Drawer.

GraphicDrawerBase* ShapeGraphic::drawer() {
    if (!m_drawer && !m_drawerLookedUp) {
        m_drawerLookedUp = true;
        if (auto made = GraphicDrawerLookup::drawerForGraphic(*this))
            setDrawer(std::move(made));
    }
    return m_drawer.get();
}

void ShapeGraphic::setDrawer(std::unique_ptr<GraphicDrawerBase> drawer) {
    if (drawer)
        drawer->setGraphic(std::static_pointer_cast<ShapeGraphic>(weak_from_this().lock()));
    m_drawer = std::move(drawer);
}

void ShapeGraphic::drawWithContextInfo(const QVariantMap& contextInfo) {
    if (auto* d = drawer())
        d->drawWithContextInfo(contextInfo);
}

void ShapeGraphic::drawForGalleryInRect(const QRectF& rect) {
    if (auto* d = drawer())
        d->drawForGalleryInRect(rect);
}

void ShapeGraphic::drawForDragImageInRect(const QRectF& rect) {
    if (auto* d = drawer())
        d->drawForDragImageInRect(rect);
}

void ShapeGraphic::drawKnobsInRect(const QRectF& rect) {
    if (auto* d = drawer())
        d->drawKnobsInRect(rect);
}

void ShapeGraphic::drawSpecialKnobsInRect(const QRectF& rect) {
    if (auto* d = drawer())
        d->drawSpecialKnobsInRect(rect);
}

void ShapeGraphic::drawHoveredKnobsInRect(const QRectF& rect) {
    if (auto* d = drawer())
        d->drawHoveredKnobsInRect(rect);
}

ResizableKnobControl::KnobMover ShapeGraphic::grabStyledShapeKnob(const QPointF& point,
                                                                  float tolerance, bool freeform,
                                                                  bool rounded) const {
    if (freeform) {
        const QList<QRectF> rects = knobRectsWithTolerance(tolerance);
        for (qsizetype i = rects.size() - 1; i >= 0; --i) {
            if (rects.at(i).contains(point)) {
                const_cast<ShapeGraphic*>(this)->setSelectedPointIndex(i);
                return static_cast<KnobMover>(&ShapeGraphic::moveFreeformPointTo);
            }
        }
        return nullptr;
    }
    KnobMover mover = ShapeGraphic::grabKnobModifierUnderPoint(point, tolerance);
    if (!mover && rounded) {
        const QList<QRectF> control = controlKnobRectsWithTolerance(tolerance);
        if (!control.isEmpty() && control.first().contains(point))
            return static_cast<KnobMover>(&ShapeGraphic::moveControlPointToPoint);
    }
    return mover;
}
