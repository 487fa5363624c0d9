#pragma once

#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/PropertyList.h"

#include <QVariant>

#include <optional>

namespace ArchiveTest {

inline QVariant uid(quint64 value) {
    return QVariant::fromValue(Platform::PropertyListUid{value});
}

// A class dictionary of the published form.
inline QVariantMap classDict(const QString& name, QStringList chain = {}) {
    if (chain.isEmpty())
        chain = {name, QStringLiteral("NSObject")};
    return {{QStringLiteral("$classname"), name}, {QStringLiteral("$classes"), chain}};
}

// A binary keyed archive around a hand-made object table; the root is object 1.
inline QByteArray handArchive(const QVariantList& objects, qlonglong version = 100000) {
    QVariantMap archive;
    archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver"));
    archive.insert(QStringLiteral("$version"), version);
    archive.insert(QStringLiteral("$top"), QVariantMap{{QStringLiteral("root"), uid(1)}});
    archive.insert(QStringLiteral("$objects"), objects);
    return Platform::PropertyList::serialize(archive, Platform::PropertyListFormat::Binary);
}

inline Platform::KeyedUnarchiver::Options valueOptions() {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
    return options;
}

inline std::optional<QVariant>
decode(const QByteArray& data, const Platform::KeyedUnarchiver::Options& options = valueOptions(),
       Platform::Error* error = nullptr) {
    return Platform::KeyedUnarchiver::unarchivedObject(data, options, error);
}

} // namespace ArchiveTest
