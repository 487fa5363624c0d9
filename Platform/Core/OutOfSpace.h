#pragma once

#include "Platform/Core/Error.h"

namespace Platform {

// Whether a write failed for want of room: the disk or the quota is full, or the file may
// grow no further (the largest file its volume or the process may write).
bool isOutOfSpace(const Error& error);

} // namespace Platform
