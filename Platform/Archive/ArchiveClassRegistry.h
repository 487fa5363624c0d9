#pragma once

#include "Platform/Archive/ArchiveClass.h"

#include <QString>

#include <optional>

namespace Platform {

// The process-wide table of archivable model classes and of legacy class names. Filled by
// explicit calls at start-up; safe to read from any thread. The platform value classes
// (collections, strings, colours, ...) are built in and not listed here.
class ArchiveClassRegistry {
public:
    static void registerClass(const ArchiveClass& archiveClass);
    static std::optional<ArchiveClass> lookup(const QString& name);

    // Archives naming `archivedName` are read as `className` by every unarchiver.
    static void setClassNameMapping(const QString& archivedName, const QString& className);
    static QString mappedClassName(const QString& archivedName);
};

} // namespace Platform
