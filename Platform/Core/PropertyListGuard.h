#pragma once

// Checks XML property lists before they reach libplist: libplist 2.2 parses nested
// containers by recursion and overflows the stack on input nested some ten thousand deep.
// (Binary input never reaches libplist; see BinaryPropertyListReader.)

#include <QByteArray>
#include <QString>

namespace Platform::PropertyListGuard {

// Empty when libplist may parse the XML `data`; otherwise why not.
QString checkXml(const QByteArray& data, int maxNesting);

} // namespace Platform::PropertyListGuard
