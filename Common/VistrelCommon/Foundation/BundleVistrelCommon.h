#pragma once

#include "Platform/Core/Bundle.h"

#include <optional>

// The shared framework's own bundle, whose string table "VistrelCommon" holds the framework's
// texts (looked up with Platform::tr(BundleVistrelCommon::kStringTable, key)).
namespace BundleVistrelCommon {

inline constexpr const char* kIdentifier = "com.Korvane.VistrelCommon";
inline constexpr const char* kStringTable = "VistrelCommon";

// The bundle around the loaded library: the library sits in <root>/lib/, its resources in the
// root's share/ folder like every program's. None when the library's file cannot be found.
std::optional<Platform::Bundle> vistrelCommonBundle();

} // namespace BundleVistrelCommon
