#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QImage>
#include <QPushButton>

// A button with separate images for the light and the dark theme, and optionally separate
// pressed images. It follows the theme from its creation.
class ThemedImageButtonCell : public QPushButton {
    Q_OBJECT
public:
    explicit ThemedImageButtonCell(QWidget* parent = nullptr);

    QImage lightThemeImage, darkThemeImage, lightSelectedThemeImage, darkSelectedThemeImage;

    // Shows the image of the current theme; runs at every theme change, and the owner calls
    // it once after setting the images.
    void themeDidChange();

    QImage image() const { return m_image; }
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage& image) { m_alternateImage = image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QImage m_alternateImage;
    Platform::ObserverToken m_themeObservation;
};
