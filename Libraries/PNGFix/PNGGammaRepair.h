#pragma once

#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QString>

// The gamma repair of PNG data: visits the chunks in file order and stops at the first that
// reports a CRC mismatch (1) or a corrected gamma (2); 0 when none does. It rewrites the
// gamma chunk inside `data`, so callers pass the bytes they decode next.
int validatePNGGammaChunk(QByteArray& data);

// Repairs the PNG file at `path` and, when the gamma was corrected, replaces the file with
// the repaired bytes in one step, so a failed write leaves the old file whole. Answers the
// result of validatePNGGammaChunk, or -1 with `error` when the file cannot be read or
// written.
int repairPNGGammaInFile(const QString& path, Platform::Error* error = nullptr);
