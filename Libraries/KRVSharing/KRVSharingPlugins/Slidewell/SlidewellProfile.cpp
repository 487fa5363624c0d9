/*
 * Reads one output's slide choice from its settings, and turns an answer map into the error that
 * the share reports, with translated wording wherever the answer brings none.
 */
#include "Libraries/KRVSharing/KRVSharingPlugins/Slidewell/SlidewellProfile.h"

#include "Platform/Core/Error.h"

#include <QCoreApplication>

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("Plugin-Slidewell", source);
}

} // namespace

int SlidewellProfile::slideOption(const QVariantMap& settings) {
    return settings.value(QString::fromLatin1(kSlideOptionKey)).toInt() == 1 ? 1 : 0;
}

KRVSharingError slidewellError(const QVariantMap& answer) {
    QString description = answer.value(QStringLiteral("description")).toString();
    if (description.isEmpty())
        description = text("Unable to share to LibreOffice Impress");
    QString reason = answer.value(QStringLiteral("reason")).toString();
    const int number = answer.value(QStringLiteral("number")).toInt();
    // This number replaces whatever reason the answer carries. For other numbers, including the 0
    // that a missing key gives, the answer's own reason stands unless it is empty.
    if (number == -10000)
        reason = text("Make sure LibreOffice Impress is installed and try again.");
    else if (reason.isEmpty())
        reason = text("An unknown error occurred.");
    return KRVSharingError{
        description, reason, {}, {}, QString::fromLatin1(Platform::kGeneralErrorDomain), number};
}
