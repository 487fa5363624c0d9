#include "QuorbitEditor/Annotations/FillGraphicDrawer.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/FillGraphic.h"

#include <QPainter>

QString FillGraphicDrawer::drawerClassName() const {
    return QStringLiteral("FillGraphicDrawer");
}

void FillGraphicDrawer::drawWithContextInfo(const QVariantMap&) {
    DrawingContext* context = DrawingContext::current();
    const auto fill = std::dynamic_pointer_cast<FillGraphic>(graphic());
    if (!context || !fill || !fill->fillPath())
        return;
    context->saveGState();
    context->setCompositeOperation(DrawingContext::CompositeOperation::Copy);
    context->setFillColor(fill->strokeColor() ? *fill->strokeColor() : Platform::Color::clear());
    context->fillPath(*fill->fillPath());
    context->restoreGState();
}

void FillGraphicDrawer::drawForGalleryInRect(const QRectF& rect) {
    DrawingContext* context = DrawingContext::current();
    const auto fill = std::dynamic_pointer_cast<FillGraphic>(graphic());
    if (!context || !fill)
        return;
    const QImage icon = KRKImage::themedImageWithName(QStringLiteral("editor-paintTool-light"));
    if (icon.isNull())
        return;
    const Platform::Color colour =
        fill->strokeColor() ? *fill->strokeColor() : Platform::Color::clear();
    QImage tinted = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&tinted);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        if (ShapeGraphic::isEqualToColor(colour, Platform::Color::clear())) {
            // Tiles 4 points wide.
            QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
            tile.fill(Qt::white);
            QPainter tilePainter(&tile);
            tilePainter.fillRect(0, 0, 4, 4, QColor(204, 204, 204));
            tilePainter.fillRect(4, 4, 4, 4, QColor(204, 204, 204));
            tilePainter.end();
            painter.fillRect(tinted.rect(), QBrush(tile));
        } else {
            painter.fillRect(tinted.rect(), colour.toQColor());
        }
    }
    context->drawImage(tinted, rect.adjusted(8, 8, -8, -8));
}
