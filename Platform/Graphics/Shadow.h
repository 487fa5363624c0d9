#pragma once

#include "Platform/Graphics/Color.h"

#include <QMetaType>
#include <QPointF>

#include <optional>

namespace Platform {

// A drop shadow: its offset in model points (y-up, so a negative y falls below), its blur
// radius and its colour; no colour means the default, black at a third opacity.
class Shadow {
public:
    Shadow() = default;
    Shadow(const QPointF& offset, double blurRadius, std::optional<Color> color = std::nullopt)
        : m_offset(offset), m_blurRadius(blurRadius), m_color(std::move(color)) {}

    QPointF offset() const { return m_offset; }
    void setOffset(const QPointF& offset) { m_offset = offset; }
    double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius) { m_blurRadius = radius; }
    const std::optional<Color>& color() const { return m_color; }
    void setColor(std::optional<Color> color) { m_color = std::move(color); }
    Color effectiveColor() const { return m_color ? *m_color : Color::white(0.0, 1.0 / 3.0); }

    bool operator==(const Shadow& other) const = default;

private:
    QPointF m_offset;
    double m_blurRadius = 0.0;
    std::optional<Color> m_color;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Shadow)
