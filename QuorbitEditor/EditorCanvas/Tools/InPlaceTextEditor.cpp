#include "QuorbitEditor/EditorCanvas/Tools/InPlaceTextEditor.h"

#include "QuorbitEditor/Controls/StrokedTextView.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"

#include <QCoreApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QTextDocument>

#include <cmath>

namespace {

// Room around the text for the caret after the last character and for rounding.
constexpr int kMargin = 3;

void makeTransparent(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    widget.setPalette(palette);
    widget.setAutoFillBackground(false);
}

} // namespace

InPlaceTextEditor::InPlaceTextEditor(CanvasViewProtocol* canvas, QTextDocument* document)
    : m_canvas(dynamic_cast<EditorImageView*>(canvas)) {
    auto* textView = new StrokedTextView();
    m_textView = textView;
    textView->setFrameShape(QFrame::NoFrame);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setContentsMargins(0, 0, 0, 0);
    textView->setLineWrapMode(QTextEdit::WidgetWidth);
    textView->setAcceptRichText(true);
    textView->setUndoRedoEnabled(true);
    makeTransparent(*textView);
    makeTransparent(*textView->viewport());
    textView->editDocument(document);
    textView->installEventFilter(this);

    if (!m_canvas)
        return;
    m_view = new QGraphicsView(m_canvas);
    m_view->setObjectName(QStringLiteral("InPlaceTextEditor"));
    auto* scene = new QGraphicsScene(m_view);
    m_view->setScene(scene);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_view->setBackgroundBrush(Qt::NoBrush);
    m_view->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    m_view->setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    makeTransparent(*m_view);
    makeTransparent(*m_view->viewport());
    m_view->viewport()->setCursor(Qt::IBeamCursor);
    m_proxy = scene->addWidget(textView);
    m_proxy->setFocusPolicy(Qt::StrongFocus);
    // Drawn into a transparent picture first and laid on the canvas, as the canvas lays its
    // text layers: so the glyphs' edges blend alike and the typed text looks as drawn.
    m_proxy->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
    // Re-placed whenever the canvas paints: zooms, scrolls and resizes all repaint it.
    m_canvas->installEventFilter(this);
}

InPlaceTextEditor::~InPlaceTextEditor() {
    // An edit still open when the program ends goes with the tools at exit, after the
    // application and its widgets: there is nothing left to unhook.
    if (!QCoreApplication::instance())
        return;
    if (m_canvas)
        m_canvas->removeEventFilter(this);
    // The document belongs to the tool and goes first; the widgets may still be in the
    // middle of handling the key that ended the edit, so they go on the next turn.
    if (m_textView) {
        m_textView->removeEventFilter(this);
        m_textView->editDocument(nullptr);
    }
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    } else if (m_textView) {
        m_textView->deleteLater();
    }
    if (m_canvas && m_canvas->isVisible())
        m_canvas->setFocus(Qt::OtherFocusReason);
}

void InPlaceTextEditor::setTextRect(const QRectF& rect) {
    m_textRect = rect;
    const QSize size(std::max(1, int(std::lround(rect.width()))),
                     std::max(1, int(std::lround(rect.height()))));
    if (m_proxy)
        m_proxy->resize(size);
    else
        m_textView->resize(size);
    place();
}

void InPlaceTextEditor::setBackgroundColor(const std::optional<QColor>& color) {
    QWidget* viewport = m_textView->viewport();
    QPalette palette = viewport->palette();
    palette.setColor(QPalette::Base, color.value_or(Qt::transparent));
    m_textView->setPalette(palette);
    viewport->setPalette(palette);
    viewport->setAutoFillBackground(color.has_value());
}

void InPlaceTextEditor::focus() {
    if (!m_view) {
        m_textView->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_view->show();
    m_view->raise();
    m_view->setFocus(Qt::OtherFocusReason);
    m_view->scene()->setFocusItem(m_proxy);
    m_textView->setFocus(Qt::OtherFocusReason);
}

void InPlaceTextEditor::place() {
    if (!m_view || !m_canvas)
        return;
    const double zoom = m_canvas->zoomLevel();
    // The canvas draws text half a point right of and above its rectangle's corner.
    const QPointF corner = m_canvas->widgetPointForViewPoint(
        QPointF(m_textRect.left() + 0.5, m_textRect.bottom() + 0.5));
    const QPoint origin(int(std::floor(corner.x())) - kMargin,
                        int(std::floor(corner.y())) - kMargin);
    const QSize size(int(std::ceil(m_textRect.width() * zoom)) + 2 * kMargin + 1,
                     int(std::ceil(m_textRect.height() * zoom)) + 2 * kMargin + 1);
    if (zoom != m_placedZoom) {
        m_proxy->setScale(zoom);
        m_placedZoom = zoom;
    }
    m_proxy->setPos(corner - QPointF(origin));
    m_view->setSceneRect(QRectF(QPointF(0, 0), QSizeF(size)));
    if (m_view->geometry() != QRect(origin, size))
        m_view->setGeometry(QRect(origin, size));
}

bool InPlaceTextEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_canvas && event->type() == QEvent::Paint) {
        place();
        return false;
    }
    if (watched == m_textView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && m_unhandledKey) {
            // The handler may end the edit and with it this object: it runs from a copy.
            const auto handler = m_unhandledKey;
            handler(key->key());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
