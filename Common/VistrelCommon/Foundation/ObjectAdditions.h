#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace Platform {
class Object;
}

// Small readings of keyed values and copies of lists, for any thread.
class ObjectAdditions {
public:
    ObjectAdditions() = delete;

    // Removes the observer's registration for the key path; when it was not registered,
    // logs so and goes on.
    static void safeRemoveObserver(Platform::Object& receiver, const void* observer,
                                   const QString& keyPath);
    // The value's float: numbers and booleans, and texts read from their leading number
    // (a text without one reads 0); the default for a missing value or one of another kind.
    static float floatForKey(const Platform::Object& receiver, const QString& key,
                             float defaultValue);
    static float floatForKey(const QVariantMap& dictionary, const QString& key, float defaultValue);
    static float floatValue(const QVariant& value, float defaultValue);
    // The entry's boolean; false when it is missing. A text is true when it starts with
    // Y, y, T, t or a non-zero digit.
    static bool boolForKey(const QVariantMap& dictionary, const QString& key);
    // Every element copied, in order. Values (texts, numbers, nested lists and dictionaries)
    // are independent copies; model objects have no copy operation and stay shared.
    static QVariantList deepCopy(const QVariantList& list);
    // Each distinct element once, in the order of first occurrence.
    static QVariantList arrayWithDuplicatesRemoved(const QVariantList& list);
};
