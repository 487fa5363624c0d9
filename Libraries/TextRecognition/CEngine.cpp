/*
 * Keeps one shared engine holder for the process behind a mutex, starting the kit on first use and
 * stopping it on request.
 */
#include "Libraries/TextRecognition/CEngine.h"

#include "Libraries/TextRecognition/WideString.h"
#include "Platform/Core/Log.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::shared_ptr<CEngine> g_shared;

} // namespace

CEngine::CEngine() {
    // A failed start still yields a holder, which sharedEngine keeps returning with a null object
    // until releaseEngine forgets it.
    if (OcrKit::FAILED(OcrKit::InitializeEngine(&engineObject))) {
        engineObject.release();
        Platform::log(QStringLiteral("Error initializing FREngine: %@"), errorMessage());
    }
}

CEngine::~CEngine() = default;

std::shared_ptr<CEngine> CEngine::sharedEngine() {
    std::lock_guard lock(g_mutex);
    if (!g_shared)
        g_shared = std::shared_ptr<CEngine>(new CEngine);
    return g_shared;
}

bool CEngine::releaseEngine() {
    bool stopped = true;
    std::lock_guard lock(g_mutex);
    if (!engineObject.IsNull()) {
        // The engine reference is dropped before the kit is stopped. A repeated call finds it null
        // and returns true.
        engineObject.release();
        if (OcrKit::FAILED(OcrKit::DeinitializeEngine())) {
            Platform::log(QStringLiteral("Error deinitializing FREngine: %@"), errorMessage());
            stopped = false;
        }
    }
    // An old holder must not forget a newer one that has since replaced it.
    if (g_shared.get() == this)
        g_shared.reset();
    return stopped;
}

QString CEngine::errorMessage() {
    const QString fallback = QStringLiteral("Can't get FREngine error message");
    CSafePtr<OcrKit::IErrorInfo> info;
    if (OcrKit::FAILED(OcrKit::GetFREngineErrorInfo(0, &info)) || info.IsNull())
        return fallback;
    OcrKit::BSTR description = nullptr;
    QString message;
    if (OcrKit::SUCCEEDED(info->GetDescription(&description)) && description)
        message = WideString::stringWithWString(description);
    OcrKit::FREngineFreeString(description);
    return message.isEmpty() ? fallback : message;
}
