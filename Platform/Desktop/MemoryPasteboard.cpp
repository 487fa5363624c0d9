/*
 * Keeps declared types and their bytes in process memory, asking a weakly held owner for missing
 * data on the first read and storing the answer. Each declaration drops the old data and raises
 * the change count.
 */
#include "Platform/Desktop/MemoryPasteboard.h"

#include "Platform/Desktop/PasteboardOwner.h"

namespace Platform {

int MemoryPasteboard::declareTypes(const QStringList& types, std::weak_ptr<PasteboardOwner> owner) {
    std::shared_ptr<PasteboardOwner> previous = m_owner.lock();
    m_types = types;
    m_types.removeDuplicates();
    m_data.clear();
    m_owner = std::move(owner);
    ++m_changeCount;
    // Told last, so the displaced owner already sees the new types and count. Declaring again with
    // the same owner sends nothing.
    if (previous && previous != m_owner.lock())
        previous->pasteboardChangedOwner(*this);
    return m_changeCount;
}

bool MemoryPasteboard::setData(const QByteArray& data, const QString& type) {
    if (!m_types.contains(type))
        return false;
    m_data.insert(type, data);
    return true;
}

QStringList MemoryPasteboard::types() const {
    return m_types;
}

std::optional<QByteArray> MemoryPasteboard::data(const QString& type) {
    if (!m_types.contains(type))
        return std::nullopt;
    auto given = m_data.constFind(type);
    if (given != m_data.cend())
        return *given;
    std::shared_ptr<PasteboardOwner> owner = m_owner.lock();
    if (!owner)
        return std::nullopt;
    // Remembered before the call because provideData may declare new types, and storing the old
    // bytes would then mix them into the new contents.
    const int count = m_changeCount;
    QByteArray provided = owner->provideData(*this, type);
    // The owner may have replaced the contents while providing; its data is then stale.
    if (count != m_changeCount)
        return std::nullopt;
    m_data.insert(type, provided);
    return provided;
}

int MemoryPasteboard::changeCount() const {
    return m_changeCount;
}

} // namespace Platform
