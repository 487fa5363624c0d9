#pragma once

#include <QString>

// A share's progress for what follows it in the editor (the share button of the action
// bar): in-process notifications on the main thread, each with "theProgressKey" (a fraction,
// -1 done, -2 failed or cancelled). Every call returns at once from any thread.
namespace OutputProgressNotifier {

constexpr const char* kProgressUpdate = "progressUpdate";
constexpr const char* kProgressComplete = "progressComplete";
constexpr const char* kProgressFailed = "progressFailed";
constexpr const char* kProgressKey = "theProgressKey";

void announceProgress(float progress);
// Then the completion notification when there is a message.
void announceCompletionMessage(const QString& message, const QString& profileTitle,
                               const QString& url);
// Then the failure alert.
void announceFailureMessage(const QString& message, const QString& title, const QString& redirect);
void announceCancel();

} // namespace OutputProgressNotifier
