/*
 * Draws the onboarding pictures with QPainter at each request and caches nothing, so a changed
 * theme colour shows at the next call. imageNamed picks the drawing by its exact name; checkBox
 * and banner then paint on a transparent canvas whose pixels follow the device pixel ratio while
 * its coordinates stay in points.
 */
#include "QuorbitEditor/Onboarding/OnboardingArtwork.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The pixel size grows with the ratio while painters keep working in points: 22 × 22 at ratio 2
// gives 44 × 44 pixels. The ratio has to be set before a painter opens on the image, and the fill
// is needed because a new QImage holds undefined pixels.
QImage canvas(QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage checkBox(bool ticked, bool pressed, qreal ratio) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QImage image = canvas(QSize(22, 22), ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(2, 2, 18, 18);
    if (ticked) {
        QColor fill = theme.vistrelBlueColor();
        if (pressed)
            fill = fill.darker(125);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        QPainterPath tick;
        tick.moveTo(6.5, 11.5);
        tick.lineTo(9.5, 14.5);
        tick.lineTo(15.5, 7.5);
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    } else {
        QColor ring = theme.textFadedColor();
        painter.setPen(QPen(pressed ? theme.textColor() : ring, 1.6));
        painter.setBrush(pressed ? theme.controlDarkColor() : Qt::transparent);
        // The 1.6 wide pen reaches 0.8 to each side of its path, so the inset keeps the ring's
        // outer edge on the same 18 point circle as the ticked box.
        painter.drawEllipse(box.adjusted(0.8, 0.8, -0.8, -0.8));
    }
    return image;
}

// A wide strip in the brand colours with a few shapes: a window with a marked-up picture for
// Getting Started, stars of new things for What's New.
QImage banner(bool whatsNew, qreal ratio) {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QImage image = canvas(QSize(360, 96), ratio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 360, 96);
    ground.setColorAt(0, theme.vistrelBlueColor());
    ground.setColorAt(1, theme.vistrelBlueColor().darker(140));
    painter.fillRect(QRectF(0, 0, 360, 96), ground);
    painter.setPen(Qt::NoPen);
    if (!whatsNew) {
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(QRectF(120, 16, 120, 68), 6, 6);
        painter.setBrush(theme.vistrelBlueColor().lighter(150));
        painter.drawRect(QRectF(128, 30, 104, 46));
        painter.setPen(QPen(QColor(230, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(150, 66), QPointF(205, 40));
        // The 4 point pen of the line, left on, would add 2 points all round and make the 12 point
        // dot 16 wide.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(230, 60, 60));
        painter.drawEllipse(QRectF(200, 34, 12, 12));
    } else {
        const QPointF centres[] = {{130, 48}, {180, 34}, {226, 58}};
        const qreal radii[] = {20, 14, 17};
        for (int i = 0; i < 3; ++i) {
            QPainterPath star;
            // Ten corners 36 degrees apart, outer and inner by turns, beginning straight up. For
            // the first star, centre (130, 48) and radius 20, corner 0 lies at (130, 28) and
            // corner 1, at radius 9 and 126 degrees, near (124.7, 40.7).
            for (int p = 0; p < 10; ++p) {
                const qreal r = p % 2 ? radii[i] * 0.45 : radii[i];
                const qreal a = M_PI / 2 + p * M_PI / 5;
                // The sine is subtracted because y grows downwards here.
                const QPointF point(centres[i].x() + r * std::cos(a),
                                    centres[i].y() - r * std::sin(a));
                p ? star.lineTo(point) : star.moveTo(point);
            }
            star.closeSubpath();
            painter.setBrush(i == 1 ? QColor(255, 210, 70) : QColor(255, 255, 255, 235));
            painter.drawPath(star);
        }
    }
    return image;
}

} // namespace

namespace OnboardingArtwork {

// The match is case-sensitive, and the spelling differs between the states: ticked names say
// CheckBox, unticked ones Checkbox.
QImage imageNamed(const QString& name, qreal devicePixelRatio) {
    if (name == QLatin1String("editor-toolbarOnboardingCheckBox"))
        return checkBox(true, false, devicePixelRatio);
    if (name == QLatin1String("editor-toolbarOnboardingCheckBoxPressed"))
        return checkBox(true, true, devicePixelRatio);
    if (name == QLatin1String("editor-toolbarOnboardingCheckboxUnchecked"))
        return checkBox(false, false, devicePixelRatio);
    if (name == QLatin1String("editor-toolbarOnboardingCheckboxUncheckedPressed"))
        return checkBox(false, true, devicePixelRatio);
    if (name == QLatin1String("onboarding-graphicGettingStarted"))
        return banner(false, devicePixelRatio);
    if (name == QLatin1String("onboarding-graphicWhatsNew"))
        return banner(true, devicePixelRatio);
    return {};
}

} // namespace OnboardingArtwork
