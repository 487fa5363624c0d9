#pragma once

#include "Platform/Graphics/AttributedString.h"
#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Shadow.h"
#include "QuorbitEditor/Annotations/GraphicDrawerBase.h"

#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QTransform>

#include <optional>

class QTextDocument;
class TextGraphicBase;

// Draws a text-bearing object: its body (none here; the callout's drawer draws body and
// tails) as one layer with the object's opacity and shadow, clipped to its dirty area when
// unrotated, then its text upright in its text rectangle, then the grey frame that shows an
// invisible object while it is moved. The text is drawn in two passes: each glyph's outline
// stroked at twice the outline width, then the glyphs filled on top, so that half of the
// outline shows outside the letters; text with a shadow casts it as one image. Turned text
// being edited in place is drawn only when rendering for output (the editor shows it upright
// meanwhile); unrotated text is drawn under the editor's caret.
class TextGraphicDrawerBase : public GraphicDrawerBase {
public:
    QString drawerClassName() const override;
    void drawWithContextInfo(const QVariantMap& contextInfo) override;
    // Nothing: a text object has no body.
    virtual void drawGraphic(TextGraphicBase& graphic);
    // The object's text into the current context.
    static void drawText(const TextGraphicBase& graphic);
    // The object's box; the zero rectangle without an object.
    virtual QRectF boundsOfGraphic(const TextGraphicBase& graphic) const;
    virtual void scaleGraphic(TextGraphicBase& graphic, double sx, double sy);
    // Every glyph outline of a laid-out document, in its own y-down coordinates.
    static QPainterPath glyphOutlines(QTextDocument& document);

    // One glyph where the layout put it, in the document's y-down coordinates.
    struct PlacedGlyph {
        QRawFont font;
        quint32 index = 0;
        QPointF position;
    };
    // The glyphs of one run of equal outline attributes on one line, outlined together.
    struct StrokeBatch {
        QList<PlacedGlyph> glyphs;
        Platform::Color color;
        // Of the line drawn: twice the outline width, so that half shows outside the letters.
        double lineWidth = 0;
        std::optional<Platform::Shadow> shadow;
    };
    // The outline pass of a text laid out in `document` (made from `text`): a batch for every
    // run with an outline width other than 0, split at line ends. The outline colour carries
    // the object's opacity already; a clear outline under a shadow is drawn at half strength
    // with a 2-point line, so that the shadow stays visible. None at opacity 0.
    static QList<StrokeBatch> strokeBatches(QTextDocument& document,
                                            const Platform::AttributedString& text, double opacity);
    // The area a batch's line covers, from outlines kept per font, glyph and width (stroking
    // glyph curves is the costly part of drawing outlined text).
    static QPainterPath strokedOutline(const StrokeBatch& batch);
    // The same area in parts whose device pixels under `toDevice` lie apart (most often the
    // words of the batch): filled one after another they give exactly the pixels of the
    // whole area filled once, and the raster engine fills a small part much faster than a
    // line's worth of glyphs in one path.
    static QList<QPainterPath> strokedOutlineParts(const StrokeBatch& batch,
                                                   const QTransform& toDevice);
};
