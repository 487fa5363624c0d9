#pragma once

#include "Common/VistrelCommon/Controls/ShadowPickerBezierPart.h"
#include "Platform/Core/ObserverToken.h"
#include "Platform/Graphics/Shadow.h"

#include <QPainterPath>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <optional>

// The offset of the picker's shadows until its owner sets another.
inline constexpr double kDefaultShadowOffset = 3.0;

// A 3 x 3 grid with which the user picks the direction of a drop shadow: each outer cell
// casts towards its side or corner, the centre spreads evenly. Clicking a cell selects it;
// clicking the selected cell again chooses no shadow. The view's geometry is y-up, like the
// model's; Qt's y-down is flipped once, in hit testing and drawing.
class ShadowPickerView : public QWidget {
    Q_OBJECT
    // A Platform::Shadow, or null for none; bindable.
    Q_PROPERTY(QVariant selectedShadow READ selectedShadowVariant WRITE setSelectedShadowVariant
                   NOTIFY selectedShadowChanged)
    Q_PROPERTY(bool controlEnabled READ controlEnabled WRITE setControlEnabled NOTIFY
                   controlEnabledChanged)
public:
    explicit ShadowPickerView(const QRect& frame, QWidget* parent = nullptr);
    ~ShadowPickerView() override;

    const std::optional<Platform::Shadow>& selectedShadow() const { return m_selectedShadow; }
    void setSelectedShadow(const std::optional<Platform::Shadow>& shadow);
    QVariant selectedShadowVariant() const;
    void setSelectedShadowVariant(const QVariant& value);

    bool controlEnabled() const { return m_controlEnabled; }
    void setControlEnabled(bool enabled);
    double defaultShadowOffset() const { return m_defaultShadowOffset; }
    void setDefaultShadowOffset(double offset) { m_defaultShadowOffset = offset; }
    bool shadowControlHasShadow() const { return m_shadowControlHasShadow; }
    void setShadowControlHasShadow(bool hasShadow) { m_shadowControlHasShadow = hasShadow; }
    // The shadow the control itself casts around its frame: the chosen one until the next
    // redraw, which gives it the theme's button shadow again.
    const std::optional<Platform::Shadow>& controlShadow() const { return m_controlShadow; }

    void generateShadows();
    static Platform::Shadow shadowWithOffset(double horizontal, double vertical, double blurRadius);

    const QVector<ShadowPickerBezierPart>& parts() const { return m_parts; }
    // The part a click at `point` (y-up view coordinates) lands on, or -1.
    int partIndexAtPoint(const QPointF& point) const;
    // A click at a point in y-up view coordinates, as mouseDown handles it.
    void clickAtPoint(const QPointF& point);

signals:
    void selectedShadowChanged();
    void controlEnabledChanged(bool enabled);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setupPaths();
    // Casts controlShadow() outside the view's bounds, through a drop-shadow effect.
    void showControlShadow();
    void selectPart(int index);
    bool compareSelectedShadowToPartShadow(const Platform::Shadow& shadow,
                                           const ShadowPickerBezierPart& part) const;

    std::optional<Platform::Shadow> m_selectedShadow;
    std::optional<Platform::Shadow> m_controlShadow;
    bool m_shadowControlHasShadow = true;
    bool m_controlEnabled = false;
    double m_defaultShadowOffset = kDefaultShadowOffset;
    QPainterPath m_framePath;
    QVector<ShadowPickerBezierPart> m_parts;
    Platform::ObserverToken m_themeObservation;
};
