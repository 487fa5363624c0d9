#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <QString>

// The kit's flat button: a rounded fill, an optional image left of the title, and separate
// colours for the normal and the alternate (on) state. A toggle button flips its state on
// each click and then shows its alternate title, image and text colour. Colours left unset
// follow the theme, and the button repaints when the theme changes.
class KRKButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(int state READ state WRITE setState NOTIFY stateChanged)
public:
    // Momentary: a plain push; Toggle (push on / push off): the state flips on each click.
    enum class ButtonType { Momentary, Toggle };

    explicit KRKButton(QWidget* parent = nullptr);
    explicit KRKButton(const QString& title, QWidget* parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    // Space between the frame and the image or title.
    int margin() const { return m_margin; }
    void setMargin(int margin);
    ButtonType buttonType() const { return m_type; }
    void setButtonType(ButtonType type);
    // 0 off, 1 on; only a toggle button keeps 1.
    int state() const { return isChecked() ? 1 : 0; }
    void setState(int state);

    QString alternateTitle() const { return m_alternateTitle; }
    void setAlternateTitle(const QString& title);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage& image);
    // The image is drawn in the current text colour (its shape kept) instead of its own.
    bool syncImageColorWithText() const { return m_syncImageColor; }
    void setSyncImageColorWithText(bool sync);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    QColor textColor() const;
    void setTextColor(const QColor& color);
    // A one-pixel outline along the rounded frame; none while unset.
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor& color);
    // The text colour of the on state; the normal text colour when unset.
    QColor textAlternateColor() const;
    void setTextAlternateColor(const QColor& color);

    // What is drawn now, by state: the title, image and text colour.
    QString shownTitle() const;
    QImage shownImage() const;
    QColor shownTextColor() const;

    QSize sizeHint() const override;

signals:
    void stateChanged(int state);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setUp();

    qreal m_cornerRadius = 4;
    int m_margin = 6;
    ButtonType m_type = ButtonType::Momentary;
    QString m_alternateTitle;
    QImage m_image;
    QImage m_alternateImage;
    bool m_syncImageColor = false;
    QColor m_background;
    QColor m_text;
    QColor m_textAlternate;
    QColor m_stroke;
};
