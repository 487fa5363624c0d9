#pragma once

#include "Platform/Graphics/Color.h"

#include <QDialog>
#include <QImage>

#include <functional>

class QLabel;
class QLineEdit;
class ThemedColorWell;

// The sheet in which a person chooses a free rotation of the whole image: the angle as typed
// (clockwise, kept in [0, 360)), a button adding a quarter turn, and a preview made by the
// canvas controller. Ends accepted (OK, the default button) or rejected (Cancel, Escape).
class RotateDialogController : public QDialog {
public:
    // Turns a picture counter-clockwise by the angle, its corners filled.
    using Preview = std::function<QImage(const QImage& image, double degrees)>;
    RotateDialogController(const QImage& image, Preview preview, QWidget* parent);

    double rotationValue() const { return m_rotationValue; }
    void setRotationValue(double value);
    // What the canvas turns by: counter-clockwise, 360 − the clockwise value.
    float degrees() const { return float(360.0 - m_rotationValue); }
    void rotate90() { setRotationValue(m_rotationValue + 90); }
    const QImage& previewImage() const { return m_image; }
    // The picture reduced to fit a view of that size, never enlarged.
    static QImage scaleImageToFit(const QImage& image, const QSize& view);

    void accept() override;

private:
    void updateDisplayImage();

    QImage m_image;
    Preview m_preview;
    QLabel* m_imageView = nullptr;
    QLineEdit* m_rotationField = nullptr;
    double m_rotationValue = 0;
};

// The sheet in which a person chooses the canvas colour, transparency included.
class CanvasColorDialogController : public QDialog {
public:
    explicit CanvasColorDialogController(QWidget* parent);
    Platform::Color selectedColor() const { return m_selectedColor; }
    void setSelectedColor(const Platform::Color& color);
    ThemedColorWell* colorWell() const { return m_well; }

private:
    ThemedColorWell* m_well = nullptr;
    Platform::Color m_selectedColor = Platform::Color::clear();
};
