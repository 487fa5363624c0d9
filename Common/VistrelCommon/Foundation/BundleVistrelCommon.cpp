#include "Common/VistrelCommon/Foundation/BundleVistrelCommon.h"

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
    // Through links to the real file, whose folder is the bundle's lib/.
    const QString library = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    if (library.isEmpty())
        return std::nullopt;
    QDir root = QFileInfo(library).absoluteDir();
    root.cdUp();
    return Platform::Bundle(root.absolutePath());
}

} // namespace BundleVistrelCommon
