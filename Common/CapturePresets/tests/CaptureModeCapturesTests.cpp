#include "Common/CapturePresets/CaptureModeCaptures.h"

#include <gtest/gtest.h>

namespace {

// In the stored numbers, as the settings, the presets and the two programs' link carry them.
TEST(CaptureModeCaptures, EachModeStartsItsTypeAndSelectionAndEachTypeHasItsMode) {
    struct Row {
        quint32 mode;
        std::optional<std::pair<qint32, qint32>> capture; // capture type, selection type
    };
    const Row rows[] = {
        {0, std::pair{1, 1}},  // Image: an image of a region
        {1, std::pair{1, 0}},  // the window picker's image
        {2, std::pair{2, 1}},  // Video: a recording of a region
        {4, std::pair{1, 4}},  // Menu
        {5, std::pair{0, 1}},  // the global key: All-in-One
        {11, std::pair{0, 1}}, // one-click All-in-One
        {6, std::nullopt},     // web-page paste
        {10, std::nullopt},    // repeat the last capture
        {999, std::nullopt},   // the camera switch
        {1000, std::nullopt},  // start, pause and resume a recording
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const auto capture = captureForCaptureMode(CaptureModes::Mode(row.mode));
        ASSERT_EQ(capture.has_value(), row.capture.has_value());
        if (!capture)
            continue;
        EXPECT_EQ(qint32(capture->type), row.capture->first);
        EXPECT_EQ(qint32(capture->selection), row.capture->second);
    }

    const std::pair<qint32, quint32> types[] = {{0, 5}, {1, 0}, {2, 2}};
    for (const auto& [type, mode] : types) {
        EXPECT_EQ(quint32(captureModeForCaptureType(CaptureProfile::CaptureType(type))), mode)
            << type;
        // A type's own mode starts a capture of that type again.
        EXPECT_EQ(qint32(captureForCaptureMode(CaptureModes::Mode(mode))->type), type) << type;
    }
}

} // namespace
