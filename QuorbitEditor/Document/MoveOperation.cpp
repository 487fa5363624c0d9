#include "QuorbitEditor/Document/MoveOperation.h"

#include "Common/VistrelCommon/Files/FileNameIncrementor.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileSystem.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/StringTables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString kStringTable = QStringLiteral("Localizable");
const QString kLocalizationFolder = QStringLiteral(".localized");
// New items can appear in the source while it is emptied (a save that was under way); they
// are picked up in a further round or two.
constexpr int kMaximumRounds = 3;

constexpr QDir::Filters kEverything =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

QString cleaned(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString resolved(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? cleaned(path) : canonical;
}

bool isInside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

qint64 treeSize(const QString& folder) {
    qint64 total = 0;
    QDirIterator it(folder, kEverything, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isFile() && !info.isSymLink())
            total += info.size();
    }
    return total;
}

QStringList listing(const QString& folder) {
    return QDir(folder).entryList(kEverything, QDir::Name);
}

bool isDirectoryNotLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool removeTree(const QString& path, Platform::Error* error) {
    if (!isDirectoryNotLink(path))
        return Platform::FileSystem::removeFile(path, error);
    for (const QString& name : listing(path))
        if (!removeTree(path + QLatin1Char('/') + name, error))
            return false;
    if (::rmdir(QFile::encodeName(path).constData()) != 0)
        return Platform::fail(
            error, Platform::posixError(errno, QStringLiteral("Could not remove ") + path));
    return true;
}

// A copy of a folder on another volume; `to` must not exist. On failure the partial copy is
// removed again (it is ours: the folder was made here).
bool copyTree(const QString& from, const QString& to, Platform::Error* error) {
    if (::mkdir(QFile::encodeName(to).constData(), 0755) != 0)
        return Platform::fail(
            error, Platform::posixError(errno, QStringLiteral("Could not create ") + to));
    for (const QString& name : listing(from)) {
        const QString source = from + QLatin1Char('/') + name;
        const QString target = to + QLatin1Char('/') + name;
        const QFileInfo info(source);
        bool ok = true;
        if (info.isSymLink()) {
            char buffer[4096];
            const ssize_t size =
                ::readlink(QFile::encodeName(source).constData(), buffer, sizeof buffer - 1);
            ok = size >= 0 && ::symlink(QByteArray(buffer, static_cast<int>(size)).constData(),
                                        QFile::encodeName(target).constData()) == 0;
            if (!ok)
                Platform::fail(
                    error, Platform::posixError(errno, QStringLiteral("Could not copy ") + source));
        } else if (info.isDir()) {
            ok = copyTree(source, target, error);
        } else {
            ok = Platform::FileSystem::copyFile(source, target, error);
        }
        if (!ok) {
            removeTree(to, nullptr);
            return false;
        }
    }
    return true;
}

// Moves one item, never replacing anything at `to`. A folder on another volume is copied
// whole before the original goes.
bool moveItem(const QString& from, const QString& to, Platform::Error* error) {
    Platform::Error renameError;
    if (Platform::FileSystem::renameNoReplace(from, to, &renameError))
        return true;
    if (renameError.code != EXDEV)
        return Platform::fail(error, renameError);
    if (!isDirectoryNotLink(from))
        return Platform::FileSystem::moveFile(from, to, error);
    if (!copyTree(from, to, error))
        return false;
    // Whatever cannot be removed stays in both places; nothing is lost.
    return removeTree(from, error);
}

// The source's localisation folder holds only what the destination's holds already.
bool isDuplicateLocalization(const QString& folder, const QString& other) {
    if (!isDirectoryNotLink(folder) || !isDirectoryNotLink(other))
        return false;
    for (const QString& name : listing(folder)) {
        const QString path = folder + QLatin1Char('/') + name;
        const QFileInfo info(path);
        if (!info.isFile() || info.isSymLink())
            return false;
        QFile mine(path);
        QFile theirs(other + QLatin1Char('/') + name);
        if (!mine.open(QIODevice::ReadOnly) || !theirs.open(QIODevice::ReadOnly) ||
            mine.readAll() != theirs.readAll())
            return false;
    }
    return true;
}

Platform::Error moveError(int code, const QString& message, const QString& suggestion) {
    return Platform::Error{
        QLatin1String(MoveOperation::kErrorDomain), code, message, suggestion, {}};
}

} // namespace

QString MoveOperation::Result::newPathFor(const QString& oldPath) const {
    return movedPaths.value(cleaned(oldPath));
}

std::shared_ptr<MoveOperation> MoveOperation::make() {
    return std::shared_ptr<MoveOperation>(new MoveOperation());
}

void MoveOperation::setProgressHandler(ProgressHandler handler) {
    m_progress = std::move(handler);
}

void MoveOperation::setCompletionHandler(CompletionHandler handler) {
    m_completion = std::move(handler);
}

int MoveOperation::setupMoveWithSourceURL(const QString& source, const QString& destination) {
    m_sourceAsGiven = cleaned(source);
    // The work happens in the real folder, so that it can be removed at the end.
    m_source = resolved(source);
    m_destination = cleaned(destination);
    m_target = m_destination + QLatin1Char('/') + QFileInfo(m_sourceAsGiven).fileName();
    m_merge = false;
    if (!QFileInfo(m_destination).isDir())
        return kDestinationNotFound;
    const QString& sourceFolder = m_source;
    const QString destinationFolder = resolved(m_destination);
    // Into the folder that holds it there is nothing to move; into itself it would chase its
    // own tail.
    if (destinationFolder == QFileInfo(sourceFolder).absolutePath() ||
        destinationFolder == resolved(QFileInfo(m_sourceAsGiven).absolutePath()) ||
        isInside(destinationFolder, sourceFolder))
        return kDestinationHoldsSource;
    const auto available = Platform::FileSystem::availableSpace(m_destination);
    if (!available || *available < treeSize(m_source))
        return kNotEnoughSpace;
    m_merge = QFileInfo(m_target).isDir();
    return kReady;
}

bool MoveOperation::isMergeMode() const {
    return m_merge;
}

QString MoveOperation::fullDestinationURL() const {
    return m_target;
}

bool MoveOperation::startMove(Platform::Error* error) {
    const QFileInfo target(m_target);
    if (m_source.isEmpty())
        return Platform::fail(error, moveError(kCannotListSource,
                                               QStringLiteral("No folder to move was given."), {}));
    if ((target.exists() || target.isSymLink()) && !target.isDir())
        return Platform::fail(
            error,
            moveError(kFileInTheWay,
                      Platform::tr(kStringTable, QStringLiteral("Cannot move Autosave Directory")),
                      Platform::tr(kStringTable,
                                   QStringLiteral("Cannot move Autosave Directory because a file "
                                                  "with the same name exists."))));
    const QDir source(m_source);
    if (!source.exists() || !source.isReadable()) {
        Platform::Error listed = Platform::posixError(source.exists() ? EACCES : ENOENT,
                                                      QStringLiteral("Could not list ") + m_source);
        listed.domain = QLatin1String(kErrorDomain);
        listed.code = kCannotListSource;
        return Platform::fail(error, listed);
    }
    Platform::Error created;
    if (!Platform::Paths::ensureDirectory(m_target, &created)) {
        created.domain = QLatin1String(kErrorDomain);
        created.code = kCannotCreateFolder;
        return Platform::fail(error, created);
    }
    const QStringList names = listing(m_source);
    auto self = shared_from_this();
    Platform::DispatchQueue::global()->async([self, names] {
        const Result result = self->performMove(names);
        Platform::DispatchQueue::main()->async([self, result] {
            if (self->m_completion)
                self->m_completion(result);
        });
    });
    return true;
}

void MoveOperation::reportProgress(double fraction) {
    auto self = shared_from_this();
    Platform::DispatchQueue::main()->async([self, fraction] {
        if (self->m_progress)
            self->m_progress(fraction);
    });
}

MoveOperation::Result MoveOperation::performMove(const QStringList& firstNames) {
    std::vector<std::pair<QString, QString>> moved;
    QStringList failed;
    bool localizationAlreadyThere = false;
    const QString targetLocalization = m_target + QLatin1Char('/') + kLocalizationFolder;

    QStringList names = firstNames;
    for (int round = 0; round < kMaximumRounds && !names.isEmpty() && failed.isEmpty(); ++round) {
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names.at(i);
            const QString from = m_source + QLatin1Char('/') + name;
            if (m_merge && name == kLocalizationFolder && isDirectoryNotLink(targetLocalization) &&
                isDuplicateLocalization(from, targetLocalization)) {
                // Dropped only once everything else has moved.
                localizationAlreadyThere = true;
            } else {
                const QString to =
                    FileNameIncrementor().increment(m_target + QLatin1Char('/') + name);
                if (!to.isEmpty() && moveItem(from, to, nullptr)) {
                    moved.emplace_back(from, to);
                } else {
                    // It is all taken back anyway; nothing further needs moving.
                    failed.append(from);
                    break;
                }
            }
            if (round == 0)
                reportProgress(double(i + 1) / double(names.size()));
        }
        names = listing(m_source);
        if (localizationAlreadyThere)
            names.removeAll(kLocalizationFolder);
    }

    Result result;
    result.destinationFolder = m_target;
    bool finished = failed.isEmpty() && names.isEmpty();
    if (finished && localizationAlreadyThere)
        finished = removeTree(m_source + QLatin1Char('/') + kLocalizationFolder, nullptr);
    if (finished)
        finished = ::rmdir(QFile::encodeName(m_source).constData()) == 0;

    if (!finished) {
        // Take the move back, so the library keeps seeing every item in one folder.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            if (moveItem(it->second, it->first, nullptr))
                it->first.clear();
        if (!m_merge)
            ::rmdir(QFile::encodeName(m_target).constData());
        result.error = moveError(
            kSomeFilesNotMoved,
            Platform::tr(kStringTable, QStringLiteral("Some files could not be moved")),
            Platform::tr(kStringTable,
                         QStringLiteral("The files may be locked or you may have insufficient "
                                        "permissions.")));
    }
    for (const auto& [from, to] : moved) {
        if (from.isEmpty())
            continue;
        result.movedPaths.insert(from, to);
        // Documents may know the folder by the name of a link to it.
        if (m_sourceAsGiven != m_source)
            result.movedPaths.insert(m_sourceAsGiven + from.mid(m_source.size()), to);
    }
    for (const QString& name : listing(m_source))
        result.remainingPaths.append(m_source + QLatin1Char('/') + name);
    return result;
}
