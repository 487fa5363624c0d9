#pragma once

#include <QSet>
#include <QStringList>

namespace Effects {

// Registers the archive classes of every effect kind this build has, and allows them in
// capture and preset archives.
void registerAll();
// The archived class names of the effect kinds: what effect archives allow besides the
// platform value classes.
const QStringList& allowedClassNames();
// With the platform value classes: the allow-list of every effect archive.
QSet<QString> allowedArchiveClasses();
// The kinds in the panel's default order (the ones this build has).
const QStringList& defaultOrder();

} // namespace Effects
