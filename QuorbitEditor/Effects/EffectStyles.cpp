#include "QuorbitEditor/Effects/EffectStyles.h"

#include "Common/Effects/BorderEffect.h"
#include "Common/Effects/EdgeEffect.h"
#include "Common/Effects/PerspectiveEffect.h"
#include "Common/Effects/ReflectionEffect.h"
#include "Common/Effects/ShadowEffect.h"
#include "Platform/Archive/ArchiveClass.h"
#include "Platform/Archive/ArchiveClassRegistry.h"
#include "Platform/Archive/KeyedArchiver.h"
#include "Platform/Archive/KeyedUnarchiver.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Graphics/Bitmap.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/ImageDocumentData.h"
#include "QuorbitEditor/Document/ImageDocumentRenderer.h"
#include "QuorbitEditor/Effects/EffectRenderer.h"
#include "QuorbitEditor/Effects/PerspectiveReflectionProxy.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <mutex>
#include <typeinfo>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

// Truncated toward zero to a whole number, then halved in whole numbers.
int halfOfWhole(double value) {
    // 7.9 gives 3 and -7.9 gives -3, so an offset built from this stays a whole number.
    return int(value) / 2;
}

} // namespace

// The stand-in canvas.

EffectGalleryFakeCanvas::EffectGalleryFakeCanvas() {
    setTargetCanvasRect(QRectF(0, 0, kDefaultWidth, kDefaultHeight));
}

EffectGalleryFakeCanvas::EffectGalleryFakeCanvas(std::shared_ptr<EffectRenderer> renderer)
    : EffectGalleryFakeCanvas() {
    m_renderer = std::move(renderer);
}

void EffectGalleryFakeCanvas::setTargetCanvasRect(const QRectF& rect) {
    m_targetCanvasRect = rect;
    // The picture's rectangle is overwritten too, so a caller wanting a different one has to set
    // it afterwards, as decode does.
    m_backgroundImageRect = rect;
}

std::shared_ptr<EffectGalleryFakeCanvas> EffectGalleryFakeCanvas::copyCanvas() const {
    auto copy = std::make_shared<EffectGalleryFakeCanvas>();
    copy->m_shadow = m_shadow;
    copy->m_targetCanvasRect = m_targetCanvasRect;
    copy->m_backgroundImageRect = m_backgroundImageRect;
    return copy;
}

void EffectGalleryFakeCanvas::addEffect(const Platform::ObjectRef& effect) {
    if (m_renderer)
        m_renderer->addEffect(effect);
}

void EffectGalleryFakeCanvas::removeEffect(const Platform::ObjectRef& effect) {
    if (m_renderer)
        m_renderer->removeEffect(effect);
}

void EffectGalleryFakeCanvas::adjustCanvasRect(const QRectF& rect) {
    if (!BaseEffect::isAcceptableRect(rect))
        return;
    // Effects and picture move opposite to the new origin, in whole steps. A rectangle at (-10.5,
    // -8.2) measuring 320.9 by 240 shifts them by (10, 8) and makes the canvas 320 by 240. The
    // picture keeps its size.
    const QPointF shift(-std::trunc(rect.x()), -std::trunc(rect.y()));
    m_targetCanvasRect.setSize(QSizeF(std::trunc(rect.width()), std::trunc(rect.height())));
    if (m_renderer)
        m_renderer->canvasShiftedBy(shift);
    m_backgroundImageRect.translate(shift);
}

// A style.

EffectGalleryObjectDrawer::EffectGalleryObjectDrawer()
    : m_renderer(std::make_shared<EffectRenderer>()),
      m_canvas(std::make_shared<EffectGalleryFakeCanvas>(m_renderer)) {}

// Needed whenever the canvas or renderer has been exchanged, once both are in place. A copied
// canvas has no renderer and ignores added effects until then, and loadEffect by itself gives an
// effect no target.
void EffectGalleryObjectDrawer::link() {
    m_canvas->setEffectRenderer(m_renderer);
    for (const Platform::ObjectRef& object : m_renderer->appliedEffects())
        if (const EffectRef effect = effectFromObject(object)) {
            effect->setTarget(m_canvas);
            // The canvas's shadow is not stored: the style's shadow effect gives it again.
            if (const auto shadow = std::dynamic_pointer_cast<ShadowEffect>(effect))
                m_canvas->setShadow(shadow->shadow());
        }
}

QList<EffectRef> EffectGalleryObjectDrawer::styleListOfEffects() const {
    // The renderer's own list, shared: the styles are compared after every change.
    return m_renderer->effects();
}

QRectF EffectGalleryObjectDrawer::currentTargetRect() const {
    return m_canvas->targetCanvasRect();
}

void EffectGalleryObjectDrawer::setCurrentTargetRect(const QRectF& rect) {
    m_canvas->setTargetCanvasRect(rect);
}

void EffectGalleryObjectDrawer::applyEffect(const EffectRef& effect) {
    if (!effect)
        return;
    // The effect starts from the whole canvas; when it reaches the renderer's addEffect, the
    // rectangle of a kind already applied may replace this one. Setting it after applying would
    // overwrite that match.
    effect->setTargetRect(m_canvas->targetCanvasRect());
    effect->applyEffectToTarget(m_canvas);
}

void EffectGalleryObjectDrawer::unapplyEffect(const EffectRef& effect) {
    if (effect)
        effect->unApplyEffectToTarget(m_canvas);
}

void EffectGalleryObjectDrawer::applyEffects(const QList<EffectRef>& effects) {
    // Copies are applied, so the caller's effects are not bound to this canvas.
    for (const EffectRef& effect : effects)
        if (effect)
            applyEffect(effect->copyEffect());
}

std::shared_ptr<EffectGalleryObjectDrawer> EffectGalleryObjectDrawer::copyDrawer() const {
    auto copy = std::make_shared<EffectGalleryObjectDrawer>();
    copy->m_canvas = m_canvas->copyCanvas();
    // The renderer's own copy shares its effects; a style's copy must not.
    copy->m_renderer = std::make_shared<EffectRenderer>();
    // Loading keeps each copied effect's own rectangle, whereas addEffect could match it to that
    // of another kind.
    for (const EffectRef& effect : styleListOfEffects())
        copy->m_renderer->loadEffect(effect->copyEffect());
    copy->link();
    return copy;
}

bool EffectGalleryObjectDrawer::isEqualToGalleryObject(const GalleryDrawableObject& other) const {
    // The class is final: its type names it, and no search of the hierarchy is needed.
    return typeid(other) == typeid(EffectGalleryObjectDrawer) &&
           isEqualTo(static_cast<const EffectGalleryObjectDrawer&>(other));
}

bool EffectGalleryObjectDrawer::isEqualTo(const EffectGalleryObjectDrawer& other) const {
    return holdsExactly(other.styleListOfEffects());
}

// Order does not matter: a border with a shadow equals a shadow with a border. Searching one way
// is enough, because the renderer holds one of each kind and, with equal counts, nothing in the
// other list can stay unmatched. That list must hold no null reference, as its entries are
// dereferenced.
bool EffectGalleryObjectDrawer::holdsExactly(const QList<EffectRef>& theirs) const {
    const QList<EffectRef>& mine = m_renderer->effects();
    if (mine.size() != theirs.size())
        return false;
    // Each effect class has its own name, so comparing the types is comparing the names.
    for (const EffectRef& effect : mine)
        if (!std::any_of(theirs.begin(), theirs.end(), [&](const EffectRef& e) {
                return typeid(*e) == typeid(*effect) && e->isEqualTo(*effect);
            }))
            return false;
    return true;
}

EffectGalleryObjectDrawer::Placement
EffectGalleryObjectDrawer::placementInRect(const QRectF& r) const {
    const QRectF t = currentTargetRect();
    Placement placement;
    // A canvas without area has no proportions to fit, so the default placement is returned before
    // any division by its sides.
    if (t.width() <= 0 || t.height() <= 0)
        return placement;
    // The side that is tighter decides. A canvas of 320 by 240 in a cell of 100 by 100 compares
    // 1.33 with 1 and is fitted by width, at 100 / 320 = 0.3125.
    const float s = t.width() / t.height() > r.width() / r.height()
                        ? float(r.width() / t.width())
                        : float(r.height() / t.height());
    placement.scale = s;
    // The origin is in canvas units, for a painter that is already scaled. In the same example
    // with the cell at (0, 0), the cell measures 320 by 320 units, so x is 0 and y is 80 / 2 + 1 =
    // 41. The cell's own position is divided by the scale because the painter multiplies it back.
    placement.origin = QPointF(halfOfWhole(r.width() / s - t.width()) + r.x() / s,
                               halfOfWhole(r.height() / s - t.height()) + r.y() / s + 1);
    return placement;
}

QImage EffectGalleryObjectDrawer::sampleCanvas(QSize size, const QRectF& b, double height,
                                               bool transparent) {
    // Every style of one canvas shape starts from the same picture, so it is drawn once: the
    // gallery's thumbnails are drawn again on every change of the styles.
    static std::mutex guard;
    static QHash<QString, QImage> made;
    // Each argument takes part in the key; a new one that affects the picture has to join it, or
    // different canvases would share one image.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(b.x())
                            .arg(b.y())
                            .arg(b.width())
                            .arg(b.height())
                            .arg(height)
                            .arg(int(transparent));
    const std::lock_guard<std::mutex> lock(guard);
    // The returned image shares its pixels with the cache until it is written to; QImage then
    // detaches, so painting on the result leaves the cached one intact.
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The rectangle is y-up and the image y-down: on a canvas 240 high, a picture 178 high at
        // y 30 starts 240 - 30 - 178 = 32 pixels from the top.
        painter.drawImage(QRectF(b.x(), height - b.y() - b.height(), b.width(), b.height()),
                          EffectGalleryArtwork::imageNamed(
                              transparent ? QStringLiteral("EffectGallerySampleImageTransparent")
                                          : QStringLiteral("EffectGallerySampleImage")));
    }
    // A handful of canvas shapes at most; a stray one does not grow the cache without end.
    if (made.size() > 16)
        made.clear();
    made.insert(key, canvas);
    return canvas;
}

QImage EffectGalleryObjectDrawer::renderedCanvas(double scale) const {
    const QRectF t = currentTargetRect();
    // Rounded up and kept at one or more, so a fractional edge is not cut off and an empty canvas
    // still gives a valid image.
    const QSize size(std::max(1, int(std::ceil(t.width()))),
                     std::max(1, int(std::ceil(t.height()))));
    const QList<EffectRef> effects = styleListOfEffects();
    // The sample on a transparent canvas of the style's size, the style's effects over it.
    const QImage canvas =
        sampleCanvas(size, m_canvas->backgroundImageRect(), t.height(), effects.isEmpty());
    auto document = std::make_shared<ImageDocument>();
    document->setBackgroundImageRep(Platform::Bitmap(canvas, QSizeF(size)));
    document->setCanvasSize(QSizeF(size));
    bool tilted = false;
    for (const EffectRef& effect : effects) {
        document->addEffect(effect->copyEffect());
        tilted = tilted || effect->effectType() == BaseEffect::Perspective ||
                 effect->effectType() == BaseEffect::Reflection;
    }
    // Perspective and reflection draw through their proxy at the end of the flat objects.
    if (tilted) {
        auto proxy = std::make_shared<PerspectiveReflectionProxy>();
        proxy->setRenderer(document->docData()->effectRenderer());
        document->addFlatGraphic(proxy);
    }
    // The effect passes draw no shadow, so the document is handed the one that the canvas keeps.
    document->docData()->setShadow(m_canvas->effectShadow());
    auto renderer = ImageDocumentRenderer::pixelRenderForDocumentData(document->docData(), false);
    renderer->setDesiredScale(scale);
    QImage image = renderer->renderWholeDocument().image();
    if (effects.isEmpty()) {
        QPainter painter(&image);
        // Maps canvas units to rendered pixels: a canvas 320 wide rendered 160 wide gives 0.5, so
        // the label shrinks together with the picture.
        painter.scale(double(image.width()) / size.width(), double(image.height()) / size.height());
        QFont font(QStringLiteral("Lucida Grande"));
        font.setPixelSize(20);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(QPointF(), QSizeF(size)), Qt::AlignCenter | Qt::TextWordWrap,
                         localized("No effects"));
    }
    return image;
}

void EffectGalleryObjectDrawer::drawForGalleryInRect(QPainter& painter, const QRectF& rect) const {
    const Placement placement = placementInRect(rect);
    const QRectF t = currentTargetRect();
    // Rendered at the size it shows at: the effects' passes run over the cell's pixels only.
    const double deviceScale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // With a placement scale of 0.3125 and two device pixels per point, the layer is rendered at
    // 0.625.
    const QImage layer = renderedCanvas(placement.scale * deviceScale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(placement.scale, placement.scale);
    // The placement is y-up from the cell's bottom; Qt's y runs down from its top.
    const double scaledHeight = rect.height() / placement.scale + 2 * rect.y() / placement.scale;
    // The placement's y already includes the cell's position, so the flip has to count that
    // position twice. For the canvas of 320 by 240 in a cell of 100 by 100 at y 50, the height is
    // 320 + 320 = 640, y is 201, and the top is 640 - 201 - 240 = 199, or about 62 once scaled,
    // inside the cell's 50 to 150.
    painter.drawImage(QRectF(placement.origin.x(), scaledHeight - placement.origin.y() - t.height(),
                             t.width(), t.height()),
                      layer);
    painter.restore();
}

QString EffectGalleryObjectDrawer::tooltipForObject() const {
    const QList<EffectRef> effects = styleListOfEffects();
    if (effects.isEmpty())
        return localized("No Effects");
    QString tooltip;
    for (int i = 0; i < effects.size(); ++i)
        tooltip += i + 1 < effects.size() ? effects[i]->quickStyleTooltip() + QLatin1Char('\n')
                                          : effects[i]->quickStyleTooltip();
    return tooltip;
}

void EffectGalleryObjectDrawer::registerArchiveClass() {
    Platform::ArchiveClass archiveClass;
    archiveClass.name = QString::fromLatin1(kArchivedClassName);
    archiveClass.make = [] { return std::make_shared<EffectGalleryObjectDrawer>(); };
    archiveClass.decode = [](Platform::Object& object, Platform::KeyedUnarchiver& coder) {
        auto& drawer = static_cast<EffectGalleryObjectDrawer&>(object);
        // Without a stored renderer the empty one from the constructor stays, and the entry
        // becomes a style with no effects.
        if (const auto renderer =
                coder.decodeObjectAs<EffectRenderer>(QStringLiteral("_effectRenderer")))
            drawer.m_renderer = renderer;
        const QRectF target = coder.decodeRect(QStringLiteral("_targetCanvasRect"));
        const QRectF background = coder.decodeRect(QStringLiteral("_backgroundImageRect"));
        // A canvas that is not a sensible rectangle is refused with the whole entry.
        for (const QRectF& r : {target, background})
            if (!BaseEffect::isAcceptableRect(r) || r.width() > 4096 || r.height() > 4096) {
                // The limit also bounds the sample canvas made from these sizes: 4096 by 4096 at
                // four bytes a pixel is already 64 MiB.
                coder.fail(Platform::KeyedUnarchiver::WrongKind,
                           QStringLiteral("The effect style's canvas is not a usable rectangle"));
                return false;
            }
        drawer.m_canvas = std::make_shared<EffectGalleryFakeCanvas>();
        // The order matters: this call overwrites the picture's rectangle, so the stored one has
        // to be set second.
        drawer.m_canvas->setTargetCanvasRect(target);
        drawer.m_canvas->setBackgroundImageRect(background);
        drawer.link();
        return !coder.hasFailed();
    };
    archiveClass.encode = [](const Platform::Object& object, Platform::KeyedArchiver& coder) {
        const auto& drawer = static_cast<const EffectGalleryObjectDrawer&>(object);
        coder.encodeObject(
            Platform::toVariant(std::static_pointer_cast<Platform::Object>(drawer.m_renderer)),
            QStringLiteral("_effectRenderer"));
        coder.encodeRect(drawer.m_canvas->targetCanvasRect(), QStringLiteral("_targetCanvasRect"));
        coder.encodeRect(drawer.m_canvas->backgroundImageRect(),
                         QStringLiteral("_backgroundImageRect"));
    };
    Platform::ArchiveClassRegistry::registerClass(archiveClass);
}

// The built-in styles.

QList<EffectDrawerRef> EffectStylesDefaults::defaultItems() {
    QList<EffectDrawerRef> items;
    items.append(std::make_shared<EffectGalleryObjectDrawer>());
    {
        auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
        // Settings are made before the effect is applied, while no renderer observes it, so they
        // do not pass through effectChanged.
        auto edge = std::make_shared<EdgeEffect>();
        edge->setValue(quint32(10), QStringLiteral("edgeEffectSides"));
        drawer->applyEffect(edge);
        drawer->applyEffect(std::make_shared<ShadowEffect>());
        items.append(drawer);
    }
    {
        auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
        auto edge = std::make_shared<EdgeEffect>();
        edge->setValue(quint32(10), QStringLiteral("edgeEffectSides"));
        edge->setValue(quint32(1), QStringLiteral("edgeEffectStyle"));
        edge->setValue(25.0f, QStringLiteral("edgeEffectSize"));
        auto border = std::make_shared<BorderEffect>();
        border->setBorderWidth(2.0f);
        border->setEffectColor(Platform::Color::white(1, 1));
        drawer->applyEffect(edge);
        drawer->applyEffect(std::make_shared<ShadowEffect>());
        // Applied last, but the renderer's fixed order decides the drawing, so the border still
        // comes right after the edge and receives its path.
        drawer->applyEffect(border);
        items.append(drawer);
    }
    {
        auto drawer = std::make_shared<EffectGalleryObjectDrawer>();
        auto perspective = std::make_shared<PerspectiveEffect>();
        perspective->setValue(-20.0f, QStringLiteral("xRotation"));
        perspective->setValue(0.0f, QStringLiteral("yRotation"));
        drawer->applyEffect(perspective);
        // Applied second but drawn first: the renderer lets the perspective tilt the picture
        // together with its reflection.
        drawer->applyEffect(std::make_shared<ReflectionEffect>());
        items.append(drawer);
    }
    return items;
}

// Artwork.

QImage EffectGalleryArtwork::imageNamed(const QString& name) {
    const bool transparent = name == QLatin1String("EffectGallerySampleImageTransparent");
    if (!transparent && name != QLatin1String("EffectGallerySampleImage"))
        return {};
    QImage image(237, 178, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (transparent) {
        // A faint frame of the sample, to show where the picture would be.
        painter.setPen(QPen(QColor(255, 255, 255, 120), 4, Qt::DashLine));
        painter.setBrush(QColor(128, 128, 128, 60));
        // Half of the pen's width of 4 lies outside the line, so the inset of 2 puts the stroke's
        // outer edge on the image's edge: 2 + 233 + 2 = 237 and 2 + 174 + 2 = 178.
        painter.drawRoundedRect(QRectF(2, 2, 233, 174), 8, 8);
        return image;
    }
    QLinearGradient sky(0, 0, 0, 178);
    sky.setColorAt(0, QColor(96, 160, 230));
    sky.setColorAt(1, QColor(200, 228, 250));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 220, 90));
    painter.drawEllipse(QPointF(180, 45), 20, 20);
    QPainterPath hills;
    // The path rises from the lower left to y 120, crosses in two curves that meet at (160, 110)
    // and drops to the lower right; filling closes it along the bottom.
    hills.moveTo(0, 178);
    hills.lineTo(0, 120);
    hills.cubicTo(60, 80, 110, 140, 160, 110);
    hills.cubicTo(200, 90, 220, 100, 237, 105);
    hills.lineTo(237, 178);
    painter.setBrush(QColor(70, 150, 80));
    painter.drawPath(hills);
    return image;
}
