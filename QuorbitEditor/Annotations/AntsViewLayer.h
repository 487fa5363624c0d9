#pragma once

#include "QuorbitEditor/Annotations/AntsLayer.h"

#include <QList>
#include <QRectF>

// The layer the ants are placed in: its frame and sublayers in order, front last.
struct AntsViewLayer {
    QRectF frame;
    QList<AntsLayer*> sublayers;
};
