#pragma once

#include "Platform/Core/Object.h"

namespace Platform {

// Every key's changes of an object in one registration, for an observer to whom any change
// matters alike (a picture made from the object): each change names its key, prior notices
// come with KeyValueObservingPrior, and no values are given (New, Old and Initial are
// ignored). The object hears of no key's observation beginning, so objects that pass on the
// changes of others report only to observers of their keys. Delivered as observe() delivers;
// dropping the token ends it.
ObserverToken observeEveryKey(Object& object, KeyValueObservingOptions options,
                              KeyValueObserver handler);

} // namespace Platform
