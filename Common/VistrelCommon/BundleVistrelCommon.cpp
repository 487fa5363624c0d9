/*
 * Finds the bundle from the loaded library that contains this very function: the parent of the
 * library's folder becomes the root, so /opt/app/lib/x.so gives /opt/app.
 */
#include "Common/VistrelCommon/BundleVistrelCommon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace BundleVistrelCommon {

std::optional<Platform::Bundle> vistrelCommonBundle() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&vistrelCommonBundle), &info) == 0 ||
        !info.dli_fname)
        return std::nullopt;
    const QFileInfo library(QFile::decodeName(info.dli_fname));
    if (!library.exists())
        return std::nullopt;
    // The canonical path follows symbolic links, so a linked library yields the folder of its real
    // file.
    QDir root = library.canonicalFilePath().isEmpty()
                    ? library.absoluteDir()
                    : QFileInfo(library.canonicalFilePath()).absoluteDir();
    root.cdUp();
    return Platform::Bundle(root.absolutePath());
}

} // namespace BundleVistrelCommon
