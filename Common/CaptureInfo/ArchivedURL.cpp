/*
 * Wraps a QUrl so it can sit inside a keyed archive, and tells the archive registry how to make,
 * read and write one. Decoding takes text plus an optional base URL and resolves the two into one;
 * encoding writes the whole URL as text with no base. Registration has to come before an archive
 * with URLs is read or written.
 */
#include "Common/CaptureInfo/ArchivedURL.h"

#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"

std::shared_ptr<ArchivedURL> ArchivedURL::fileURL(const QString& path) {
    return std::make_shared<ArchivedURL>(QUrl::fromLocalFile(path));
}

QString ArchivedURL::className() const {
    return QString::fromLatin1(kClassName);
}

QString ArchivedURL::description() const {
    return m_url.toString();
}

void ArchivedURL::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kClassName);
    archiveClass.make = [] { return std::make_shared<ArchivedURL>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        const QVariant base = coder.decodeObject(QStringLiteral("NS.base"));
        const QVariant relative = coder.decodeObject(QStringLiteral("NS.relative"));
        if (relative.metaType() != QMetaType::fromType<QString>() ||
            (base.isValid() && Platform::objectFromVariantAs<ArchivedURL>(base) == nullptr)) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("A URL is not kept as text"));
            return false;
        }
        QUrl url(relative.toString(), QUrl::StrictMode);
        // A base path /a/b/ with the text c.png gives /a/b/c.png, while /a/b gives /a/c.png.
        // Validity is tested after this step, so empty text without a base fails there.
        if (const auto baseURL = Platform::objectFromVariantAs<ArchivedURL>(base))
            url = baseURL->url().resolved(url);
        if (!url.isValid()) {
            coder.fail(Platform::KeyedUnarchiver::WrongKind,
                       QStringLiteral("A URL cannot be read: %1").arg(relative.toString()));
            return false;
        }
        static_cast<ArchivedURL&>(object).m_url = url;
        return true;
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        // Nothing is kept relative, and the percent-encoded form is one the strict parse in decode
        // accepts.
        coder.encodeObject(QVariant(), QStringLiteral("NS.base"));
        coder.encodeObject(
            static_cast<const ArchivedURL&>(object).url().toString(QUrl::FullyEncoded),
            QStringLiteral("NS.relative"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}
