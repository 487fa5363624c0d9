/*
 * Builds errors and hands them to callers. The longer fail assembles an Error and passes it to the
 * shorter one, which writes it only when the caller gave a place for it and returns false either
 * way.
 */
#include "Platform/Core/Error.h"
#include "Platform/Core/OutOfSpace.h"

#include <QVariant>

#include <cerrno>
#include <cstring>

namespace Platform {

QString Error::description() const {
    return QStringLiteral("%1 %2: %3").arg(domain).arg(code).arg(message);
}

bool fail(Error* out, Error error) {
    if (out)
        *out = std::move(error);
    return false;
}

bool fail(Error* out, const QString& domain, qint64 code, const QString& message,
          const QString& recoverySuggestion) {
    return fail(out, Error{domain, code, message, recoverySuggestion, {}});
}

Error underlyingError(const Error& error) {
    return error.userInfo.value(QString::fromLatin1(kUnderlyingErrorKey)).value<Error>();
}

Error posixError(int errnoValue, const QString& context) {
    QString text = QString::fromLocal8Bit(std::strerror(errnoValue));
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    return Error{QString::fromLatin1(kPOSIXErrorDomain), errnoValue, text, {}, {}};
}

// The domain is checked first because the same number means something else in another domain. A
// reached quota or file size limit counts too.
bool isOutOfSpace(const Error& error) {
    return error.domain == QLatin1String(kPOSIXErrorDomain) &&
           (error.code == ENOSPC || error.code == EDQUOT || error.code == EFBIG);
}

} // namespace Platform
