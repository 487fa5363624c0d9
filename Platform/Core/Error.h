#pragma once

#include <QString>
#include <QVariantMap>

namespace Platform {

// A failure as operations report it: through an out-parameter, beside a false or empty
// result. The message is what an alert shows; the recovery suggestion its second line.
struct Error {
    QString domain;
    qint64 code = 0;
    QString message;
    QString recoverySuggestion;
    QVariantMap userInfo;

    bool isNull() const { return domain.isEmpty() && code == 0 && message.isEmpty(); }
    // "domain code: message", for logs.
    QString description() const;

    bool operator==(const Error& other) const = default;
};

// System calls fail in the POSIX domain; file reading and writing, read-only volumes and
// cancelled operations in the general one. Both keep the strings errors have always carried.
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* kGeneralErrorDomain = "NSCocoaErrorDomain";

// Keys of Error::userInfo: the error that caused this one (an Error in the QVariant), the file
// location concerned, and the reason as a sentence.
inline constexpr const char* kUnderlyingErrorKey = "NSUnderlyingError";
inline constexpr const char* kURLErrorKey = "NSURL";
inline constexpr const char* kFilePathErrorKey = "NSFilePath";
inline constexpr const char* kLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";

// The error under kUnderlyingErrorKey; a null error when there is none.
Error underlyingError(const Error& error);

// Writes `error` through `out` when the caller asked for it; returns false so a failing
// operation can end with `return fail(outError, ...)`.
bool fail(Error* out, Error error);
bool fail(Error* out, const QString& domain, qint64 code, const QString& message,
          const QString& recoverySuggestion = {});

// An error for a failed system call, its message from strerror.
Error posixError(int errnoValue, const QString& context = {});

} // namespace Platform
