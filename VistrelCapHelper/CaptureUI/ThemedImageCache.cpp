/*
 * Keeps each named image under a key of name, dark flag and text colours, so a theme change simply
 * leads to other keys and a return to the earlier theme finds its drawings again.
 */
#include "VistrelCapHelper/CaptureUI/ThemedImageCache.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QHash>
#include <QPixmap>

namespace {

struct Entry {
    QImage image;
    QIcon icon;
};

// The reference points into the hash and holds only until the next insertion, so callers finish
// with it before asking for another name.
Entry& entryFor(const QString& name) {
    static QHash<QString, Entry> entries;
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    const QString key = name + QLatin1Char('|') + QString::number(theme.isDark()) +
                        QLatin1Char('|') + QString::number(theme.textColor().rgba()) +
                        QLatin1Char('|') + QString::number(theme.textFadedColor().rgba());
    auto found = entries.find(key);
    if (found == entries.end()) {
        Entry entry;
        entry.image = KRKImage::themedImageWithName(name);
        found = entries.insert(key, entry);
    }
    return *found;
}

} // namespace

namespace ThemedImageCache {

QImage image(const QString& name) {
    return entryFor(name).image;
}

QIcon icon(const QString& name) {
    Entry& entry = entryFor(name);
    // The icon is made at its first request; a null image gives a null icon.
    if (entry.icon.isNull() && !entry.image.isNull())
        entry.icon = QIcon(QPixmap::fromImage(entry.image));
    return entry.icon;
}

} // namespace ThemedImageCache
