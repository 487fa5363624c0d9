/*
 * Keeps the values of one detected object behind a mutex that its accessors take for a single read
 * or write. Getters return copies, so no reference to guarded data leaves the lock. The mutex is
 * not recursive: a method holding it must use the fields directly, not the locking accessors. Two
 * calls in a row are two separate locks, and another thread may write between them.
 */
#include "Libraries/Visorix/EUIObject.h"

std::optional<quint64> EUIObject::uniqueIdentifier() const {
    std::lock_guard lock(m_mutex);
    return m_identifier;
}

void EUIObject::setUniqueIdentifier(quint64 identifier) {
    std::lock_guard lock(m_mutex);
    m_identifier = identifier;
}

QRectF EUIObject::rect() const {
    std::lock_guard lock(m_mutex);
    return m_rect;
}

void EUIObject::setRect(const QRectF& rect) {
    std::lock_guard lock(m_mutex);
    m_rect = rect;
}

bool EUIObject::containsText() const {
    std::lock_guard lock(m_mutex);
    return m_containsText;
}

void EUIObject::setContainsText(bool on) {
    std::lock_guard lock(m_mutex);
    m_containsText = on;
}

QString EUIObject::text() const {
    std::lock_guard lock(m_mutex);
    return m_text;
}

void EUIObject::setText(const QString& text) {
    std::lock_guard lock(m_mutex);
    m_text = text;
    // The old styled text would no longer match the new plain one.
    m_attributedText.reset();
    m_containsText = true;
}

std::optional<Platform::AttributedString> EUIObject::attributedText() const {
    std::lock_guard lock(m_mutex);
    return m_attributedText;
}

void EUIObject::setAttributedText(const Platform::AttributedString& text) {
    std::lock_guard lock(m_mutex);
    m_text = text.string();
    m_attributedText = text;
    m_containsText = true;
}

std::optional<Platform::BezierPath> EUIObject::componentPath() const {
    std::lock_guard lock(m_mutex);
    return m_componentPath;
}

void EUIObject::setComponentPath(const std::optional<Platform::BezierPath>& path) {
    std::lock_guard lock(m_mutex);
    m_componentPath = path;
}

QPointF EUIObject::relativeLocation() const {
    std::lock_guard lock(m_mutex);
    return m_relativeLocation;
}

QImage EUIObject::imageRef() const {
    std::lock_guard lock(m_mutex);
    return m_imageRef;
}

void EUIObject::setImageRef(const QImage& mask) {
    std::lock_guard lock(m_mutex);
    m_imageRef = mask;
}

// Both fields change under one lock, so copy() cannot catch the rectangle moved and the location
// not.
void EUIObject::movedBy(const QPointF& offset) {
    std::lock_guard lock(m_mutex);
    m_relativeLocation += offset;
    m_rect.translate(offset);
}

// Copied field by field because a mutex cannot be copied; a new field must be added here too. The
// new object needs no lock, as no other thread knows it yet.
std::shared_ptr<EUIObject> EUIObject::copy() const {
    auto object = std::make_shared<EUIObject>();
    std::lock_guard lock(m_mutex);
    object->m_identifier = m_identifier;
    object->m_rect = m_rect;
    object->m_containsText = m_containsText;
    object->m_text = m_text;
    object->m_attributedText = m_attributedText;
    object->m_componentPath = m_componentPath;
    object->m_relativeLocation = m_relativeLocation;
    object->m_imageRef = m_imageRef;
    return object;
}
