/*
 * Registers the archive form of a drawing placeholder and forwards draw and dirty-area calls to
 * whatever renderer it currently holds. The reference count goes through the archive and through
 * copies, while the renderer does not, so a proxy that was just read or copied draws nothing until
 * setRenderer is called.
 */
#include "QuorbitEditor/Effects/PerspectiveReflectionProxy.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

void PerspectiveReflectionProxy::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<PerspectiveReflectionProxy>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& proxy = static_cast<PerspectiveReflectionProxy&>(object);
        // An archive without the key leaves the count that a newly made proxy starts with, and
        // that alone is not a failure.
        if (coder.containsValueForKey(QStringLiteral("referenceCount")))
            proxy.setReferenceCount(coder.decodeInt(QStringLiteral("referenceCount")));
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        coder.encodeInt(static_cast<const PerspectiveReflectionProxy&>(object).referenceCount(),
                        QStringLiteral("referenceCount"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

std::shared_ptr<PerspectiveReflectionProxy> PerspectiveReflectionProxy::copyProxy() const {
    auto copy = std::make_shared<PerspectiveReflectionProxy>();
    // The copy gets the count but starts without a renderer.
    copy->setReferenceCount(referenceCount());
    return copy;
}

void PerspectiveReflectionProxy::drawWithContextInfo(const QVariantMap& contextInfo) {
    if (m_renderer)
        m_renderer->drawReflectionPerspectiveWithContextInfo(contextInfo);
}

QList<QRectF> PerspectiveReflectionProxy::dirtyRects() const {
    // Without a renderer nothing is drawn, so no area is reported dirty.
    return m_renderer ? m_renderer->dirtyRects() : QList<QRectF>();
}
