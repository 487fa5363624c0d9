#pragma once

#include "Libraries/KRVConnect/KRVConnectCommon/KRVConnectServerConnectionInfo.h"

#include <QColor>
#include <QImage>

// The pairing code's picture: the record's text as a QR code (ISO/IEC 18004, error
// correction M, the smallest version that holds it), drawn in whole pixels per module with
// the standard quiet zone of four modules on every side, all inside the requested width.
namespace QRCodeImage {

inline constexpr int kQuietZoneModules = 4;

// A square image of at most `width` pixels a side; empty when the width is too small for one
// pixel per module or the text cannot be encoded.
QImage imageWithServerConnectionInfo(const KRVConnectServerConnectionInfo& info, int width,
                                     const QColor& foreground = Qt::black,
                                     const QColor& background = Qt::white);

} // namespace QRCodeImage
