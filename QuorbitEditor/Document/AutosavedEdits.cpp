#include "QuorbitEditor/Document/AutosavedEdits.h"

#include "Platform/Core/ExtendedAttributes.h"
#include "Platform/Core/Log.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString attribute() {
    return QString::fromLatin1(AutosavedEdits::kFileAttribute);
}

QString absolute(const QString& path) {
    return QFileInfo(path).absoluteFilePath();
}

void removeCopy(const QString& copy) {
    Platform::ExtendedAttributes::forgetFallback(copy);
    if (!QFile::remove(copy))
        Platform::log(QStringLiteral("The autosaved edits %@ could not be removed"), copy);
}

} // namespace

QString AutosavedEdits::fileOf(const QString& copy) {
    return Platform::ExtendedAttributes::string(copy, attribute()).value_or(QString());
}

void AutosavedEdits::written(const ImageDocument& document, const QString& file) {
    const QString copy = document.autosavedContentsFileURL();
    if (copy.isEmpty() || file.isEmpty() || !QFileInfo(copy).isFile())
        return;
    if (!document.isDocumentEdited() || absolute(file) != absolute(document.fileURL())) {
        removeCopy(copy);
        return;
    }
    Platform::Error error;
    if (!Platform::ExtendedAttributes::setString(copy, attribute(), absolute(file), &error))
        Platform::log(QStringLiteral("The autosaved edits %@ cannot name their file: %@"), copy,
                      error.description());
}

void AutosavedEdits::remove(const ImageDocument& document) {
    const QString copy = document.autosavedContentsFileURL();
    if (copy.isEmpty() || document.isUnsavedDoc() || document.fileURL().isEmpty())
        return;
    const QFileInfo info(copy);
    if (!info.isFile() || info.isSymLink())
        return;
    // Never a file that is not this document's copy (a capture renamed into the same name).
    const QString file = fileOf(copy);
    if (file.isEmpty() || absolute(file) != absolute(document.fileURL()))
        return;
    removeCopy(copy);
}
