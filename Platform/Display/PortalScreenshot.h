#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/PortalRequest.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

class QDBusMessage;

namespace Platform::Display {

// A whole-screen capture through the desktop portal's Screenshot call, the one capture a
// Wayland session allows. The portal answers through a Request object's Response signal;
// the file it names is read through ImageCodecs and then removed. One capture at a time per
// object.
class PortalScreenshot : public QObject {
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage& image, const Error& error)>;

    explicit PortalScreenshot(QObject* parent = nullptr);
    ~PortalScreenshot() override;

    // `interactive` lets the portal show its own picker. The completion runs on this
    // object's thread once: with the image, or with kPortalCancelled (the user cancelled),
    // kPortalRefused (the desktop said no; its recovery suggestion says how to allow it
    // again, also when the desktop keeps an earlier "Deny"), kPortalFailed (no portal, an
    // unreadable file) or a time-out.
    void capture(bool interactive, Completion completion,
                 std::chrono::milliseconds timeout = std::chrono::minutes(2));
    // The same, waiting in a local event loop.
    QImage captureAndWait(bool interactive, Error* error = nullptr,
                          std::chrono::milliseconds timeout = std::chrono::minutes(2));

    static constexpr const char* kService = PortalRequest::kService;
    static constexpr const char* kPath = PortalRequest::kPath;
    static constexpr const char* kInterface = "org.freedesktop.portal.Screenshot";

private:
    void onResponse(uint response, const QVariantMap& results);
    void finish(const QImage& image, const Error& error);

    Completion m_completion;
    PortalRequest m_request;
    QDateTime m_asked;
    int m_generation = 0;
};

} // namespace Platform::Display
