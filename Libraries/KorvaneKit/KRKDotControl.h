#pragma once

#include <QColor>
#include <QWidget>

// Page dots: one per page, the selected one in the enabled colour, the others in the
// disabled colour.
class KRKDotControl : public QWidget {
    Q_OBJECT
public:
    explicit KRKDotControl(QWidget* parent = nullptr);

    int numberOfDots() const { return m_count; }
    void setNumberOfDots(int count);
    int selectedDot() const { return m_selected; }
    void setSelectedDot(int index);
    QColor enabledDotColor() const { return m_enabled; }
    void setEnabledDotColor(const QColor& color);
    QColor disabledDotColor() const { return m_disabled; }
    void setDisabledDotColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_count = 0;
    int m_selected = 0;
    QColor m_enabled = Qt::black;
    QColor m_disabled = Qt::gray;
};
