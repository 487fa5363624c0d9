#include "QuorbitEditor/Annotations/FillGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyTable.h"
#include "QuorbitEditor/Masks/MaskImages.h"
#include "QuorbitEditor/Masks/SelectionBuilder.h"
#include "QuorbitEditor/StyleToolTips/ToolTipHelper.h"

#include <cmath>
#include <mutex>

namespace {
const QString kFillPathKey = QStringLiteral("fillPath");
const QString kToleranceKey = QStringLiteral("tolerance");
const QString kVisibleToleranceKey = QStringLiteral("visibleTolerance");

struct Source {
    std::mutex mutex;
    FillGraphic::FlatPictureSource source;
};
Source& flatPictureSource() {
    static Source s;
    return s;
}

void setUp(FillGraphic& g) {
    g.setToolType(ShapeGraphic::ToolFill);
    g.setStrokeWidth(0);
    g.setRasterfarian(true);
    g.setStrokeColor(Platform::Color::white(1));
}
} // namespace

void FillGraphic::setFlatPictureSource(FlatPictureSource source) {
    std::lock_guard lock(flatPictureSource().mutex);
    flatPictureSource().source = std::move(source);
}

FillGraphic::FillGraphic() {
    setUp(*this);
}

FillGraphic::FillGraphic(const QPointF& point) : ShapeGraphic(QList<QPointF>{point, point}) {
    setUp(*this);
}

QString FillGraphic::className() const {
    return QStringLiteral("FillGraphic");
}

bool FillGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("FillGraphic") || ShapeGraphic::isKindOfClass(name);
}

const Platform::PropertyTable& FillGraphic::propertyTable() const {
    static const Platform::PropertyTable table =
        Platform::PropertyTable(ShapeGraphic::propertyTable())
            .add(kToleranceKey, &FillGraphic::tolerance, &FillGraphic::setTolerance)
            .add(kVisibleToleranceKey, &FillGraphic::visibleTolerance,
                 &FillGraphic::setVisibleTolerance)
            .setNotifiesItself(kVisibleToleranceKey)
            .addDependency(kVisibleToleranceKey, {kToleranceKey});
    return table;
}

float FillGraphic::visibleTolerance() const {
    return m_tolerance * 100;
}

void FillGraphic::setVisibleTolerance(float percent) {
    changeValueForKey(kToleranceKey, [&] { m_tolerance = percent / 100; });
}

void FillGraphic::setDocumentData(const Platform::ObjectRef& data) {
    ShapeGraphic::setDocumentData(data);
    if (m_fillPath || !data)
        return;
    FlatPictureSource source;
    {
        std::lock_guard lock(flatPictureSource().mutex);
        source = flatPictureSource().source;
    }
    if (!source)
        return;
    if (const std::optional<FlatPicture> picture = source(data))
        fillFromPicture(picture->pixels, picture->scale);
}

bool FillGraphic::fillFromPicture(const QImage& pixels, double scale) {
    const QList<QPointF> pts = points();
    if (pts.isEmpty() || pixels.isNull())
        return false;
    const double s = scale > 0 && std::isfinite(scale) ? scale : 1.0;
    const QPointF seed = pts.last() * s;
    // Other layouts are converted first: the fill reads four 8-bit samples a pixel.
    const QImage bitmap = MaskImages::fourByEightImage(pixels);
    auto builder =
        SelectionBuilder::make(MaskImages::viewOfImage(bitmap), seed.x(), seed.y(), m_tolerance);
    if (!builder)
        return false;
    Platform::BezierPath path = MaskImages::tracedPath(builder->mask());
    path.transform(QTransform::fromScale(1 / s, 1 / s));
    path.setWindingRule(Platform::BezierPath::WindingRule::EvenOdd);
    m_fillPath = std::move(path);
    return true;
}

QString FillGraphic::tooltipForObject() const {
    const Platform::Color colour =
        strokeColor() ? strokeColor()->resolved() : Platform::Color::white(0, 1);
    const double alpha = strokeColor() ? colour.alpha() : 1.0;
    // The fraction is single precision: 0.15 shows 15, not 16, and 12.1 shows 13.
    const double percent = double(visibleTolerance());
    const double whole = std::round(percent);
    const long shown = std::abs(percent - whole) <= 1e-4 * std::max(1.0, std::abs(percent))
                           ? long(whole)
                           : long(std::ceil(percent));
    return Platform::format(QStringLiteral("%@\n%@\n%@"),
                            ToolTipHelper::colorStringForColor(colour),
                            ToolTipHelper::stringForOpacity(float(alpha)),
                            Platform::format(QStringLiteral("Tolerance: %d%%"), int(shown)));
}

QRectF FillGraphic::boundingBox() const {
    if (!m_fillPath || m_fillPath->path().elementCount() == 0)
        return QRectF();
    return m_fillPath->bounds();
}

void FillGraphic::moveBy(const QPointF& delta) {
    ShapeGraphic::moveBy(delta);
    if (m_fillPath)
        m_fillPath->transform(QTransform::fromTranslate(delta.x(), delta.y()));
}

void FillGraphic::scaleByXbyY(float x, float y) {
    if (m_fillPath)
        m_fillPath->transform(QTransform::fromScale(x, y));
}

QSet<QString> FillGraphic::setOfToolModifyableKeys() const {
    return {kToleranceKey, kVisibleToleranceKey, QStringLiteral("strokeColor")};
}

void FillGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeObject(m_fillPath ? QVariant::fromValue(*m_fillPath) : QVariant(), kFillPathKey);
    coder.encodeFloat(m_tolerance, kToleranceKey);
}

bool FillGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    const QVariant path = coder.decodeObject(kFillPathKey);
    const float tolerance = coder.decodeFloat(kToleranceKey);
    if (coder.hasFailed())
        return false;
    if (path.metaType() == QMetaType::fromType<Platform::BezierPath>()) {
        m_fillPath = path.value<Platform::BezierPath>();
    } else {
        if (path.isValid())
            Platform::log(QStringLiteral("Ignoring the value of kind %@ for the key %@"),
                          QString::fromLatin1(path.typeName()), kFillPathKey);
        m_fillPath.reset();
    }
    m_tolerance = std::isfinite(tolerance) ? tolerance : 0.0f;
    return true;
}

void FillGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<FillGraphic>(
        QStringLiteral("FillGraphic"),
        {QStringLiteral("FillGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

std::shared_ptr<ShapeGraphic> FillGraphic::makeInstance() const {
    return std::make_shared<FillGraphic>();
}

void FillGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    auto& fill = static_cast<FillGraphic&>(copy);
    fill.m_fillPath = m_fillPath;
    fill.m_tolerance = m_tolerance;
}
