#pragma once

#include <QColor>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <optional>

// The kit's colour well: a swatch that opens a pop-up of twelve preset colours (two rows of
// six) with a button for the shared colour picker. "color" is bindable.
class KRKColorWell : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged USER true)
public:
    // An entry of the preset list: a colour, or an empty place.
    using PresetEntry = std::optional<QColor>;

    explicit KRKColorWell(QWidget* parent = nullptr);
    ~KRKColorWell() override;

    QColor color() const { return m_color; }
    virtual void setColor(const QColor& color);

    bool allowsTransparentOption() const { return m_allowsTransparent; }
    void setAllowsTransparentOption(bool allows) { m_allowsTransparent = allows; }
    // 4 fills the well with the colour, 5 draws it as an outline.
    int drawingStyle() const { return m_drawingStyle; }
    void setDrawingStyle(int style);
    bool hasShadow() const { return m_hasShadow; }
    void setHasShadow(bool hasShadow) { m_hasShadow = hasShadow; }
    // Whether the preset pop-up may fade out when it closes. Qt's pop-ups close at once, so
    // both values look the same here; the setting is kept for the callers that give it.
    bool disablePopoverCloseAnimation() const { return m_disablePopoverCloseAnimation; }
    void setDisablePopoverCloseAnimation(bool disable) { m_disablePopoverCloseAnimation = disable; }
    // Whether the well's window should step aside while a screen eyedropper picks a colour
    // for it (read by the eyedropper); off keeps a pop-over holding the well in place.
    bool hidesDuringEyedropper() const { return m_hidesDuringEyedropper; }
    void setHidesDuringEyedropper(bool hides) { m_hidesDuringEyedropper = hides; }
    // The view the pop-up opens next to; the well itself when none is set.
    QWidget* relativePositioningView() const { return m_relativeView; }
    void setRelativePositioningView(QWidget* view) { m_relativeView = view; }

    // The twelve presets of the pop-up; subclasses decide them.
    virtual QVector<PresetEntry> overrideColors() const;

    // Opens the preset pop-up below the positioning view, or above it without room below,
    // always inside the view's screen.
    void showPopup();
    // Where a pop-up of `popup` size goes for a view at `anchor` (global) on a screen's
    // available area `screen`.
    static QPoint popupPlace(const QRect& anchor, const QSize& popup, const QRect& screen);
    // Opens the shared colour picker on this well.
    void openColorPicker();

    QSize sizeHint() const override { return QSize(44, 24); }

signals:
    void colorChanged(const QColor& color);

protected:
    // Stores and shows the colour without the subclass's handling.
    void setColorDirectly(const QColor& color);
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Space or Return opens the pop-up, when the well takes the keyboard focus at all.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor m_color = Qt::white;
    bool m_allowsTransparent = false;
    int m_drawingStyle = 4;
    bool m_hasShadow = false;
    bool m_disablePopoverCloseAnimation = false;
    bool m_hidesDuringEyedropper = true;
    QPointer<QWidget> m_relativeView;
    QMetaObject::Connection m_pickerConnection;
};
