/*
 * Makes the uploader's error values and translates the service's log-in reply codes into them. The
 * named errors go through make, which looks up both texts in one string table and passes them to
 * errorWithCode, where the domain is set. Text that came from the service takes the shorter way
 * through responseErrorWithCode and is not looked up. No state is kept beyond the constant
 * strings, so each call returns a fresh value.
 */
#include "Libraries/DrovelUploader/UploaderErrors.h"

#include "Platform/Core/StringTables.h"

namespace {

const QString kDrovelTable = QStringLiteral("Drovel");
const QString kUploaderTable = QStringLiteral("Drovel Uploader");

// Both texts are looked up in the same table, so a description and its suggestion must be listed
// there together. kContactAdministrator is used with the uploader table, kRecorderError with the
// other.
Platform::Error make(qint64 code, const QString& table, const QString& description,
                     const QString& suggestion) {
    return UploaderErrors::errorWithCode(code, Platform::tr(table, description),
                                         Platform::tr(table, suggestion));
}

const QString kContactAdministrator = QStringLiteral("Please contact your administrator.");
const QString kInternalError = QStringLiteral("Internal Error");
const QString kRecorderError =
    QStringLiteral("Korvane Drovel Recorder has experienced an error.\nPlease contact your "
                   "administrator or record as a guest.");

} // namespace

// Expects texts that are already localized and stores them as given.
Platform::Error UploaderErrors::errorWithCode(qint64 code, const QString& localizedDescription,
                                              const QString& recoverySuggestion) {
    Platform::Error error;
    error.domain = QString::fromLatin1(kDomain);
    error.code = code;
    error.message = localizedDescription;
    error.recoverySuggestion = recoverySuggestion;
    return error;
}

// UploaderProxy wraps the service's error dictionaries with this and may then replace the domain
// with the one the service named.
Platform::Error UploaderErrors::responseErrorWithCode(qint64 code, const QString& message) {
    return errorWithCode(code, message, {});
}

Platform::Error UploaderErrors::presentationMissingAuthCodeOrPresenterNameError() {
    // "submited" as the daemon's texts spell it: the text is its own lookup key.
    return make(
        2, kUploaderTable,
        QStringLiteral("The presentation submited is missing an authcode or the presenters names."),
        kContactAdministrator);
}

Platform::Error UploaderErrors::presentationCopyFailedError() {
    return make(3, kUploaderTable,
                QStringLiteral("The uploader was unable to copy the presentation's files."),
                kContactAdministrator);
}

Platform::Error UploaderErrors::loginInvalidAccessLevelError() {
    return make(6, kDrovelTable, QStringLiteral("Invalid Access Level"),
                QStringLiteral("Please use a presenter account or record as a guest."));
}

Platform::Error UploaderErrors::loginIncorrectUsernameOrPasswordError() {
    return make(
        7, kDrovelTable, QStringLiteral("You must enter a valid username and password to log in."),
        QStringLiteral(
            "If you do not have a username or forgot your password, click Guest to log in as a "
            "guest presenter."));
}

// The two spaces after "again." belong to the lookup key; tidying them here alone would break the
// match with the table.
Platform::Error UploaderErrors::loginAccountLockedError() {
    return make(
        9, kDrovelTable,
        QStringLiteral("Your account has been locked due to too many failed log in attempts."),
        QStringLiteral(
            "Please wait a few minutes before trying to log in again.  If you have not recently "
            "attempted to log in, please contact your administrator."));
}

Platform::Error UploaderErrors::uploaderUnavailableError() {
    return make(10, kDrovelTable, kInternalError, kRecorderError);
}

// Shows the same texts as uploaderUnavailableError; only the code, 11 against 10, tells the two
// apart.
Platform::Error UploaderErrors::uploaderExceptionReachedError() {
    return make(11, kDrovelTable, kInternalError, kRecorderError);
}

Platform::Error UploaderErrors::uploaderUploadAuthInfoMissingError() {
    return make(12, kDrovelTable,
                QStringLiteral("Korvane Drovel Recorder cannot verify the presenter credentials."),
                QStringLiteral("Please log in and submit your presentation again."));
}

Platform::Error UploaderErrors::uploaderSSLCertificateError() {
    return make(
        13, kDrovelTable, QStringLiteral("Unable to Log In"),
        QStringLiteral(
            "The SSL Certificate of the server cannot be verified.  Korvane Drovel Recorder will "
            "not send your username and password to an untrusted server.  Please contact your "
            "administrator."));
}

Platform::Error UploaderErrors::uploaderFileCopyFailedError() {
    return make(
        14, kDrovelTable, QStringLiteral("Cannot submit presentation."),
        QStringLiteral(
            "Korvane Drovel Recorder needs more temporary disk space to complete the upload. Free "
            "up additional disk space on your computer before trying again."));
}

Platform::Error UploaderErrors::networkUnavailableError() {
    return make(15, kDrovelTable, QStringLiteral("Could not connect to the server."),
                QStringLiteral("Please try again or record as a Guest Presenter."));
}

Platform::Error UploaderErrors::restResponseNilError() {
    return make(16, kUploaderTable, QStringLiteral("The rest response was nil"),
                kContactAdministrator);
}

// The numbers tested here are the service's reply codes, a different series from the codes of the
// errors returned. A reply code of 13 means a locked account and gives error 9, while error 13 is
// the certificate error, reached from reply code 30004. The listed codes are tested first, so they
// give an error even when an authCode came with the reply.
Platform::Error UploaderErrors::authenticationError(qint64 replyCode, bool hasAuthCode) {
    if (replyCode == 30004)
        return uploaderSSLCertificateError();
    // Two reply codes share one meaning for the presenter: 8 and 12 both give error 6.
    if (replyCode == 12 || replyCode == 8)
        return loginInvalidAccessLevelError();
    if (replyCode == 13)
        return loginAccountLockedError();
    if (replyCode == 30001)
        return networkUnavailableError();
    // For any other code, 0 included, the authCode alone decides: a reply with code 0 and no
    // authCode still gives error 7, and with one the result is the empty error.
    return hasAuthCode ? Platform::Error() : loginIncorrectUsernameOrPasswordError();
}
