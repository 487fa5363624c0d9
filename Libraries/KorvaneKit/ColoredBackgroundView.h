#pragma once

#include <QColor>
#include <QWidget>

// A view that fills itself with a colour and rounded corners.
class ColoredBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit ColoredBackgroundView(QWidget* parent = nullptr);

    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backgroundColor = Qt::transparent;
    double m_cornerRadius = 0.0;
};
