#pragma once

#include "Platform/Core/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class VistrelCapture;

// Mobile sharing lives in a plug-in: its server links libmicrohttpd with GnuTLS and OpenSSL's
// digests, which an idle helper whose "krvConnect" switch is off never needs. The program
// hands it what the helper offers and loads it when the switch is on at the launch, when the
// switch is turned on, or when the "Connect Mobile Device" window is asked for.
struct MobileSharingHooks {
    std::function<void(double fraction)> showProgress;
    std::function<void()> endProgress;
    std::function<void(const QString& title, const QString& text)> notify;
    // Writes a received capture into the pending folder and hands it on; its path, or none
    // with the error.
    std::function<std::optional<QString>(const std::shared_ptr<VistrelCapture>& capture,
                                         Platform::Error* error)>
        writeCaptureInfo;
    // Whether the Alt key is held now.
    std::function<bool()> alternateKeyHeld;
};

namespace MobileSharingPlugIn {

inline constexpr const char* kPlugInFileName = "VistrelHelperMobileSharing.so";
// void (const MobileSharingHooks*): makes the program's one controller, once.
inline constexpr const char* kStartSymbol = "vistrelStartMobileSharing";
// void (): the "Connect Mobile Device" window.
inline constexpr const char* kShowWindowSymbol = "vistrelShowMobileSharingWindow";
// void (): the controller goes, its server stopped.
inline constexpr const char* kEndSymbol = "vistrelEndMobileSharing";

} // namespace MobileSharingPlugIn
