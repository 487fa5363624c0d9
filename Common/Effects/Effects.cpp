#include "Common/Effects/Effects.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/CaptureInfoEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/FadeEffect.h"
#include "Common/Effects/FilterEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/Effects/ShadowEffect.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Platform/Archive/KeyedUnarchiver.h"

namespace Effects {

void registerAll() {
    EdgeEffect::registerArchiveClass();
    BorderEffect::registerArchiveClass();
    CaptureInfoEffect::registerArchiveClass();
    ShadowEffect::registerArchiveClass();
    PerspectiveEffect::registerArchiveClass();
    ReflectionEffect::registerArchiveClass();
    FilterEffect::registerArchiveClass();
    FadeEffect::registerArchiveClass();
    // Captures and presets carry effects in their effect tasks.
    CaptureArchive::addAllowedClasses(allowedClassNames());
}

const QStringList& allowedClassNames() {
    static const QStringList names = {QString::fromLatin1(EdgeEffect::kClassName),
                                      QString::fromLatin1(BorderEffect::kClassName),
                                      QString::fromLatin1(CaptureInfoEffect::kClassName),
                                      QString::fromLatin1(ShadowEffect::kClassName),
                                      QString::fromLatin1(PerspectiveEffect::kClassName),
                                      QString::fromLatin1(ReflectionEffect::kClassName),
                                      QString::fromLatin1(FilterEffect::kClassName),
                                      QString::fromLatin1(FadeEffect::kClassName)};
    return names;
}

QSet<QString> allowedArchiveClasses() {
    QSet<QString> names = Platform::KeyedUnarchiver::platformValueClasses();
    for (const QString& name : allowedClassNames())
        names.insert(name);
    // What the capture information effect shows is archived with it.
    names.insert(QString::fromLatin1(CaptureMetadata::kClassName));
    return names;
}

const QStringList& defaultOrder() {
    // Edge, border, capture information, shadow, perspective, reflection, filter, fade: the
    // kinds not built yet join at their place.
    return allowedClassNames();
}

} // namespace Effects
