#pragma once

#include "Platform/Core/Object.h"

#include <QString>
#include <QStringList>

#include <functional>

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

} // namespace Platform
