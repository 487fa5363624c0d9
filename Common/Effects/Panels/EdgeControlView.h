#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <memory>

// One side of the side selector: its outline for hit testing and where its picture goes, in
// the control's y-up coordinates, its bit and whether it is chosen.
class EdgeEffectControlSidePart {
public:
    QPainterPath hitTestingPath() const { return m_path; }
    void setHitTestingPath(const QPainterPath& path) { m_path = path; }
    QRectF sidePartDrawRect() const { return m_drawRect; }
    void setSidePartDrawRect(const QRectF& rect) { m_drawRect = rect; }
    bool isSelected() const { return m_selected; }
    void setIsSelected(bool selected) { m_selected = selected; }
    qint32 toggledOnValue() const { return m_value; }
    void setToggledOnValue(qint32 value) { m_value = value; }
    QImage sidePartImage() const { return m_image; }
    void setSidePartImage(const QImage& image) { m_image = image; }
    QImage sidePartSelectedImage() const { return m_selectedImage; }
    void setSidePartSelectedImage(const QImage& image) { m_selectedImage = image; }
    qint32 getPartValue() const { return m_selected ? m_value : 0; }
    // Draws the chosen or plain picture into the draw rectangle; `height` flips y-up to Qt's.
    void draw(class QPainter& painter, qreal height) const;

private:
    QPainterPath m_path;
    QRectF m_drawRect;
    bool m_selected = false;
    qint32 m_value = 0;
    QImage m_image;
    QImage m_selectedImage;
};

// The panels' own artwork under its fixed names: the side bars ("EdgeButton_Left_Off" ...),
// the centre ("EdgeButton_Middle_Off") and the edge style glyphs ("Edge_Wave_Light" ...).
namespace EdgePanelArtwork {
QImage imageNamed(const QString& name);
} // namespace EdgePanelArtwork

// A square of four clickable bars, one per side, each toggling its bit (left 1, right 2,
// top 4, bottom 8) of `ctrlEdgeEffectsSides`, the value the fade and edge panels bind.
class EdgeControlView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(uint ctrlEdgeEffectsSides READ ctrlEdgeEffectsSides WRITE setCtrlEdgeEffectsSides
                   NOTIFY ctrlEdgeEffectsSidesChanged USER true)
public:
    enum Side : quint32 { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    explicit EdgeControlView(QWidget* parent = nullptr);

    // Builds the parts from the bounds the view has now (later sizes do not rebuild them).
    virtual void awakeFromNib();
    void setupPaths();
    const QList<std::shared_ptr<EdgeEffectControlSidePart>>& sidesPathParts() const {
        return m_parts;
    }

    quint32 ctrlEdgeEffectsSides() const;
    // Bits above the four sides are not kept.
    void setCtrlEdgeEffectsSides(quint32 sides);
    // A click at a point of the view's y-up coordinates, as a press handles it.
    void clickAtPoint(const QPointF& point);

    QSize sizeHint() const override { return QSize(120, 90); }

signals:
    void ctrlEdgeEffectsSidesChanged(uint sides);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<std::shared_ptr<EdgeEffectControlSidePart>> m_parts;
};

// The edge panel's selector: the four sides and a centre button that pops up the three edge
// styles and shows the chosen one; `ctrlEdgeEffectStyle` is 0 wave, 1 shark, 2 torn.
class EdgeEffectControlView : public EdgeControlView {
    Q_OBJECT
    Q_PROPERTY(uint ctrlEdgeEffectStyle READ ctrlEdgeEffectStyle WRITE setCtrlEdgeEffectStyle NOTIFY
                   ctrlEdgeEffectStyleChanged)
public:
    explicit EdgeEffectControlView(QWidget* parent = nullptr);

    void awakeFromNib() override;
    void setupButtonImages();
    static QImage createImageForButtonImage(const QImage& glyph, const QString& title);
    void createPopupMenu();
    void popupButtonSelected();
    void popupMenuSelection(QAction* item);

    // Reading the style shows it on the centre button.
    quint32 ctrlEdgeEffectStyle();
    void setCtrlEdgeEffectStyle(quint32 style);
    // The composed picture of the style; null for a number other than 0, 1 or 2.
    QImage curEffectTypeImage() const;
    QToolButton* centerButton() const { return m_centerButton; }
    QMenu* popupButtonMenu() const { return m_menu.get(); }
    QString sineWaveTitle() const { return m_waveTitle; }
    QString sharkTitle() const { return m_sharkTitle; }
    QString tornTitle() const { return m_tornTitle; }

signals:
    void ctrlEdgeEffectStyleChanged(uint style);

private:
    quint32 m_style = 0;
    QString m_waveTitle, m_sharkTitle, m_tornTitle;
    QImage m_waveImage, m_sharkImage, m_tornImage;
    std::unique_ptr<QMenu> m_menu;
    QPointer<QToolButton> m_centerButton;
};
