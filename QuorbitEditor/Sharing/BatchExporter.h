#pragma once

#include "Platform/Core/Error.h"

#include <QString>

// Exports of captures into image files.
class BatchExporter {
public:
    BatchExporter() = delete;
    // One project rendered into the image type its destination's extension names (PNG, JPEG,
    // TIFF, ...), written as one step: on failure no file is left at the destination.
    static bool exportFrom(const QString& source, const QString& destination, Platform::Error* error = nullptr);
};
