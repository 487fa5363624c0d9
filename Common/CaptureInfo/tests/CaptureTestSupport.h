#pragma once

#include "Platform/Core/PropertyList.h"
#include "Platform/Graphics/Bitmap.h"

#include <QColor>
#include <QImage>
#include <QVariant>

#include <functional>

namespace CaptureTest {

// A bitmap of one colour, `pixels` large, covering `points`.
inline Platform::Bitmap bitmap(QSize pixels, QSizeF points, QColor color) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return Platform::Bitmap(image, points);
}

// The archive's object table with `edit` applied to every class entry's name, as an older
// or foreign writer would have stored it.
inline QByteArray renamedClasses(const QByteArray& archive,
                                 const std::function<QString(const QString&)>& rename) {
    QVariantMap root = Platform::PropertyList::parse(archive)->toMap();
    QVariantList objects = root.value(QStringLiteral("$objects")).toList();
    for (QVariant& object : objects) {
        QVariantMap entry = object.toMap();
        if (!entry.contains(QStringLiteral("$classname")))
            continue;
        const QString renamed = rename(entry.value(QStringLiteral("$classname")).toString());
        entry.insert(QStringLiteral("$classname"), renamed);
        QStringList chain = entry.value(QStringLiteral("$classes")).toStringList();
        if (!chain.isEmpty())
            chain[0] = renamed;
        entry.insert(QStringLiteral("$classes"), chain);
        object = entry;
    }
    root.insert(QStringLiteral("$objects"), objects);
    return Platform::PropertyList::serialize(root, Platform::PropertyListFormat::Binary);
}

// The inline value stored under `key` in the first object of class `className`.
inline QVariant storedValue(const QByteArray& archive, const QString& className,
                            const QString& key) {
    const QVariantMap root = Platform::PropertyList::parse(archive)->toMap();
    const QVariantList objects = root.value(QStringLiteral("$objects")).toList();
    for (const QVariant& object : objects) {
        const QVariantMap entry = object.toMap();
        const QVariant ref = entry.value(QStringLiteral("$class"));
        if (ref.metaType() != QMetaType::fromType<Platform::PropertyListUid>())
            continue;
        const auto uid = ref.value<Platform::PropertyListUid>().value;
        if (objects.value(qsizetype(uid)).toMap().value(QStringLiteral("$classname")).toString() ==
            className)
            return entry.value(key);
    }
    return {};
}

} // namespace CaptureTest
