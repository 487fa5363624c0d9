#include "Platform/Archive/ArchivePlaceholder.h"

namespace Platform {

QString ArchivePlaceholder::className() const {
    return QStringLiteral("ArchivePlaceholder");
}

QString ArchivePlaceholder::description() const {
    return QStringLiteral("<placeholder for %1>").arg(m_archivedClassName);
}

} // namespace Platform
