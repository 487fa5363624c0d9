#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QColor>
#include <QImage>
#include <QPushButton>

#include <optional>

// A borderless button whose image is the themed image of a name, with a darkened pressed
// image; drawn by itself, centred, over an optional background colour.
class ThemeableImageButton : public QPushButton {
    Q_OBJECT
public:
    // Set up at once with the image name.
    ThemeableImageButton(const QRect& frame, const QString& imageName, QWidget* parent = nullptr);
    // Only clears its fields; the owner sets it up.
    explicit ThemeableImageButton(QWidget* parent = nullptr);
    ~ThemeableImageButton() override;

    std::optional<QColor> backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<QColor> color) { m_backgroundColor = std::move(color); }
    std::optional<QString> imageThemeName() const { return m_imageThemeName; }
    void setImageThemeName(std::optional<QString> name) { m_imageThemeName = std::move(name); }

    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    QImage alternateImage() const { return m_alternateImage; }
    void setAlternateImage(const QImage& image) { m_alternateImage = image; }

    void setUpButton();
    void updateImage();
    void themeDidChangeWithNotification();
    // The image the button shows now: the pressed one while pressed.
    QImage imageToDraw() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QColor> m_backgroundColor;
    std::optional<QString> m_imageThemeName;
    QImage m_image;
    QImage m_alternateImage;
    Platform::ObserverToken m_themeObservation;
};
