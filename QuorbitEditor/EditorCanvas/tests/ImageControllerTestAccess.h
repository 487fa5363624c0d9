#pragma once

#include "QuorbitEditor/EditorCanvas/ImageController.h"

// The canvas's copies, cuts and pastes through the test's own pasteboard; null gives back the
// general one.
struct ImageControllerTestAccess {
    static void setPasteboard(Platform::Pasteboard* pasteboard) {
        ImageController::setPasteboard(pasteboard);
    }
};
