#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

#include <memory>

namespace Platform {

// A colour as documents store it: the model it was picked in (RGB, white or a named
// catalogue entry), whether its components are device or calibrated ones, and its alpha.
// A catalogue colour also carries the RGB value to show when the catalogue is unknown.
class Color {
public:
    enum class Model { Rgb, White, Catalog };
    enum class Space { Calibrated, Device };

    Color() = default;
    static Color rgb(double red, double green, double blue, double alpha = 1.0,
                     Space space = Space::Calibrated);
    static Color white(double white, double alpha = 1.0, Space space = Space::Calibrated);
    static Color catalog(const QString& catalogName, const QString& colorName,
                         const Color& fallback);
    static Color clear() { return white(0.0, 0.0); }
    static Color fromQColor(const QColor& color);

    Model model() const { return m_model; }
    Space space() const { return m_space; }
    double red() const { return m_red; }
    double green() const { return m_green; }
    double blue() const { return m_blue; }
    double whiteComponent() const { return m_red; }
    double alpha() const { return m_alpha; }
    QString catalogName() const { return m_catalogName; }
    QString colorName() const { return m_colorName; }
    // The colour a catalogue entry stands for; this colour itself for the other models.
    Color resolved() const;

    QColor toQColor() const;

    bool operator==(const Color& other) const;

private:
    Model m_model = Model::White;
    Space m_space = Space::Calibrated;
    double m_red = 0.0, m_green = 0.0, m_blue = 0.0; // a white colour keeps its level in red
    double m_alpha = 1.0;
    QString m_catalogName, m_colorName;
    std::shared_ptr<const Color> m_fallback;
};

} // namespace Platform

Q_DECLARE_METATYPE(Platform::Color)
