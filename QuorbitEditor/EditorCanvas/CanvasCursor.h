#pragma once

#include <QImage>
#include <QPoint>
#include <QString>

// A cursor of the canvas by the name of its artwork and its hot spot; an empty name is no
// cursor. The view turns the names below into the system's own shapes and the others into
// their picture, which the tools draw (a cursor with no picture shows as the cross).
struct CanvasCursor {
    QString name;
    QPoint hotSpot;
    QImage image;

    bool isNull() const { return name.isEmpty(); }
    bool operator==(const CanvasCursor&) const = default;

    static CanvasCursor arrow() { return {QStringLiteral("arrow"), QPoint(0, 0)}; }
    static CanvasCursor openHand() { return {QStringLiteral("openHand"), QPoint(8, 8)}; }
    static CanvasCursor closedHand() { return {QStringLiteral("closedHand"), QPoint(8, 8)}; }
    static CanvasCursor iBeam() { return {QStringLiteral("iBeam"), QPoint(4, 8)}; }
    static CanvasCursor cross() { return {QStringLiteral("cross"), QPoint(8, 8)}; }
    static CanvasCursor rotateKnob() { return {QStringLiteral("rotateKnobCursor"), QPoint(8, 8)}; }
};
