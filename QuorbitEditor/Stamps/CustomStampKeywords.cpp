#include "QuorbitEditor/Stamps/CustomStampKeywords.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfDocument>
#include <QRegularExpression>

namespace {

constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;

} // namespace

CustomStampKeywords::CustomStampKeywords(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

CustomStampKeywords& CustomStampKeywords::shared() {
    static CustomStampKeywords* store = new CustomStampKeywords(
        QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL()).filePath(QString::fromLatin1(kFileName)));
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
        Platform::Log::write(QStringLiteral("stamp search terms unreadable; moved aside: %1").arg(m_filePath));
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
        Platform::Log::write(QStringLiteral("stamp search terms not saved: %1").arg(error.description()));
        return false;
    }
    return true;
}

std::optional<QStringList> CustomStampKeywords::loadPdfTags(const QString& path) {
    // The PDF engine under Qt PDF is not made for parallel documents; the keyword loads read
    // one PDF at a time.
    static QMutex pdfMutex;
    const QMutexLocker lock(&pdfMutex);
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return std::nullopt;
    const QString keywords = document.metaData(QPdfDocument::MetaDataField::Keywords).toString();
    QStringList terms;
    for (const QString& term : keywords.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (const QString trimmed = term.trimmed(); !trimmed.isEmpty())
            terms.append(trimmed);
    return terms;
}
