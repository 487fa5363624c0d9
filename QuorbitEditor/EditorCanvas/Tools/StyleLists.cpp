/*
 * Turns fixed lists of resource names into the pictures and keys that style menus show. A picture
 * function hands its name list to picturesNamed, which asks KRKImage for each name and falls back
 * to drawStylePicture when the result is null. Names starting with "ArrowStyle_" go on to
 * drawnLineEnd, which has a real LineGraphic draw itself. Callout bodies have their own path,
 * because a picture's place in that menu is not its value: calloutBodyItems pairs name with
 * number, and calloutBodyPicture loads or draws one item. Nothing is cached, so a caller that
 * needs the pictures often should keep them.
 */
#include "QuorbitEditor/EditorCanvas/Tools/StyleLists.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Graphics/Color.h"
#include "QuorbitEditor/Annotations/CalloutGraphic.h"
#include "QuorbitEditor/Annotations/DrawingContext.h"
#include "QuorbitEditor/Annotations/LineGraphic.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Shared by the line-end and callout pictures. drawStylePicture writes the same 40 by 24 out in
// its own coordinates, so a change of size has to be made there too.
constexpr int kPictureWidth = 40;
constexpr int kPictureHeight = 24;

// The index of a name is the head style number given to the line, so "Tapered" is style 2. The
// names also build the resource names in arrowStyles. Reordering them would make a menu position
// stand for another head.
const char* const kArrowStyles[] = {"Line",    "Equilateral", "Tapered", "RoundBullet",
                                    "Rounded", "RoundEnd",    "T"};

// A line end as a line draws it: a short black line with that head at its left start (the
// tail list) or its right end (the head list), so every picture shows its own head. A line
// draws its first head at its last point and its second at its first.
QImage drawnLineEnd(qint64 style, bool atStart) {
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The line runs at half height, y = 12, from x = 5 to x = 35. The margin of 5 leaves room for
    // a head wider than the stroke.
    auto line = std::make_shared<LineGraphic>(QPointF(5, kPictureHeight / 2.0));
    line->setPoints(
        {QPointF(5, kPictureHeight / 2.0), QPointF(kPictureWidth - 5, kPictureHeight / 2.0)});
    line->setStrokeWidth(3);
    line->setStrokeColor(Platform::Color::white(0));
    line->setShadow(std::nullopt);
    if (atStart)
        line->setSecondHeadStyle(style);
    else
        line->setFirstHeadStyle(style);
    {
        // The block ends the drawing context and its scope before the image is returned.
        DrawingContext context(image);
        DrawingContext::Scope current(context);
        line->drawWithContextInfo({});
    }
    return image;
}

// Our own line art for the names no resource provides: the outline, badge or line end the
// name stands for, black on transparent.
QImage drawStylePicture(const QString& name) {
    if (name.startsWith(QLatin1String("ArrowStyle_"))) {
        // Takes what lies between the first and the last underscore: "ArrowStyle_RoundEnd_Left"
        // gives "RoundEnd". A style that matches no entry of kArrowStyles leaves the loop and gets
        // the text label at the end.
        const QString style = name.section(QLatin1Char('_'), 1, -2);
        for (qint64 i = 0; i < qint64(std::size(kArrowStyles)); ++i)
            if (style == QLatin1String(kArrowStyles[i]))
                return drawnLineEnd(i, name.endsWith(QLatin1String("_Left")));
    }
    QImage image(40, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    const QRectF box(8, 4, 24, 16);
    if (name == QLatin1String("Callout5Black")) {
        p.drawRect(box);
    } else if (name == QLatin1String("Callout4Black")) {
        p.drawRoundedRect(box, 5, 5);
    } else if (name == QLatin1String("Callout6Black")) {
        p.drawEllipse(box);
    } else if (name.startsWith(QLatin1String("shapePolygon"))) {
        p.drawPolygon(QPolygonF({{10, 20}, {20, 4}, {32, 12}, {26, 20}}));
    } else if (name.startsWith(QLatin1String("Step_"))) {
        p.setBrush(Qt::black);
        // The two tests are independent, so a name can ask for both parts:
        // "Step_Square_PointerBlack" gives a square with a pointer, "Step_PointerBlack" a circle
        // with one.
        if (name.contains(QLatin1String("Square")))
            p.drawRect(QRectF(13, 5, 14, 14));
        else
            p.drawEllipse(QRectF(13, 5, 14, 14));
        if (name.contains(QLatin1String("Pointer")))
            p.drawPolygon(QPolygonF({{27, 9}, {33, 12}, {27, 15}}));
    } else {
        QFont font = p.font();
        font.setPixelSize(9);
        p.setFont(font);
        // An unknown name is shown by its first six characters, so "TextShape1Black" reads
        // "TextSh". This last branch means that every name yields some picture.
        const QString label = name.startsWith(QLatin1String("pixelate")) ? QStringLiteral("Pixel")
                              : name.startsWith(QLatin1String("blur"))   ? QStringLiteral("Blur")
                                                                         : name.left(6);
        p.drawText(QRectF(0, 0, 40, 24), Qt::AlignCenter, label);
    }
    return image;
}

// The result has one image per name, in the same order. A missing resource is replaced and not
// skipped, since a skipped one would shift all later pictures to the wrong value.
QList<QImage> picturesNamed(const QStringList& names) {
    QList<QImage> images;
    for (const QString& name : names) {
        const QImage themed = KRKImage::themedImageWithName(name);
        images.append(themed.isNull() ? drawStylePicture(name) : themed);
    }
    return images;
}

// Keeps the order of kArrowStyles, so the tail and head menus use the same numbers. With "Left",
// the third name is "ArrowStyle_Tapered_Left".
QStringList arrowStyles(const char* side) {
    QStringList names;
    for (const char* style : kArrowStyles)
        names << QStringLiteral("ArrowStyle_%1_%2").arg(QLatin1String(style), QLatin1String(side));
    return names;
}

} // namespace

namespace StyleLists {

QStringList orderedKeys() {
    return {QStringLiteral("fillColor"),
            QStringLiteral("strokeColor"),
            QStringLiteral("shadow"),
            QStringLiteral("bodyStyleNum"),
            QStringLiteral("style"),
            QStringLiteral("stepStyle"),
            QStringLiteral("strokeWidth"),
            QStringLiteral("blurType"),
            QStringLiteral("blurStyle"),
            QStringLiteral("blurRadius"),
            QStringLiteral("secondHeadStyle"),
            QStringLiteral("firstHeadStyle"),
            QStringLiteral("fontSize"),
            QStringLiteral("fontColor"),
            QStringLiteral("fontStrokeColor"),
            QStringLiteral("fontStrokeWidth"),
            QStringLiteral("fontName"),
            QStringLiteral("simplifyFillColor"),
            QStringLiteral("simplifyGraphicType"),
            QStringLiteral("magnifyShape")};
}

// A set for membership tests, without order. It also holds fontShadow and horizontalTextAlignment,
// which orderedKeys does not list.
QSet<QString> fontKeys() {
    return {QStringLiteral("fontSize"),
            QStringLiteral("fontName"),
            QStringLiteral("fontColor"),
            QStringLiteral("fontShadow"),
            QStringLiteral("fontStrokeColor"),
            QStringLiteral("fontStrokeWidth"),
            QStringLiteral("horizontalTextAlignment")};
}

// Position is the value here: the plain circle is 0 and the plain square is 3. New names belong at
// the end.
QStringList stepStyleItemNames() {
    return {QStringLiteral("Step_CircleBlack"), QStringLiteral("Step_PointerBlack"),
            QStringLiteral("Step_Square_PointerBlack"), QStringLiteral("Step_SquareBlack")};
}
QStringList polygonStyleItemNames() {
    return {QStringLiteral("Callout5Black"), QStringLiteral("Callout4Black"),
            QStringLiteral("Callout6Black"), QStringLiteral("shapePolygon-light")};
}
// Shares the polygon list, so an entry added there appears in the blur menu as well.
QStringList blurStyleItemNames() {
    return polygonStyleItemNames();
}
QStringList blurTypeItemNames() {
    return {QStringLiteral("blurType-light"), QStringLiteral("pixelateType-light")};
}
QStringList magnifyShapeItemNames() {
    return {QStringLiteral("Callout5Black"), QStringLiteral("Callout4Black"),
            QStringLiteral("Callout6Black")};
}
// The order differs from the polygon and magnify lists: "Callout6Black" is at 1 here and at 2
// there. The lists cannot be swapped for one another.
QStringList simplifyShapeItemNames() {
    return {QStringLiteral("Callout5Black"),   QStringLiteral("Callout6Black"),
            QStringLiteral("Callout4Black"),   QStringLiteral("TextShape1Black"),
            QStringLiteral("TextShape2Black"), QStringLiteral("TextShape3Black")};
}
QStringList arrowTailItemNames() {
    return arrowStyles("Left");
}
QStringList arrowHeadItemNames() {
    return arrowStyles("Right");
}

QList<QImage> stepStyleItemsBlack() {
    return picturesNamed(stepStyleItemNames());
}
QList<QImage> polygonStyleItemsBlack() {
    return picturesNamed(polygonStyleItemNames());
}
QList<QImage> blurStyleItemsBlack() {
    return picturesNamed(blurStyleItemNames());
}
QList<QImage> blurTypeItemsBlack() {
    return picturesNamed(blurTypeItemNames());
}
QList<QImage> magnifyShapeItemsBlack() {
    return picturesNamed(magnifyShapeItemNames());
}
QList<QImage> simplifyShapeItemsBlack() {
    return picturesNamed(simplifyShapeItemNames());
}
QList<QImage> arrowTailItems() {
    return picturesNamed(arrowTailItemNames());
}
QList<QImage> arrowHeadItems() {
    return picturesNamed(arrowHeadItemNames());
}

// The number in a picture name is not the body style: "Callout15Black" stands for 14 and
// "Callout14Black" for 15. The styles 0 to 18 each occur once, starting at 13 in menu order, so
// look up the bodyStyle field and never the position.
QList<CalloutBodyItem> calloutBodyItems() {
    const std::pair<const char*, int> items[] = {
        {"Callout13Black", 13}, {"Callout15Black", 14}, {"Callout14Black", 15},
        {"Callout16Black", 16}, {"Arrow7Black", 17},    {"Arrow6Black", 18},
        {"Callout0Black", 0},   {"Callout1Black", 1},   {"Callout2Black", 2},
        {"Callout7Black", 3},   {"Callout9Black", 4},   {"Arrow4Black", 5},
        {"Arrow3Black", 6},     {"Arrow5Black", 7},     {"Arrow2Black", 8},
        {"Arrow1Black", 9},     {"Callout8Black", 10},  {"Callout10Black", 11},
        {"Callout11Black", 12}};
    QList<CalloutBodyItem> list;
    for (const auto& [image, body] : items)
        list.append({QString::fromLatin1(image), body});
    return list;
}

QImage calloutBodyPicture(const CalloutBodyItem& item) {
    const QImage themed = KRKImage::themedImageWithName(item.image);
    if (!themed.isNull())
        return themed;
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    auto callout = std::make_shared<CalloutGraphic>(QPointF(0, 0), true);
    // The callout is built at 120 by 80, larger than the picture, and drawForGalleryInRect is
    // given the 40 by 24 rectangle to draw it into.
    callout->setPoints({QPointF(0, 0), QPointF(120, 80)});
    callout->setBodyStyleNum(item.bodyStyle);
    callout->setStrokeColor(Platform::Color::white(0));
    callout->setStrokeWidth(2);
    // With a clear fill and no shadow only the black outline remains, in keeping with the other
    // drawn pictures.
    callout->setFillColor(Platform::Color::clear());
    callout->setShadow(std::nullopt);
    // The gallery drawing fits the callout, its tail and its sample letter into the picture.
    {
        DrawingContext context(image);
        DrawingContext::Scope current(context);
        callout->drawForGalleryInRect(QRectF(0, 0, kPictureWidth, kPictureHeight));
    }
    return image;
}

} // namespace StyleLists
