#include "VistrelRecorder/KRVCaptureErrorHandler.h"

#include "Common/VistrelLink/VistrelProcesses.h"
#include "Platform/Core/OutOfSpace.h"
#include "Platform/Ipc/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>

namespace {
std::function<void(const QString&)>& poster() {
    static std::function<void(const QString&)> post;
    return post;
}

void postNow(const QString& name) {
    if (poster()) {
        poster()(name);
        return;
    }
    Platform::DistributedNotificationCenter::defaultCenter().post(name);
}
} // namespace

KRVCaptureErrorHandler::KRVCaptureErrorHandler(std::shared_ptr<KRVCapture::Recorder> watched)
    : recorder(std::move(watched)) {}

KRVCaptureErrorHandler::~KRVCaptureErrorHandler() = default;

std::shared_ptr<KRVCaptureErrorHandler>
KRVCaptureErrorHandler::create(std::shared_ptr<KRVCapture::Recorder> recorder) {
    return std::shared_ptr<KRVCaptureErrorHandler>(new KRVCaptureErrorHandler(std::move(recorder)));
}

void KRVCaptureErrorHandler::setPoster(std::function<void(const QString&)> post) {
    poster() = std::move(post);
}

void KRVCaptureErrorHandler::observerUpdate() {
    // The engine may report from any thread; the bus is the main thread's.
    const auto post = [](const QString& name) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            postNow(name);
        else
            QMetaObject::invokeMethod(
                app, [name] { postNow(name); }, Qt::QueuedConnection);
    };
    switch (recorder ? recorder->state() : 0) {
    case 0:
    case 1:
    case 2:
        break;
    case 3:
        // Stopped by itself at a write that found no room: the helper ends the recording at
        // once and says why, instead of recording on into nothing.
        if (Platform::isOutOfSpace(recorder->failure()))
            post(QString::fromLatin1(VistrelProcesses::kRecorderDiskFull));
        // Likewise when the desktop stopped sharing the screen: the movie so far is kept.
        else if (recorder->shareEnded())
            post(QString::fromLatin1(VistrelProcesses::kRecorderShareEnded));
        break;
    case 4:
        post(QString::fromLatin1(VistrelProcesses::kRecorderSystemAudioInUse));
        break;
    default:
        std::fputs("KRVCaptureErrorHandler: state change not accounted for\n", stdout);
        std::fflush(stdout);
        break;
    }
}
