#include "QuorbitEditor/Sharing/BatchExporter.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/ImageDocument.h"

#include <QCoreApplication>
#include <QFileInfo>

bool BatchExporter::exportFrom(const QString& source, const QString& destination, Platform::Error* error) {
    const QString type = Platform::TypeIdentifiers::typeForExtension(QFileInfo(destination).suffix());
    if (type.isEmpty()) {
        if (error) {
            error->domain = QStringLiteral("com.korvane.vistrel.BatchExporter");
            error->code = 1;
            error->message = QCoreApplication::translate("BatchExporter", "No image type has the extension of %1.")
                                 .arg(QFileInfo(destination).fileName());
        }
        return false;
    }
    auto document = std::make_shared<ImageDocument>();
    if (!document->readFromURL(source, QString::fromLatin1(DocumentFileTypes::kProjectType), error))
        return false;
    const QByteArray data = document->dataOfType(type, error);
    if (data.isEmpty())
        return false;
    return Platform::FileSystem::writeFileAtomically(destination, data, error, 0600);
}
