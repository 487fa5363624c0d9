#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/BezierPath.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// One object that detection found in a flat picture (a button, an icon, a block of text),
// or one region of recognised text. The editor stores the object's outline on it. Held as a
// shared pointer; every field is guarded, so a reader on another thread sees whole values.
class EUIObject {
public:
    EUIObject() = default;
    EUIObject(quint64 uniqueIdentifier, const QRectF& rect)
        : m_identifier(uniqueIdentifier), m_rect(rect) {}

    // Unset (none) for an object made empty.
    std::optional<quint64> uniqueIdentifier() const;
    void setUniqueIdentifier(quint64 identifier);
    // In document points.
    QRectF rect() const;
    void setRect(const QRectF& rect);
    bool containsText() const;
    void setContainsText(bool on);
    QString text() const;
    // Setting a text also marks the object as holding text.
    void setText(const QString& text);
    // The recognised text with its font and colour, when recognition gave them; setting it
    // sets the plain text too.
    std::optional<Platform::AttributedString> attributedText() const;
    void setAttributedText(const Platform::AttributedString& text);
    std::optional<Platform::BezierPath> componentPath() const;
    void setComponentPath(const std::optional<Platform::BezierPath>& path);
    // How far the object has been moved from where it was detected.
    QPointF relativeLocation() const;
    // The filled mask of the object in the detection's pixels; null when it has none.
    QImage imageRef() const;
    void setImageRef(const QImage& mask);

    // Moves the relative location and the rectangle by the offset.
    void movedBy(const QPointF& offset);
    // A new object with the same values (the mask is shared, as images are).
    std::shared_ptr<EUIObject> copy() const;

private:
    mutable std::mutex m_mutex;
    std::optional<quint64> m_identifier;
    QRectF m_rect;
    bool m_containsText = false;
    QString m_text;
    std::optional<Platform::AttributedString> m_attributedText;
    std::optional<Platform::BezierPath> m_componentPath;
    QPointF m_relativeLocation;
    QImage m_imageRef;
};

using EUIObjectRef = std::shared_ptr<EUIObject>;
