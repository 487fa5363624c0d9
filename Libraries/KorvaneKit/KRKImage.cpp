/*
 * Supplies the kit's small pictures by name, from the bundle when a readable file is there and
 * otherwise drawn with QPainter. themedImageWithName() tries the files first and then maps the
 * name to one of the drawing helpers, giving a null image for a name it does not know. Some
 * helpers take a colour from the theme, others paint in fixed colours; the single-colour shapes
 * among them can be recoloured with imageTintedWithColor(), which looks only at their
 * transparency. Nothing is cached, so each call loads or draws afresh.
 */
#include "Libraries/KorvaneKit/KRKImage.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Bundle.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

// A new QImage has undefined pixels, so it must be cleared before shapes with see-through
// surroundings are painted on it.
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
    // Eight teeth, one every 45 degrees. Each is modelled pointing up from the origin, then turned
    // and moved to the centre (8, 8).
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        QTransform t;
        t.translate(centre.x(), centre.y());
        t.rotateRadians(angle);
        QPainterPath tooth;
        // The tooth runs from 4 to 7.5 points from the centre. The body's radius of 5.2 covers its
        // inner end, so tooth and body join without a gap, and the outer end stays inside the
        // 16-point canvas.
        tooth.addRect(QRectF(-1.4, -7.5, 2.8, 3.5));
        teeth.addPath(t.map(tooth));
    }
    QPainterPath body;
    body.addEllipse(centre, 5.2, 5.2);
    QPainterPath hole;
    hole.addEllipse(centre, 2.0, 2.0);
    // Merged into one path before filling, so overlapping antialiased edges do not show as seams,
    // and the hole stays transparent.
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

// The ring round a selected quick style: 56 points, a rounded frame 3 points wide, to be tinted.
QImage drawQuickStyleSelected() {
    QImage image = canvas(56);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 3));
    // The inset of 1.5 is half the pen's width: the stroke then covers 0 to 3 at each side and is
    // not clipped by the canvas.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 53, 53), 6, 6);
    return image;
}

// The mark of a style not yet kept: a corner tab with a plus, to be tinted.
QImage drawQuickStyleCustom() {
    QImage image = canvas(56);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tab;
    tab.moveTo(0, 0);
    tab.lineTo(18, 0);
    tab.lineTo(0, 18);
    tab.closeSubpath();
    QPainterPath plus;
    plus.addRect(QRectF(2.5, 5, 7, 2));
    plus.addRect(QRectF(5, 2.5, 2, 7));
    // The plus is subtracted, not painted in another colour, because a tint gives the whole shape
    // one colour and only a gap can still be told apart from it.
    painter.fillPath(tab.subtracted(plus), Qt::white);
    return image;
}

// The picture the blur and magnifier samples show: a small scene with fine detail (window
// panes, a line of text-like bars) so that blurring, pixelating and enlarging are visible.
QImage drawSampleScene() {
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 130);
    sky.setColorAt(0, QColor(92, 154, 222));
    sky.setColorAt(1, QColor(196, 226, 247));
    // Must come first: this image is not cleared beforehand, and the opaque sky is what gives
    // every pixel a value. Below y = 130 the gradient continues in its last colour. The later
    // shapes are painted from back to front over it.
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 206, 84));
    painter.drawEllipse(QPointF(238, 46), 22, 22);
    QPainterPath hills;
    hills.moveTo(0, 150);
    hills.cubicTo(70, 105, 130, 160, 200, 122);
    hills.cubicTo(240, 100, 280, 118, 300, 128);
    hills.lineTo(300, 200);
    hills.lineTo(0, 200);
    hills.closeSubpath();
    painter.setBrush(QColor(96, 168, 92));
    painter.drawPath(hills);
    painter.setBrush(QColor(226, 92, 70));
    painter.drawRect(QRectF(26, 96, 64, 52));
    QPainterPath roof;
    roof.moveTo(18, 98);
    roof.lineTo(58, 68);
    roof.lineTo(98, 98);
    roof.closeSubpath();
    painter.setBrush(QColor(120, 62, 50));
    painter.drawPath(roof);
    painter.setBrush(QColor(250, 244, 214));
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawRect(QRectF(34 + column * 18, 104 + row * 18, 11, 11));
    painter.setBrush(QColor(40, 48, 60));
    for (int line = 0; line < 4; ++line)
        for (int word = 0; word < 5; ++word)
            painter.drawRect(QRectF(120 + word * 34 + (line % 2) * 6, 150 + line * 11,
                                    26 - (word + line) % 3 * 6, 5));
    return image;
}

// The paint-bucket silhouette of the fill sample; only its shape counts (the sample tints it).
QImage drawPaintBucket() {
    QImage image = canvas(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath bucket;
    bucket.moveTo(6, 13);
    bucket.lineTo(16, 3);
    bucket.lineTo(27, 14);
    bucket.lineTo(17, 24);
    bucket.closeSubpath();
    QPainterPath drop;
    drop.moveTo(27, 16);
    drop.cubicTo(24, 21, 24, 25, 27, 26);
    drop.cubicTo(30, 25, 30, 21, 27, 16);
    QPainterPath handle;
    handle.addEllipse(QRectF(9, 1, 7, 7));
    painter.fillPath(bucket.united(drop), Qt::black);
    // The handle is stroked separately, with no brush, so that it stays a ring; as part of the
    // filled path it would become a solid disc.
    painter.setPen(QPen(Qt::black, 1.6));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(handle);
    return image;
}

// One segment of the audio meter: a green bar 4 points wide with a point of space after it,
// so bars drawn side by side read as a row.
QImage drawAudioBar() {
    QImage image(5, 26, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Covers x 0 to 3 and leaves column 4 clear as the gap, with 4 clear rows above and below the
    // 18-point bar.
    painter.fillRect(QRect(0, 4, 4, 18), QColor(72, 190, 96));
    return image;
}

// The audio input pop-up's arrow, and the fold arrows of the capture tabs' options.
QImage drawArrow(const QColor& color, bool pointsRight) {
    QImage image = canvas(10);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QPolygonF down{QPointF(1, 3), QPointF(9, 3), QPointF(5, 8)};
    // The tip is at (8, 5). The arrow pointing left is made from this one by mirroring, so a
    // change here alters both.
    const QPolygonF right{QPointF(3, 1), QPointF(8, 5), QPointF(3, 9)};
    painter.drawPolygon(pointsRight ? right : down);
    return image;
}

// The library's filter-column marks: black shapes on 16 x 16, tinted by their users.
QImage drawLibraryMark(const QString& name) {
    QImage image = canvas(16);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = Qt::black;
    painter.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    if (name == QLatin1String("library-allFilesSort")) {
        for (const QPointF& at : {QPointF(2, 2), QPointF(9, 2), QPointF(2, 9), QPointF(9, 9)})
            painter.fillRect(QRectF(at, QSizeF(5, 5)), ink);
    } else if (name == QLatin1String("library-imageSort")) {
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
        QPainterPath hills;
        hills.moveTo(3, 12);
        hills.lineTo(6.5, 7.5);
        hills.lineTo(9, 10);
        hills.lineTo(10.5, 8.5);
        hills.lineTo(13, 12);
        hills.closeSubpath();
        painter.fillPath(hills, ink);
        // Set only after the frame is drawn; with the brush on earlier, drawRoundedRect() would
        // fill the frame and hide the hills.
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(11, 5.5), 1.1, 1.1);
    } else if (name == QLatin1String("library-videoSort")) {
        painter.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
        QPainterPath play;
        play.moveTo(6.5, 5.5);
        play.lineTo(10.5, 8);
        play.lineTo(6.5, 10.5);
        play.closeSubpath();
        painter.fillPath(play, ink);
    } else if (name == QLatin1String("library-gifSort")) {
        painter.drawRoundedRect(QRectF(0.5, 3.5, 15, 9), 1.5, 1.5);
        QFont font = painter.font();
        font.setPixelSize(7);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(0.5, 3.5, 15, 9), Qt::AlignCenter, QStringLiteral("GIF"));
    } else if (name == QLatin1String("library-favoritesSort")) {
        QPainterPath star;
        // Ten corners 36 degrees apart, alternating between radius 7 and 3, make a five-pointed
        // star. Corner 0 is at -90 degrees, which is up because y grows downwards: (8, 8.5 - 7) =
        // (8, 1.5). Corner 1 is an inner one at about (9.8, 6.1). With no brush set, only the
        // outline shows.
        for (int i = 0; i < 10; ++i) {
            const double radius = i % 2 ? 3.0 : 7.0;
            const double angle = -M_PI / 2 + i * M_PI / 5;
            const QPointF point(8 + radius * std::cos(angle), 8.5 + radius * std::sin(angle));
            i ? star.lineTo(point) : star.moveTo(point);
        }
        star.closeSubpath();
        painter.drawPath(star);
    } else if (name == QLatin1String("library-applications-light")) {
        painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 1.5, 1.5);
        painter.fillRect(QRectF(1.5, 2.5, 13, 3), ink);
    } else if (name == QLatin1String("tag-small-icon")) {
        QPainterPath tag;
        tag.moveTo(1.5, 3);
        tag.lineTo(8, 3);
        tag.lineTo(14.5, 8);
        tag.lineTo(8, 13);
        tag.lineTo(1.5, 13);
        tag.closeSubpath();
        painter.drawPath(tag);
        // As with the image mark, the brush waits until the outline is drawn, so only the tag's
        // hole is filled.
        painter.setBrush(ink);
        painter.drawEllipse(QPointF(5, 8), 1.2, 1.2);
    } else {
        // The caller sends every "library-" name here, so an unknown one ends as a null image.
        return {};
    }
    return image;
}

} // namespace

namespace KRKImage {

// In dark mode "settings.gear" is looked for as "settings.gear-dark.png", then as
// "settings.gear.png", and is drawn only when neither loads; in light mode the first step is left
// out. A bundled file therefore takes precedence over the drawing of the same name.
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
            // A file that exists but cannot be decoded gives a null image; the search then moves
            // on to the next candidate or to the drawings.
            if (!image.isNull())
                return image;
        }
    }
    // Read at the time of the call and painted into the pixels, so an image obtained earlier keeps
    // its old colour after a theme change and has to be requested again.
    const QColor ink = KRKThemeManager::sharedInstance().textColor();
    if (name == QLatin1String("settings.gear") || name == QLatin1String("editor-effectGear"))
        return drawGear(ink);
    // The gear of a chosen (blue) row of the effects list.
    if (name == QLatin1String("editor-effectGear-dark"))
        return drawGear(QColor(255, 255, 255));
    if (name == QLatin1String("editor-helpIcon"))
        return drawHelp(ink);
    if (name == QLatin1String("editor-shadowControlCheck"))
        return drawCheck();
    if (name == QLatin1String("editor-quickStyleSelected56"))
        return drawQuickStyleSelected();
    if (name == QLatin1String("editor-quickStyleCustom56"))
        return drawQuickStyleCustom();
    if (name == QLatin1String("magnify-background"))
        return drawSampleScene();
    if (name == QLatin1String("editor-paintTool-light"))
        return drawPaintBucket();
    if (name.startsWith(QLatin1String("library-")) || name == QLatin1String("tag-small-icon"))
        return drawLibraryMark(name);
    if (name == QLatin1String("videoRecord-micAudioBar"))
        return drawAudioBar();
    if (name == QLatin1String("Audio_Input_Arrow"))
        return drawArrow(ink, false);
    if (name == QLatin1String("Audio_Input_Arrow_Disabled"))
        return drawArrow(KRKThemeManager::sharedInstance().textFadedColor(), false);
    if (name == QLatin1String("expand_indicator"))
        return drawArrow(ink, true);
    // Mirrored from left to right, which moves the tip from x = 8 to x = 2 and makes the arrow
    // point left.
    if (name == QLatin1String("collapse_indicator"))
        return drawArrow(ink, true).mirrored(true, false);
    return {};
}

// Returns a recoloured copy and leaves the caller's image alone, since QImage detaches from shared
// data when the painter writes to it. A null image gives a null image.
QImage imageTintedWithColor(const QImage& image, const QColor& color) {
    if (image.isNull())
        return {};
    // The conversion guarantees an alpha channel for the step below. An image without transparency
    // becomes fully opaque and so ends up as a plain rectangle of the colour.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn replaces the old colour but scales the new one by the old alpha: a half-transparent
    // edge pixel becomes half-transparent in the new colour, and clear pixels stay clear. This is
    // why black and white shapes tint alike.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    return tinted;
}

} // namespace KRKImage
