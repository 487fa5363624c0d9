#pragma once

#include <QLabel>

// A label that dims to half opacity while disabled.
class DisabledTextLabel : public QLabel {
    Q_OBJECT
public:
    explicit DisabledTextLabel(QWidget* parent = nullptr) : QLabel(parent) {}
    void setLabelEnabled(bool enabled);
    double alphaValue() const { return m_alpha; }

protected:
    void changeEvent(QEvent* event) override;

private:
    double m_alpha = 1.0;
};
