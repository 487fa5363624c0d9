/*
 * Answers identifier lookups from two hash tables filled beforehand; a text object takes
 * precedence over a mask stored under the same identifier.
 */
#include "QuorbitEditor/Annotations/tests/FakeVision.h"

void FakeVision::addTextObject(const EUIObjectRef& object) {
    const auto id = object ? object->uniqueIdentifier() : std::nullopt;
    if (!id)
        return;
    std::lock_guard lock(m_mutex);
    m_texts.insert(*id, object);
}

void FakeVision::addComponentMask(quint64 identifier, const QImage& mask) {
    std::lock_guard lock(m_mutex);
    m_masks.insert(identifier, mask);
}

EUIObjectRef FakeVision::imageRefObjectAtID(quint64 identifier) const {
    std::lock_guard lock(m_mutex);
    // Counted before either lookup, so a miss raises the count too.
    ++m_queries;
    if (const auto text = m_texts.value(identifier))
        return text;
    const auto mask = m_masks.constFind(identifier);
    if (mask == m_masks.constEnd())
        return nullptr;
    // Wrapped anew on each query, so repeated queries for one mask give different objects.
    auto object = std::make_shared<EUIObject>();
    object->setImageRef(*mask);
    return object;
}

int FakeVision::queryCount() const {
    std::lock_guard lock(m_mutex);
    return m_queries;
}
