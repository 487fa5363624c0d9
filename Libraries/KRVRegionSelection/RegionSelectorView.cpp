/*
 * Draws the selection overlay of one screen as a tree of layers under m_root and answers which
 * handle zone or button lies at a point. Setters alter layer fields and then call changed, which
 * gathers them into one comparison with the last painted state and reports just the differing
 * region through m_changed. Coordinates are points with y growing upward, flipped when the dirty
 * region is reported. setFullScreenImage supplies the picture and the scale that the selection,
 * magnifier and size labels are computed from, so it belongs before them. m_isMouseDown, set by
 * mouseDown and mouseUp, decides the stacking and whether buttons, zones and snap grid may change.
 */
#include "Libraries/KRVRegionSelection/RegionSelectorView.h"

#include "Libraries/KRVRegionSelection/VideoHelpers.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"

#include <QFontMetricsF>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const QString kTable = QStringLiteral("KRVRegionSelection");

QPainterPath rectPath(const QRectF& r) {
    QPainterPath p;
    p.addRect(r);
    return p;
}

QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(alpha);
    return c;
}

} // namespace

// Each member pointer to a layer refers into the tree that m_root owns, so it is valid until that
// layer is removed from its parent. Optional parts stay null when the options leave them out, and
// the methods that use them check for that.
RegionSelectorView::RegionSelectorView(const QRectF& frame, CaptureOptionsRef options,
                                       Platform::Clock& clock)
    : m_options(std::move(options)), m_clock(clock), m_animator(clock) {
    m_root.frame = QRectF(QPointF(0, 0), frame.size());
    m_lineWidth = m_options->selectionLineWidth;
    const QColor selectionColor = m_options->selectionColor;

    m_background = m_root.add(QStringLiteral("background"));
    // Stacking under the root: background 0, selection and its outline 1, cursor 2, buttons and
    // their tips 3, handles and crosshair 5, aspect guide 6. During a press the selection rises to
    // 4 and the cursor to 7.
    m_background->z = 0;
    m_background->frame = m_root.frame;

    m_selection = m_root.add(QStringLiteral("selectionName"));
    m_selection->z = 1;
    // Clips the ready panel, which is a child of this layer, to the selection.
    m_selection->masksToBounds = true;
    m_selection->frame = QRectF();

    m_marching = m_root.add(QStringLiteral("marching"));
    m_marching->z = 1;
    m_marching->strokeColor = selectionColor;
    m_marching->lineWidth = m_lineWidth;
    m_marching->dashPattern = {8, 8};
    m_marching->hidden = true;

    m_handles = m_root.add(QStringLiteral("handles"));
    m_handles->z = 5;
    m_handles->hidden = true;
    for (int i = 0; i < 9; ++i) {
        // The grid has three rows of three, and 4 is its centre, which gets no handle. The number
        // in the name matters: setSelectionRect reads it back to place the handle.
        if (i == 4)
            continue;
        Layer* handle = m_handles->add(QStringLiteral("handle-%1").arg(i));
        // Inset by 1, so that the outline of width 2, centred on this path, ends exactly at the
        // edge of the layer.
        handle->path = rectPath(QRectF(1, 1, kHandleSize - 2, kHandleSize - 2));
        handle->fillColor = Qt::white;
        handle->strokeColor = selectionColor;
        handle->lineWidth = 2;
    }

    m_crosshair = m_root.add(QStringLiteral("crosshair"));
    m_crosshair->z = 5;
    // Covers the whole root, so its children use the same coordinates as the pointer.
    m_crosshair->frame = m_root.frame;
    m_horizontalLine = m_crosshair->add(QStringLiteral("crosshair-horizontal"));
    m_verticalLine = m_crosshair->add(QStringLiteral("crosshair-vertical"));
    for (Layer* line : {m_horizontalLine, m_verticalLine}) {
        line->frame = m_root.frame;
        line->strokeColor = m_options->crosshairColor;
        line->lineWidth = 1;
        line->dashPattern = {4, 4};
    }

    m_magnifier = m_crosshair->add(QStringLiteral("magnifier"));
    m_magnifier->frame = QRectF(0, 0, kMagnifierWidth, kMagnifierHeight);
    m_magnifierContent = m_magnifier->add(QStringLiteral("magnifier-content"));
    m_magnifierContent->frame = QRectF(2, 20, 100, 100);
    // A 20 point wide piece of the screen is shown 100 points wide, five times enlarged; without
    // smoothing the single pixels stay recognisable as squares.
    m_magnifierContent->smoothContents = false;
    m_magnifierContent->masksToBounds = true;
    Layer* ring = m_magnifier->add(QStringLiteral("magnifier-frame"));
    ring->frame = QRectF(0, 0, kMagnifierWidth, kMagnifierHeight);
    {
        QPainterPath p;
        p.addRect(QRectF(2, 20, 100, 100));
        ring->path = p;
        ring->strokeColor = Qt::white;
        ring->lineWidth = 2;
    }
    m_magnifierLabel = m_magnifier->add(QStringLiteral("magnifier-label"));
    m_magnifierLabel->frame = QRectF(2, 0, 100, 18);
    m_magnifierLabel->backgroundColor = withAlpha(Qt::black, 0.75);
    m_magnifierLabel->text = Platform::tr(kTable, QStringLiteral("{0000, 0000}"));
    m_magnifierLabel->font.setPixelSize(11);

    m_regionTip = m_crosshair->add(QStringLiteral("region-tip"));
    m_regionTip->text =
        Platform::tr(kTable, QStringLiteral("Click, hold, and drag to select region"));
    m_regionTip->font.setPixelSize(13);
    m_regionTip->backgroundColor = withAlpha(Qt::black, 0.75);
    {
        QFontMetricsF metrics(m_regionTip->font);
        // The text's extent plus 20 in each direction, cut to whole points: an advance of 211.6
        // gives a width of 231.
        m_regionTip->frame =
            QRectF(0, 0, std::trunc(metrics.horizontalAdvance(m_regionTip->text) + 20),
                   std::trunc(metrics.height() + 20));
    }

    m_aspect = m_root.add(QStringLiteral("aspect-guide"));
    m_aspect->z = 6;
    m_aspect->hidden = true;
    m_aspect->strokeColor = selectionColor;
    m_aspect->lineWidth = m_lineWidth;
    m_aspect->frame = QRectF(1, 1, 1, 1);
    m_aspectLabel = m_aspect->add(QStringLiteral("aspect-label"));
    m_aspectLabel->text = Platform::tr(kTable, QStringLiteral("0000, 0000"));
    m_aspectLabel->textColor = selectionColor;
    m_aspectLabel->font.setPixelSize(12);
    m_aspectLabel->backgroundColor = withAlpha(Qt::black, 0.6);

    // With automatic recording the panel is not built at all, and placeReadyPanel and
    // showReadyLayer then return early.
    if (m_options->showReadyToRecordView && !m_options->autoStartVideoRecording)
        buildReadyPanel();
    if (m_options->showFullScreenButton) {
        m_fullScreenButton = m_root.add(QStringLiteral("fullscreen-button"));
        m_fullScreenButton->z = 3;
        m_fullScreenButton->hidden = true;
        m_fullScreenButton->backgroundColor =
            withAlpha(QColor(30, 30, 30), 0.85); // stands in for the pill artwork
        m_fullScreenButton->textColor = Qt::white;
        m_fullScreenButton->font.setPixelSize(16);
    }
    if (m_options->showScrollButtons) {
        // The order has to match m_scrollButtons and the calls in pressButtonAtPoint: 0 vertical,
        // 1 horizontal, 2 both.
        const char* tips[3] = {"Capture Vertical Scrolling Area",
                               "Capture Horizontal Scrolling Area",
                               "Capture Entire Scrolling Area"};
        for (int i = 0; i < 3; ++i) {
            Layer* tip = m_root.add(QStringLiteral("scroll-tip-%1").arg(i));
            tip->text = Platform::tr(kTable, QString::fromLatin1(tips[i]));
            tip->font.setPixelSize(18);
            tip->backgroundColor = withAlpha(Qt::black, 0.75);
            tip->z = 3;
            tip->hidden = true;
            QFontMetricsF metrics(tip->font);
            tip->frame = QRectF(0, 0, std::trunc(metrics.horizontalAdvance(tip->text) + 20),
                                std::trunc(metrics.height() + 20));
            m_scrollTips[size_t(i)] = tip;
        }
    }

    reset();
}

RegionSelectorView::~RegionSelectorView() {
    // The timer and the animations call back into this object, so they are stopped before its
    // members go.
    m_diffTimer.cancel();
    m_animator.stopAll();
}

// Flattens the tree into one entry for each layer below the root, with bounds already in view
// coordinates. A hidden or fully faded layer still gets an entry, but an empty one; against its
// last visible state that counts as a change, and its old area is repainted.
void RegionSelectorView::collectPainted(const Layer* layer, QPointF origin, qreal opacity,
                                        std::vector<std::pair<const Layer*, Painted>>& out) const {
    // What a layer looks like depends on its ancestors' opacity too: a fading magnifier
    // repaints its content and label although they themselves did not change.
    opacity = layer->hidden ? 0 : opacity * layer->opacity;
    const bool visible = opacity > 0;
    const QPointF at = origin + layer->frame.topLeft();
    if (layer != &m_root) {
        Painted p;
        if (visible) {
            const QRectF box(QPointF(0, 0), layer->frame.size());
            QVector<QRectF> own;
            if (!layer->contents.isNull() || !layer->plainText().isEmpty() ||
                layer->backgroundColor.alpha() > 0)
                own << box;
            if (!layer->path.isEmpty()) {
                // A stroke reaches half its width beyond the path; the full width plus 1 also
                // covers smoothed edges. A line of width 2 is grown by 3 on each side.
                const qreal grow = layer->lineWidth + 1;
                if (layer->fillColor.alpha() > 0) {
                    own << layer->path.boundingRect().adjusted(-grow, -grow, grow, grow);
                } else {
                    // An outline repaints along its lines only: a border round the whole
                    // screen is four thin strips, not the screen.
                    QPointF last;
                    for (int i = 0; i < layer->path.elementCount(); ++i) {
                        const QPainterPath::Element e = layer->path.elementAt(i);
                        const QPointF point(e.x, e.y);
                        if (e.type == QPainterPath::LineToElement)
                            own << QRectF(last, point)
                                       .normalized()
                                       .adjusted(-grow, -grow, grow, grow);
                        else if (e.type != QPainterPath::MoveToElement) {
                            // A curve does not run along the straight line between its points, so
                            // strips would miss it; the box of the whole path is taken instead.
                            own = {layer->path.boundingRect().adjusted(-grow, -grow, grow, grow)};
                            break;
                        }
                        last = point;
                    }
                }
            }
            for (QRectF& r : own) {
                // Clipping works in the layer's own coordinates, so it has to come before the move
                // into view coordinates.
                if (layer->masksToBounds)
                    r = r.intersected(box);
                r.translate(at);
            }
            p.bounds = own;
            p.frame = layer->frame;
            p.contentsRect = layer->contentsRect;
            p.opacity = opacity;
            p.dashPhase = layer->dashPhase;
            p.z = layer->z;
            p.lineWidth = layer->lineWidth;
            p.text = layer->plainText();
            // The colours join the compared text, because a line can change colour while its words
            // stay the same.
            for (const auto& run : layer->runs)
                p.text += run.color.name(QColor::HexArgb);
            // Identifies the picture without comparing pixels; a QImage that is replaced or
            // altered gets a new key.
            p.contentsKey = layer->contents.cacheKey();
        }
        out.emplace_back(layer, p);
    }
    for (const auto& sub : layer->sublayers())
        collectPainted(sub.get(), layer == &m_root ? QPointF(0, 0) : at, opacity, out);
}

void RegionSelectorView::changed() {
    // One comparison per turn of the event loop, however many layers a poll touched.
    if (!m_diffTimer.isActive())
        m_diffTimer = m_clock.schedule(std::chrono::milliseconds(0), [this] { diffAndReport(); });
}

void RegionSelectorView::diffAndReport() {
    std::vector<std::pair<const Layer*, Painted>> now;
    now.reserve(m_painted.size() + 4);
    collectPainted(&m_root, QPointF(0, 0), 1, now);
    const qreal height = m_root.frame.height();
    // Flips a y-up rectangle into window coordinates and widens it to whole pixels. In a view 800
    // high, a rectangle at y 100 with height 50 ends at 150 and so starts 650 from the top.
    auto toWindow = [height](const QRectF& r) {
        return QRectF(r.x(), height - r.bottom(), r.width(), r.height()).toAlignedRect();
    };
    QRegion dirty;
    // Set when a new screen picture arrives. The state is still collected above, so that the next
    // comparison has something to start from.
    if (m_everythingDirty) {
        dirty = QRegion(toWindow(m_root.frame));
        m_everythingDirty = false;
    } else {
        // Layers are compared by identity: a removed or added one repaints where it was or is.
        auto find = [](const std::vector<std::pair<const Layer*, Painted>>& list,
                       const Layer* layer) -> const Painted* {
            for (const auto& entry : list)
                if (entry.first == layer)
                    return &entry.second;
            return nullptr;
        };
        for (const auto& [layer, painted] : now) {
            const Painted* before = find(m_painted, layer);
            if (before && *before == painted)
                continue;
            // The old place has to be repainted as well as the new one, or a moved layer would
            // leave its picture behind.
            if (before)
                for (const QRectF& r : before->bounds)
                    dirty += toWindow(r);
            for (const QRectF& r : painted.bounds)
                dirty += toWindow(r);
        }
        // These layers may already be destroyed, so their pointers serve for comparison alone and
        // are not followed; the bounds come from the stored state.
        for (const auto& [layer, painted] : m_painted)
            if (!find(now, layer))
                for (const QRectF& r : painted.bounds)
                    dirty += toWindow(r);
    }
    // Stored before the callback runs, so whatever the callback triggers is compared with the
    // state just reported.
    m_painted = std::move(now);
    if (m_changed && !dirty.isEmpty())
        m_changed(dirty);
}

namespace {

// Guards the list of prepared buffers, which may be filled on one thread and drawn from on
// another.
QMutex g_preparedCopiesMutex;
std::vector<QImage> g_preparedCopies;

// Removes the buffer from the list while holding the lock, so no two callers get the same one. Two
// screens of equal size therefore need two prepared entries. A null image means that none fits.
QImage takePreparedCopy(const QSize& size) {
    QMutexLocker lock(&g_preparedCopiesMutex);
    for (auto it = g_preparedCopies.begin(); it != g_preparedCopies.end(); ++it) {
        if (it->size() == size) {
            QImage taken = std::move(*it);
            g_preparedCopies.erase(it);
            return taken;
        }
    }
    return {};
}

// Luma (11, 16, 5)/32, then half of it for the black at alpha 0.5 laid over.
inline quint32 greyDarkened(quint32 p) {
    // The shift by 6 divides by 64, that is by 32 for the weights and by 2 for the darkening.
    // White gives 255 * 32 = 8160 and so 127; pure red gives 2805 and so 43.
    const quint32 l = (((p >> 16) & 0xff) * 11 + ((p >> 8) & 0xff) * 16 + (p & 0xff) * 5) >> 6;
    return 0xff000000u | (l << 16) | (l << 8) | l;
}

// The overlay's first frame waits on this row by row over every screen: four pixels a step
// where the processor has SSE2 (every x86-64 one), each channel's product kept in the low
// half of its 32-bit lane, where the 16-bit multiply is exact.
void greyDarkenedRow(const quint32* in, quint32* out, int width) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0xff);
    const __m128i red = _mm_set1_epi32(11);
    const __m128i blue = _mm_set1_epi32(5);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    // Takes whole groups of four: at width 10 it stops at x 8 and leaves two pixels to the loop
    // below. The unaligned load and store let a row start at any address.
    for (; x + 4 <= width; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), low);
        const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), low);
        const __m128i b = _mm_and_si128(p, low);
        // Green's weight of 16 is done as a shift by 4. The largest product, 11 * 255 = 2805, fits
        // well into 16 bits, so nothing spills into the upper half of a lane.
        const __m128i sum = _mm_add_epi32(
            _mm_add_epi32(_mm_mullo_epi16(r, red), _mm_slli_epi32(g, 4)), _mm_mullo_epi16(b, blue));
        const __m128i l = _mm_srli_epi32(sum, 6);
        // Puts the same value into all three colour bytes and sets the top byte to opaque, as
        // greyDarkened does.
        const __m128i grey = _mm_or_si128(_mm_or_si128(l, _mm_slli_epi32(l, 8)),
                                          _mm_or_si128(_mm_slli_epi32(l, 16), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), grey);
    }
#endif
    // Finishes the rest of the row, or the whole of it without SSE2. Both paths use the same
    // arithmetic, so no seam shows where they meet.
    for (; x < width; ++x)
        out[x] = greyDarkened(in[x]);
}

} // namespace

// Replaces the earlier set instead of adding to it. The buffers are built before the lock is
// taken, so a thread asking for one waits just for the exchange and not for the allocation.
void RegionSelectorView::prepareDarkenedCopies(const QList<QSize>& pixelSizes) {
    std::vector<QImage> made;
    for (const QSize& size : pixelSizes) {
        QImage buffer(size, QImage::Format_RGB32);
        // The colour itself is overwritten later. Writing each pixel here makes the system provide
        // the memory now and not while the first frame is waiting.
        buffer.fill(Qt::black);
        made.push_back(std::move(buffer));
    }
    QMutexLocker lock(&g_preparedCopiesMutex);
    g_preparedCopies = std::move(made);
}

void RegionSelectorView::dropPreparedCopies() {
    // Declared before the lock, so it is destroyed after it: the large buffers are freed once the
    // mutex is free again.
    std::vector<QImage> dropped;
    QMutexLocker lock(&g_preparedCopiesMutex);
    dropped.swap(g_preparedCopies);
}

QImage RegionSelectorView::grayDarkenedCopy(const QImage& screen) {
    if (screen.isNull())
        return {};
    QImage source = screen;
    // The formats let through keep a pixel as one 32-bit value with red, green and blue at the
    // places greyDarkened reads; others are converted first. Alpha plays no part in the result.
    if (source.format() != QImage::Format_RGB32 && source.format() != QImage::Format_ARGB32 &&
        source.format() != QImage::Format_ARGB32_Premultiplied)
        source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A prepared buffer has to match in pixel size exactly; otherwise a new one is allocated,
    // whose content does not matter since each row is written below.
    QImage grey = takePreparedCopy(source.size());
    if (grey.isNull())
        grey = QImage(source.size(), QImage::Format_RGB32);
    const int w = source.width();
    const int h = source.height();
    // Rows reached through one pointer taken here: scanLine() on the bands' threads would
    // detach the image from each of them at once.
    uchar* const bits = grey.bits();
    const qsizetype stride = grey.bytesPerLine();
    const uchar* const sourceBits = source.constBits();
    const qsizetype sourceStride = source.bytesPerLine();
    // Captures plain pointers, strides and the width by value, so the threads share no QImage
    // object. Each band writes its own rows, and no further locking is needed.
    auto band = [=](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            greyDarkenedRow(reinterpret_cast<const quint32*>(sourceBits + y * sourceStride),
                            reinterpret_cast<quint32*>(bits + y * stride), w);
    };
    // The overlay's first frame waits on this copy of every screen: its rows are shared out.
    const int bands = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    // One to four bands: hardware_concurrency may answer 0, which the clamp raises to 1, and then
    // no extra thread is started.
    std::vector<std::thread> workers;
    // Each band ends where the next begins, also when the height does not divide evenly: 10 rows
    // in 4 bands split at 0, 2, 5, 7 and 10.
    for (int i = 1; i < bands; ++i)
        workers.emplace_back(band, h * i / bands, h * (i + 1) / bands);
    // The calling thread does the first band itself instead of merely waiting.
    band(0, h / bands);
    // The threads write into grey and read from source, both local to this method, so all of them
    // must be done before it returns.
    for (std::thread& worker : workers)
        worker.join();
    // A prepared buffer knows nothing of the screen's pixel ratio; it has to be set to match the
    // picture the copy is made from.
    grey.setDevicePixelRatio(screen.devicePixelRatio());
    return grey;
}

// A null picture is ignored and the previous one stays. A scale of zero or less counts as 1,
// because m_scale is used as a divisor throughout.
void RegionSelectorView::setFullScreenImage(const QImage& image, qreal scale) {
    if (image.isNull())
        return;
    m_scale = scale > 0 ? scale : 1;
    m_screenImage = image;
    m_selection->contents = image;
    m_magnifierContent->contents = image;
    m_background->contents = grayDarkenedCopy(image);
    // The frame is in points: 3840 pixels at scale 2 give a width of 1920.
    m_background->frame = QRectF(0, 0, image.width() / m_scale, image.height() / m_scale);
    m_everythingDirty = true;
    changed();
}

void RegionSelectorView::setCursor(const QImage& cursor, const QPointF& location) {
    if (cursor.isNull() || !m_options->showCursor)
        return;
    // The layer is created the first time a usable cursor arrives, which is why mouseDown and
    // mouseUp check the pointer before restacking it.
    if (!m_cursor)
        m_cursor = m_root.add(QStringLiteral("cursor"));
    m_cursor->z = m_isMouseDown ? 7 : 2;
    m_cursor->contents = cursor;
    // Sized in points by the cursor's own pixel ratio and not by the screen's scale: 48 pixels at
    // ratio 2 become 24 points.
    m_cursor->frame = QRectF(location, QSizeF(cursor.width() / cursor.devicePixelRatio(),
                                              cursor.height() / cursor.devicePixelRatio()));
    changed();
}

// Brings each part that depends on the selection into line: size label, snap grid, lit cut-out,
// ready panel, outline, scroll buttons and handles. The rectangle is in view coordinates. A call
// that changes neither rectangle, direction nor occluding windows ends early and causes no
// repaint.
void RegionSelectorView::setSelectionRect(const QRectF& rect, bool animate, qint32 scrollDirection,
                                          const QList<QRectF>& occlusionRects, bool aspectMode) {
    Q_UNUSED(animate);
    // The same rectangle with a new scroll direction or new windows in front of it still
    // changes what the buttons offer.
    if (rect == m_rectSelection && scrollDirection == m_scrollDirection &&
        occlusionRects == m_occlusionRects)
        return;
    m_scrollDirection = scrollDirection;
    m_occlusionRects = occlusionRects;
    // Just the buttons depend on the direction and on the windows in front, so the rest of the
    // work is left out. During a press they stay away until a later call.
    if (rect == m_rectSelection) {
        if (m_options->showScrollButtons && !m_isMouseDown)
            handleShowingScrollingButtons(m_scrollDirection, rect, m_occlusionRects);
        return;
    }
    m_rectSelection = rect;
    // The label counts pixels unless points are asked for: 100.5 by 50 points at scale 2 read as
    // 201 x 100.
    const QRectF sized = m_options->showDimensionsInPoints
                             ? rect
                             : QRectF(rect.topLeft() * m_scale, rect.size() * m_scale);
    m_magnifierLabel->text =
        Platform::format(Platform::tr(kTable, QStringLiteral("%d x %d")),
                         int(std::trunc(sized.width())), int(std::trunc(sized.height())));
    // Takes over the grid last given to setSnapGrid, so that call has to come before this one for
    // the guide to appear in its new place.
    m_aspect->frame = m_aspectSnapGrid;
    if (m_isMouseDown) {
        if (aspectMode && m_shouldShowSnapGrid)
            showViewsSnapGrid();
        else
            clearViewsSnapGrid();
    }
    const qreal iw =
        m_screenImage.isNull() ? m_root.frame.width() : m_screenImage.width() / m_scale;
    const qreal ih =
        m_screenImage.isNull() ? m_root.frame.height() : m_screenImage.height() / m_scale;
    // The part of the picture to show, as fractions of its size. On a screen of 1920 by 1080
    // points, a selection at (480, 270) of 960 by 540 gives (0.25, 0.25, 0.5, 0.5), so the lit
    // cut-out lines up with the darkened copy below it.
    m_selection->contentsRect =
        QRectF(rect.x() / iw, rect.y() / ih, rect.width() / iw, rect.height() / ih);
    m_selection->frame = rect;
    placeReadyPanel();
    const qreal lw = m_lineWidth;
    // The frame is grown by the line width and the path runs half a width inside it, so the stroke
    // lies wholly outside the selection. With width 2, its centre is 1 point out and it covers the
    // points from 2 out up to the edge.
    m_marching->frame = rect.adjusted(-lw, -lw, lw, lw);
    m_marching->path = rectPath(QRectF(lw / 2, lw / 2, rect.width() + lw, rect.height() + lw));
    m_marching->hidden = rect.isEmpty();
    // Started once and left running, since a restart on each mouse move would hold the dashes at
    // phase 0. The {8, 8} pattern repeats after 16 units, so a phase running from 0 to 15 over and
    // over reads as steady motion.
    if (!m_animator.isRunning(QStringLiteral("marchingAnts")) && !rect.isEmpty())
        m_animator.animate(
            QStringLiteral("marchingAnts"), 0, 15, std::chrono::milliseconds(750),
            [this](qreal phase) { m_marching->dashPhase = phase; }, true, [this] { changed(); });
    // Hidden first in either case, so the buttons of the former rectangle do not linger during a
    // drag.
    if (m_options->showScrollButtons) {
        hideScrollingButtons();
        if (!m_isMouseDown)
            handleShowingScrollingButtons(m_scrollDirection, rect, m_occlusionRects);
    }
    m_handles->frame = rect.adjusted(-8, -8, 8, 8);
    // The position of the last column: the frame's whole width less one handle. A selection 200
    // wide has a frame 216 wide, so the right handles begin at 216 less kHandleSize.
    const qreal W = std::trunc(m_handles->frame.width()) - kHandleSize;
    const qreal H = std::trunc(m_handles->frame.height()) - kHandleSize;
    const qreal xs[3] = {0, std::trunc(W / 2), W}, ys[3] = {0, std::trunc(H / 2), H};
    for (const auto& handle : m_handles->sublayers()) {
        // Skips the seven characters of "handle-" and reads the number. Its remainder by 3 is the
        // column and its quotient the row, counted from the bottom: handle 5 sits in column 2, row
        // 1, the middle of the right edge.
        const int i = handle->name.mid(7).toInt();
        handle->frame = QRectF(xs[i % 3], ys[i / 3], kHandleSize, kHandleSize);
    }
    changed();
}

// Leaves a finished region lit while the next one is drawn. It gets its own layers, so later calls
// of setSelectionRect do not touch it. The QImage is shared between the layers and its pixels are
// not duplicated.
void RegionSelectorView::addSelectionLayerForRect(const QRectF& viewRect) {
    Layer* region = m_root.add(QStringLiteral("finished-region"));
    region->z = 1;
    region->frame = viewRect;
    region->masksToBounds = true;
    if (!m_screenImage.isNull()) {
        const qreal W = m_screenImage.width() / m_scale, H = m_screenImage.height() / m_scale;
        region->contents = m_screenImage;
        region->contentsRect =
            QRectF(viewRect.x() / W, viewRect.y() / H, viewRect.width() / W, viewRect.height() / H);
    }
    Layer* border = region->add(QStringLiteral("finished-region-border"));
    border->frame = QRectF(QPointF(0, 0), viewRect.size());
    border->path = rectPath(border->frame);
    border->strokeColor = m_options->selectionColor;
    border->lineWidth = m_lineWidth;
    border->dashPattern = {8, 8};
    m_regions << region;
    changed();
}

// Clears the remembered rectangle and the handle zones, not the layers. With the rectangle
// forgotten, setting the former selection again counts as a change and is carried out in full.
void RegionSelectorView::reset() {
    m_rectSelection = QRectF();
    m_rectCursor.fill(QRectF());
}

// Moves crosshair, magnifier and tip to the pointer and answers whether it rests on a visible
// button. The point may lie outside this view, because the pointer can be on another screen.
bool RegionSelectorView::setCursorLocation(const QPointF& point) {
    const QPointF p(std::trunc(point.x()), std::trunc(point.y()));
    m_cursorLocation = p;
    m_horizontalLine->path = QPainterPath();
    // Half a point off the whole coordinate, so that a line of width 1 fills one row: at y 300 it
    // covers 300 to 301 instead of smearing over two rows.
    m_horizontalLine->path.moveTo(0, p.y() + 0.5);
    m_horizontalLine->path.lineTo(m_root.frame.width(), p.y() + 0.5);
    m_verticalLine->path = QPainterPath();
    m_verticalLine->path.moveTo(p.x() + 0.5, 0);
    m_verticalLine->path.lineTo(p.x() + 0.5, m_root.frame.height());
    const qreal W = m_screenImage.isNull() ? m_root.frame.width() : m_screenImage.width() / m_scale;
    const qreal H =
        m_screenImage.isNull() ? m_root.frame.height() : m_screenImage.height() / m_scale;
    // Ten points to each side of the pointer, as fractions of the picture. Close to an edge the
    // piece reaches beyond it: at x 4 it begins at -6, a negative fraction.
    m_magnifierContent->contentsRect = QRectF((p.x() - 10) / W, (p.y() - 10) / H, 20 / W, 20 / H);
    placeAccessories();
    // Comes after the placing because it has effects of its own: it can show a tip, stop the
    // bouncing and call the delegate.
    const bool overButton = setUpButtonTooltips(p);
    changed();
    return overButton;
}

// Shows what is wanted only while the pointer is on this screen, and picks the side of the pointer
// with enough room. Since y grows upward, subtracting from y places things below the pointer.
void RegionSelectorView::placeAccessories() {
    const qreal x = m_cursorLocation.x(), y = m_cursorLocation.y();
    const bool onThisScreen =
        x >= 0 && x < m_root.frame.width() && y >= 0 && y <= m_root.frame.height();
    const bool tipShown = m_tipWanted && onThisScreen;
    m_regionTip->hidden = !tipShown;
    m_magnifier->hidden = !(m_magnifierWanted && onThisScreen);
    const qreal tipW = m_regionTip->frame.width(), tipH = m_regionTip->frame.height();
    // The room needed to the side and below. When the tip is shown it goes next to the pointer and
    // the magnifier beyond it, so the heights add up.
    const qreal needW = tipShown ? tipW : 114;
    const qreal needH = tipShown ? tipH + 141 : 131;
    const qreal lift = tipShown ? tipH : 0;
    const qreal screenW = m_root.frame.width();
    QPointF magnifier, tip;
    // Example without the tip, on a screen 1920 wide with the pointer at (500, 400): 500 > 114,
    // 400 > 131 and 1920 > 614, so with magnifierImage 1 the magnifier goes right and below, to
    // (510, 259). With another magnifierImage the next branch puts it left, at (386, 269).
    if (x > needW && y > needH && m_options->magnifierImage == 1 && screenW > x + needW) {
        magnifier = {x + 10, y - 10 - needH};
        tip = {x + 10, y - tipH};
    } else if (x > needW && y > needH) {
        magnifier = {x - 114, y - needH};
        tip = {x - 10 - tipW, y - tipH};
    } else if (x > needW && y < needH && screenW > x + needW) {
        magnifier = {x + 10, y + lift + 10};
        tip = {x + 10, y + 10};
    } else if (x > needW && y < needH) {
        magnifier = {x - 114, y + lift + 10};
        tip = {x - 10 - tipW, y + 10};
    } else if (x < needW && y > needH) {
        magnifier = {x + 10, y - needH};
        tip = {x + 10, y - tipH};
    } else {
        // Reached near the lower left corner, and also when x or y equals its limit exactly,
        // because the comparisons above are strict.
        magnifier = {x + 10, y + lift + 10};
        tip = {x + 10, y + 10};
    }
    m_magnifier->frame.moveTopLeft(magnifier);
    m_regionTip->frame.moveTopLeft(tip);
}

// Switches between two appearances: with true the handles show for a selection that can be
// adjusted, with false the crosshair, its accessories and the full-screen button return.
void RegionSelectorView::hideCrosshairs(bool hide) {
    // Remembered because setMagnifierShowing and showRegionTipLayer consult it and refuse to bring
    // their layer back while the crosshair is hidden.
    m_crosshairsHidden = hide;
    if (!hide) {
        for (Layer* tip : m_scrollTips)
            if (tip)
                tip->hidden = true;
        showAndPlaceFullScreenButton();
    }
    m_horizontalLine->hidden = hide;
    m_verticalLine->hidden = hide;
    if (hide) {
        m_magnifierWanted = false;
        m_handles->hidden = false;
    } else {
        m_handles->hidden = true;
        // Read anew each time the crosshair returns, so a setting changed in the meantime takes
        // effect here.
        auto& defaults = Platform::UserDefaults::standardUserDefaults();
        m_magnifierWanted = defaults.boolForKey(QStringLiteral("shouldShowMagnifier"));
        m_tipWanted = defaults.boolForKey(QStringLiteral("shouldShowHelp"));
    }
    if (hide)
        m_tipWanted = false;
    placeAccessories();
    changed();
}

void RegionSelectorView::setMagnifierShowing(bool show) {
    // Records the wish and leaves the hidden flag to placeAccessories, which also takes into
    // account whether the pointer is on this screen.
    m_magnifierWanted = show && !m_crosshairsHidden;
    placeAccessories();
    changed();
}

void RegionSelectorView::showRegionTipLayer(bool show) {
    m_tipWanted = show && !m_crosshairsHidden;
    placeAccessories();
    changed();
}

void RegionSelectorView::setModifiedVertCrosshairShowing(bool show) {
    m_verticalLine->lineWidth = show ? 2 : 1;
    changed();
}

void RegionSelectorView::setModifiedHorizCrosshairShowing(bool show) {
    m_horizontalLine->lineWidth = show ? 2 : 1;
    changed();
}

void RegionSelectorView::fadeAccessories(bool fadeOut) {
    // Starts from the present opacity, so a fade that is turned round halfway goes on from there
    // without a jump: at 0.4, fading in runs from 0.4 to 1.
    const qreal from = m_magnifier->opacity;
    const qreal to = fadeOut ? 0 : 1;
    // Every fast poll asks again: a fade under way keeps its pace.
    if (m_fadingOut == fadeOut && (from == to || m_animator.isRunning(QStringLiteral("fade"))))
        return;
    m_fadingOut = fadeOut;
    auto set = [this](qreal v) {
        m_magnifier->opacity = v;
        m_regionTip->opacity = v;
    };
    m_animator.animate(QStringLiteral("fade"), from, to, std::chrono::milliseconds(500), set, false,
                       [this] { changed(); });
}

void RegionSelectorView::mouseDown() {
    m_isMouseDown = true;
    if (m_fullScreenButton)
        m_fullScreenButton->hidden = true;
    // Without zones cursorRectIndexAtPt answers -1 for the whole press; mouseUp works them out
    // again for the new rectangle.
    m_rectCursor.fill(QRectF());
    // Lifts the lit area over the buttons, which stay at 3, while the handles at 5 remain above
    // it.
    m_selection->z = 4;
    if (m_cursor)
        m_cursor->z = 7;
    changed();
}

void RegionSelectorView::mouseUp() {
    m_isMouseDown = false;
    if (m_fullScreenButton)
        m_fullScreenButton->hidden = true;
    m_selection->z = 1;
    if (m_cursor)
        m_cursor->z = 2;
    // Has to follow the clearing of m_isMouseDown above, since it returns at once while a press is
    // under way.
    customResetCursorRects();
    changed();
}

// Lays nine zones over the selection: four corners, four edges and the inside, numbered like the
// handles. During a press the zones are left alone.
void RegionSelectorView::customResetCursorRects() {
    if (m_isMouseDown)
        return;
    const QRectF r = m_rectSelection;
    if (r.width() <= 0 || r.height() <= 0) {
        m_rectCursor.fill(QRectF());
        return;
    }
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    // For a selection at (100, 100) of 200 by 150, the columns split at x 94, 106, 296 and 308,
    // and the rows below at y 92, 104, 244 and 256. Zone 4, the inside, then spans 106 to 296 by
    // 104 to 244.
    const qreal xs[4] = {std::trunc(x - 6), std::trunc(x + 6), std::trunc(x + w - 4),
                         std::trunc(x + w + 8)};
    const qreal ys[4] = {std::trunc(y - 8), std::trunc(y + 4), std::trunc(y + h - 6),
                         std::trunc(y + h + 6)};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m_rectCursor[row * 3 + column] =
                QRectF(QPointF(xs[column], ys[row]), QPointF(xs[column + 1], ys[row + 1]));
}

qint32 RegionSelectorView::cursorRectIndexAtPt(const QPointF& p) const {
    for (int i = 0; i < 9; ++i) {
        const QRectF& z = m_rectCursor[i];
        // Left and lower edges belong to a zone, right and upper ones do not, so a point on a
        // shared border hits one zone. In a very narrow selection the middle column gets a
        // negative width and is skipped, and where the outer columns overlap the lower index wins.
        if (z.width() > 0 && z.height() > 0 && p.x() >= z.left() && p.x() < z.right() &&
            p.y() >= z.top() && p.y() < z.bottom())
            return i;
    }
    return -1;
}

// Prepares path, label and stored frame of the aspect guide. The guide's layer takes over the new
// frame in the next setSelectionRect that changes the rectangle, so this has to be called first.
void RegionSelectorView::setSnapGrid(const QRectF& rect, const QSizeF& dimension) {
    m_rawSnapGridRect = rect;
    const qreal bw = m_lineWidth;
    // Grown by the line width for the same reason as the marching outline: the stroke stays
    // outside the grid.
    m_aspectSnapGrid = rect.adjusted(-bw, -bw, bw, bw);
    QSizeF size = m_options->showDimensionsInPoints ? dimension : dimension * m_scale;
    m_aspect->path = rectPath(QRectF(bw / 2, bw / 2, rect.width() + bw, rect.height() + bw));
    m_aspectLabel->text = VideoHelpers::dimensionLabelForSize(
        QSizeF(std::trunc(size.width()), std::trunc(size.height())));
    QFontMetricsF metrics(m_aspectLabel->font);
    const QSizeF label(std::trunc(metrics.horizontalAdvance(m_aspectLabel->text) + 15),
                       std::trunc(metrics.height() + 10));
    // Bottom right, 10 points inside.
    m_aspectLabel->frame =
        QRectF(m_aspectSnapGrid.width() - 10 - label.width(), 10, label.width(), label.height());
    // Full strength tells the user that the selection sits on the grid, half strength that it is
    // merely near. setSnapGridSnapped applies the same rule when the state changes on its own.
    m_aspectLabel->opacity = m_snapGridSnapped ? 1.0 : 0.5;
    changed();
}

void RegionSelectorView::setSnapGridSnapped(bool snapped) {
    m_snapGridSnapped = snapped;
    m_aspectLabel->opacity = snapped ? 1.0 : 0.5;
    changed();
}

void RegionSelectorView::showViewsSnapGrid() {
    m_aspect->hidden = false;
    changed();
}

void RegionSelectorView::clearViewsSnapGrid() {
    // Emptied as well as hidden, so that setSelectionRect does not give the layer an outdated
    // frame.
    m_aspectSnapGrid = QRectF();
    m_aspect->hidden = true;
    changed();
}

// ---- the "Ready to record" panel ----------------------------------------------------------

namespace {
const QColor kLightBlue(138, 207, 230);
const QColor kRed(Qt::red);
const QColor kGreen(Qt::green);
const QColor kWhite(Qt::white);

// The argument is the line's upper edge in y-up coordinates, so the frame begins 24 points below
// it.
Layer* addLine(Layer* panel, const QString& name, qreal top) {
    Layer* line = panel->add(name);
    line->font.setPixelSize(18);
    line->frame = QRectF(0, top - 24, RegionSelectorView::kReadyPanelWidth, 24);
    line->z = 6;
    return line;
}
} // namespace

void RegionSelectorView::buildReadyPanel() {
    // The panel is a child of the selection layer and moves with it. The cast relies on
    // addSublayer handing back the very layer it was given.
    m_readyPanel = static_cast<FixedSizeLayer*>(
        m_selection->addSublayer(std::make_unique<FixedSizeLayer>(QStringLiteral("ready-panel"))));
    m_readyPanel->fixedSize = QSizeF(kReadyPanelWidth, kReadyPanelHeight);
    m_readyPanel->setFrame(QRectF(0, 0, kReadyPanelWidth, kReadyPanelHeight));
    m_readyPanel->z = 5;
    m_readyPanel->masksToBounds = true;
    m_readyPanel->hidden = true;
    m_readyPanel->backgroundColor = withAlpha(Qt::black, 0.65); // stands in for the pattern artwork
    const qreal midY = kReadyPanelHeight / 2;
    m_readyTitle = m_readyPanel->add(QStringLiteral("ready-title"));
    m_readyTitle->text = Platform::tr(kTable, QStringLiteral("Ready to record"));
    m_readyTitle->font.setPixelSize(30);
    m_readyTitle->textColor = kWhite;
    const qreal titleHeight = 40;
    // With audio status there are four lines to stack, so the title moves up; otherwise it is
    // centred. If midY were 100, the title would span 125 to 165, system audio 106 to 130, the
    // microphone 76 to 100 and the hotkey 6 to 30.
    m_readyTitle->frame =
        m_options->showAudioStatus
            ? QRectF(0, 1.5 * midY + 15 - titleHeight, kReadyPanelWidth, titleHeight)
            : QRectF(0, midY - titleHeight / 2, kReadyPanelWidth, titleHeight);
    if (m_options->showAudioStatus) {
        m_micLine = addLine(m_readyPanel, QStringLiteral("ready-microphone"), midY);
        m_systemLine = addLine(m_readyPanel, QStringLiteral("ready-system-audio"), midY + 30);
        updateMicLine();
        updateSystemAudioLine();
        auto& center = Platform::NotificationCenter::defaultCenter();
        // The observers write the new state into the shared options before they redraw, so others
        // holding the same options see it too.
        m_observers.push_back(center.addObserver(
            QStringLiteral("audioMuteStatusChanged"), nullptr,
            [this](const Platform::Notification& n) {
                m_options->muted =
                    n.userInfo.value(QStringLiteral("audioMuteStatusChangedValue")).toBool();
                updateMicLine();
            }));
        m_observers.push_back(center.addObserver(
            QStringLiteral("systemAudioStatusChanged"), nullptr,
            [this](const Platform::Notification& n) {
                m_options->systemAudioEnabled =
                    n.userInfo.value(QStringLiteral("systemAudioStatusChangedValue")).toBool();
                updateSystemAudioLine();
            }));
        // The line is rebuilt from m_options->audioName, so the new name has to be in the options
        // before this notification is posted.
        m_observers.push_back(
            center.addObserver(QStringLiteral("VistrelAudioIDChanged"), nullptr,
                               [this](const Platform::Notification&) { updateMicLine(); }));
    }
    m_hotkeyLine = addLine(m_readyPanel, QStringLiteral("ready-hotkey"), midY - 70);
    // Separate runs, because the key is coloured differently from the words around it.
    m_hotkeyLine->runs = {{Platform::tr(kTable, QStringLiteral("Press ")), kWhite},
                          {m_options->stopHotkey, kLightBlue},
                          {Platform::tr(kTable, QStringLiteral(" to stop recording")), kWhite}};
}

void RegionSelectorView::updateMicLine() {
    if (!m_micLine)
        return;
    const QString name = m_options->audioName.trimmed();
    // A blank name also reads as off, but the red colour below is kept for a muted microphone: an
    // empty name without mute shows "Off" in light blue.
    const bool off = m_options->muted || name.isEmpty();
    m_micLine->runs = {{Platform::tr(kTable, QStringLiteral("Microphone: ")), kWhite},
                       {off ? Platform::tr(kTable, QStringLiteral("Off")) : name,
                        m_options->muted ? kRed : kLightBlue}};
    changed();
}

void RegionSelectorView::updateSystemAudioLine() {
    if (!m_systemLine)
        return;
    Layer::TextRun state;
    // Checked before the enabled flag, so a flag left on has no effect on the line while the
    // component is not installed.
    if (!m_options->systemAudioInstalled)
        state = {Platform::tr(kTable, QStringLiteral("Uninstalled")), kRed};
    else if (m_options->systemAudioEnabled)
        state = {Platform::tr(kTable, QStringLiteral("On")), kGreen};
    else
        state = {Platform::tr(kTable, QStringLiteral("Off")), kRed};
    m_systemLine->runs = {{Platform::tr(kTable, QStringLiteral("System Audio: ")), kWhite}, state};
    changed();
}

void RegionSelectorView::placeReadyPanel() {
    if (!m_readyPanel)
        return;
    const QSizeF parent = m_selection->frame.size();
    m_readyPanel->setFrame(QRectF((parent.width() - kReadyPanelWidth) / 2,
                                  (parent.height() - kReadyPanelHeight) / 2, kReadyPanelWidth,
                                  kReadyPanelHeight));
    // The panel's visibility depends on the selection's size, so it is decided again after each
    // move, using the wish remembered last.
    showReadyLayer(m_readyWanted);
}

void RegionSelectorView::showReadyLayer(bool show) {
    // Kept even if the panel does not fit now, so that it appears by itself once the selection has
    // grown large enough.
    m_readyWanted = show;
    if (!m_readyPanel)
        return;
    const QSizeF selection = m_selection->frame.size();
    // Shown in video mode only, and only where the selection holds the whole panel; an exact fit
    // is enough.
    m_readyPanel->hidden =
        !(show && m_options->videoMode && selection.width() >= m_readyPanel->frame.width() &&
          selection.height() >= m_readyPanel->frame.height());
    changed();
}

// ---- buttons ------------------------------------------------------------------------------

qreal RegionSelectorView::indentedTitleWidth(const QString& title, qreal scale) {
    QFont font;
    font.setPixelSize(int(16 * scale));
    // An indent of 20 on both sides, scaled along with the font: at scale 1, a title 75.4 wide
    // gives 115.
    return std::trunc(QFontMetricsF(font).horizontalAdvance(title) + 2 * 20 * scale);
}

bool RegionSelectorView::shouldOccludeButtonWithRect(const QRectF& button,
                                                     const QList<QRectF>& occlusions) {
    const qreal area = button.width() * button.height();
    // An empty button cannot be covered, and the division below needs an area above zero.
    if (area <= 0)
        return false;
    for (const QRectF& r : occlusions) {
        const QRectF covered = button.intersected(r);
        // Each window is judged by itself and the shares are not added up: two windows covering
        // half the button each leave it visible, while one covering 80 percent hides it. Exactly
        // 75 percent still counts as visible.
        if (covered.width() * covered.height() / area > 0.75)
            return true;
    }
    return false;
}

// Builds the three buttons anew for the given rectangle, in the order vertical, horizontal, both.
// Unwanted or covered ones are created hidden, so afterwards each slot of m_scrollButtons is
// filled.
void RegionSelectorView::handleShowingScrollingButtons(qint32 direction, const QRectF& r,
                                                       const QList<QRectF>& occlusions) {
    for (Layer*& button : m_scrollButtons) {
        if (button) {
            // Has to happen before the layer is removed: the animation holds a plain pointer to
            // the arrow inside this button.
            m_animator.stop(QStringLiteral("bounce-") + button->name);
            m_root.removeSublayer(button);
        }
        button = nullptr;
    }
    // Shrinks the buttons for selections under 200 points in either direction: 100 by 300 gives
    // 0.5, while 400 by 300 stays at 1.
    const qreal s = std::min({1.0, r.width() / 200, r.height() / 200});
    const qreal m = 20 * s, iw = kScrollArrowSize * s, ih = kScrollArrowSize * s;
    // In order: middle of the lower edge, middle of the right edge, lower right corner. Each frame
    // exceeds the arrow by m in the direction the arrow travels, which is the room for its bounce.
    const QRectF frames[3] = {
        QRectF(std::floor(r.x() + (r.width() - iw) / 2), std::floor(r.y()), std::floor(iw),
               std::floor(ih + m)),
        QRectF(std::floor(r.x() + r.width() - (iw + m)), std::floor(r.y() + (r.height() - ih) / 2),
               std::floor(iw + m), std::floor(ih)),
        QRectF(std::floor(r.x() + r.width() - (iw + m)), std::floor(r.y()), std::floor(iw + m),
               std::floor(ih + m)),
    };
    // Direction 1 shows the first button, 2 the second, 3 all three and 4 the third alone; other
    // values show none.
    const bool wanted[3] = {direction == 1 || direction == 3, direction == 2 || direction == 3,
                            direction == 3 || direction == 4};
    for (int i = 0; i < 3; ++i) {
        Layer* button = m_root.add(QStringLiteral("scroll-button-%1").arg(i));
        button->z = 3;
        button->frame = frames[i];
        button->hidden = !wanted[i] || shouldOccludeButtonWithRect(frames[i], occlusions);
        Layer* arrow = button->add(QStringLiteral("scroll-arrow"));
        arrow->frame = QRectF(0, 0, iw, ih);
        arrow->backgroundColor =
            withAlpha(QColor(40, 40, 40), 0.85); // stands in for the arrow artwork
        m_scrollButtons[size_t(i)] = button;
        beginBounce(i);
    }
}

void RegionSelectorView::beginBounce(int i) {
    Layer* button = m_scrollButtons[size_t(i)];
    Layer* arrow = button->sublayers().front().get();
    const QPointF rest = arrow->frame.topLeft();
    // The spare room in the frame sets the way: upward for the vertical button, sideways for the
    // horizontal one and diagonal for the third.
    const QPointF far(button->frame.width() - arrow->frame.width(),
                      button->frame.height() - arrow->frame.height());
    // Nothing would be seen of the movement, so the arrow is placed at its end position and no
    // animation is started.
    if (button->hidden) {
        arrow->frame.moveTopLeft(far);
        return;
    }
    // One leg every half second: out to the far end and back.
    m_animator.animate(
        QStringLiteral("bounce-") + button->name, 0, 1, std::chrono::milliseconds(1000),
        [arrow, rest, far](qreal t) {
            // Folds one run into out and back: t 0.25 gives 0.5, t 0.5 gives the far end at 1, and
            // t 0.75 gives 0.5 again.
            const qreal leg = t < 0.5 ? t * 2 : 2 - t * 2;
            arrow->frame.moveTopLeft(rest + (far - rest) * leg);
        },
        true, [this] { changed(); });
}

// Halts all the arrows at their far end. Nothing here starts them again; the bounce returns when
// handleShowingScrollingButtons builds new buttons.
void RegionSelectorView::stopAnimations() {
    for (Layer* button : m_scrollButtons) {
        if (!button)
            continue;
        m_animator.stop(QStringLiteral("bounce-") + button->name);
        Layer* arrow = button->sublayers().front().get();
        arrow->frame.moveTopLeft(QPointF(button->frame.width() - arrow->frame.width(),
                                         button->frame.height() - arrow->frame.height()));
    }
    changed();
}

// The layers stay in their slots and are merely hidden, which is enough to keep
// setUpButtonTooltips and pressButtonAtPoint from hitting them.
void RegionSelectorView::hideScrollingButtons() {
    for (Layer* button : m_scrollButtons)
        if (button)
            button->hidden = true;
    changed();
}

void RegionSelectorView::hideAllButtons() {
    hideScrollingButtons();
    if (m_fullScreenButton)
        m_fullScreenButton->hidden = true;
    changed();
}

void RegionSelectorView::showAndPlaceFullScreenButton() {
    if (!m_fullScreenButton)
        return;
    m_fullScreenButton->text = Platform::tr(kTable, QStringLiteral("Fullscreen"));
    const qreal width =
        indentedTitleWidth(m_fullScreenButton->text, 1) + 24; // the arrow image is 24 wide
    const qreal height = 41;
    // Centred near the top: on a view 1080 high the button begins at y 1010 and ends at 1051,
    // which leaves 29 points above it.
    m_fullScreenButton->frame = QRectF(std::trunc((m_root.frame.width() - width) / 2),
                                       m_root.frame.height() - 70, width, height);
    m_fullScreenButton->hidden = false;
    changed();
}

// Handles the pointer resting on a button, without a click: a scroll button shows its tip and
// stops bouncing, while the full-screen button calls the delegate at once. The first visible
// button that contains the point wins.
bool RegionSelectorView::setUpButtonTooltips(const QPointF& p) {
    for (int i = 0; i < 3; ++i) {
        Layer* button = m_scrollButtons[size_t(i)];
        if (!button || button->hidden || !button->frame.contains(p))
            continue;
        Layer* tip = m_scrollTips[size_t(i)];
        if (tip) {
            const QRectF content(button->frame.x() + button->sublayers().front()->frame.x(),
                                 button->frame.y(), button->sublayers().front()->frame.width(),
                                 button->sublayers().front()->frame.height());
            // Subtracting half the height again below puts the tip's lower edge exactly on the
            // upper edge of the arrow.
            const qreal centreY =
                content.bottom() + tip->frame.height() / 2; // half its height above the arrow
            // The vertical button's tip is centred on its arrow. The other two buttons sit at the
            // right of the selection, so their tips end flush with the arrow and extend to the
            // left.
            const qreal x = i == 0 ? content.center().x() - tip->frame.width() / 2
                                   : content.right() - tip->frame.width();
            tip->frame.moveTopLeft(QPointF(x, centreY - tip->frame.height() / 2));
            tip->hidden = false;
        }
        stopAnimations();
        return true;
    }
    if (m_fullScreenButton && !m_fullScreenButton->hidden &&
        m_fullScreenButton->frame.contains(p)) {
        if (m_delegate)
            m_delegate->showFullScreenSelector();
        return true;
    }
    return false;
}

// True means the press was used up by a button. Hidden buttons do not count, and without a
// delegate the answer is false, so the press can be treated as the start of a selection.
bool RegionSelectorView::pressButtonAtPoint(const QPointF& p) {
    if (!m_delegate)
        return false;
    for (int i = 0; i < 3; ++i) {
        Layer* button = m_scrollButtons[size_t(i)];
        if (button && !button->hidden && button->frame.contains(p)) {
            // The delegate may change the selection and thereby rebuild these buttons, so the
            // layer pointer must not be used after the call; the method returns straight away.
            if (i == 0)
                m_delegate->scrollVertical();
            else if (i == 1)
                m_delegate->scrollHorizontal();
            else
                m_delegate->scrollBoth();
            return true;
        }
    }
    if (m_fullScreenButton && !m_fullScreenButton->hidden &&
        m_fullScreenButton->frame.contains(p)) {
        m_delegate->fullScreen();
        return true;
    }
    return false;
}
