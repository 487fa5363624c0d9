#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <optional>

class CanvasViewProtocol;
class EditorImageView;
class QGraphicsProxyWidget;
class QGraphicsView;
class QTextDocument;
class StrokedTextView;

// The text view of an in-place edit, laid over the edited object's text rectangle on the
// canvas view. The canvas is zoomed and a text view is not: the view is shown through a
// transparent graphics view whose proxy scales it by the zoom, so that the caret, the
// selection and the typed glyphs sit where the canvas draws the text, and input methods reach
// it as any focused widget. It follows zoom and scrolling each time the canvas paints. With a
// canvas that is no widget (tests) the text view is kept unshown and edits all the same.
class InPlaceTextEditor : public QObject {
public:
    InPlaceTextEditor(CanvasViewProtocol* canvas, QTextDocument* document);
    ~InPlaceTextEditor() override;
    InPlaceTextEditor(const InPlaceTextEditor&) = delete;
    InPlaceTextEditor& operator=(const InPlaceTextEditor&) = delete;

    StrokedTextView& textView() const { return *m_textView; }
    // The text rectangle in canvas points (y up).
    QRectF textRect() const { return m_textRect; }
    void setTextRect(const QRectF& rect);
    // Painted behind the text (a rotated object is edited upright over its fill); none is
    // transparent.
    void setBackgroundColor(const std::optional<QColor>& color);
    // The text view takes the keyboard.
    void focus();
    // Where a key the text view leaves alone goes (Escape ends the edit through the canvas).
    void setUnhandledKeyHandler(std::function<void(int key)> handler) {
        m_unhandledKey = std::move(handler);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    EditorImageView* m_canvas = nullptr;
    QPointer<QGraphicsView> m_view;
    QGraphicsProxyWidget* m_proxy = nullptr;
    QPointer<StrokedTextView> m_textView;
    QRectF m_textRect;
    double m_placedZoom = 0;
    std::function<void(int key)> m_unhandledKey;
};
