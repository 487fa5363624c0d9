/*
 * Turns a picture name into a QImage in the requested colour. A themed resource is tinted and
 * returned if there is one; otherwise the name is looked up in a fixed table, whose entry selects
 * a text character, a named path or one of a few shapes drawn in place. All of that drawing uses a
 * 24-unit grid that the painter scales to the requested size. Two further maps turn a tool type
 * number into a picture name, which can be passed on to imageNamed(), and into a short label. The
 * tables are built on first use and are not changed afterwards.
 */
#include "QuorbitEditor/App/ToolbarArtwork.h"

#include "Libraries/KorvaneKit/KRKImage.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace ToolbarArtwork {

namespace {

// What each picture draws, on a 24 × 24 grid.
enum class Glyph { Text, Library, Back, Capture, Path };

// The meaning of text depends on glyph: for Glyph::Text it is the character to draw, for
// Glyph::Path the name that pathNamed() looks for. The other glyphs leave it empty and do not read
// it.
struct Art {
    Glyph glyph;
    QString text;
};

// The table is a function-local static, so it is built on the first call and stays in place, which
// keeps the iterator that imageNamed() takes from it valid. The "-light" names carry the same
// characters as their plain partners, since the colour comes from the caller and not from the
// table.
const QHash<QString, Art>& artTable() {
    static const QHash<QString, Art> table = {
        {QStringLiteral("editor-libraryIcon"), {Glyph::Library, {}}},
        {QStringLiteral("editor-libraryBack"), {Glyph::Back, {}}},
        {QStringLiteral("editor-captureIcon"), {Glyph::Capture, {}}},
        {QStringLiteral("editor-shareHistory"), {Glyph::Text, QStringLiteral("⟲")}},
        {QStringLiteral("editor-toolbarNewImage"), {Glyph::Text, QStringLiteral("+")}},
        {QStringLiteral("editor-toolbarDeleteObject"), {Glyph::Text, QStringLiteral("×")}},
        {QStringLiteral("editor-effectBorder"), {Glyph::Text, QStringLiteral("▣")}},
        {QStringLiteral("editor-effectBorder-light"), {Glyph::Text, QStringLiteral("▣")}},
        {QStringLiteral("editor-effectEdges"), {Glyph::Text, QStringLiteral("▚")}},
        {QStringLiteral("editor-effectEdges-light"), {Glyph::Text, QStringLiteral("▚")}},
        {QStringLiteral("editor-effectFilters"), {Glyph::Text, QStringLiteral("◑")}},
        {QStringLiteral("editor-effectFilters-light"), {Glyph::Text, QStringLiteral("◑")}},
        {QStringLiteral("editor-effectFade"), {Glyph::Text, QStringLiteral("◧")}},
        {QStringLiteral("editor-effectFade-light"), {Glyph::Text, QStringLiteral("◧")}},
        {QStringLiteral("editor-effectReflection"), {Glyph::Text, QStringLiteral("◒")}},
        {QStringLiteral("editor-effectReflection-light"), {Glyph::Text, QStringLiteral("◒")}},
        {QStringLiteral("editor-effectPerspective"), {Glyph::Text, QStringLiteral("▰")}},
        {QStringLiteral("editor-effectPerspective-light"), {Glyph::Text, QStringLiteral("▰")}},
        {QStringLiteral("editor-effectCaptureInfo"), {Glyph::Text, QStringLiteral("▬")}},
        {QStringLiteral("editor-effectCaptureInfo-light"), {Glyph::Text, QStringLiteral("▬")}},
        {QStringLiteral("editor-effectShadow"), {Glyph::Text, QStringLiteral("◪")}},
        {QStringLiteral("editor-effectShadow-light"), {Glyph::Text, QStringLiteral("◪")}},
        {QStringLiteral("editor-toolbarDuplicate"), {Glyph::Text, QStringLiteral("⧉")}},
        {QStringLiteral("editor-toolbarFlattenAll"), {Glyph::Text, QStringLiteral("▭")}},
        {QStringLiteral("editor-toolbarNewFromClipboard"), {Glyph::Text, QStringLiteral("⎘")}},
        {QStringLiteral("editor-toolbarOpen"), {Glyph::Text, QStringLiteral("↥")}},
        {QStringLiteral("editor-toolbarPageSetup"), {Glyph::Text, QStringLiteral("▯")}},
        {QStringLiteral("editor-toolbarRotateImage"), {Glyph::Text, QStringLiteral("↻")}},
        {QStringLiteral("editor-toolbarSave"), {Glyph::Text, QStringLiteral("↧")}},
        {QStringLiteral("editor-toolbarSaveAs"), {Glyph::Text, QStringLiteral("⇩")}},
        {QStringLiteral("editor-toolbarPrint"), {Glyph::Text, QStringLiteral("P")}},
        {QStringLiteral("editor-toolbarTrash"), {Glyph::Text, QStringLiteral("⌫")}},
        {QStringLiteral("editor-toolbarTrim"), {Glyph::Text, QStringLiteral("⌗")}},
        {QStringLiteral("editor-toolbarUndo"), {Glyph::Text, QStringLiteral("↶")}},
        {QStringLiteral("editor-toolbarRedo"), {Glyph::Text, QStringLiteral("↷")}},
        {QStringLiteral("editor-toolbarGrabText"), {Glyph::Text, QStringLiteral("¶")}},
        {QStringLiteral("editor-favoritesTool"), {Glyph::Path, QStringLiteral("heart")}},
        {QStringLiteral("editor-arrowTool"), {Glyph::Path, QStringLiteral("arrow")}},
        {QStringLiteral("editor-textTool"), {Glyph::Path, QStringLiteral("text")}},
        {QStringLiteral("editor-calloutTool"), {Glyph::Text, QStringLiteral("❝")}},
        {QStringLiteral("editor-shapeTool"), {Glyph::Path, QStringLiteral("shape")}},
        {QStringLiteral("editor-paintTool"), {Glyph::Path, QStringLiteral("bucket")}},
        {QStringLiteral("editor-stampTool"), {Glyph::Path, QStringLiteral("star")}},
        {QStringLiteral("editor-selectionTool"), {Glyph::Path, QStringLiteral("selection")}},
        {QStringLiteral("editor-blurTool"), {Glyph::Path, QStringLiteral("blur")}},
        {QStringLiteral("editor-simplifyTool"), {Glyph::Text, QStringLiteral("◧")}},
        {QStringLiteral("editor-magicWandTool"), {Glyph::Text, QStringLiteral("✦")}},
        {QStringLiteral("editor-cropTool"), {Glyph::Path, QStringLiteral("crop")}},
        {QStringLiteral("editor-cutOutTool"), {Glyph::Text, QStringLiteral("✂")}},
        {QStringLiteral("editor-freehandTool"), {Glyph::Path, QStringLiteral("wave")}},
        {QStringLiteral("editor-highlighterTool"), {Glyph::Path, QStringLiteral("marker")}},
        {QStringLiteral("editor-stepTool"), {Glyph::Path, QStringLiteral("step")}},
        {QStringLiteral("editor-eraserTool"), {Glyph::Path, QStringLiteral("eraser")}},
        {QStringLiteral("editor-moveTool"), {Glyph::Path, QStringLiteral("move")}},
        {QStringLiteral("editor-magnifyTool"), {Glyph::Path, QStringLiteral("magnify")}},
        {QStringLiteral("editor-bottomZoom"), {Glyph::Path, QStringLiteral("magnify")}},
        {QStringLiteral("editor-bottomResize"), {Glyph::Path, QStringLiteral("resize")}},
    };
    return table;
}

// Returns the outline in grid units, to be stroked and not filled, so open lines are fine. A name
// that matches no branch gives an empty path: a misspelt table entry would show as a fully
// transparent picture, not as a null image.
QPainterPath pathNamed(const QString& name) {
    QPainterPath path;
    if (name == QLatin1String("arrow")) {
        path.moveTo(5, 19);
        path.lineTo(18, 6);
        // moveTo() starts a new stroke without joining it to the shaft; the head is the corner
        // from (10, 6) over the tip (18, 6) to (18, 14).
        path.moveTo(10, 6);
        path.lineTo(18, 6);
        path.lineTo(18, 14);
    } else if (name == QLatin1String("shape")) {
        path.addRoundedRect(QRectF(4, 6, 16, 12), 2, 2);
    } else if (name == QLatin1String("selection")) {
        path.addRect(QRectF(4, 5, 16, 14));
    } else if (name == QLatin1String("crop")) {
        // Two right angles that overlap: one has its corner at (7, 17), the other at (17, 7), and
        // their arms cross at (7, 7) and (17, 17).
        path.moveTo(7, 3);
        path.lineTo(7, 17);
        path.lineTo(21, 17);
        path.moveTo(3, 7);
        path.lineTo(17, 7);
        path.lineTo(17, 21);
    } else if (name == QLatin1String("heart")) {
        path.moveTo(12, 20);
        // The four curves mirror each other about x = 12, so control points come in pairs that add
        // up to 24, such as 2 and 22 or 10 and 14. Change both of a pair, or the heart turns
        // lopsided.
        path.cubicTo(2, 13, 3, 5, 8, 5);
        path.cubicTo(10, 5, 12, 7, 12, 8);
        path.cubicTo(12, 7, 14, 5, 16, 5);
        path.cubicTo(21, 5, 22, 13, 12, 20);
    } else if (name == QLatin1String("text")) {
        path.moveTo(5, 20);
        path.lineTo(12, 4);
        path.lineTo(19, 20);
        path.moveTo(8, 14);
        path.lineTo(16, 14);
    } else if (name == QLatin1String("bucket")) {
        path.moveTo(5, 10);
        path.lineTo(12, 3);
        path.lineTo(19, 10);
        path.lineTo(12, 17);
        // Closing joins (12, 17) back to (5, 10); the short line to the right is then a stroke of
        // its own.
        path.closeSubpath();
        path.moveTo(19, 13);
        path.lineTo(19, 20);
    } else if (name == QLatin1String("star")) {
        // Ten corners, 36 degrees apart, alternate between radius 9 for the tips and 4 for the
        // notches. The angle starts at -90 degrees, which is straight up because y grows
        // downwards: i = 0 gives (12, 4) and i = 5 the lower notch at (12, 17). The centre is at y
        // = 13 because the two lower tips reach only to about 20.3, so the star looks centred
        // between 4 and 20.3.
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 4 : 9;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF p(12 + r * std::cos(a), 13 + r * std::sin(a));
            // The first corner must be a moveTo(), otherwise a line would run in from the path's
            // origin at (0, 0).
            i ? path.lineTo(p) : path.moveTo(p);
        }
        path.closeSubpath();
    } else if (name == QLatin1String("wave")) {
        path.moveTo(3, 16);
        path.cubicTo(7, 4, 10, 4, 12, 12);
        path.cubicTo(14, 20, 17, 20, 21, 8);
    } else if (name == QLatin1String("eraser")) {
        path.moveTo(4, 15);
        path.lineTo(13, 6);
        path.lineTo(20, 13);
        path.lineTo(13, 20);
        path.lineTo(9, 20);
        path.closeSubpath();
        // Both ends of this line lie on the edges of the body, so it splits the eraser into two
        // parts without sticking out.
        path.moveTo(8, 11);
        path.lineTo(15, 18);
    } else if (name == QLatin1String("move")) {
        path.moveTo(12, 3);
        path.lineTo(12, 21);
        path.moveTo(3, 12);
        path.lineTo(21, 12);
        path.moveTo(9, 6);
        path.lineTo(12, 3);
        path.lineTo(15, 6);
        path.moveTo(9, 18);
        path.lineTo(12, 21);
        path.lineTo(15, 18);
    } else if (name == QLatin1String("marker")) {
        path.addRect(QRectF(4, 9, 16, 6));
        path.moveTo(4, 19);
        path.lineTo(20, 19);
    } else if (name == QLatin1String("step")) {
        path.addEllipse(QRectF(4, 4, 16, 16));
        path.moveTo(10, 9);
        path.lineTo(12, 7);
        path.lineTo(12, 17);
    } else if (name == QLatin1String("blur")) {
        // A checkerboard: of the nine cells, the five with an even i + j are drawn. Cells are 4
        // wide at a pitch of 6, so they start at 4, 10 and 16 and end at 20, which leaves the same
        // margin of 4 on both sides.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if ((i + j) % 2 == 0)
                    path.addRect(QRectF(4 + i * 6, 4 + j * 6, 4, 4));
    } else if (name == QLatin1String("resize")) {
        path.addRect(QRectF(4, 10, 10, 10));
        path.moveTo(11, 4);
        path.lineTo(20, 4);
        path.lineTo(20, 13);
        path.moveTo(20, 4);
        path.lineTo(14, 10);
    } else if (name == QLatin1String("magnify")) {
        path.addEllipse(QRectF(4, 4, 12, 12));
        // The lens has its centre at (10, 10) and radius 6, so its rim crosses the diagonal near
        // 14.24. The handle starts just beyond that, and the width of the pen closes the gap.
        path.moveTo(14.5, 14.5);
        path.lineTo(20, 20);
    }
    return path;
}

} // namespace

QImage imageNamed(const QString& name, int size, const QColor& colour) {
    // On this path the size argument plays no part: only the picture and the colour are handed on,
    // so a caller that needs exact pixels must not rely on size for themed images.
    const QImage themed = KRKImage::themedImageWithName(name);
    if (!themed.isNull())
        return KRKImage::imageTintedWithColor(themed, colour);
    const auto it = artTable().constFind(name);
    // A size below 1 is turned away here together with unknown names, since a painter cannot work
    // on an image without pixels. Callers have to expect a null image for either reason.
    if (it == artTable().constEnd() || size < 1)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it has to be cleared before anything is drawn
    // over it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // No brush is set, so the rectangles, ellipses and paths below are drawn as outlines and their
    // insides stay transparent.
    p.setPen(pen);
    switch (it->glyph) {
    case Glyph::Text: {
        QFont font;
        // This is 17 of the 24 grid units, not of the final pixels; at size 48 the character is 34
        // pixels high by font size.
        font.setPixelSize(17);
        p.setFont(font);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, it->text);
        break;
    }
    case Glyph::Library:
        // Four squares of side 7 start at 4 and 13, which leaves a gap of 2 between them before
        // the pen's width is taken off.
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawRect(QRectF(4 + i * 9, 4 + j * 9, 7, 7));
        break;
    case Glyph::Back: {
        QPainterPath path;
        path.moveTo(14, 5);
        path.lineTo(7, 12);
        path.lineTo(14, 19);
        p.drawPath(path);
        break;
    }
    case Glyph::Capture:
        p.drawRoundedRect(QRectF(3, 7, 18, 13), 2, 2);
        p.drawEllipse(QRectF(8.5, 9.5, 7, 7));
        // The three lines form a raised part on the body's top edge: they leave it at (8, 7), run
        // along y = 4 and return to it at (16, 7).
        p.drawLine(QPointF(8, 7), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(14, 4));
        p.drawLine(QPointF(14, 4), QPointF(16, 7));
        break;
    case Glyph::Path:
        p.drawPath(pathNamed(it->text));
        break;
    }
    return image;
}

// A type without an entry gives a default-constructed string. Type 0 is a real key, so 0 cannot
// serve as a mark for "no tool". The keys are the same 19 types as in toolShortName() and in
// ToolbarItemFactory::imageEditorToolTypes(); a new type has to be added to all three, and its
// picture to artTable() unless a themed image exists.
QString toolImageName(qint64 toolType) {
    static const QHash<qint64, QString> names = {
        {20, QStringLiteral("editor-favoritesTool")},  {2, QStringLiteral("editor-arrowTool")},
        {16, QStringLiteral("editor-textTool")},       {1, QStringLiteral("editor-calloutTool")},
        {9, QStringLiteral("editor-shapeTool")},       {10, QStringLiteral("editor-paintTool")},
        {3, QStringLiteral("editor-stampTool")},       {0, QStringLiteral("editor-selectionTool")},
        {7, QStringLiteral("editor-blurTool")},        {19, QStringLiteral("editor-simplifyTool")},
        {18, QStringLiteral("editor-magicWandTool")},  {12, QStringLiteral("editor-cropTool")},
        {15, QStringLiteral("editor-cutOutTool")},     {4, QStringLiteral("editor-freehandTool")},
        {5, QStringLiteral("editor-highlighterTool")}, {8, QStringLiteral("editor-stepTool")},
        {11, QStringLiteral("editor-eraserTool")},     {6, QStringLiteral("editor-moveTool")},
        {17, QStringLiteral("editor-magnifyTool")},
    };
    return names.value(toolType);
}

// These labels are kept apart from the picture names and need not resemble them: type 4 has the
// picture "editor-freehandTool" but is called "Pen", and type 10 has "editor-paintTool" but is
// called "Fill".
QString toolShortName(qint64 toolType) {
    static const QHash<qint64, QString> names = {
        {20, QStringLiteral("Favorites")},  {2, QStringLiteral("Arrow")},
        {16, QStringLiteral("Text")},       {1, QStringLiteral("Callout")},
        {9, QStringLiteral("Shape")},       {10, QStringLiteral("Fill")},
        {3, QStringLiteral("Stamp")},       {0, QStringLiteral("Selection")},
        {7, QStringLiteral("Blur")},        {19, QStringLiteral("Simplify")},
        {18, QStringLiteral("Magic Wand")}, {12, QStringLiteral("Crop")},
        {15, QStringLiteral("Cut Out")},    {4, QStringLiteral("Pen")},
        {5, QStringLiteral("Highlighter")}, {8, QStringLiteral("Step")},
        {11, QStringLiteral("Eraser")},     {6, QStringLiteral("Move")},
        {17, QStringLiteral("Magnify")},
    };
    return names.value(toolType);
}

QColor lightThemeTextColor() {
    return QColor(38, 38, 38);
}

} // namespace ToolbarArtwork
