#pragma once

#include "Common/VistrelCommon/VistrelSharedUserDefaults.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/CaptureHelperLauncher.h"

// Programs started by a test read their own preference file in the test's home; a test writes
// there what the user would have answered before.
inline void answerKeepHelperRunningQuestionForTheEditor(bool suppressed) {
    // A test program is of the editor's bundle, so its standard file is the editor's.
    Platform::UserDefaults editor(Platform::UserDefaults::standardPath());
    const QString key = QString::fromLatin1(KeepHelperRunningController::kSuppressKey);
    editor.setBool(suppressed, key);
    editor.synchronize();
    // A first start moves the answer of older versions from the shared store into the
    // editor's own: it is put there too, so the move keeps it.
    auto& shared = VistrelSharedUserDefaults::standardUserDefaults();
    shared.setBool(suppressed, key);
    shared.synchronize();
}
