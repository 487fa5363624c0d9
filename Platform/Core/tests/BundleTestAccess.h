#pragma once

#include "Platform/Core/Bundle.h"

namespace Platform {

// The main bundle laid at a root of the test's own; an empty root puts it back beside the
// executable.
struct BundleTestAccess {
    static void setMainRoot(const QString& root) { Bundle::setMainRoot(root); }
};

} // namespace Platform
