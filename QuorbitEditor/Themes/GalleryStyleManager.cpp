/*
 * Clears outdated sample styles out of the stored quick styles at startup, and writes chosen
 * styles to a file the user names. The cleanup compares the last launched version, loads the
 * shipped samples, filters the stored archive blocks against them and then posts a reload
 * notification. It depends on the stored version still being that of the previous run, so it has
 * to be called before the current version is recorded. The export shares only the file format with
 * the cleanup and touches no stored styles.
 */
#include "QuorbitEditor/Themes/GalleryStyleManager.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/Annotations/ShapeGraphic.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/SavePanel.h"
#include "QuorbitEditor/Themes/ToolTheme.h"
#include "QuorbitEditor/Themes/ToolThemeFiles.h"
#include "QuorbitEditor/Themes/ToolThemeManager.h"
#include "QuorbitEditor/Utilities/VersionCalculator.h"
#include "QuorbitEditor/Utilities/VersionCompare.h"

#include <QFileInfo>

#include <algorithm>

namespace {

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

QByteArray archiveOf(const GalleryItemRef& item) {
    const Platform::ObjectRef root = item;
    // The result is compared with stored blocks byte for byte, so any change in how the root is
    // wrapped would make the samples stop matching.
    return Platform::KeyedArchiver::archivedData(Platform::toVariant(root));
}

// Entries that are not byte arrays or do not unarchive are skipped, so the result can be shorter
// than the input: five blocks with one unreadable give four items. Positions in the two lists
// therefore must not be matched up.
QList<GalleryItemRef> unarchivedItemsWithArray(const QVariantList& blocks) {
    ToolTheme::registerArchiveClass();
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = ToolTheme::allowedArchiveClasses();
    QList<GalleryItemRef> items;
    for (const QVariant& block : blocks) {
        if (block.metaType().id() != QMetaType::QByteArray)
            continue;
        Platform::Error error;
        if (auto item = Platform::KeyedUnarchiver::unarchivedObjectAs<GalleryItem>(
                block.toByteArray(), options, &error))
            items.append(std::move(item));
    }
    return items;
}

} // namespace

void GalleryStyleManager::upgradeStyles() {
    const QString last =
        defaults().stringForKey(QString::fromLatin1(VersionCalculator::kLastLaunchedVersionKey));
    // An empty value means no earlier run is known, and nothing is removed. A last version of
    // 3.0.2 triggers the removal, while 3.0.3 itself does not.
    if (!last.isEmpty() &&
        VersionCompare::versionIsLessThan(last, QString::fromLatin1(kFirstVersionWithoutOldStyles)))
        removeOldStyles();
}

QList<GalleryItemRef> GalleryStyleManager::oldSampleStyles() {
    // The samples are written as a quick-style file, as the other shipped themes are.
    const QString path = Platform::Bundle::main().resourcePath(
        QStringLiteral("Themes/") + QLatin1String(kOldStylesResource) + QLatin1Char('.') +
        QLatin1String(ToolThemeFiles::kStylesExtension));
    if (!QFileInfo::exists(path))
        return {};
    const auto read = ToolThemeFiles::readThemeFile(path);
    // An unreadable file is logged and then treated like a missing one: with no samples to
    // compare, the stored blocks are kept.
    if (!read.theme) {
        Platform::log(QStringLiteral("The old sample styles %@ cannot be read: %@"), path,
                      read.why);
        return {};
    }
    return read.theme->toolStyles();
}

void GalleryStyleManager::removeOldStyles() {
    removeStylesFromGallery(oldSampleStyles(),
                            QString::fromLatin1(ToolThemeManager::kGalleryItemsPref));
    // Posted after the new list is stored, so that galleries reading it in response find the
    // samples gone.
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(ToolThemeManager::kReloadGalleryItemsNotification));
}

void GalleryStyleManager::removeStylesFromGallery(const QList<GalleryItemRef>& oldItems,
                                                  const QString& key) {
    const QVariant stored = defaults().objectForKey(key);
    QVariantList blocks;
    // Any value that is not a list counts as empty, and the final write then stores an empty list.
    if (stored.metaType().id() == QMetaType::QVariantList)
        blocks = stored.toList();
    // Decoded once, before any removal, and used only to ask whether a sample occurs at all. The
    // blocks themselves are what gets filtered and stored.
    const QList<GalleryItemRef> items = unarchivedItemsWithArray(blocks);
    for (const GalleryItemRef& old : oldItems) {
        if (!old || !old->docObject())
            continue;
        const bool stillThere =
            std::any_of(items.begin(), items.end(), [&](const GalleryItemRef& item) {
                return item->isEqualToGalleryItem(*old);
            });
        if (!stillThere)
            continue;
        // Every object carries an identity of its own, which a sample read anew does not share
        // with the copy the old version stored: the sample is archived under the stored
        // object's identity, and only a block that is then the same byte for byte goes.
        const QString ownGuid = old->docObject()->guid();
        blocks.removeIf([&](const QVariant& block) {
            if (block.metaType().id() != QMetaType::QByteArray)
                return false;
            // Each block is decoded alone, so the item is certain to belong to these bytes even
            // when other blocks are unreadable.
            const QList<GalleryItemRef> read = unarchivedItemsWithArray({block});
            if (read.isEmpty() || !read.first()->docObject() ||
                !read.first()->isEqualToGalleryItem(*old))
                return false;
            // With a sample identity A and a stored identity B, the sample is archived as B and
            // then set back to A before the next block is tried. Equal items whose archives differ
            // in anything else are kept.
            old->docObject()->setGuid(read.first()->docObject()->guid());
            const bool same = archiveOf(old) == block.toByteArray();
            old->docObject()->setGuid(ownGuid);
            return same;
        });
    }
    defaults().setObject(blocks, key);
}

QString GalleryStyleManager::promptAndExport(const QList<GalleryItemRef>& items) {
    std::unique_ptr<SavePanel> panel = MediaDocument::makeSavePanel();
    if (!panel)
        return {};
    panel->setDirectoryURL(Platform::Paths::documents());
    panel->setAllowedFileTypes({QString::fromLatin1(ToolThemeFiles::kStylesExtension)});
    // A cancelled panel and an empty choice both give an empty path, just as a failed write does.
    if (!panel->runModal() || panel->url().isEmpty())
        return {};
    QString path = panel->url();
    const QString suffix = QLatin1Char('.') + QLatin1String(ToolThemeFiles::kStylesExtension);
    if (!path.endsWith(suffix))
        path += suffix;
    // Counted once a destination is chosen, before the write, so an export that then fails is
    // counted too.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Export Style Used"),
                                                      QStringLiteral("Editor"));
    ToolTheme styles{QString()};
    styles.setToolStyles(items);
    QString why;
    if (!ToolThemeFiles::writeThemeFile(styles, path, &why)) {
        Platform::log(QStringLiteral("The quick styles were not exported to %@: %@"), path, why);
        return {};
    }
    return path;
}
