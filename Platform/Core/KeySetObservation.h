#pragma once

#include "Platform/Core/Object.h"

#include <QSet>

namespace Platform {

// Several keys of an object in one registration, each change delivered as a registration of
// its key alone would deliver it (New, Old and Prior as asked; Initial is ignored): for an
// observer that watches many keys of many objects alike, where one registration per key made
// watching a large batch of objects cost more than making them. The object hears of each
// key's observation beginning and ending as with observers of single keys. Dropping the
// token ends it.
ObserverToken observeKeys(Object& object, const QSet<QString>& keys,
                          KeyValueObservingOptions options, KeyValueObserver handler);

} // namespace Platform
