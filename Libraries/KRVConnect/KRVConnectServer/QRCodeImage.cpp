/*
 * Turns the connection record's text into a QR code and paints it module by module at the largest
 * whole-pixel scale that fits the requested width. The encoder's result is released on every path
 * after a successful encoding, including when the width is too small.
 */
#include "Libraries/KRVConnect/KRVConnectServer/QRCodeImage.h"

#include <QPainter>

#include <qrencode.h>

namespace QRCodeImage {

QImage imageWithServerConnectionInfo(const KRVConnectServerConnectionInfo& info, int width,
                                     const QColor& foreground, const QColor& background) {
    const QByteArray text = info.qrCodeString().toUtf8();
    QRcode* code = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!code)
        return {};
    const int modules = code->width;
    const int side = modules + 2 * kQuietZoneModules;
    // Integer division rounds down: 21 modules make a side of 29, so width 300 gives 10 pixels per
    // module and a 290-pixel image.
    const int module = width / side;
    QImage image;
    if (module > 0) {
        image = QImage(side * module, side * module, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        for (int y = 0; y < modules; ++y) {
            for (int x = 0; x < modules; ++x) {
                // The lowest bit of each module tells dark from light.
                if (code->data[y * modules + x] & 1)
                    painter.fillRect((x + kQuietZoneModules) * module,
                                     (y + kQuietZoneModules) * module, module, module, foreground);
            }
        }
    }
    QRcode_free(code);
    return image;
}

} // namespace QRCodeImage
