#pragma once

#include <QString>

namespace Platform {

// The temporary files of atomic writes, known by name while they are written, so that those of
// a writer that was killed can be removed at a later start wherever they were written (an
// export folder, a shared folder), not only in the folders a sweep knows. Each write keeps an
// entry naming its temporary file in a private folder of both applications, locked while the
// writer lives and removed once the temporary file is renamed into place or removed.
class WritesInProgress {
public:
    // One write's entry; ends (the entry removed) when it goes.
    class Entry {
    public:
        Entry() = default;
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry();
        // Whether the entry could be made; a write without one goes on, its leftover then found
        // only by the sweep of its own folder.
        bool isValid() const { return m_fd >= 0; }

    private:
        friend class WritesInProgress;
        int m_fd = -1;
        QString m_path;
    };

    // Before `temporaryPath` is created: records it, so that a kill from then on leaves it
    // findable. False, with `entry` invalid, when the registry cannot be written.
    static bool begin(const QString& temporaryPath, Entry& entry);
    // The name the write takes instead, after `temporaryPath` turned out to be taken.
    static bool rename(Entry& entry, const QString& temporaryPath);

    // Removes the temporary files of writes whose writer died: only a regular file (not a
    // link) of this user at the very path an entry names, that is still named as a temporary
    // file is and that no writer holds locked. Entries of live writers stay. Answers how many
    // files were removed.
    static int removeFilesOfKilledWrites();

    // $XDG_DATA_HOME/com.korvane.vistrel/Writes in progress, mode 0700.
    static QString registryFolder();
};

} // namespace Platform
