#pragma once

#include <QImage>
#include <QPushButton>

// A button that shows another image while the mouse is over it. It never takes focus.
class KRVHoverButton : public QPushButton {
    Q_OBJECT
public:
    explicit KRVHoverButton(QWidget* parent = nullptr);

    QImage image;
    QImage origImage;
    QImage hoverImage;
    // Loaded from a layout: the hover image is the alternate image.
    void awakeFromNib(const QImage& alternateImage) { hoverImage = alternateImage; }
    bool showsHoverImage() const { return m_swapped; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_swapped = false;
};
