#pragma once

#include "Platform/Core/Object.h"

#include <QtGlobal>

namespace Platform {

// A count of an object's reported changes, for a reader that keeps something made from the
// object (a picture of it) and asks whether it is still current without observing each of
// its keys: every change that would reach an observer of some key counts once (a setValue, a
// did-change bracket, whatever keys depend on it), observed or not; a refused setValue or a
// plain setter counts nothing. Counting starts at the first countKeyChanges of an object and
// costs the object nothing before; like observation, an object is counted on the thread that
// changes it.

// Starts counting the object's changes (later calls start nothing) and answers the count.
quint64 countKeyChanges(Object& object);
// The changes counted so far; 0 while nobody asked to count them.
quint64 keyChangeCount(const Object& object);

} // namespace Platform
