#pragma once

#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"

// Programs started by a test read their own preference file in the test's home; a test writes
// there what the user would have answered before.
inline void answerKeepHelperRunningQuestionForTheEditor(bool suppressed) {
    // A test program is of the editor's bundle, so its standard file is the editor's.
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    editor.setBool(suppressed, QString::fromLatin1(KeepHelperRunningController::kSuppressKey));
    editor.synchronize();
}
