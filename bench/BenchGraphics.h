#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"
#include "QuorbitEditor/Annotations/RegularPolygonGraphic.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

// 500 arrows and 500 shapes spread over a 2880 × 1800 canvas, an arrow and a shape in turn.
inline QList<std::shared_ptr<ShapeGraphic>> benchLinesAndShapes() {
    QList<std::shared_ptr<ShapeGraphic>> objects;
    for (int i = 0; i < 500; ++i) {
        const double x = (i * 53) % 2700, y = (i * 97) % 1650;
        auto line = std::make_shared<LineGraphic>();
        line->setPoints({{x, y}, {x + 120, y + 80}});
        line->setFirstHeadStyle(1 + i % 6);
        line->setSecondHeadStyle(i % 3);
        line->setLineStyle(i % 5);
        line->setStrokeColor(Platform::Color::rgb(0.8, 0.1, 0.1));
        objects.push_back(line);
        auto shape = std::make_shared<RegularPolygonGraphic>();
        shape->updatePointsForRect(QRectF(x + 40, y + 30, 100, 70));
        shape->setStyle(i % 4);
        shape->setStrokeColor(Platform::Color::rgb(0.1, 0.2, 0.8));
        shape->setFillColor(Platform::Color::rgb(1, 0.9, 0.2, 0.5));
        objects.push_back(shape);
    }
    return objects;
}

// 200 callouts with text and a tail on a 1600 × 1200 picture, in the bench font (see
// loadBenchFont). `everyBody` turns through every body number instead of the default ellipse.
inline QList<std::shared_ptr<CalloutGraphic>> benchCallouts(bool everyBody = false,
                                                            bool shadow = true) {
    QList<std::shared_ptr<CalloutGraphic>> callouts;
    for (int i = 0; i < 200; ++i) {
        auto c = std::make_shared<CalloutGraphic>();
        const double x = (i % 10) * 160, y = (i / 10) * 60;
        c->updatePointsForRect(QRectF(x + 20, y + 20, 130, 38));
        c->setBodyStyleNum(everyBody ? i % CalloutGraphic::kBodyNumberCount : 2);
        if (!shadow)
            c->setShadow(std::nullopt);
        c->setFontName(QStringLiteral("Liberation Sans"));
        c->setFontSize(12);
        c->setCurrentText(Platform::AttributedString(
            QStringLiteral("Callout %1").arg(i), c->currentTextAttributesFromGraphicProperties()));
        if (c->supportsTails())
            c->setTailPoints({QPointF(x + 5, y + 2)});
        callouts << c;
    }
    return callouts;
}
