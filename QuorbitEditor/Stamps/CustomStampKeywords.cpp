/*
 * Keeps an in-memory map of stamp terms backed by one archive file, and separately reads and
 * writes terms inside PDF files through a plug-in. The map is filled once by the constructor, then
 * read and changed under the mutex, with a revision counter telling callers when an earlier miss
 * is out of date. The two PDF functions are static and touch neither the map nor the counter. Both
 * start with pdfKeywords, and applyPdfTags goes on to write only when the terms differ.
 */
#include "QuorbitEditor/Stamps/CustomStampKeywords.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PlugIns.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace {

constexpr qint64 kMaxStoreBytes = 64 * 1024 * 1024;
// A stamp is a small drawing; a larger file is no stamp and is not parsed.
constexpr qint64 kMaxPdfBytes = 64 * 1024 * 1024;

// Splits at commas and semicolons, trims each piece and drops the empty ones: "cat; red dog,, "
// gives "cat" and "red dog".
QStringList termsOfKeywords(const QString& keywords) {
    QStringList terms;
    for (const QString& term :
         keywords.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (const QString trimmed = term.trimmed(); !trimmed.isEmpty())
            terms.append(trimmed);
    return terms;
}

// libqpdf is a plug-in (StampPdfTagsPlugIn.cpp), loaded at the first stamp PDF asked for
// its terms.
constexpr const char* kPlugInFileName = "QuorbitStampPdfTags.so";

// A stamp PDF's keywords: its terms, none when it has none, nullopt when it is unreadable or
// damaged (`failure` then says why; empty for an unreadable file).
std::optional<std::optional<QString>> pdfKeywords(const QString& path, QByteArray* bytes,
                                                  QString* failure) {
    using Read = int (*)(const QByteArray*, const QByteArray*, QString*, QString*);
    // Looked up once per process. A failed lookup is remembered as well, so a plug-in that was
    // missing at the first call stays missing until the program restarts.
    static const auto read = Platform::PlugIns::resolveAs<Read>(QLatin1String(kPlugInFileName),
                                                                "vistrelStampPdfKeywords");
    // The file is read before the plug-in is checked, so an unreadable file returns with `failure`
    // still empty. applyPdfTags tells its two log messages apart by that.
    const auto data = Platform::FileSystem::readRegularFile(path, kMaxPdfBytes);
    if (!data)
        return std::nullopt;
    if (!read) {
        *failure = QStringLiteral("the PDF plug-in is missing");
        return std::nullopt;
    }
    *bytes = *data;
    // The caller gets the same bytes the keywords were read from, so applyPdfTags rewrites exactly
    // what it compared.
    const QByteArray name = path.toUtf8();
    QString keywords;
    switch (read(&name, bytes, &keywords, failure)) {
    case 1:
        return std::optional<QString>(keywords);
    case 0:
        // This is a filled outer optional holding an empty inner one: the PDF was read but has no
        // keywords. Returning nullopt here would report the file as unreadable instead.
        return std::optional<QString>();
    default:
        return std::nullopt;
    }
}

} // namespace

CustomStampKeywords::CustomStampKeywords(QString filePath) : m_filePath(std::move(filePath)) {
    load();
}

CustomStampKeywords& CustomStampKeywords::shared() {
    // Created on first use and not destroyed, so code that still runs during program exit can use
    // the store.
    static CustomStampKeywords* store =
        new CustomStampKeywords(QDir(URLVistrelDirectories::vistrelSharedGroupContainerURL())
                                    .filePath(QString::fromLatin1(kFileName)));
    return *store;
}

// Runs only from the constructor, before another thread can hold the object, and so takes no lock.
// A missing file is the normal first start: the map stays empty and nothing is logged.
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
    // The exact type is compared because canConvert also accepts types that can merely be turned
    // into a map, such as a QVariantHash.
    bool good = root && root->canConvert<QVariantMap>() && root->typeId() == QMetaType::QVariantMap;
    QHash<QString, QStringList> map;
    if (good) {
        const QVariantMap entries = root->toMap();
        for (auto it = entries.cbegin(); good && it != entries.cend(); ++it) {
            // Checked before toList, which would turn a value of another type into an empty list
            // and hide the damage.
            if (it->typeId() != QMetaType::QVariantList && it->typeId() != QMetaType::QStringList) {
                good = false;
                break;
            }
            QStringList terms;
            for (const QVariant& term : it->toList()) {
                if (term.typeId() != QMetaType::QString) {
                    // The break leaves only the inner loop; the outer one ends because its
                    // condition tests `good`. The half-read entry still goes into the local map,
                    // which is dropped below.
                    good = false;
                    break;
                }
                terms.append(term.toString());
            }
            map.insert(it.key(), terms);
        }
    }
    // It is all or nothing: one bad entry rejects the whole file. Moving the file aside keeps the
    // next save from writing over it.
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
    // The lock is held until the file is written, so two saves cannot land on disk in the wrong
    // order. Readers wait for that long too.
    const QMutexLocker lock(&m_mutex);
    m_map.insert(path, keywords);
    // Raised under the same lock as the insert and before the write, so it counts changes of the
    // map and not successful saves. If the write fails, the new terms stay in memory and go out
    // with the next save that succeeds, since each save writes the whole map.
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
    // An empty archive counts as a failure, so the existing file is not replaced by an empty one.
    if (data.isEmpty() || !Platform::FileSystem::writeFileAtomically(m_filePath, data, &error)) {
        Platform::Log::write(
            QStringLiteral("stamp search terms not saved: %1").arg(error.description()));
        return false;
    }
    return true;
}

// Unlike applyPdfTags, this drops the reason for a failure without logging it.
std::optional<QStringList> CustomStampKeywords::loadPdfTags(const QString& path) {
    QByteArray bytes;
    QString failure;
    const auto keywords = pdfKeywords(path, &bytes, &failure);
    if (!keywords)
        return std::nullopt;
    // A PDF without document information has no terms of its own.
    return keywords->has_value() ? termsOfKeywords(**keywords) : QStringList();
}

bool CustomStampKeywords::applyPdfTags(const QString& path, const QStringList& terms) {
    QByteArray bytes;
    QString failure;
    const auto keywords = pdfKeywords(path, &bytes, &failure);
    if (!keywords) {
        if (failure.isEmpty())
            Platform::Log::write(
                QStringLiteral("stamp search terms not written, PDF unreadable: %1").arg(path));
        else
            Platform::Log::write(
                QStringLiteral("stamp search terms not written, PDF damaged: %1: %2")
                    .arg(path, failure));
        return false;
    }
    // No terms and none asked for is no change either.
    if ((keywords->has_value() ? termsOfKeywords(**keywords) : QStringList()) == terms)
        return true;
    using Write =
        bool (*)(const QByteArray*, const QByteArray*, const QString*, QByteArray*, QString*);
    static const auto write = Platform::PlugIns::resolveAs<Write>(QLatin1String(kPlugInFileName),
                                                                  "vistrelStampPdfWithKeywords");
    const QByteArray name = path.toUtf8();
    // The separator's comma is one that termsOfKeywords splits at, and its space is trimmed off
    // again: "cat" and "red dog" are written as "cat, red dog" and read back as the same two
    // terms.
    const QString joined = terms.join(QLatin1String(kSeparator));
    QByteArray written;
    if (!write || !write(&name, &bytes, &joined, &written, &failure)) {
        Platform::Log::write(QStringLiteral("stamp search terms not written, PDF damaged: %1: %2")
                                 .arg(path, write ? failure : QStringLiteral("no PDF plug-in")));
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
