#pragma once

#include <QAbstractButton>
#include <QColor>

// The kit's on/off switch: a rounded track with a knob, the accent colour when on. "on" is
// bindable (Platform::Binding binds its user property). Repaints when the theme changes.
class KRKSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn WRITE setOn NOTIFY onChanged USER true)
public:
    explicit KRKSwitch(QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool on) { setChecked(on); }
    // The track's colour while off; the theme's inactive switch colour when none is set.
    QColor offStateBackgroundColor() const;
    void setOffStateBackgroundColor(const QColor& color);

    QSize sizeHint() const override { return QSize(36, 20); }

signals:
    void onChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QColor m_offColor;
};
