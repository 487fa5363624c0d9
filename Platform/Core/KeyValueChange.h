#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace Platform {

class Object;

// What an observer asks to be told. The values are those stored archives and observers of
// the platform use ("options 10" is old value with a notice before each change).
enum KeyValueObservingOption : int {
    KeyValueObservingNew = 0x01,
    KeyValueObservingOld = 0x02,
    // One notification at registration time, with the current value as the new value.
    KeyValueObservingInitial = 0x04,
    // A notice before each change as well as after it.
    KeyValueObservingPrior = 0x08,
};
using KeyValueObservingOptions = int;

// One reported change of an observed key path. Values not asked for are invalid variants;
// an old value that was null is an invalid variant too.
struct KeyValueChange {
    QString keyPath;
    Object* object = nullptr;
    QVariant newValue;
    QVariant oldValue;
    // The notice sent before the change happens.
    bool isPrior = false;
};

using KeyValueObserver = std::function<void(const KeyValueChange& change)>;

} // namespace Platform
