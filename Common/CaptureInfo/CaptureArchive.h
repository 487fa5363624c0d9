#pragma once

#include "Common/CaptureInfo/VistrelImageCapture.h"
#include "Common/CaptureInfo/VistrelVideoCapture.h"
#include "Platform/Core/Error.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// Capture archives: the keyed archive of one capture object, as the capture helper leaves it
// in the pending-captures folder for the editor ("<yyyy-MM-dd_HH-mm-ss.SSS>.vistrelimagecapture"
// or ".vistrelvideocapture").
namespace CaptureArchive {

inline constexpr const char* kErrorDomain = "com.korvane.vistrel.CaptureArchive";
enum ErrorCode {
    NotACapture = 1,         // the archive could not be read, or its root is no capture
    VideoOutsideFolders = 2, // a video capture names a movie outside the allowed folders
    WriteFailed = 3,         // the archive could not be written
};

// Registers every capture class (metadata, captures, chunks, tasks, URLs) and the legacy names
// "CaptureInfo", "VideoCaptureInfo" and "CaptureImageInfo". Idempotent; both programs call it
// at start-up.
void registerAll();

// The classes a capture archive may hold: the platform value classes, the capture classes
// and the classes added below. Any other class fails the read with an error naming it.
QSet<QString> allowedClasses();
// Effect classes (and others a task may carry), once their library has registered them.
void addAllowedClasses(const QStringList& classNames);

// The archive of a capture; empty with `error` set when it cannot be written.
QByteArray archivedData(const VistrelCapture& capture, Platform::Error* error = nullptr);

// Reads an archive whose root is an image capture (also under its legacy name).
std::shared_ptr<VistrelImageCapture> readImageCapture(const QByteArray& data,
                                                      Platform::Error* error = nullptr);
// Reads an archive whose root is a video capture. Its movie must be an existing file whose
// real path (links resolved) lies inside one of `videoFolders`.
std::shared_ptr<VistrelVideoCapture> readVideoCapture(const QByteArray& data,
                                                      const QStringList& videoFolders,
                                                      Platform::Error* error = nullptr);
// The folders a recorded movie may come from: the shared temporary folder of recordings
// and the pending-captures folder.
QStringList defaultVideoFolders();
// Reads a capture archive file, image or video by its extension.
CaptureRef readFile(const QString& path, const QStringList& videoFolders,
                    Platform::Error* error = nullptr);

// Writes the capture's archive into `folder` as "<baseName>.<extension>" and answers the
// path it took. The file appears whole or not at all: the archive is written aside and
// moved to its name only while nothing is there, so an existing file is never replaced; a
// taken name becomes "<baseName> (1).<extension>", "(2)", … On failure nothing is left
// and `error` says why. An empty `baseName` is the current time stamp
// (Utils::currentDateString()).
std::optional<QString> writeCaptureArchive(const VistrelCapture& capture, const QString& folder,
                                           const QString& baseName = {},
                                           Platform::Error* error = nullptr);
// writeCaptureArchive into the shared pending-captures folder, named by the time stamp.
std::optional<QString> writePendingCapture(const VistrelCapture& capture,
                                           Platform::Error* error = nullptr);
// Removes what writers that died left in `folder`: archives written aside and never moved to
// their names, and interrupted atomic writes, once unchanged for
// FileSystem::kAbandonedTemporaryAge (a live writer moves its archive within moments).
// Answers how many were removed.
int removeAbandonedArchives(const QString& folder);

} // namespace CaptureArchive
