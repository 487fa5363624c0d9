#pragma once

#include "Common/CapturePresets/CaptureProfile.h"

#include <QList>
#include <QString>

#include <memory>

namespace Platform {
class UserDefaults;
}

// The capture helper's presets on disk, in the capture-presets folder: the saved presets
// ("ArchivedCaptureProfiles", the user's list with the two built-in ones) and the three
// current presets, one per capture type ("CurrentCaptureProfileArchive"). Main thread only.
//
// Each change is archived at once on the calling thread (so later edits of the presets
// cannot reach a write in flight) and written by the file's own writer in the background:
// writes of one file never overlap, a newer list replaces one still waiting, and each file
// is replaced in one step. Reads of the current presets answer the latest archived list even
// while its write is under way. A file that cannot be read is kept aside
// ("<name>.corrupt-<UTC time>") and logged, never written over.
class CaptureProfileArchiver {
public:
    static constexpr const char* kSavedFileName = "ArchivedCaptureProfiles";
    static constexpr const char* kCurrentFileName = "CurrentCaptureProfileArchive";
    // In the capture helper's own preferences.
    static constexpr const char* kCurrentCaptureTypeKey = "CurrentCaptureType";
    static constexpr const char* kHasAddedGrabTextPresetKey = "HasAddedGrabTextPreset";

    // The process's archiver over the shared capture-presets folder and the program's own
    // preferences, made on first use.
    static CaptureProfileArchiver& sharedArchiver();

    CaptureProfileArchiver(const QString& archivePath, const QString& currentPath,
                           Platform::UserDefaults& ownDefaults);
    // Waits for the writes still under way.
    ~CaptureProfileArchiver();
    CaptureProfileArchiver(const CaptureProfileArchiver&) = delete;
    CaptureProfileArchiver& operator=(const CaptureProfileArchiver&) = delete;

    QString archiveURL() const { return m_archivePath; }
    QString currentProfileArchiveURL() const { return m_currentPath; }

    // The saved presets in display order: the live list.
    const QList<CaptureProfileRef>& captureProfiles() const { return m_profiles; }
    const QList<CaptureProfileRef>& currentCaptureProfiles() const { return m_current; }

    // Position of the first saved preset with the same identifier, or -1.
    qsizetype indexOfProfile(const CaptureProfile& profile) const;
    // Replaces the saved preset of the same identifier in place, or puts it first.
    void archiveCaptureProfile(const CaptureProfileRef& profile);
    // Replaces that very object; when it is not listed, puts the new one first.
    void replaceProfile(const CaptureProfile* old, const CaptureProfileRef& updated);
    // Unregisters its hot key, then removes the saved preset of that identifier.
    // Also gives up the preset's hot key, so a deleted preset's combination is free again.
    void deleteCaptureProfile(const CaptureProfile& profile);
    // Gives up the hot key registered under the preset's identifier, if any.
    static void releaseHotkeyOfCaptureProfile(const CaptureProfile& profile);
    // A copy with a new identifier, no hot key and no built-in mark; not stored.
    static CaptureProfileRef duplicateCaptureProfile(const CaptureProfile& profile);

    // A fresh copy of the current preset of a type (0, 1 or 2; other values are logged and
    // taken as the nearest of these). Changes to it last until the next call unless archived.
    CaptureProfileRef currentCaptureProfileForType(qint32 type);
    // currentCaptureProfileForType of "CurrentCaptureType".
    CaptureProfileRef currentCaptureProfile();
    // Makes a copy of `profile` the current preset of its type and its type the current one.
    void archiveCurrentCaptureProfile(const CaptureProfile& profile);
    void setCurrentCaptureType(qint32 type);
    qint32 currentCaptureType() const;

    // The first saved preset whose hot key is `combo`; null when none is.
    CaptureProfileRef firstProfileWithKeyCombo(const Platform::Display::KeyCombo& combo) const;

    // Blocks until every write handed over so far has landed or failed.
    void waitForPendingWrites();

private:
    class FileWriter;

    void setupDefaults(bool savedFileExisted);
    void createDefaultCaptureProfiles();
    void addCaptureProfile(const CaptureProfileRef& profile);
    void addDefaultPanoProfile();
    void addDefaultGrabTextProfile();
    void writeSavedList();
    void writeCurrentList();
    QList<CaptureProfileRef> decodedCurrentList() const;

    QString m_archivePath;
    QString m_currentPath;
    Platform::UserDefaults& m_defaults;
    QList<CaptureProfileRef> m_profiles;
    QList<CaptureProfileRef> m_current;
    // The latest archive of the current list, as its file will hold it.
    QByteArray m_currentArchive;
    std::shared_ptr<FileWriter> m_savedWriter;
    std::shared_ptr<FileWriter> m_currentWriter;
};
