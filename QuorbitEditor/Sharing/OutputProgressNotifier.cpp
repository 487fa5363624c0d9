/*
 * Carries a share's progress and outcome over to the main thread and posts them there as
 * in-process notifications, with the value under one key. A finished or failed share posts its
 * value before its message is displayed, so observers are told first.
 */
#include "QuorbitEditor/Sharing/OutputProgressNotifier.h"

#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Sharing/OutputMessageManager.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace {

void onMain(std::function<void()> work) {
    // Queued even when the caller is already on the main thread: the work runs on a later turn of
    // the event loop, after the caller has returned, so the lambdas below capture their strings by
    // value.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

void post(const char* name, float value) {
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(name), nullptr,
        {{QString::fromLatin1(OutputProgressNotifier::kProgressKey), value}});
}

} // namespace

namespace OutputProgressNotifier {

void announceProgress(float progress) {
    onMain([progress] { post(kProgressUpdate, progress); });
}

void announceCompletionMessage(const QString& message, const QString& profileTitle,
                               const QString& url) {
    onMain([message, profileTitle, url] {
        post(kProgressComplete, -1.0f);
        OutputMessageManager::sharedOutputMessageManager().displayCompletionNotification(
            message, profileTitle, url);
    });
}

void announceFailureMessage(const QString& message, const QString& title, const QString& redirect) {
    onMain([message, title, redirect] {
        post(kProgressFailed, -2.0f);
        OutputMessageManager::sharedOutputMessageManager().displayFailureWindow(message, title,
                                                                                redirect);
    });
}

void announceCancel() {
    // Same name and value as a failure, but without the alert.
    onMain([] { post(kProgressFailed, -2.0f); });
}

} // namespace OutputProgressNotifier
