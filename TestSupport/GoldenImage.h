#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace TestSupport {

// Whether VISTREL_UPDATE_GOLDEN asks the tests to rewrite their reference images.
bool updatingGoldens();

// Compares a drawing with the reference PNG at `path`: a pixel counts as different when a
// channel (alpha too when `compareAlpha`) is off by more than 24 levels, and at most one
// pixel in a thousand (at least 2) may differ, so antialiasing noise passes and a missing
// stroke fails. When updating, the image is written as the new reference instead.
::testing::AssertionResult matchesGolden(const QImage& image, const QString& path,
                                         bool compareAlpha = true);

} // namespace TestSupport
