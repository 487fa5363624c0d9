#pragma once

#include "Platform/Desktop/Pasteboard.h"

#include <QHash>

namespace Platform {

// A pasteboard in memory, for tests and for drags inside one process.
class MemoryPasteboard final : public Pasteboard {
public:
    int declareTypes(const QStringList& types, std::weak_ptr<PasteboardOwner> owner) override;
    bool setData(const QByteArray& data, const QString& type) override;
    QStringList types() const override;
    std::optional<QByteArray> data(const QString& type) override;
    int changeCount() const override;

private:
    QStringList m_types;
    QHash<QString, QByteArray> m_data;
    std::weak_ptr<PasteboardOwner> m_owner;
    int m_changeCount = 0;
};

} // namespace Platform
