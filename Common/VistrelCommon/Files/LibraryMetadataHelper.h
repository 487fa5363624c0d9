#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>

// The library's own data in the shared group folder, "LibraryMetadata.plist": the tags the
// user made and the icons of captured applications. Both applications write the file. The
// changes run in the background, in the order they were made, as read-modify-writes under a
// lock that both processes take, so changes made at once, here or in the other process, are
// all kept. A lock the other process holds past FileLock's deadline (it may be stopped) is
// given up, so that nothing, quitting least of all, waits on it: the changes are kept in a
// file of this program's beside it ("LibraryMetadata.plist.kept-<program>"), said so in the
// log, and applied first by the next write, at the latest that of the next start
// (applyKeptChanges); never dropped. The file itself is always replaced whole. A damaged
// file reads as empty and is moved aside (beside it, as
// "LibraryMetadata.plist.corrupt-<UTC time>") before the next write, never written over.
class LibraryMetadataHelper {
public:
    LibraryMetadataHelper() = delete;

    static constexpr const char* kLibraryTagsKey = "libraryTags";
    static constexpr const char* kApplicationImageDictionaryKey = "applicationImageDictionary";
    // In each application's own preferences: its icons have been fitted to the icon size.
    static constexpr const char* kHasShrunkImagesKey = "hasShrunkImages";
    static constexpr int kApplicationIconSide = 32;

    // The file's root dictionary; empty when the file is missing or damaged.
    static QVariantMap libraryRootDictionary();
    // The stored tags (texts only), or none.
    static QStringList tagsArray();
    // In the background: the tags are added and duplicates removed.
    static void addTagsToArray(const QStringList& tags);
    // In the background: every entry equal to the tag goes, and duplicates too.
    static void removeTagFromArray(const QString& tag);
    // In the background: the list becomes `tags` as given, duplicates and order included.
    static void updateTagsArray(const QStringList& tags);
    // Application name to TIFF icon data. The first call in an application fits every icon
    // into 32 x 32 once (dropping entries that are no image) and saves the result.
    static QVariantMap applicationImageDictionary();
    // In the background: replaces the icons.
    static void updateApplicationImageDictionary(const QVariantMap& dictionary);
    // Writes `dictionary` as the whole file, atomically, after the changes made before it, and
    // returns once it is written; a failure leaves the previous file.
    static void saveLibraryMetadata(const QVariantMap& dictionary);

    // Waits until every change this process started has been written, kept for later or has
    // failed; the applications call it before they quit, tests before they look at the file.
    // A stopped peer holding the lock delays it by FileLock's deadline at most.
    static void waitForPendingUpdates();
    // In the background: writes the changes an earlier run of this program kept, if any; the
    // applications call it as they start.
    static void applyKeptChanges();

private:
    // How long the lock is waited for before the changes are kept for later; shortened by the
    // tests' accessor (LibraryMetadataTests.cpp) to outlast it.
    friend struct LibraryMetadataTestAccess;
    static void setLockWait(std::chrono::milliseconds wait);
};
