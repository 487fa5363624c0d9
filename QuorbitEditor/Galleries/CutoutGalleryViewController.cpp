/*
 * Builds a grid of checkable buttons whose pictures are drawn at run time from the built-in
 * cut-out styles. A tag ties everything together: it is at once the index of a style, a button
 * name and a description, so those three lists must keep the same order. A click travels from the
 * button through cutoutStyleSelected to setButtonsForTag and then to the tool controller.
 * updateForCutoutStyle goes the other way, from a style to the checked button, without telling the
 * tool controller.
 */
#include "QuorbitEditor/Galleries/CutoutGalleryViewController.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/Annotations/CutoutStyle.h"
#include "QuorbitEditor/Galleries/GalleryManager.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QTransform>

#include <cmath>

namespace {

QString localized(const char* text) {
    return Platform::tr(QStringLiteral("Localizable"), QString::fromUtf8(text));
}

constexpr int kIconSide = 32;

// The offset from a cut's line at `x` (0 to 24 along it) for an edge pattern.
double edgeOffset(quint64 edge, double x) {
    // A pattern not listed here falls to the default and gives a straight edge.
    switch (edge) {
    case CutoutStyle::TornPaper: {
        static const double torn[] = {0,    -1.6, 0.8, -0.4, 1.7, -1.1, 0.3,
                                      -1.7, 1.2,  0.1, -0.9, 1.5, -0.2};
        // One entry serves two units of length: x = 0 and 1 read entry 0, x = 24 reads entry 12,
        // the last. A larger x wraps round, but a negative one must not be passed.
        return torn[int(x / 2) % 13];
    }
    case CutoutStyle::Shark: {
        const double phase = std::fmod(x, 4.0);
        // A tooth is 4 units long: the offset climbs from -1.5 at phase 0 to 1.5 at phase 2, then
        // falls back, passing 0 at phases 1 and 3.
        return phase < 2 ? -1.5 + 1.5 * phase : 4.5 - 1.5 * phase;
    }
    case CutoutStyle::Wave:
        // The wave repeats after 8 units, so a 24-unit edge shows three of them.
        return 1.6 * std::sin(x * M_PI / 4);
    default:
        return 0;
    }
}

// The two pieces left by a horizontal cut of a page, the pattern along their cut edges.
QPainterPath piecesOfHorizontalCut(const CutoutStyle& style) {
    const double left = 4, right = 28, top = 4, bottom = 28;
    // The picture tells only whether there is a gap, not how wide it is: with one the edges lie at
    // 13 and 19, without one both lie at 16.
    const double half = style.cutoutGap() > 0 ? 3 : 0;
    const double upper = 16 - half, lower = 16 + half;
    QPainterPath pieces;
    pieces.moveTo(left, top);
    pieces.lineTo(right, top);
    // The outline has just reached the top right corner, so the cut edge is walked from right to
    // left. The offset still depends on the distance from the left, which makes both pieces follow
    // the same pattern.
    for (double x = right - left; x >= 0; x -= 1)
        pieces.lineTo(left + x, upper + edgeOffset(style.effectStyle(), x));
    pieces.closeSubpath();
    // This point is the edge at x = 0, which is why the loop below starts at 1.
    pieces.moveTo(left, lower + edgeOffset(style.effectStyle(), 0));
    for (double x = 1; x <= right - left; x += 1)
        pieces.lineTo(left + x, lower + edgeOffset(style.effectStyle(), x));
    pieces.lineTo(right, bottom);
    pieces.lineTo(left, bottom);
    pieces.closeSubpath();
    return pieces;
}

QIcon pictureOf(const CutoutStyle& style, const QColor& ink) {
    QPainterPath pieces = piecesOfHorizontalCut(style);
    if (style.direction() == CutoutStyle::Vertical)
        pieces =
            QTransform(0, 1, 1, 0, 0, 0).map(pieces); // mirrored on the diagonal: a vertical cut
    // 64 device pixels at a ratio of 2 give drawing coordinates from 0 to 32, the space the piece
    // outlines are written in.
    QPixmap picture(kIconSide * 2, kIconSide * 2);
    picture.setDevicePixelRatio(2);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only this copy is made translucent; the outline and the seam keep the full ink colour.
    QColor fill = ink;
    fill.setAlphaF(0.25);
    painter.setBrush(fill);
    painter.setPen(QPen(ink, 1));
    painter.drawPath(pieces);
    if (style.cutoutGap() == 0) {
        // The pieces meet again: the seam where the band was taken out.
        painter.setPen(QPen(ink, 1, Qt::DashLine));
        if (style.direction() == CutoutStyle::Vertical)
            painter.drawLine(QPointF(16, 4), QPointF(16, 28));
        else
            painter.drawLine(QPointF(4, 16), QPointF(28, 16));
    }
    // Painting must end before the icon takes the pixmap.
    painter.end();
    return QIcon(picture);
}

// The tag is not checked here, so it must be 0 to 7. The English text doubles as the lookup key.
QString descriptionOf(int tag) {
    static const char* const texts[] = {
        "Horizontal cut, straight edges",  "Horizontal cut, torn edges",
        "Horizontal cut, saw-tooth edges", "Horizontal cut, wavy edges",
        "Vertical cut, straight edges",    "Vertical cut, torn edges",
        "Vertical cut, saw-tooth edges",   "Vertical cut, wavy edges"};
    return localized(texts[tag]);
}

} // namespace

const QStringList& CutoutGalleryViewController::buttonNames() {
    static const QStringList names{QStringLiteral("hNoGap"),  QStringLiteral("hTornGap"),
                                   QStringLiteral("hSawGap"), QStringLiteral("hSineGap"),
                                   QStringLiteral("vNoGap"),  QStringLiteral("vTornGap"),
                                   QStringLiteral("vSawGap"), QStringLiteral("vSineGap")};
    return names;
}

CutoutGalleryViewController::CutoutGalleryViewController(GalleryManagerDelegate* toolController,
                                                         QObject* parent)
    : GalleryViewController(toolController, OwnLayout{}, parent) {
    QWidget* panel = view();
    panel->setObjectName(QStringLiteral("CutoutStylesView"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(6);
    // The loop runs over the button names, so this list needs at least as many styles as there are
    // names.
    const auto styles = CutoutStyle::defaultCutoutStyles();
    const QColor ink = KRKThemeManager::sharedInstance().textColor();
    for (int tag = 0; tag < buttonNames().size(); ++tag) {
        auto* button = new QToolButton(panel);
        button->setObjectName(buttonNames()[tag]);
        button->setProperty(kTagProperty, tag);
        // No button group makes the buttons exclusive; setButtonsForTag does that.
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setIconSize(QSize(kIconSide, kIconSide));
        button->setIcon(pictureOf(*styles[tag], ink));
        button->setToolTip(descriptionOf(tag));
        button->setAccessibleName(descriptionOf(tag));
        // The state is the panel's to set: a click on the button that is on leaves it on.
        connect(button, &QToolButton::clicked, this,
                [this, button] { cutoutStyleSelected(button); });
        // Four to a row: tag 5 lands in row 1, column 1, so the vertical cuts sit under their
        // horizontal counterparts.
        grid->addWidget(button, tag / 4, tag % 4);
        m_cutoutButtons.append(button);
    }
    // Row 2 and column 4 stay empty and soak up spare room, holding the buttons at the top left.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(4, 1);
}

CutoutGalleryViewController::~CutoutGalleryViewController() = default;

// Remembers the tag so that a rejected click can be undone. A tag of -1 switches all buttons off,
// and setChecked emits no clicked signal, so this cannot re-enter the click handler.
void CutoutGalleryViewController::setButtonsForTag(int tag) {
    m_checkedTag = tag;
    for (QAbstractButton* button : std::as_const(m_cutoutButtons))
        button->setChecked(button->property(kTagProperty).toInt() == tag);
}

void CutoutGalleryViewController::updateForCutoutStyle(const CutoutStyle* style) {
    if (!style)
        return;
    const auto styles = CutoutStyle::defaultCutoutStyles();
    for (int tag = 0; tag < styles.size(); ++tag)
        if (styles[tag]->isEqualTo(*style)) {
            setButtonsForTag(tag);
            return;
        }
}

void CutoutGalleryViewController::cutoutStyleSelected(QObject* sender) {
    auto* button = qobject_cast<QAbstractButton*>(sender);
    const auto styles = CutoutStyle::defaultCutoutStyles();
    bool tagged = false;
    // A missing property also converts to 0, which is a valid tag; the flag tells the two apart.
    const int tag = button ? button->property(kTagProperty).toInt(&tagged) : -1;
    GalleryManagerDelegate* tools = toolController();
    if (!button || !tagged || tag < 0 || tag >= styles.size() || !tools) {
        // Nothing is chosen: a clicked button's own toggle is undone.
        setButtonsForTag(m_checkedTag);
        return;
    }
    // The buttons are settled before the tool controller is told, so an update it sends back
    // during that call has the last word.
    setButtonsForTag(tag);
    tools->cutoutStyleSelected(styles[tag]);
}
