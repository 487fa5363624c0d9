/*
 * Paints and wires a set of small editor controls: a title strip, a button coloured by its state,
 * a link, a hover-image button, two dark panels and a list whose highlight follows the mouse. The
 * focus and link hooks are process-wide functions, shared by all instances and looked up at each
 * use. Elsewhere the pattern is state first, then update(): setters and mouse handlers change
 * fields, and the paint handlers read them, taking colours from the theme where they follow it.
 */
#include "QuorbitEditor/Controls/SmallEditorWidgets.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Desktop/Workspace.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

std::function<QWidget*()>& canvasViewProvider() {
    static std::function<QWidget*()> provider;
    return provider;
}

std::function<void(const QUrl&)>& urlOpener() {
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

void ReturnResponderTextField::setCanvasViewProvider(std::function<QWidget*()> provider) {
    canvasViewProvider() = std::move(provider);
}

void ReturnResponderTextField::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    if (QWidget* canvas = canvasViewProvider() ? canvasViewProvider()() : nullptr)
        canvas->setFocus(Qt::OtherFocusReason);
}

BlackTitleView::BlackTitleView(QWidget* parent) : QWidget(parent) {
    // Clicks and moves fall through to whatever lies beneath the title.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BlackTitleView::setTitle(const QString& title) {
    m_title = title;
    update();
}

int BlackTitleView::titleBarHeight() const {
    const QWidget* top = window();
    // A frame 628 high around a client area of 600 gives 28; a frameless window gives 0, and
    // paintEvent then uses the view's own height.
    return std::max(0, top->frameGeometry().height() - top->geometry().height());
}

QRectF BlackTitleView::titleRectForDrawing(const QRectF& rect) const {
    QRectF shifted = rect.translated(0, 2);
    const QVariant represented =
        m_editorWindow ? m_editorWindow->property("representedFilename") : QVariant();
    // Only a string that is set and empty skips the shift by 9; without an editor window or the
    // property the variant is invalid and the shift applies. A rect at (0, 0) then moves to (9,
    // 2).
    const bool emptyName =
        represented.typeId() == QMetaType::QString && represented.toString().isEmpty();
    if (!emptyName)
        shifted.translate(9, 0);
    return shifted;
}

void BlackTitleView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int bar = titleBarHeight() > 0 ? titleBarHeight() : height();
    const QRectF titleRect(0, 0, width(), bar);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.setClipRect(titleRect);
    // Intersecting keeps both limits; a plain setClipPath would replace the title strip's
    // rectangle.
    painter.setClipPath(clip, Qt::IntersectClip);
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(KRKThemeManager::sharedInstance().textColor());
    const QRectF target = titleRectForDrawing(titleRect);
    painter.drawText(
        target, Qt::AlignHCenter | Qt::AlignVCenter,
        painter.fontMetrics().elidedText(m_title, Qt::ElideRight, int(target.width())));
}

SelectableButtonCell::SelectableButtonCell(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setBackground();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { setBackground(); });
}

void SelectableButtonCell::setState(int state) {
    m_state = state;
    setBackground();
}

void SelectableButtonCell::setBackground() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    // Just 1 counts as on; other values get the panel colour.
    m_background = m_state == 1 ? theme.controlColor() : theme.mainPanelColor();
    update();
}

void SelectableButtonCell::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    // The base class opens its own painter on this widget, so this one has to end first.
    painter.end();
    QPushButton::paintEvent(event);
}

HyperlinkButton::HyperlinkButton(QWidget* parent) : QPushButton(parent) {}

QUrl HyperlinkButton::defaultLinkURL() {
    return QUrl(QStringLiteral("https://www.korvane.com"));
}

void HyperlinkButton::setURLOpener(std::function<void(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

void HyperlinkButton::setupButton() {
    setFlat(true);
    if (linkURL.isEmpty())
        linkURL = defaultLinkURL();
    if (text().isEmpty())
        setText(QStringLiteral("missing title"));
    QFont font;
    // Indexed by ControlSize, so the order must match the enum: Small is 1 and gives 11 points.
    const double sizes[] = {13, 11, 9};
    font.setPointSizeF(sizes[controlSize]);
    font.setUnderline(underline);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Measured from the final text and font, so a later change of either needs another call.
    setFixedSize(QFontMetrics(font).size(Qt::TextSingleLine, text()) + QSize(2, 2));
    // Dropping the earlier connection lets the method run again without one click opening the link
    // twice.
    disconnect(this, &QPushButton::clicked, this, &HyperlinkButton::openURL);
    connect(this, &QPushButton::clicked, this, &HyperlinkButton::openURL);
}

void HyperlinkButton::openURL() {
    if (urlOpener())
        urlOpener()(linkURL);
    else
        Platform::Workspace::shared().openUrl(linkURL);
}

void HyperlinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(fontColor);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

KRVHoverButton::KRVHoverButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setAttribute(Qt::WA_Hover);
}

void KRVHoverButton::enterEvent(QEnterEvent* event) {
    if (!hoverImage.isNull()) {
        origImage = image;
        image = hoverImage;
        m_swapped = true;
    }
    update();
    QPushButton::enterEvent(event);
}

void KRVHoverButton::leaveEvent(QEvent* event) {
    // Without a hover image nothing was saved on entry, and restoring would put back an empty or
    // stale image.
    if (m_swapped) {
        image = origImage;
        m_swapped = false;
    }
    update();
    QPushButton::leaveEvent(event);
}

// Replaces the button's own drawing, so no title or frame appears. The image is centred unscaled:
// one 20 wide in a button 32 wide starts at 6.
void KRVHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!image.isNull())
        painter.drawImage(
            QPointF((width() - image.width()) / 2.0, (height() - image.height()) / 2.0), image);
}

void HUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(43 / 255.0, 43 / 255.0, 43 / 255.0, 1));
}

void RoundedHUDView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 5, 5);
    painter.fillPath(path, QColor(0, 0, 0, int(0.75 * 255)));
}

HoverMatrix::HoverMatrix(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a mouse button is held.
    setMouseTracking(true);
}

void HoverMatrix::configureWithMatrix(int rowCount, const QSizeF& cellSize, int selectedRow) {
    m_rows = std::max(0, rowCount);
    m_cellSize = cellSize;
    m_selectedRow = selectedRow;
    update();
}

int HoverMatrix::indexOfCellForMousePoint(const QPointF& point) const {
    for (int i = 0; i < m_rows; ++i) {
        const QRectF band(0, i * m_cellSize.height(), m_cellSize.width(), m_cellSize.height());
        // QRectF counts its edges as inside, so a shared border goes to the upper row: with cells
        // 24 high, y 48 is row 1 and y 50 is row 2.
        if (band.contains(point))
            return i;
    }
    return kNotFound;
}

void HoverMatrix::setSelectedRow(int row, bool) {
    if (row < 0 || row >= m_rows)
        return;
    m_selectedRow = row;
    update();
}

QRectF HoverMatrix::highlightFrame() const {
    return QRectF(0, m_selectedRow * m_cellSize.height(), width(), m_cellSize.height());
}

// Uses only the size of rect, so the caller must translate the painter. For 200 by 24 and radius 5
// it runs from (5, 0) to (188, 0), the tip (200, 12), (188, 24) and (5, 24), then round the left
// side back to (5, 0).
QPainterPath HoverMatrix::newPathForRoundedRect(const QRectF& rect, double r) {
    const double w = rect.width();
    const double h = rect.height();
    QPainterPath path;
    path.moveTo(r, 0);
    path.lineTo(w - h / 2, 0);
    path.lineTo(w, h / 2);
    path.lineTo(w - h / 2, h);
    path.lineTo(r, h);
    path.arcTo(QRectF(0, h - 2 * r, 2 * r, 2 * r), 270, -90);
    path.lineTo(0, r);
    path.arcTo(QRectF(0, 0, 2 * r, 2 * r), 180, -90);
    return path;
}

void HoverMatrix::mouseMoveEvent(QMouseEvent* event) {
    const int row = indexOfCellForMousePoint(event->position());
    if (row == m_hoverRow)
        return;
    // Storing kNotFound too means that moving off the rows and back reports the same row again,
    // while the highlight stays where it was.
    m_hoverRow = row;
    if (row == kNotFound)
        return;
    setSelectedRow(row, true);
    if (mouseDidEnterCellHandler)
        mouseDidEnterCellHandler(row);
}

void HoverMatrix::paintEvent(QPaintEvent*) {
    if (m_rows == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = highlightFrame();
    painter.translate(frame.topLeft());
    const QPainterPath path = newPathForRoundedRect(QRectF(0, 0, frame.width(), frame.height()), 5);
    // The rows' text is the theme's: in the dark theme the highlight is dark too.
    const bool dark = KRKThemeManager::sharedInstance().isDark();
    painter.fillPath(path, dark ? QColor::fromRgbF(0.32, 0.32, 0.34)
                                : QColor::fromRgbF(0.91, 0.91, 0.91));
    painter.setPen(dark ? QColor::fromRgbF(0.42, 0.42, 0.44) : QColor::fromRgbF(0.79, 0.79, 0.79));
    painter.drawPath(path);
}
