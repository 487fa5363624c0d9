#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <chrono>

// The distributed notification posted after a record joins the history, so that the other
// program hears the shares of this one; its user info holds the record's "guid".
inline constexpr const char* kShareHistoryItemAdded =
    "com.korvane.KRVSharing.ShareHistoryItemAdded";

// One successful share as the history keeps it.
struct ShareHistoryItemModel {
    QString shareDestinationName; // the output's name
    QString fileURL;              // the shared file
    QString uploadURL;            // where it went; empty when the output named nothing
    QDateTime shareDate;
    QString guid; // the share's capture guid
    QImage profileIcon;
    // Where its thumbnail is kept, once snapshot; empty before.
    QString thumbnailPath;

    static ShareHistoryItemModel
    itemWithShareDestinationName(const QString& name, const QString& fileURL,
                                 const QString& uploadURL, const QDateTime& shareDate,
                                 const QString& guid, const QImage& profileIcon);
    QString filename() const;
    // The date as the user reads it, in their locale's short form.
    QString shareDateString() const;
    // The thumbnail fitted into `size`; null when there is none.
    QImage thumbnailImageWithSize(const QSize& size) const;
};

// Makes the small picture a record shows, from the shared file while it is still there.
class ShareHistoryThumbnailManager {
public:
    static constexpr int kThumbnailSide = 256;
    explicit ShareHistoryThumbnailManager(const QString& historyFolder);
    // Writes the thumbnail of the record's file (a picture's own pixels, scaled down) and
    // names it in the record; false when the file is no picture.
    bool snapshotThumbnailForItemModel(ShareHistoryItemModel& item) const;

private:
    QString m_folder;
};

// The history of both programs: one file in the group container's ShareHistory/, changed
// only under its file lock, so that the editor and the capture helper may add records at
// the same time. A lock the other program holds past FileLock's deadline (it may be stopped)
// drops no change: it waits in a file of this program's beside the history and is applied
// first by the next change, at the latest by applyKeptChanges at the next start. Every call
// is safe from any thread.
class ShareHistoryArchiver {
public:
    static constexpr const char* kFolderName = "ShareHistory";
    static constexpr const char* kFileName = "History.json";

    // The archiver of the history in `groupFolder`.
    static ShareHistoryArchiver archiverWithUrl(const QString& groupFolder);
    QString folder() const { return m_folder; }
    QString historyFilePath() const;

    // Adds the record (a record of the same guid is replaced) and tells the other program.
    // The changes answer false only when they are lost, not when they are kept for later.
    bool archiveShareHistoryItemModel(const ShareHistoryItemModel& item);
    // Oldest first. A damaged history is moved aside and reads as empty.
    QList<ShareHistoryItemModel> shareHistoryItems() const;
    bool deleteShareHistoryItem(const QString& guid);
    bool deleteAllShareHistoryItems();
    // Writes the changes an earlier run of this program kept from the file, if any; the
    // programs call it as they start.
    bool applyKeptChanges();

private:
    // How long the lock is waited for before the changes are kept for later; shortened by the
    // tests' accessor (SharingManagerTests.cpp) to outlast it.
    friend struct ShareHistoryTestAccess;
    static void setLockWait(std::chrono::milliseconds wait);
    explicit ShareHistoryArchiver(QString folder) : m_folder(std::move(folder)) {}
    QString m_folder;
};
