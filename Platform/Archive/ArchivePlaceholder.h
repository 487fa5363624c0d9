#pragma once

#include "Platform/Core/Object.h"

namespace Platform {

// What an archive entry of an unknown or refused class reads as when the caller asked for
// placeholders: an inert object that remembers the stored class name. It cannot be
// archived again, so a file is never rewritten with the entry's contents lost.
class ArchivePlaceholder : public Object {
public:
    explicit ArchivePlaceholder(const QString& archivedClassName)
        : m_archivedClassName(archivedClassName) {}

    QString archivedClassName() const { return m_archivedClassName; }
    QString className() const override;
    QString description() const override;

private:
    QString m_archivedClassName;
};

} // namespace Platform
