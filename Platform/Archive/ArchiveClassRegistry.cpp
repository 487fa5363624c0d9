#include "Platform/Archive/ArchiveClassRegistry.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace Platform {

namespace {

struct Registry {
    std::shared_mutex mutex;
    QHash<QString, ArchiveClass> classes;
    QHash<QString, QString> mappings;
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void ArchiveClassRegistry::registerClass(const ArchiveClass& archiveClass) {
    ArchiveClass entry = archiveClass;
    if (entry.classes.isEmpty())
        entry.classes = {entry.name, QStringLiteral("NSObject")};
    std::unique_lock lock(registry().mutex);
    registry().classes.insert(entry.name, entry);
}

std::optional<ArchiveClass> ArchiveClassRegistry::lookup(const QString& name) {
    std::shared_lock lock(registry().mutex);
    const auto it = registry().classes.constFind(name);
    if (it == registry().classes.cend())
        return std::nullopt;
    return *it;
}

void ArchiveClassRegistry::setClassNameMapping(const QString& archivedName,
                                               const QString& className) {
    std::unique_lock lock(registry().mutex);
    registry().mappings.insert(archivedName, className);
}

QString ArchiveClassRegistry::mappedClassName(const QString& archivedName) {
    std::shared_lock lock(registry().mutex);
    return registry().mappings.value(archivedName, archivedName);
}

} // namespace Platform
