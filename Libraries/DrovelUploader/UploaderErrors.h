#pragma once

#include "Platform/Core/Error.h"

// The errors of the video platform's uploader: one domain, fixed codes, texts from the
// "Drovel" and "Drovel Uploader" string tables (the description is also their lookup key).
struct UploaderErrors {
    static constexpr const char* kDomain = "com.korvane.melvarodroveluploader";

    static Platform::Error presentationMissingAuthCodeOrPresenterNameError(); // 2
    static Platform::Error presentationCopyFailedError();                     // 3
    static Platform::Error loginInvalidAccessLevelError();                    // 6
    static Platform::Error loginIncorrectUsernameOrPasswordError();           // 7
    static Platform::Error loginAccountLockedError();                         // 9
    static Platform::Error uploaderUnavailableError();                        // 10
    static Platform::Error uploaderExceptionReachedError();                   // 11
    static Platform::Error uploaderUploadAuthInfoMissingError();              // 12
    static Platform::Error uploaderSSLCertificateError();                     // 13
    static Platform::Error uploaderFileCopyFailedError();                     // 14
    static Platform::Error networkUnavailableError();                         // 15
    static Platform::Error restResponseNilError();                            // 16

    static Platform::Error errorWithCode(qint64 code, const QString& localizedDescription,
                                         const QString& recoverySuggestion);
    // The message is the only text; no recovery suggestion.
    static Platform::Error responseErrorWithCode(qint64 code, const QString& message);

    // What an authentication reply means to the presenter: the daemon's own codes mapped to
    // the errors above; none only when the metadata holds an "authCode".
    static Platform::Error authenticationError(qint64 replyCode, bool hasAuthCode);
};
