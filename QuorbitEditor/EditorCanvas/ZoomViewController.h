#pragma once

#include "Libraries/KorvaneKit/KRKPopover.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class ImageController;
class QAbstractButton;
class QLineEdit;
class QPushButton;
class QSlider;

// The zoom pop-over of the bottom bar: a slider, the zoom in percent, Fit and Actual Size for
// the canvas of one canvas controller. A new one is made each time the button is pressed.
class ZoomViewController : public QWidget {
public:
    // The slider's steps across the zoom amount −1 … 1.
    static constexpr int kSliderSteps = 1000;

    static ZoomViewController*
    zoomViewControllerForImageController(const std::shared_ptr<ImageController>& controller);

    void showFromButton(QAbstractButton* button);
    void closePopover();
    void fitToScreenPressed();
    void actualSizePressed();
    // The typed zoom; a text that is no number goes to the shared formatter-error handler.
    void zoomTextEntered();
    // Shows the canvas's zoom in the slider and the field.
    void refresh();

    KRKPopover* popover() const { return m_popover; }
    QSlider* zoomSlider() const { return m_zoomSlider; }
    QLineEdit* zoomTextField() const { return m_zoomTextField; }
    QPushButton* fitToScreenButton() const { return m_fitToScreenButton; }
    QPushButton* actualSizeButton() const { return m_actualSizeButton; }

private:
    explicit ZoomViewController(const std::shared_ptr<ImageController>& controller);

    std::weak_ptr<ImageController> m_imageController;
    QPointer<KRKPopover> m_popover;
    QPointer<QAbstractButton> m_originatingButton;
    QSlider* m_zoomSlider = nullptr;
    QLineEdit* m_zoomTextField = nullptr;
    QPushButton* m_fitToScreenButton = nullptr;
    QPushButton* m_actualSizeButton = nullptr;
    bool m_refreshing = false;
};
