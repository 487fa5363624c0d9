#pragma once

#include <QAbstractScrollArea>

class EditorImageView;

// The scroll area around the canvas view: scroll bars over the view's frame at its zoom, and
// Ctrl+wheel turned into the canvas's scroll-zoom notification (in-process) at the pointer.
// While the window is being resized it shows no scroll bars; they come back, as they were
// set before, once the resize has ended.
class EditorScrollView : public QAbstractScrollArea {
public:
    explicit EditorScrollView(QWidget* parent = nullptr);
    EditorImageView* imageView() const { return m_view; }
    bool scrollersHiddenForLiveResize() const { return m_scrollersHidden; }
    // The canvas view's live resize ended.
    void liveResizeDidEnd();

protected:
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    EditorImageView* m_view;
    bool m_scrollersHidden = false;
    QSize m_areaSize;
    Qt::ScrollBarPolicy m_horizontalPolicy = Qt::ScrollBarAsNeeded;
    Qt::ScrollBarPolicy m_verticalPolicy = Qt::ScrollBarAsNeeded;
};
