#include "Common/VistrelCommon/Foundation/WorkspaceAdditions.h"

#include "Platform/Core/Paths.h"
#include "Platform/Desktop/Workspace.h"

#include <QFileInfo>

void WorkspaceAdditions::revealInFinderWithPath(const QString& path) {
    QString expanded = path;
    if (expanded == QLatin1String("~") || expanded.startsWith(QLatin1String("~/")))
        expanded = Platform::Paths::home() + expanded.mid(1);
    const QFileInfo info(expanded);
    if (!info.exists() && !info.isSymLink())
        return;
    Platform::Workspace::shared().revealFile(info.absoluteFilePath());
}
