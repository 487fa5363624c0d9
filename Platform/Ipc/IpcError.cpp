#include "Platform/Ipc/IpcError.h"

namespace Platform {

Error IpcError::make(Code code, const QString& message) {
    Error error;
    error.domain = QLatin1String(kDomain);
    error.code = code;
    error.message = message;
    return error;
}

} // namespace Platform
