/*
 * Unpacks a zip archive into a folder with libarchive, reading it twice. The first reading checks
 * names, types, counts and declared sizes before anything is written. The second hands the entries
 * to an Unpacker, which writes contents to temporary files beside their final names and renames
 * them once the last entry has been read. Entries are reached through open folder descriptors, one
 * component at a time. A failure before the renaming starts removes the temporary files and the
 * folders this run made; once it has started, files already renamed stay.
 */
#include "Platform/Core/ZipExtractor.h"

#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Paths.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// archive_read_free also closes the archive, and unique_ptr does not call the deleter for a null
// pointer.
struct ArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Owns one descriptor, with -1 for none. Declaring the moves removes the copies, so two objects
// cannot close the same number.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this test a move onto itself would close the descriptor and lose it.
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    int get() const { return m_fd; }
    // Gives the descriptor up without closing it, for a caller that wants to see the result of
    // close itself.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        // Cleared so that a later reset or the destructor does not close the number again, which
        // by then may belong to another open file.
        m_fd = -1;
    }

private:
    int m_fd;
};

bool zipFail(Error* error, ZipExtractor::ErrorCode code, const QString& message) {
    return fail(error, QString::fromLatin1(ZipExtractor::kErrorDomain), code, message);
}

// The archive's reader with the descriptor it reads, which the reader leaves open.
struct OpenArchive {
    // Members are destroyed in reverse order, so the reader is freed while its descriptor is still
    // open. Keep `file` declared first.
    FileDescriptor file;
    ArchivePtr reader;
    explicit operator bool() const { return reader != nullptr; }
    archive* get() const { return reader.get(); }
};

// Opens the file afresh at each call, which lets the two readings both start at the beginning. On
// failure `error` is set and the result tests false.
OpenArchive openArchive(const QString& zipPath, Error* error) {
    OpenArchive opened;
    Error refused;
    opened.file = FileDescriptor(FileSystem::openRegularFile(zipPath, -1, &refused));
    if (opened.file.get() < 0) {
        zipFail(
            error, ZipExtractor::Unreadable,
            QStringLiteral("%1 is not a readable zip archive: %2").arg(zipPath, refused.message));
        return OpenArchive();
    }
    opened.reader.reset(archive_read_new());
    // Zip is the one format enabled, so libarchive does not take other kinds of archive.
    archive_read_support_format_zip(opened.get());
    if (archive_read_open_fd(opened.get(), opened.file.get(), 64 * 1024) != ARCHIVE_OK) {
        // The error text belongs to the reader, so it is copied into the message before `opened`
        // is destroyed.
        zipFail(error, ZipExtractor::Unreadable,
                QStringLiteral("%1 is not a readable zip archive: %2")
                    .arg(zipPath, QString::fromLocal8Bit(archive_error_string(opened.get()))));
        return OpenArchive();
    }
    return opened;
}

// The entry's path below the target, made of plain components, or an error for an entry
// that must not be unpacked. An entry that names only the target itself ("./") gives an
// empty path and is skipped.
bool checkedEntry(archive_entry* entry, QStringList* components, bool* isFolder, Error* error) {
    // The UTF-8 form of the name is preferred; the raw bytes, decoded as a local file name, stand
    // in when there is none. With neither, the name is empty and refused below.
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = archive_entry_pathname(entry);
    const QString name = utf8 ? QString::fromUtf8(utf8) : raw ? QFile::decodeName(raw) : QString();
    auto unsafe = [&](const QString& why) {
        return zipFail(error, ZipExtractor::UnsafeEntry,
                       QStringLiteral("The archive entry \"%1\" is refused: %2").arg(name, why));
    };
    if (name.isEmpty())
        return unsafe(QStringLiteral("it has no name"));
    // Has to come before the split, which drops empty parts and would turn "/a/b" into the
    // relative path "a/b".
    if (name.startsWith(QLatin1Char('/')))
        return unsafe(QStringLiteral("it is an absolute path"));
    components->clear();
    // "./a//b/./c.txt" gives a, b and c.txt. Any ".." is refused, even in "a/../b", which would
    // stay inside the folder. After a refusal `components` may be partly filled.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return unsafe(QStringLiteral("it leads out of the folder"));
        if (part != QLatin1String("."))
            components->append(part);
    }
    // Asked apart from the type below, because an entry for a hard link can carry the type of a
    // regular file.
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry))
        return unsafe(QStringLiteral("it is a link"));
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
        *isFolder = false;
        break;
    case AE_IFDIR:
        *isFolder = true;
        break;
    case AE_IFLNK:
        return unsafe(QStringLiteral("it is a link"));
    default:
        return unsafe(QStringLiteral("it is not a file or folder"));
    }
    return true;
}

// True with `done` set means the end of the archive, true without it an entry to use, and false a
// failure. The entry belongs to the reader and is overwritten by the next call, so it has to be
// used up before then. Warnings are let through here.
bool nextHeader(archive* a, archive_entry** entry, bool* done, Error* error) {
    const int result = archive_read_next_header(a, entry);
    if (result == ARCHIVE_EOF) {
        *done = true;
        return true;
    }
    *done = false;
    if (result == ARCHIVE_OK || result == ARCHIVE_WARN)
        return true;
    return zipFail(error, ZipExtractor::Unreadable,
                   QStringLiteral("The archive is damaged: %1")
                       .arg(QString::fromLocal8Bit(archive_error_string(a))));
}

// Everything the archive holds is checked first, so a refused archive writes nothing.
bool checkWholeArchive(const QString& zipPath, const ZipExtractor::Bounds& bounds, Error* error) {
    OpenArchive a = openArchive(zipPath, error);
    if (!a)
        return false;
    int count = 0;
    qint64 declared = 0;
    std::set<QString> files;
    for (;;) {
        archive_entry* entry = nullptr;
        bool done = false;
        if (!nextHeader(a.get(), &entry, &done, error))
            return false;
        if (done)
            return true;
        // Folders and skipped "./" entries count too. With a limit of 3, the third entry passes
        // and the fourth is refused.
        if (++count > bounds.maxEntries)
            return zipFail(
                error, ZipExtractor::TooLarge,
                QStringLiteral("The archive has more than %1 entries").arg(bounds.maxEntries));
        QStringList components;
        bool isFolder = false;
        if (!checkedEntry(entry, &components, &isFolder, error))
            return false;
        // A second entry of a name would take the first one's place unseen.
        const QString path = components.join(QLatin1Char('/'));
        // Compared after cleaning, so "a//b" and "a/./b" are the same file. Folders may repeat,
        // since unpacking accepts one that is already there.
        if (!isFolder && !path.isEmpty() && !files.insert(path).second)
            return zipFail(error, ZipExtractor::UnsafeEntry,
                           QStringLiteral("The archive entry \"%1\" is refused: the archive "
                                          "holds it twice")
                               .arg(path));
        // An entry without a declared size adds nothing here; its bytes are counted when
        // Unpacker::file reads them. A negative size counts as 0, so it cannot lower the sum.
        if (archive_entry_size_is_set(entry))
            declared += std::max<qint64>(0, archive_entry_size(entry));
        if (declared > bounds.maxUnpackedBytes)
            return zipFail(error, ZipExtractor::TooLarge,
                           QStringLiteral("The archive unpacks to more than %1 bytes")
                               .arg(bounds.maxUnpackedBytes));
        archive_read_data_skip(a.get());
    }
}

// Takes folder() and file() calls in archive order, then one commit(). Destroying it without a
// commit undoes its work. The target descriptor is borrowed and has to stay open longer than this
// object.
class Unpacker {
public:
    Unpacker(int targetFd, QString target, const ZipExtractor::Bounds& bounds)
        : m_target(targetFd), m_targetPath(std::move(target)), m_bounds(bounds) {}
    ~Unpacker() { rollBack(); }

    // Needs at least one component, as file() does; extract skips entries that have none.
    bool folder(const QStringList& components, Error* error) {
        FileDescriptor parent = parentOf(components, error);
        if (parent.get() < 0)
            return false;
        return makeFolder(parent.get(), components, components.size() - 1, error);
    }

    bool file(archive* a, archive_entry* entry, const QStringList& components, Error* error) {
        FileDescriptor parent = parentOf(components, error);
        if (parent.get() < 0)
            return false;
        const QString path = components.join(QLatin1Char('/'));
        const QByteArray name = QFile::encodeName(components.last());
        struct stat st {};
        // A rename cannot put a file over a folder, so this is refused before the contents are
        // unpacked.
        if (::fstatat(parent.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return writeFailed(components, EISDIR, error);
        // A file (or link) already there is replaced only once everything has unpacked.
        QByteArray temporary;
        FileDescriptor out;
        for (int attempt = 0; attempt < 100 && out.get() < 0; ++attempt) {
            // For "notes.txt" in process 4321 the first name is ".notes.txt.unzip-4321-0". Cutting
            // the name to 200 bytes leaves room for the rest: 1 + 200 + 7 + 20 + 1 + 20 = 249 at
            // most, under the usual limit of 255. The file lies in its final folder, so the rename
            // stays on one file system.
            temporary = "." + name.left(200) + ".unzip-" +
                        QByteArray::number(static_cast<qulonglong>(::getpid())) + "-" +
                        QByteArray::number(m_serial++);
            out = FileDescriptor(::openat(parent.get(), temporary.constData(),
                                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                          0644));
            // O_EXCL makes an existing name fail with EEXIST, and the next serial is tried. Other
            // errors would come back at each attempt, so they end the loop.
            if (out.get() < 0 && errno != EEXIST)
                break;
        }
        if (out.get() < 0)
            return writeFailed(components, errno, error);
        // Recorded before the first byte is written, so that rollBack finds the temporary file
        // whichever way the code below returns. `parent` is empty from here on.
        m_pending.push_back({std::move(parent), temporary, name, path});
        // -1 stands for no declared size; such an entry is held by the limit on the whole alone.
        const qint64 declared =
            archive_entry_size_is_set(entry) ? std::max<qint64>(0, archive_entry_size(entry)) : -1;
        qint64 entryBytes = 0;
        char buffer[64 * 1024];
        for (;;) {
            const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
            // Warnings are negative in libarchive too, so unlike in nextHeader they end the
            // unpacking.
            if (got < 0)
                return zipFail(error, ZipExtractor::Unreadable,
                               QStringLiteral("The archive entry \"%1\" cannot be read: %2")
                                   .arg(path, QString::fromLocal8Bit(archive_error_string(a))));
            if (got == 0)
                break;
            // Declared sizes may lie: an entry stops as soon as it holds more than it said,
            // and the bytes really written are what count against the whole.
            entryBytes += got;
            m_written += got;
            if (declared >= 0 && entryBytes > declared)
                return zipFail(error, ZipExtractor::TooLarge,
                               QStringLiteral("The archive entry \"%1\" holds more than the %2 "
                                              "bytes it declares")
                                   .arg(path)
                                   .arg(declared));
            // Tested before the chunk is written. With a limit of 100 and 60 bytes from earlier
            // entries, a chunk of 50 makes 110 and is refused.
            if (m_written > m_bounds.maxUnpackedBytes)
                return zipFail(error, ZipExtractor::TooLarge,
                               QStringLiteral("The archive unpacks to more than %1 bytes")
                                   .arg(m_bounds.maxUnpackedBytes));
            const char* bytes = buffer;
            la_ssize_t left = got;
            while (left > 0) {
                // write may take fewer bytes than it is given, so the loop goes on from where it
                // stopped; a call broken off by a signal is repeated.
                const ssize_t written = ::write(out.get(), bytes, static_cast<size_t>(left));
                if (written < 0 && errno == EINTR)
                    continue;
                if (written < 0)
                    return writeFailed(components, errno, error);
                bytes += written;
                left -= written;
            }
        }
        // Closed by hand because some file systems report a failed write only at close. release()
        // keeps the destructor from closing the number a second time.
        if (::close(out.release()) != 0)
            return writeFailed(components, errno, error);
        return true;
    }

    // Puts every unpacked file in place of what its name held.
    bool commit(Error* error) {
        while (!m_pending.empty()) {
            Pending& file = m_pending.front();
            // Replaces a file in one step, and a link itself rather than what it points to.
            if (::renameat(file.folder.get(), file.temporary.constData(), file.folder.get(),
                           file.name.constData()) != 0) {
                // Files already put in place may have replaced others: they stay.
                m_committed = true;
                return writeFailed(file.path.split(QLatin1Char('/')), errno, error);
            }
            // Has to come before pop_front, which destroys `file`. Removing it from m_pending
            // leaves there just the files that still have their temporary names.
            m_created.append({file.path, false});
            m_pending.pop_front();
        }
        m_committed = true;
        return true;
    }

    // Removes what this run created, newest first, after a failure.
    void rollBack() {
        // Temporary files go in any case, also after a commit that stopped halfway.
        for (const Pending& file : m_pending)
            ::unlinkat(file.folder.get(), file.temporary.constData(), 0);
        m_pending.clear();
        if (m_committed)
            return;
        // A folder has to be empty to be removed, so "a/b" goes before "a". Folders that were
        // there before the run are not in the list. Clearing the lists makes a second call, such
        // as the destructor's, do nothing.
        for (auto it = m_created.crbegin(); it != m_created.crend(); ++it)
            ::unlinkat(m_target, QFile::encodeName(it->path).constData(),
                       it->isFolder ? AT_REMOVEDIR : 0);
        m_created.clear();
    }

    // Paths relative to the target, complete after commit(): first the folders this run made, then
    // the files in archive order. Folders that already existed are left out, while files that
    // replaced others are included.
    QStringList created() const {
        QStringList result;
        for (const auto& item : m_created)
            result.append(item.path);
        return result;
    }

private:
    struct Created {
        QString path;
        bool isFolder;
    };
    struct Pending {
        FileDescriptor folder; // the folder it is written in, opened without following links
        QByteArray temporary, name;
        QString path;
    };

    // Puts the system's error text under the extractor's own domain and code, with the full path
    // of the component that failed.
    bool writeFailed(const QStringList& components, int err, Error* error) {
        const QString where = m_targetPath + QLatin1Char('/') + components.join(QLatin1Char('/'));
        Error cause = posixError(err, where);
        return fail(error,
                    Error{QString::fromLatin1(ZipExtractor::kErrorDomain),
                          ZipExtractor::WriteFailed,
                          QStringLiteral("Could not unpack %1: %2").arg(where, cause.message),
                          {},
                          {}});
    }

    bool makeFolder(int parent, const QStringList& components, qsizetype index, Error* error) {
        const QByteArray name = QFile::encodeName(components[index]);
        // Creating first and looking afterwards tells folders made by this run from those already
        // there, and only the former are recorded for rollBack. For a, b, c and index 1 the
        // recorded path is "a/b".
        if (::mkdirat(parent, name.constData(), 0755) == 0) {
            m_created.append({components.mid(0, index + 1).join(QLatin1Char('/')), true});
            return true;
        }
        // Saved because fstatat may change errno.
        const int err = errno;
        struct stat st {};
        // An existing folder is used; anything else there (a file, a link) is not.
        if (err == EEXIST && ::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return true;
        // Something other than a folder holds the name, so ENOTDIR describes the failure better
        // than "exists".
        return writeFailed(components.mid(0, index + 1), err == EEXIST ? ENOTDIR : err, error);
    }

    // Opens the folder that holds the entry, component by component without following
    // links, creating what is missing.
    FileDescriptor parentOf(const QStringList& components, Error* error) {
        // A duplicate, so that closing the result leaves the target open. For "c.txt" this is what
        // is returned; for "a/b/c.txt" it is the folder b.
        FileDescriptor current(::dup(m_target));
        for (qsizetype i = 0; i + 1 < components.size(); ++i) {
            if (!makeFolder(current.get(), components, i, error))
                return FileDescriptor();
            const QByteArray name = QFile::encodeName(components[i]);
            // Should the name become a link after makeFolder looked at it, the open fails instead
            // of following it.
            FileDescriptor next(::openat(current.get(), name.constData(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.get() < 0) {
                writeFailed(components.mid(0, i + 1), errno, error);
                return FileDescriptor();
            }
            current = std::move(next);
        }
        return current;
    }

    int m_target;
    QString m_targetPath;
    ZipExtractor::Bounds m_bounds;
    // Bytes unpacked over all entries of the run, not just the current one.
    qint64 m_written = 0;
    // Goes up with each attempt, so the temporary names of one run differ from each other.
    quint64 m_serial = 0;
    QList<Created> m_created;
    std::deque<Pending> m_pending;
    bool m_committed = false;
};

} // namespace

bool ZipExtractor::extract(const QString& zipPath, const QString& targetFolder, Error* error,
                           QStringList* extracted) {
    return extract(zipPath, targetFolder, error, extracted, Bounds());
}

bool ZipExtractor::extract(const QString& zipPath, const QString& targetFolder, Error* error,
                           QStringList* extracted, const Bounds& bounds) {
    // Done before the target folder is created, so a refused archive does not leave an empty one
    // behind.
    if (!checkWholeArchive(zipPath, bounds, error))
        return false;
    if (!Paths::ensureDirectory(targetFolder, error))
        return false;
    // O_NOFOLLOW is absent here: the target itself may be a link to a folder, unlike the
    // components below it.
    FileDescriptor target(
        ::open(QFile::encodeName(targetFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (target.get() < 0)
        return fail(error, posixError(errno, targetFolder));
    OpenArchive a = openArchive(zipPath, error);
    if (!a)
        return false;
    // Declared after `target`, so it is destroyed first and can still roll back through the open
    // descriptor.
    Unpacker unpacker(target.get(), targetFolder, bounds);
    int count = 0;
    for (;;) {
        archive_entry* entry = nullptr;
        bool done = false;
        QStringList components;
        bool isFolder = false;
        bool ok = nextHeader(a.get(), &entry, &done, error);
        if (ok && done)
            break;
        // The archive is read again, so everything is checked again.
        if (ok && ++count > bounds.maxEntries)
            ok = zipFail(
                error, TooLarge,
                QStringLiteral("The archive has more than %1 entries").arg(bounds.maxEntries));
        ok = ok && checkedEntry(entry, &components, &isFolder, error);
        // The `ok` tests keep the first error: once a step has failed, the later ones are not run.
        if (ok && !components.isEmpty())
            ok = isFolder ? unpacker.folder(components, error)
                          : unpacker.file(a.get(), entry, components, error);
        if (!ok) {
            unpacker.rollBack();
            return false;
        }
    }
    if (!unpacker.commit(error)) {
        unpacker.rollBack();
        return false;
    }
    // Filled in on success alone; after a failure the caller's list is as it was.
    if (extracted)
        *extracted = unpacker.created();
    return true;
}

} // namespace Platform
