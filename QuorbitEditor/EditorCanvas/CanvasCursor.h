#pragma once

#include <QPoint>
#include <QString>

// A cursor of the canvas by the name of its artwork and its hot spot; an empty name is no
// cursor. The view turns the names below into the system's own shapes and the others into
// the artwork of that name.
struct CanvasCursor {
    QString name;
    QPoint hotSpot;

    bool isNull() const { return name.isEmpty(); }
    bool operator==(const CanvasCursor&) const = default;

    static CanvasCursor arrow() { return {QStringLiteral("arrow"), QPoint(0, 0)}; }
    static CanvasCursor openHand() { return {QStringLiteral("openHand"), QPoint(8, 8)}; }
    static CanvasCursor closedHand() { return {QStringLiteral("closedHand"), QPoint(8, 8)}; }
    static CanvasCursor rotateKnob() { return {QStringLiteral("rotateKnobCursor"), QPoint(8, 8)}; }
};
