#pragma once

#include <QList>

// In place: keeps the first occurrence of each element, in their first order, comparing by
// equality (a pairwise scan, for the short lists it meets).
template <typename T> void removeDuplicates(QList<T>& list) {
    QList<T> kept;
    kept.reserve(list.size());
    for (const T& element : list) {
        if (!kept.contains(element))
            kept.append(element);
    }
    list.swap(kept);
}
