/*
 * Draws the editor's cursor pictures and tool tiles in code and turns them into canvas cursors
 * with a hot spot. A name is looked up in a table of small drawing recipes, painted once and
 * cached; the cursor functions and builders then pair that picture with a hot spot they supply
 * themselves. The composite builder fixes its layout and shifts its hot spot at construction, then
 * asks for the tool's picture at each build. A name with no picture gives a null image, which
 * becomes the arrow cursor.
 */
#include "QuorbitEditor/EditorCanvas/Tools/ToolCursors.h"

#include "Libraries/KorvaneKit/KRKImage.h"
#include "QuorbitEditor/EditorCanvas/Tools/BaseTool.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// The drawing recipes that draw() switches on. Many cursors share Cross and differ only by their
// sign. A new value needs its own case there, or its image stays transparent.
enum class Glyph {
    Pointer,
    FourArrows,
    Cross,
    Crop,
    Bucket,
    Dots,
    Rotate,
    Anchor,
    Circle,
    PlusPointer,
    TextPointer
};

// One table entry. Most glyphs are laid out around point, but parts such as the bucket's box, the
// rotate arc and the anchor's square have fixed coordinates and won't follow a change of size or
// point.
struct Art {
    QSize size;
    Glyph glyph;
    // Where the glyph's working point sits (the hot spot that goes with the name).
    QPointF point;
    // A tool's small sign beside a cross-hair, or none.
    QString sign;
};

// Each entry gives size, glyph, point and sign; the add variants of the selection cursors put a
// plus before the sign. point only places the drawing: the hot spot a cursor reports is passed in
// by whoever makes it, so the two are changed separately.
const QHash<QString, Art>& artTable() {
    static const QHash<QString, Art> table = {
        {QStringLiteral("ObjectSelectCursor"), {{20, 24}, Glyph::Pointer, {1, 2}, {}}},
        {QStringLiteral("MoveCursor"), {{25, 26}, Glyph::FourArrows, {12, 13}, {}}},
        {QStringLiteral("PrecisionSelectCursor"), {{15, 17}, Glyph::Cross, {7, 8}, {}}},
        {QStringLiteral("CropCursor"), {{24, 24}, Glyph::Crop, {12, 3}, {}}},
        {QStringLiteral("FillCursor"), {{24, 24}, Glyph::Bucket, {2, 20}, {}}},
        {QStringLiteral("BlurCursor"), {{24, 24}, Glyph::Dots, {9, 9}, {}}},
        {QStringLiteral("RotateCursor"), {{22, 22}, Glyph::Rotate, {1, 2}, {}}},
        {QStringLiteral("ShapeCursorAnchorPoint"), {{20, 24}, Glyph::Anchor, {1, 2}, {}}},
        {QStringLiteral("StepCursor"), {{30, 24}, Glyph::Circle, {7, 8}, {}}},
        {QStringLiteral("ArrowCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("/")}},
        {QStringLiteral("CalloutCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("T")}},
        {QStringLiteral("StampCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("*")}},
        {QStringLiteral("ShapeCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("□")}},
        {QStringLiteral("HighlightCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("H")}},
        {QStringLiteral("PenCursor"), {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("~")}},
        {QStringLiteral("SmartMoveCursor"), {{20, 24}, Glyph::Pointer, {0, 0}, {}}},
        {QStringLiteral("SmartMoveAddCursor"), {{20, 24}, Glyph::PlusPointer, {0, 0}, {}}},
        {QStringLiteral("TextReplaceCursor"), {{20, 24}, Glyph::TextPointer, {0, 0}, {}}},
        {QStringLiteral("RectangleSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("▭")}},
        {QStringLiteral("RectangleAddSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("+▭")}},
        {QStringLiteral("EllipseSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("○")}},
        {QStringLiteral("EllipseAddSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("+○")}},
        {QStringLiteral("LassoSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("ℓ")}},
        {QStringLiteral("LassoAddSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("+ℓ")}},
        {QStringLiteral("PolygonSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("△")}},
        {QStringLiteral("PolygonAddSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("+△")}},
        {QStringLiteral("MagicWandSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("✦")}},
        {QStringLiteral("MagicWandAddSelectionCursor"),
         {{24, 24}, Glyph::Cross, {9, 9}, QStringLiteral("+✦")}},
    };
    return table;
}

// Black strokes over a white halo, so the cursor shows on light and dark canvases alike.
void strokeTwice(QPainter& p, const QPainterPath& path) {
    // An earlier drawPointer or ellipse may have left a brush set, which would fill these open
    // paths. White at width 3 must go first; black at 1.2 on top leaves a rim of 0.9 on either
    // side.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
}

// An arrow outline with its tip at the given point, reaching 11 to the right and 18 down. From a
// tip at (1, 2) it ends near (12, 20), inside the 20 by 24 pictures.
QPainterPath pointerPath(const QPointF& tip) {
    QPainterPath path(tip);
    path.lineTo(tip + QPointF(0, 16));
    path.lineTo(tip + QPointF(4, 12));
    path.lineTo(tip + QPointF(7, 18));
    path.lineTo(tip + QPointF(9, 17));
    path.lineTo(tip + QPointF(6, 11));
    path.lineTo(tip + QPointF(11, 11));
    path.closeSubpath();
    return path;
}

void drawPointer(QPainter& p, const QPointF& tip) {
    // Moves the tip to the pixel's centre here, so callers pass the whole-number point and must
    // not add the half themselves.
    const QPainterPath path = pointerPath(tip + QPointF(0.5, 0.5));
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(path);
}

// Two separate lines through c, each twice arm long.
QPainterPath crossPath(const QPointF& c, double arm) {
    QPainterPath path;
    path.moveTo(c.x() - arm, c.y());
    path.lineTo(c.x() + arm, c.y());
    path.moveTo(c.x(), c.y() - arm);
    path.lineTo(c.x(), c.y() + arm);
    return path;
}

// Paints one entry onto a transparent image of its size. The glyphs are drawn in pixel coordinates
// with no scaling, so a smaller size would clip them.
QImage draw(const Art& art) {
    QImage image(art.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The centre of the pixel at point: (9, 9) becomes (9.5, 9.5), which lines thin strokes up
    // with the pixel grid.
    const QPointF c = art.point + QPointF(0.5, 0.5);
    switch (art.glyph) {
    case Glyph::Pointer:
        drawPointer(p, art.point);
        break;
    case Glyph::PlusPointer:
        drawPointer(p, art.point);
        // The plus covers 12.5 to 18.5 across and 16.5 to 22.5 down, to the lower right of the
        // arrow.
        strokeTwice(p, crossPath(QPointF(15.5, 19.5), 3));
        break;
    case Glyph::TextPointer: {
        drawPointer(p, art.point);
        // A text beam beside the arrow: a stem from 12 to 22 with a short bar at either end.
        QPainterPath beam;
        beam.moveTo(15.5, 12);
        beam.lineTo(15.5, 22);
        beam.moveTo(13, 12);
        beam.lineTo(18, 12);
        beam.moveTo(13, 22);
        beam.lineTo(18, 22);
        strokeTwice(p, beam);
        break;
    }
    case Glyph::FourArrows: {
        QPainterPath path = crossPath(c, 9);
        for (const QPointF& d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)}) {
            const QPointF end = c + 9 * d;
            // Swapping the coordinates of a unit step along an axis gives a step at right angles
            // to it. For d = (1, 0) side is (0, 1), so with c at (12.5, 13.5) the head runs from
            // (18.5, 16.5) through the tip (21.5, 13.5) to (18.5, 10.5).
            const QPointF side(d.y(), d.x());
            path.moveTo(end - 3 * d + 3 * side);
            path.lineTo(end);
            path.lineTo(end - 3 * d - 3 * side);
        }
        strokeTwice(p, path);
        break;
    }
    case Glyph::Cross:
        strokeTwice(p, crossPath(c, 6.5));
        if (!art.sign.isEmpty()) {
            QFont font;
            font.setPixelSize(9);
            font.setBold(true);
            p.setFont(font);
            p.setPen(Qt::black);
            // With c at (9.5, 9.5) the sign's box runs from 12.5 to 23.5 both ways, so it just
            // fits the 24 by 24 picture in the cross-hair's lower right quarter.
            p.drawText(QRectF(c.x() + 3, c.y() + 3, 11, 11), Qt::AlignCenter, art.sign);
        }
        break;
    case Glyph::Dots:
        strokeTwice(p, crossPath(c, 6.5));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // Nine squares of 2, set 3 apart. From c at (9.5, 9.5) they start at 13.5, 16.5 and 19.5,
        // and the last ends at 21.5.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.drawRect(QRectF(c.x() + 4 + 3 * i, c.y() + 4 + 3 * j, 2, 2));
        break;
    case Glyph::Crop: {
        // Two overlapping corner pieces that form the crop frame. From c at (12.5, 3.5) one turns
        // at (12.5, 7.5) and the other at (18.5, 17.5).
        QPainterPath path;
        path.moveTo(c.x() - 6, c.y() + 4);
        path.lineTo(c.x(), c.y() + 4);
        path.lineTo(c.x(), c.y() + 18);
        path.moveTo(c.x() + 6, c.y());
        path.lineTo(c.x() + 6, c.y() + 14);
        path.lineTo(c.x() - 8, c.y() + 14);
        strokeTwice(p, path);
        break;
    }
    case Glyph::Bucket: {
        QPainterPath path;
        path.addRect(QRectF(8, 6, 10, 10));
        // A line joins the working point at the lower left to the box's left edge.
        path.moveTo(c);
        path.lineTo(8, 14);
        strokeTwice(p, path);
        break;
    }
    case Glyph::Rotate: {
        QPainterPath path;
        path.arcMoveTo(QRectF(3, 4, 16, 16), 150);
        // Qt counts arc angles counter-clockwise from three o'clock, so a sweep of -260 runs
        // clockwise from the upper left and leaves a gap of 100 degrees. The short line then
        // starts at the working point.
        path.arcTo(QRectF(3, 4, 16, 16), 150, -260);
        path.moveTo(c);
        path.lineTo(c + QPointF(4, 4));
        strokeTwice(p, path);
        break;
    }
    case Glyph::Anchor:
        drawPointer(p, art.point);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // A small white square with a black edge, to the lower right of the arrow.
        p.drawRect(QRectF(12.5, 16.5, 5, 5));
        break;
    case Glyph::Circle:
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(QColor(255, 255, 255, 200));
        // The disc is slightly see-through, so the canvas shows faintly beneath it. With c at
        // (7.5, 8.5) it ends at 13.5, which leaves the right half of the 30 wide picture for the
        // step label.
        p.drawEllipse(c, 6, 6);
        strokeTwice(p, crossPath(c, 2));
        break;
    }
    return image;
}

// A tool picture: a rounded tile with the tool's sign.
QImage drawToolImage(const QString& name, const QSizeF& size) {
    static const QHash<QString, QString> signs = {
        {QStringLiteral("editor-arrowTool"), QStringLiteral("↗")},
        {QStringLiteral("editor-shapeTool"), QStringLiteral("□")},
        {QStringLiteral("editor-blurTool"), QStringLiteral("▦")},
        {QStringLiteral("editor-highlighterTool"), QStringLiteral("H")},
        {QStringLiteral("editor-moveTool"), QStringLiteral("✥")},
        {QStringLiteral("editor-calloutTool"), QStringLiteral("T")},
        {QStringLiteral("editor-textTool"), QStringLiteral("A")},
        {QStringLiteral("editor-stampTool"), QStringLiteral("★")},
        {QStringLiteral("editor-stepTool"), QStringLiteral("1")},
        {QStringLiteral("editor-freehandTool"), QStringLiteral("~")},
        {QStringLiteral("editor-eraserTool"), QStringLiteral("E")},
        {QStringLiteral("editor-paintTool"), QStringLiteral("F")},
        {QStringLiteral("editor-selectionTool"), QStringLiteral("⬚")},
        {QStringLiteral("editor-wand"), QStringLiteral("✦")},
    };
    // Unknown names and sizes below one pixel give a null image, and no painter is opened on an
    // empty one.
    if (!signs.contains(name) || size.width() < 1 || size.height() < 1)
        return {};
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn one unit in from each side so the outline isn't cut off: a 28 by 28 tile spans 1 to
    // 27.
    const QRectF rect = QRectF(QPointF(), size).adjusted(1, 1, -1, -1);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(rect, size.width() / 6, size.height() / 6);
    QFont font;
    // The sign takes about 60 percent of the height, 16 pixels for a tile of 28. The lower bound
    // of 1 matters for tiny tiles, because Qt needs a pixel size above zero.
    font.setPixelSize(std::max(1, int(size.height() * 0.6)));
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(rect, Qt::AlignCenter, signs.value(name));
    return image;
}

} // namespace

namespace ToolArtwork {

// Unknown names return before the cache is reached, so it only ever holds names from the table.
QImage imageNamed(const QString& name) {
    const auto it = artTable().constFind(name);
    if (it == artTable().constEnd())
        return {};
    // Keyed by name alone, which is enough because a table entry never changes while the program
    // runs.
    static QHash<QString, QImage> cache;
    auto cached = cache.constFind(name);
    if (cached == cache.constEnd())
        cached = cache.insert(name, draw(*it));
    return *cached;
}

// A themed image wins and is returned as it comes; the size asked for reaches only the drawn
// fallback.
QImage toolImageNamed(const QString& name, const QSizeF& size) {
    const QImage themed = KRKImage::themedImageWithName(name);
    if (!themed.isNull())
        return themed;
    return drawToolImage(name, size);
}

} // namespace ToolArtwork

namespace ToolCursors {

// A null picture gives the plain arrow, and the name and hot spot are dropped. Otherwise the hot
// spot's fractions are cut off, so 7.9 becomes 7.
CanvasCursor cursorFromImage(const QString& name, const QImage& image, const QPointF& hotSpot) {
    if (image.isNull())
        return CanvasCursor::arrow();
    return {name, QPoint(int(hotSpot.x()), int(hotSpot.y())), image};
}

CanvasCursor namedCursor(const QString& imageName, const QPointF& hotSpot) {
    return cursorFromImage(imageName, ToolArtwork::imageNamed(imageName), hotSpot);
}

CanvasCursor vectorSelectionToolCursor() {
    return namedCursor(QStringLiteral("ObjectSelectCursor"), {1, 2});
}

CanvasCursor stepToolCursor(const QString& nextLabel) {
    // The label goes onto a separate copy, so the cached picture stays blank for the next label.
    QImage image = ToolArtwork::imageNamed(QStringLiteral("StepCursor")).copy();
    if (!nextLabel.isEmpty()) {
        QPainter p(&image);
        QFont font;
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(Qt::black);
        // Along the bottom edge, starting 12 points in.
        p.drawText(QPointF(12, image.height()), nextLabel);
    }
    return cursorFromImage(QStringLiteral("StepCursor"), image, {7, 8});
}

CanvasCursor rotateKnobCursor() {
    return namedCursor(QStringLiteral("RotateCursor"), {1, 2});
}

CanvasCursor freeformPolygonCursor() {
    return namedCursor(QStringLiteral("ShapeCursorAnchorPoint"), {1, 2});
}

} // namespace ToolCursors

ToolCursorBuilder::ToolCursorBuilder(QString imageName, const QPointF& hotSpot)
    : m_imageName(std::move(imageName)), m_hotSpot(hotSpot) {}

QImage ToolCursorBuilder::buildCursorImage() const {
    return ToolArtwork::imageNamed(m_imageName);
}

// buildCursorImage is virtual, so a subclass supplies its own picture while the name and the
// current hot spot still come from here.
CanvasCursor ToolCursorBuilder::createCursor() const {
    return ToolCursors::cursorFromImage(m_imageName, buildCursorImage(), m_hotSpot);
}

// This and the factories below return a new builder on each call, so moving the hot spot of one
// doesn't affect another.
std::shared_ptr<ToolCursorBuilder> ToolCursorBuilder::precisionSelectCursor() {
    return std::make_shared<ToolCursorBuilder>(QStringLiteral("PrecisionSelectCursor"),
                                               QPointF(7, 8));
}

std::shared_ptr<ToolCursorBuilder> ToolCursorBuilder::cropCursor() {
    return std::make_shared<ToolCursorBuilder>(QStringLiteral("CropCursor"), QPointF(12, 3));
}

std::shared_ptr<ToolCursorBuilder> ToolCursorBuilder::fillCursor() {
    return std::make_shared<ToolCursorBuilder>(QStringLiteral("FillCursor"), QPointF(1, 17));
}

std::shared_ptr<ToolCursorBuilder> ToolCursorBuilder::blurCursor() {
    return std::make_shared<ToolCursorBuilder>(QStringLiteral("BlurCursor"), QPointF(7, 8));
}

std::shared_ptr<ToolCursorBuilder> ToolCursorBuilder::objectSelectCursor() {
    return std::make_shared<ToolCursorBuilder>(QStringLiteral("ObjectSelectCursor"), QPointF(1, 2));
}

// Wraps the tool in a block that asks for its picture at each build. The block holds a reference,
// so the tool must outlive the builder.
AssetToolCursorBuilder::AssetToolCursorBuilder(const QString& imageName, const QPointF& hotSpot,
                                               const BaseTool& tool)
    : AssetToolCursorBuilder(
          imageName, [&tool](const QSizeF& size) { return tool.dynamicToolImageWithSize(size); },
          hotSpot) {}

AssetToolCursorBuilder::AssetToolCursorBuilder(const QString& imageName, ToolImageBlock block,
                                               const QPointF& hotSpot)
    : ToolCursorBuilder(imageName, hotSpot), m_toolImageBlock(std::move(block)) {
    // Runs once the base class has the name and hot spot, because the layout needs both.
    layOut();
}

// Fixes the sizes and moves the hot spot into the composite picture. It must run only once, since
// a second call would move the hot spot down again. A later setHotSpot isn't adjusted and has to
// be given in composite coordinates.
void AssetToolCursorBuilder::layOut() {
    m_toolImageSize = QSizeF(28, 28);
    // Calls the base version by name: the override would give the composite, whose size is only
    // being worked out here.
    const QImage base = ToolCursorBuilder::buildCursorImage();
    m_baseSize = base.isNull() ? QSizeF(0, 0) : QSizeF(base.size());
    // The two pictures meet corner to corner. A 15 by 17 base gives 43 by 45, and a hot spot of
    // (7, 8) becomes (7, 36), as 45 - 17 = 28 is added to y.
    m_totalCursorSize = QSizeF(28 + m_baseSize.width(), 28 + m_baseSize.height());
    // The base image sits at the bottom: the hot spot moves down with it.
    setHotSpot(
        QPointF(hotSpot().x(), hotSpot().y() + m_totalCursorSize.height() - m_baseSize.height()));
}

// Puts the composite together from the sizes layOut stored. Without a block the result is a
// transparent image of full size, which is not null and so doesn't turn into the arrow.
QImage AssetToolCursorBuilder::buildCursorImage() const {
    QImage image(m_totalCursorSize.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!m_toolImageBlock)
        return image;
    QPainter p(&image);
    // Top-left origin here: the tool picture at the top right, the base image at the bottom
    // left, drawn over the picture where they meet.
    const QImage toolImage = m_toolImageBlock(m_toolImageSize);
    // The target rectangle scales whatever the block returns to 28 by 28. A null picture leaves
    // the corner empty and the base is still drawn.
    if (!toolImage.isNull())
        p.drawImage(QRectF(QPointF(m_baseSize.width(), 0), m_toolImageSize), toolImage);
    const QImage base = ToolCursorBuilder::buildCursorImage();
    if (!base.isNull())
        p.drawImage(QRectF(QPointF(0, m_toolImageSize.height()), m_baseSize), base);
    return image;
}

// The result keeps only a reference to the tool, so it must not be used after the tool is
// destroyed.
std::shared_ptr<AssetToolCursorBuilder>
AssetToolCursorBuilder::cursorBuilderForTool(const BaseTool& tool) {
    return std::make_shared<AssetToolCursorBuilder>(QStringLiteral("PrecisionSelectCursor"),
                                                    QPointF(7, 8), tool);
}
