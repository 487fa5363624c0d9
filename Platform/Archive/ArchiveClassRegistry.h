#pragma once

#include "Platform/Core/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Platform {

class KeyedArchiver;
class KeyedUnarchiver;

// How one model class is archived. Decoding is two steps so that an object can be
// referred to (a back reference) while its own keys are still being read: `make` gives the
// empty object, `decode` fills it and answers false to fail the whole read.
struct ArchiveClass {
    QString name;
    // The chain written under "$classes": the class itself first, then its bases up to
    // "NSObject". Empty gives { name, "NSObject" }.
    QStringList classes;
    std::function<ObjectRef()> make;
    std::function<bool(Object& object, KeyedUnarchiver& coder)> decode;
    std::function<void(const Object& object, KeyedArchiver& coder)> encode;
};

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
