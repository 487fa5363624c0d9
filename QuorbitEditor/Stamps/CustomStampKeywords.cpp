#include "QuorbitEditor/Stamps/CustomStampKeywords.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

namespace {

constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;
// A stamp is a small drawing; a larger file is no stamp and is not parsed.
constexpr qint64 kMaxPdfBytes = 64 * 1024 * 1024;

QStringList termsOfKeywords(const QString& keywords) {
    QStringList terms;
    for (const QString& term :
         keywords.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (const QString trimmed = term.trimmed(); !trimmed.isEmpty())
            terms.append(trimmed);
    return terms;
}

// The parsed document over its bytes, which must outlive it.
struct OpenedPdf {
    QByteArray bytes;
    QPDF pdf;
};

// Throws (qpdf's exceptions) on a damaged document; none when the file is unreadable.
std::unique_ptr<OpenedPdf> openPdf(const QString& path) {
    const auto bytes = Platform::FileSystem::readRegularFile(path, kMaxPdfBytes);
    if (!bytes)
        return nullptr;
    auto opened = std::make_unique<OpenedPdf>();
    opened->bytes = *bytes;
    opened->pdf.setSuppressWarnings(true);
    const QByteArray name = path.toUtf8();
    opened->pdf.processMemoryFile(name.constData(), opened->bytes.constData(),
                                  size_t(opened->bytes.size()));
    return opened;
}

std::optional<QStringList> keywordsOf(QPDF& pdf) {
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    if (!info.isDictionary())
        return std::nullopt;
    QPDFObjectHandle keywords = info.getKey("/Keywords");
    if (!keywords.isString())
        return std::nullopt;
    return termsOfKeywords(QString::fromStdString(keywords.getUTF8Value()));
}

} // namespace

CustomStampKeywords::CustomStampKeywords(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

CustomStampKeywords& CustomStampKeywords::shared() {
    static CustomStampKeywords* store =
        new CustomStampKeywords(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                    .filePath(QString::fromLatin1(kFileName)));
    return *store;
}

void CustomStampKeywords::load() {
    if (!QFileInfo::exists(m_filePath))
        return;
    const auto data = Platform::FileSystem::readRegularFile(m_filePath, kMaxStoreBytes);
    std::optional<QVariant> root;
    if (data) {
        Platform::KeyedUnarchiver::Options options;
        options.allowedClasses = Platform::KeyedUnarchiver::platformValueClasses();
        root = Platform::KeyedUnarchiver::unarchivedObject(*data, options);
    }
    bool good = root && root->canConvert<QVariantMap>() && root->typeId() == QMetaType::QVariantMap;
    QHash<QString, QStringList> map;
    if (good) {
        const QVariantMap entries = root->toMap();
        for (auto it = entries.cbegin(); good && it != entries.cend(); ++it) {
            if (it->typeId() != QMetaType::QVariantList && it->typeId() != QMetaType::QStringList) {
                good = false;
                break;
            }
            QStringList terms;
            for (const QVariant& term : it->toList()) {
                if (term.typeId() != QMetaType::QString) {
                    good = false;
                    break;
                }
                terms.append(term.toString());
            }
            map.insert(it.key(), terms);
        }
    }
    if (!good) {
        Platform::Log::write(
            QStringLiteral("stamp search terms unreadable; moved aside: %1").arg(m_filePath));
        Platform::FileSystem::moveAsideDamaged(m_filePath);
        return;
    }
    m_map = std::move(map);
}

std::optional<QStringList> CustomStampKeywords::keywordsForStamp(const QString& path) const {
    const QMutexLocker lock(&m_mutex);
    const auto it = m_map.constFind(path);
    if (it == m_map.cend())
        return std::nullopt;
    return *it;
}

bool CustomStampKeywords::setKeywordsForStamp(const QStringList& keywords, const QString& path) {
    const QMutexLocker lock(&m_mutex);
    m_map.insert(path, keywords);
    m_revision.fetch_add(1, std::memory_order_acq_rel);
    QVariantMap root;
    for (auto it = m_map.cbegin(); it != m_map.cend(); ++it) {
        QVariantList terms;
        for (const QString& term : *it)
            terms.append(term);
        root.insert(it.key(), terms);
    }
    const QByteArray data = Platform::KeyedArchiver::archivedData(QVariant(root));
    Platform::Error error;
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(m_filePath, data, &error)) {
        Platform::Log::write(
            QStringLiteral("stamp search terms not saved: %1").arg(error.description()));
        return false;
    }
    return true;
}

std::optional<QStringList> CustomStampKeywords::loadPdfTags(const QString& path) {
    try {
        const auto opened = openPdf(path);
        if (!opened)
            return std::nullopt;
        // A PDF without document information has no terms of its own.
        return keywordsOf(opened->pdf).value_or(QStringList());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool CustomStampKeywords::applyPdfTags(const QString& path, const QStringList& terms) {
    QByteArray written;
    try {
        const auto opened = openPdf(path);
        if (!opened) {
            Platform::Log::write(
                QStringLiteral("stamp search terms not written, PDF unreadable: %1").arg(path));
            return false;
        }
        QPDF& pdf = opened->pdf;
        // No terms and none asked for is no change either.
        if (keywordsOf(pdf).value_or(QStringList()) == terms)
            return true;
        QPDFObjectHandle trailer = pdf.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Keywords", QPDFObjectHandle::newUnicodeString(
                                         terms.join(QLatin1String(kSeparator)).toStdString()));
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        written = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                             qsizetype(buffer->getSize()));
    } catch (const std::exception& failure) {
        Platform::Log::write(QStringLiteral("stamp search terms not written, PDF damaged: %1: %2")
                                 .arg(path, QString::fromLocal8Bit(failure.what())));
        return false;
    }
    Platform::Error error;
    if (!Platform::FileSystem::writeFileAtomically(path, written, &error)) {
        Platform::Log::write(QStringLiteral("stamp search terms not written: %1: %2")
                                 .arg(path, error.description()));
        return false;
    }
    return true;
}
