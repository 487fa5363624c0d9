#pragma once

#include "Platform/Core/Object.h"

#include <QtGlobal>

namespace Platform {

// A count of an object's reported changes, for a reader that keeps something made from the
// object (a picture of it) and asks whether it is still current without observing each of
// its keys: every change that would reach an observer of any key counts (setValue, the
// will/did brackets, the keys that depend on a changed one), observed or not. Counting starts
// at the first countChanges of an object and costs the object nothing before; like
// observation, an object is counted on the thread that changes it.

// Starts counting the object's changes (later calls start nothing) and answers the count.
quint64 countChanges(Object& object);
// The changes counted so far; 0 while nobody asked to count them.
quint64 changeCount(const Object& object);

} // namespace Platform
