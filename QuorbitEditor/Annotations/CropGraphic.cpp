#include "QuorbitEditor/Annotations/CropGraphic.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

namespace {
const QString kCropPathKey = QStringLiteral("theCropPath");
}

CropGraphic::CropGraphic() {
    setToolType(ToolSelection);
}

QString CropGraphic::className() const {
    return QStringLiteral("CropGraphic");
}

bool CropGraphic::isKindOfClass(const QString& name) const {
    return name == QStringLiteral("CropGraphic") || ShapeGraphic::isKindOfClass(name);
}

void CropGraphic::encodeWithCoder(Platform::KeyedArchiver& coder) const {
    ShapeGraphic::encodeWithCoder(coder);
    coder.encodeObject(m_cropPath ? QVariant::fromValue(*m_cropPath) : QVariant(), kCropPathKey);
}

bool CropGraphic::initWithCoder(Platform::KeyedUnarchiver& coder) {
    if (!ShapeGraphic::initWithCoder(coder))
        return false;
    const QVariant path = coder.decodeObject(kCropPathKey);
    if (coder.hasFailed())
        return false;
    if (path.metaType() == QMetaType::fromType<Platform::BezierPath>()) {
        m_cropPath = path.value<Platform::BezierPath>();
    } else {
        if (path.isValid())
            Platform::log(QStringLiteral("Ignoring the value of kind %@ for the key %@"),
                          QString::fromLatin1(path.typeName()), kCropPathKey);
        m_cropPath.reset();
    }
    setToolType(ToolSelection);
    return true;
}

void CropGraphic::registerArchiveClass() {
    Platform::ArchiveClassRegistry::registerClass(makeArchiveClass<CropGraphic>(
        QStringLiteral("CropGraphic"),
        {QStringLiteral("CropGraphic"), QStringLiteral("ShapeGraphic"),
         QStringLiteral("ResizableKnobControl"), QStringLiteral("NSObject")}));
}

void CropGraphic::canvasShiftedBy(const QPointF& delta) {
    ShapeGraphic::canvasShiftedBy(delta);
    if (m_cropPath)
        m_cropPath->transform(QTransform::fromTranslate(delta.x(), delta.y()));
}

void CropGraphic::scaleByXbyY(float x, float y) {
    ShapeGraphic::scaleByXbyY(x, y);
    if (m_cropPath)
        m_cropPath->transform(QTransform::fromScale(x, y));
}

std::shared_ptr<ShapeGraphic> CropGraphic::makeInstance() const {
    return std::make_shared<CropGraphic>();
}

void CropGraphic::copyValuesInto(ShapeGraphic& copy) const {
    ShapeGraphic::copyValuesInto(copy);
    static_cast<CropGraphic&>(copy).m_cropPath = m_cropPath;
}
