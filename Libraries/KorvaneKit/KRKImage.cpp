#include "Libraries/KorvaneKit/KRKImage.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QImage canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage drawGear(const QColor& color) {
    QImage image = canvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath teeth;
    const QPointF centre(8, 8);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotateRadians(angle);
        QPainterPath tooth;
        tooth.addRect(QRectF(-1.4, -7.5, 2.8, 3.5));
        teeth.addPath(t.map(tooth));
    }
    QPainterPath body;
    body.addEllipse(centre, 5.2, 5.2);
    QPainterPath hole;
    hole.addEllipse(centre, 2.0, 2.0);
    painter.fillPath(teeth.united(body).subtracted(hole), color);
    return image;
}

QImage drawHelp(const QColor& color) {
    QImage image = canvas(18);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.2));
    painter.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    QFont font = painter.font();
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

QImage drawCheck() {
    QImage image = canvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    path.moveTo(3, 8.5);
    path.lineTo(6.5, 12);
    path.lineTo(13, 4);
    painter.drawPath(path);
    return image;
}

} // namespace

namespace KRKImage {

QImage themedImageWithName(const QString& name) {
    const bool dark = KRKThemeManager::sharedInstance().isDark();
    const Platform::Bundle& bundle = Platform::Bundle::main();
    const QStringList candidates =
        dark ? QStringList{name + QStringLiteral("-dark.png"), name + QStringLiteral(".png")}
             : QStringList{name + QStringLiteral(".png")};
    for (const QString& file : candidates) {
        const QString path = bundle.resourcePath(file);
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            QImage image(path);
            if (!image.isNull())
                return image;
        }
    }
    const QColor ink = KRKThemeManager::sharedInstance().textColor();
    if (name == QLatin1String("settings.gear"))
        return drawGear(ink);
    if (name == QLatin1String("editor-helpIcon"))
        return drawHelp(ink);
    if (name == QLatin1String("editor-shadowControlCheck"))
        return drawCheck();
    return {};
}

QImage imageTintedWithColor(const QImage& image, const QColor& color) {
    if (image.isNull())
        return {};
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

} // namespace KRKImage
