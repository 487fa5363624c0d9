#include "QuorbitEditor/Library/CaptureBrowserItem.h"

#include "Common/CaptureInfo/CaptureMetadata.h"
#include "Platform/Core/TypeIdentifiers.h"
#include "QuorbitEditor/Document/DocumentFileTypes.h"
#include "QuorbitEditor/Document/URLTagging.h"

#include <QFileInfo>

#include <sys/stat.h>

CaptureBrowserItem::CaptureBrowserItem(const QString& fileURL) : m_fileURL(fileURL) {
    m_lastAttributeModified = readAttributeChange();
    const QString type = Platform::TypeIdentifiers::typeOfFile(fileURL);
    if (DocumentFileTypes::isSupportedImageUTType(type))
        m_typeCategory = Image;
    else if (DocumentFileTypes::isSupportedVideoUTType(type))
        m_typeCategory = Video;
    else if (DocumentFileTypes::isSupportedGIFUTType(type))
        m_typeCategory = AnimatedGIF;
    else
        m_typeCategory = Image;
    if (const auto metadata = CaptureMetadata::fromFile(fileURL)) {
        m_application = metadata->appName().value_or(QString());
        m_webURL = metadata->webURL().value_or(QString());
        m_ocrText = metadata->ocrText().value_or(QString());
        m_languageCode = metadata->languageCode().value_or(QString());
    }
}

QString CaptureBrowserItem::imageTitle() const {
    return QFileInfo(m_fileURL).completeBaseName();
}

QString CaptureBrowserItem::imageSubtitle() const {
    return QFileInfo(m_fileURL).suffix();
}

QDateTime CaptureBrowserItem::modifiedDate() const {
    const QDateTime date = QFileInfo(m_fileURL).lastModified();
    return date.isValid() ? date : QDateTime::currentDateTime();
}

QDateTime CaptureBrowserItem::createdDate() const {
    const QDateTime date = QFileInfo(m_fileURL).birthTime();
    return date.isValid() ? date : QDateTime::currentDateTime();
}

qint64 CaptureBrowserItem::fileSize() const {
    const QFileInfo info(m_fileURL);
    return info.exists() ? info.size() : 0;
}

QStringList CaptureBrowserItem::tags() const {
    return URLTagging::tags(m_fileURL);
}

bool CaptureBrowserItem::favorited() const {
    const QString favourites = QObject::tr(kFavoritesTag);
    for (const QString& tag : tags())
        if (tag.compare(favourites, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QDateTime> CaptureBrowserItem::readAttributeChange() const {
    struct stat info {};
    if (::stat(QFile::encodeName(m_fileURL).constData(), &info) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_ctim.tv_sec) * 1000 +
                                          info.st_ctim.tv_nsec / 1000000);
}

int CaptureBrowserItem::imageVersion() {
    const auto now = readAttributeChange();
    if (now != m_lastAttributeModified) {
        ++m_version;
        m_lastAttributeModified = now;
    }
    return m_version;
}
