#include "Common/Effects/Effects.h"

#include "Common/Effects/EffectKinds.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Platform/Archive/KeyedUnarchiver.h"

namespace Effects {

void registerAll() {
    for (const EffectKindRecord& kind : kEffectKinds)
        kind.registerArchiveClass();
    // Captures and presets carry effects in their effect tasks.
    CaptureArchive::addAllowedClasses(allowedClassNames());
}

const QStringList& allowedClassNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const EffectKindRecord& kind : kEffectKinds)
            list.append(QString::fromLatin1(kind.archivedClassName));
        return list;
    }();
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
    // The records' order (EffectKinds.h).
    return allowedClassNames();
}

} // namespace Effects
