/*
 * Keeps two preset lists in memory and mirrors each to a file of its own. Construction reads both
 * files, fills in built-in presets where a list is missing or unusable, and leaves both lists
 * ready for use. A change edits the list in memory, encodes the whole list on the calling thread
 * and hands the bytes to that file's writer, which stores them on a serial queue shared by both
 * writers. The current presets are read back by decoding the latest archived bytes, so callers get
 * new objects rather than the ones archived.
 */
#include "Common/CapturePresets/CaptureProfileArchiver.h"

#include "Common/VistrelCommon/Files/SharedFolders.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/HotKeyCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QWaitCondition>

#include <algorithm>

namespace {

// Encodes the whole list at once. An empty result stands for failure: both callers then skip the
// write, so the file keeps its previous contents.
QByteArray archiveOf(const QList<CaptureProfileRef>& profiles) {
    QVariantList values;
    for (const auto& profile : profiles)
        values << Platform::toVariant(profile);
    Platform::Error error;
    const QByteArray data = Platform::KeyedArchiver::archivedData(values, &error);
    if (data.isEmpty())
        Platform::log(QStringLiteral("The capture presets could not be archived: %@"),
                      error.description());
    return data;
}

// The presets of an archive; none when it cannot be read as a list of presets.
std::optional<QList<CaptureProfileRef>> profilesOf(const QByteArray& data, QString* reason) {
    Platform::KeyedUnarchiver::Options options;
    options.allowedClasses = CaptureProfiles::allowedClasses();
    Platform::Error error;
    const auto root = Platform::KeyedUnarchiver::unarchivedObject(data, options, &error);
    if (!root) {
        *reason = error.message;
        return std::nullopt;
    }
    if (!Platform::isList(*root)) {
        *reason = QStringLiteral("its root is no list");
        return std::nullopt;
    }
    // One foreign item rejects the whole archive; a partly decoded list is not returned, since
    // saving it later would drop the remaining presets from the file.
    QList<CaptureProfileRef> profiles;
    for (const QVariant& value : Platform::listItems(*root)) {
        auto profile = Platform::objectFromVariantAs<CaptureProfile>(value);
        if (!profile) {
            *reason = QStringLiteral("it holds something else than presets");
            return std::nullopt;
        }
        profiles << profile;
    }
    return profiles;
}

// What reading one list file gave. A missing file leaves both flags false; an unreadable one sets
// both and leaves `data` and `profiles` empty.
struct ListFile {
    bool existed = false;
    bool damaged = false;
    QByteArray data;
    QList<CaptureProfileRef> profiles;
};

ListFile readListFile(const QString& path) {
    ListFile result;
    QFile file(path);
    // Checked before reading, so that a missing file, as on a first start, is not reported and
    // moved aside as damaged.
    result.existed = file.exists();
    if (!result.existed)
        return result;
    QString reason;
    std::optional<QList<CaptureProfileRef>> profiles;
    Platform::Error readError;
    if (auto data = Platform::FileSystem::readRegularFile(
            path, Platform::Limits::kMaxPropertyListBytes, &readError)) {
        result.data = std::move(*data);
        profiles = profilesOf(result.data, &reason);
    } else {
        reason = readError.message;
    }
    // Tests whether decoding succeeded, not whether there are presets: a readable archive of an
    // empty list counts as intact, so a user who deleted every preset does not get the built-in
    // ones back.
    if (profiles) {
        result.profiles = *profiles;
        return result;
    }
    result.damaged = true;
    // The constructor takes these bytes as the latest archive of the current list, so bytes that
    // failed to decode must not be passed on.
    result.data.clear();
    Platform::Error error;
    if (const auto aside = Platform::FileSystem::moveAsideDamaged(path, &error))
        Platform::log(
            QStringLiteral("The capture presets %@ cannot be read (%@); kept aside as %@"), path,
            reason, *aside);
    else
        Platform::log(
            QStringLiteral("The capture presets %@ cannot be read (%@) nor kept aside: %@"), path,
            reason, error.description());
    return result;
}

} // namespace

// One file's writer: a serial job that writes the newest archive handed to it; archives
// handed over while it writes replace each other, so the file ends with the latest.
class CaptureProfileArchiver::FileWriter : public std::enable_shared_from_this<FileWriter> {
public:
    // Must be owned by a shared_ptr, because write() calls shared_from_this().
    FileWriter(QString path, std::shared_ptr<Platform::DispatchQueue> queue)
        : m_path(std::move(path)), m_queue(std::move(queue)) {}

    // Returns without waiting for the disk. If A is being written when B and then C arrive, C
    // overwrites B in `m_pending`; drain() writes C next and B never reaches the file.
    void write(const QByteArray& data) {
        QMutexLocker lock(&m_mutex);
        m_pending = data;
        // A job already queued or running looks at `m_pending` again before it stops, so a second
        // job is not needed.
        if (m_running)
            return;
        m_running = true;
        // The captured pointer keeps the writer alive until the job ends, even if the archiver is
        // gone by then.
        m_queue->async([self = shared_from_this()] { self->drain(); });
    }

    void wait() {
        QMutexLocker lock(&m_mutex);
        // The loop guards against spurious wake-ups of the condition.
        while (m_running)
            m_idle.wait(&m_mutex);
    }

private:
    void drain() {
        for (;;) {
            QByteArray data;
            {
                QMutexLocker lock(&m_mutex);
                // Finding nothing pending and clearing `m_running` happen under one lock. Were
                // they separate, write() could store an archive in between, see a running job and
                // return, and that archive would stay unwritten.
                if (!m_pending) {
                    m_running = false;
                    m_idle.wakeAll();
                    return;
                }
                data = *m_pending;
                // Emptied before the file is written, so that an archive arriving meanwhile is
                // seen on the next round. The lock is released here too, which keeps write() from
                // blocking on the disk.
                m_pending.reset();
            }
            // A file kept aside as damaged has been renamed away, so nothing here can
            // replace it.
            QDir().mkpath(QFileInfo(m_path).absolutePath());
            // A failed write is logged and not retried; the loop goes on, so wait() still returns.
            Platform::Error error;
            if (!Platform::FileSystem::writeFileAtomically(m_path, data, &error))
                Platform::log(QStringLiteral("The capture presets %@ could not be written: %@"),
                              m_path, error.description());
        }
    }

    QString m_path;
    std::shared_ptr<Platform::DispatchQueue> m_queue;
    QMutex m_mutex;
    QWaitCondition m_idle;
    std::optional<QByteArray> m_pending;
    // True from the moment a job is queued until drain() finds nothing left, not just while it
    // writes.
    bool m_running = false;
};

CaptureProfileArchiver& CaptureProfileArchiver::sharedArchiver() {
    // Allocated once and not deleted, so the destructor's wait does not run for this instance;
    // waitForPendingWrites() is the way to make sure its last changes have been handled.
    static CaptureProfileArchiver* archiver = [] {
        CaptureProfiles::registerAll();
        const QString folder = URLVistrelDirectories::vistrelCaptureProfilesURL();
        return new CaptureProfileArchiver(
            QDir(folder).filePath(QString::fromLatin1(kSavedFileName)),
            QDir(folder).filePath(QString::fromLatin1(kCurrentFileName)),
            Platform::UserDefaults::standardUserDefaults());
    }();
    return *archiver;
}

CaptureProfileArchiver::CaptureProfileArchiver(const QString& archivePath,
                                               const QString& currentPath,
                                               Platform::UserDefaults& ownDefaults)
    : m_archivePath(archivePath), m_currentPath(currentPath), m_defaults(ownDefaults) {
    // Repeated here for archivers made without sharedArchiver(); it has to come before the files
    // are decoded.
    CaptureProfiles::registerAll();
    const auto queue =
        Platform::DispatchQueue::makeSerial(QStringLiteral("com.korvane.Vistrel.captureProfiles"));
    // The writers must exist before the defaults are set up below, because adding a default preset
    // already writes.
    m_savedWriter = std::make_shared<FileWriter>(m_archivePath, queue);
    m_currentWriter = std::make_shared<FileWriter>(m_currentPath, queue);
    const ListFile saved = readListFile(m_archivePath);
    m_profiles = saved.profiles;
    const ListFile current = readListFile(m_currentPath);
    m_current = current.profiles;
    // Seeds the bytes that decodedCurrentList() reads, so the current presets can be fetched
    // before anything has been written.
    m_currentArchive = current.data;
    // A list that could not be read is no list the user made: the built-in presets return.
    setupDefaults(saved.existed && !saved.damaged);
    createDefaultCaptureProfiles();
}

CaptureProfileArchiver::~CaptureProfileArchiver() {
    waitForPendingWrites();
}

// Without a usable saved list both built-in presets are added, whatever the preference says. With
// one, Grab Text is added unless the preference records that it was added before, so deleting it
// later is respected.
void CaptureProfileArchiver::setupDefaults(bool savedFileExisted) {
    const QString hasGrabText = QString::fromLatin1(kHasAddedGrabTextPresetKey);
    if (!savedFileExisted) {
        // Each preset is put first, so this order yields Grab Text, then Panoramic Scrolling.
        addDefaultPanoProfile();
        addDefaultGrabTextProfile();
        m_defaults.registerDefaults({{QString::fromLatin1(kCurrentCaptureTypeKey), 0}});
    } else if (!m_defaults.boolForKey(hasGrabText)) {
        addDefaultGrabTextProfile();
    }
}

void CaptureProfileArchiver::addDefaultPanoProfile() {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    profile->profileName = Platform::tr(QString(), QStringLiteral("Panoramic Scrolling"));
    profile->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Panoramic));
    profile->micAudioRecording = false;
    profile->hotkeyCombo = Platform::Display::KeyCombo::clear();
    profile->isDefault = true;
    addCaptureProfile(profile);
}

void CaptureProfileArchiver::addDefaultGrabTextProfile() {
    auto profile = CaptureProfile::profileWithCaptureType(CaptureProfile::Image);
    profile->profileName = Platform::tr(QString(), QStringLiteral("Grab Text"));
    profile->setSelectionTask(
        SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::GrabTextSelection));
    profile->captureCursor = false;
    profile->copyToClipboard = false;
    profile->previewInEditor = true;
    profile->hotkeyCombo = Platform::Display::KeyCombo::clear();
    profile->isDefault = true;
    addCaptureProfile(profile);
    m_defaults.setBool(true, QString::fromLatin1(kHasAddedGrabTextPresetKey));
}

void CaptureProfileArchiver::createDefaultCaptureProfiles() {
    // The list is usable only with exactly three entries; any other count discards it entirely and
    // starts again from defaults.
    if (m_current.size() == 3)
        return;
    m_current.clear();
    // The order matters: other methods use the capture type as the index into this list.
    for (qint32 type : {CaptureProfile::AllInOne, CaptureProfile::Image, CaptureProfile::Video}) {
        auto profile = CaptureProfile::profileWithCaptureType(type);
        profile->setSelectionTask(
            SelectionTypeTask::taskWithSelectionType(SelectionTypeTask::Region));
        m_current << profile;
    }
    writeCurrentList();
}

qsizetype CaptureProfileArchiver::indexOfProfile(const CaptureProfile& profile) const {
    for (qsizetype i = 0; i < m_profiles.size(); ++i)
        if (m_profiles[i]->identifier == profile.identifier)
            return i;
    return -1;
}

// With a list of A and B, adding C gives C, A, B; adding an edited B with the same identifier then
// gives C, A and the edited B. Null is ignored.
void CaptureProfileArchiver::addCaptureProfile(const CaptureProfileRef& profile) {
    if (!profile)
        return;
    const qsizetype index = indexOfProfile(*profile);
    if (index < 0)
        m_profiles.prepend(profile);
    else
        m_profiles[index] = profile;
    writeSavedList();
}

void CaptureProfileArchiver::archiveCaptureProfile(const CaptureProfileRef& profile) {
    addCaptureProfile(profile);
}

// `old` is compared as an address and not dereferenced. Unlike addCaptureProfile(), this lets the
// replacement carry a different identifier.
void CaptureProfileArchiver::replaceProfile(const CaptureProfile* old,
                                            const CaptureProfileRef& updated) {
    if (!updated)
        return;
    const auto it =
        std::find_if(m_profiles.begin(), m_profiles.end(),
                     [&](const CaptureProfileRef& listed) { return listed.get() == old; });
    if (it == m_profiles.end())
        m_profiles.prepend(updated);
    else
        *it = updated;
    writeSavedList();
}

void CaptureProfileArchiver::releaseHotkeyOfCaptureProfile(const CaptureProfile& profile) {
    auto& center = Platform::Display::HotKeyCenter::shared();
    if (center.hotKeyCombo(profile.identifier))
        center.unregisterHotKey(profile.identifier);
}

void CaptureProfileArchiver::deleteCaptureProfile(const CaptureProfile& profile) {
    // `profile` may be an object that only the list keeps alive, so everything that reads it comes
    // before removeAt().
    releaseHotkeyOfCaptureProfile(profile);
    const qsizetype index = indexOfProfile(profile);
    if (index >= 0)
        m_profiles.removeAt(index);
    writeSavedList();
}

CaptureProfileRef CaptureProfileArchiver::duplicateCaptureProfile(const CaptureProfile& profile) {
    auto copy = profile.copy();
    // Hot keys and list positions are looked up by identifier, so the copy must not share the
    // original's.
    copy->identifier = CaptureProfile().identifier;
    copy->hotkeyCombo = Platform::Display::KeyCombo::clear();
    copy->isDefault = false;
    return copy;
}

// An archive that does not decode to three presets gives an empty list, which
// createDefaultCaptureProfiles() then refills.
QList<CaptureProfileRef> CaptureProfileArchiver::decodedCurrentList() const {
    QString reason;
    if (const auto profiles = profilesOf(m_currentArchive, &reason);
        profiles && profiles->size() == 3)
        return *profiles;
    return {};
}

CaptureProfileRef CaptureProfileArchiver::currentCaptureProfileForType(qint32 type) {
    if (type < 0 || type > 2) {
        Platform::log(
            QStringLiteral("There is no current capture preset of type %d; the nearest is used"),
            type);
        type = std::clamp(type, 0, 2);
    }
    // Decoding anew replaces the objects in `m_current`, so edits made to a preset returned
    // earlier, but not archived, are left behind.
    m_current = decodedCurrentList();
    createDefaultCaptureProfiles();
    return m_current.value(type);
}

CaptureProfileRef CaptureProfileArchiver::currentCaptureProfile() {
    return currentCaptureProfileForType(currentCaptureType());
}

void CaptureProfileArchiver::archiveCurrentCaptureProfile(const CaptureProfile& profile) {
    const qint32 type = profile.captureType;
    // Checked before anything is stored, so a rejected preset leaves the current type unchanged as
    // well.
    if (type < 0 || type > 2) {
        Platform::log(QStringLiteral("A capture preset of type %d is no current preset; not kept"),
                      type);
        return;
    }
    setCurrentCaptureType(type);
    if (m_current.size() != 3)
        createDefaultCaptureProfiles();
    // A copy, so the caller's later edits to `profile` do not reach the list.
    m_current[type] = profile.copy();
    writeCurrentList();
}

void CaptureProfileArchiver::setCurrentCaptureType(qint32 type) {
    m_defaults.setInteger(type, QString::fromLatin1(kCurrentCaptureTypeKey));
}

qint32 CaptureProfileArchiver::currentCaptureType() const {
    // The stored number is not range-checked here; currentCaptureProfileForType() clamps it, so a
    // stored 7 gives the preset at index 2.
    return qint32(m_defaults.integerForKey(QString::fromLatin1(kCurrentCaptureTypeKey)));
}

CaptureProfileRef
CaptureProfileArchiver::firstProfileWithKeyCombo(const Platform::Display::KeyCombo& combo) const {
    // Display order decides when several presets have the same combination.
    for (const auto& profile : m_profiles)
        if (profile->hotkeyCombo && *profile->hotkeyCombo == combo)
            return profile;
    return nullptr;
}

void CaptureProfileArchiver::writeSavedList() {
    const QByteArray data = archiveOf(m_profiles);
    if (!data.isEmpty())
        m_savedWriter->write(data);
}

void CaptureProfileArchiver::writeCurrentList() {
    const QByteArray data = archiveOf(m_current);
    if (data.isEmpty())
        return;
    // Updated before the background write and only after successful encoding, so reads see the new
    // list without waiting for the disk.
    m_currentArchive = data;
    m_currentWriter->write(data);
}

// Must not be called from the writers' serial queue: the job it waits for could not run there.
void CaptureProfileArchiver::waitForPendingWrites() {
    m_savedWriter->wait();
    m_currentWriter->wait();
}
