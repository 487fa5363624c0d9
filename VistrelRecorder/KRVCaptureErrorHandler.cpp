#include "VistrelRecorder/KRVCaptureErrorHandler.h"

#include "Common/VistrelLink/VistrelProcesses.h"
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
    switch (recorder ? recorder->state() : 0) {
    case 0:
    case 1:
    case 2:
    case 3:
        break;
    case 4: {
        const QString name = QString::fromLatin1(VistrelProcesses::kRecorderSystemAudioInUse);
        // The engine may report from any thread; the bus is the main thread's.
        QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() == app->thread())
            postNow(name);
        else
            QMetaObject::invokeMethod(
                app, [name] { postNow(name); }, Qt::QueuedConnection);
        break;
    }
    default:
        std::fputs("KRVCaptureErrorHandler: state change not accounted for\n", stdout);
        std::fflush(stdout);
        break;
    }
}
