#pragma once

// Checks outside data before it reaches libplist. libplist 2.2 parses nested containers
// by recursion and overflows the stack on input nested some ten thousand deep (binary and
// XML alike), so archive input is measured first with a bounded, non-recursive walk.

#include <QByteArray>
#include <QString>

namespace Platform::PropertyListGuard {

// Empty when libplist may parse `data`; otherwise why not.
QString check(const QByteArray& data, int maxNesting);

} // namespace Platform::PropertyListGuard
