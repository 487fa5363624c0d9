#pragma once

#include "Libraries/KorvaneKit/KRKPopover.h"

#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class ImageController;
class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Width and height in pixels, percent, inches or centimetres with an aspect lock: converts
// between the units and the pixel size, keeps the proportions of the initial size, and refuses
// sizes beyond the limits (Apply is disabled for them). Reused by dialogs that resize.
class AspectResizeViewController : public QWidget {
public:
    enum Unit : unsigned { Pixels = 0, Percent = 1, Inches = 2, Centimetres = 3 };
    static constexpr double kMaximumSide = 20000;
    static constexpr double kMaximumPixels = 200000000;
    static constexpr float kPixelsPerInch = 72.0f;
    static constexpr float kPixelsPerCentimetre = 28.346457f;

    explicit AspectResizeViewController(QWidget* parent = nullptr);

    // Fills the fields from the initial size and the stored choices (once the controls exist).
    void awakeFromNib();

    QSizeF size() const { return m_size; }
    void setSize(const QSizeF& size) { m_size = size; }
    QSizeF initialSize() const { return m_initialSize; }
    void setInitialSize(const QSizeF& size) { m_initialSize = size; }
    bool widthEditedLast() const { return m_widthEditedLast; }
    void setWidthEditedLast(bool on) { m_widthEditedLast = on; }
    bool lockAspect() const { return m_lockAspect; }
    void setLockAspect(bool on);
    unsigned unitType() const { return m_unitType; }
    void setUnitType(unsigned unit);
    bool hasAwokenFromNib() const { return m_hasAwokenFromNib; }
    void setLastValueKeys(const QString& width, const QString& height) {
        m_lastWidthKey = width;
        m_lastHeightKey = height;
    }

    // A value in the current unit.
    void setResizeWidth(float value);
    void setResizeHeight(float value);
    float resizeWidth() const;
    float resizeHeight() const;
    // A value of the current unit in pixels along the width (or the height).
    double transformValue(double value, bool width) const;
    // Pixels in the current unit, as the fields show it.
    double displayValue(double pixels, bool width) const;
    static QString formatted(double value);
    // x + 0.5 cut to a whole number: halves round up.
    static double roundHalfUp(double value);
    void lockToWidth();
    void lockToHeight();
    void loadSizeIntoTextFields();
    void validateImageSizeAndSetLabel();
    // At most 20000 a side and 200,000,000 pixels, both sides above zero and finite.
    bool imageIsValidSize() const;
    static bool isValidSize(const QSizeF& size);
    // The size made whole; none unless it is valid.
    std::optional<QSizeF> sizeToApply() const;

    QLineEdit* widthField() const { return m_widthField; }
    QLineEdit* heightField() const { return m_heightField; }
    QComboBox* unitTypePopUp() const { return m_unitTypePopUp; }
    QAbstractButton* lockButton() const { return m_lockButton; }
    QPushButton* applyButton() const { return m_applyButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QLabel* widthUnitLabel() const { return m_widthUnitLabel; }

    // Counts the beeps of refused sizes (tests).
    static void setBeepHandler(std::function<void()> handler);

protected:
    void setLabelsForUnitType();
    void controlTextDidChange(bool width);

    QSizeF m_size;
    bool m_widthEditedLast = true;
    bool m_lockAspect = true;
    bool m_hasAwokenFromNib = false;
    unsigned m_unitType = Percent;
    QString m_lastWidthKey;
    QString m_lastHeightKey;
    QSizeF m_initialSize;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    QComboBox* m_unitTypePopUp = nullptr;
    QAbstractButton* m_lockButton = nullptr;
    QPushButton* m_applyButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_widthUnitLabel = nullptr;
    QLabel* m_heightUnitLabel = nullptr;
};

// The resize pop-over of the bottom bar: remembers the unit, the lock, the dimension edited
// last and the percentages, and resizes the canvas (image and every object) on Apply.
class ResizeDialogController : public AspectResizeViewController {
public:
    static constexpr const char* kUnitTypeKey = "ResizeDialogUnitType";
    static constexpr const char* kLockAspectRatioKey = "ResizeDialogLockAspectRatio";
    static constexpr const char* kWidthLastEditedKey = "ResizeDialogWidthLastEdited";
    static constexpr const char* kLastWidthKey = "ResizeDialogLastWidth";
    static constexpr const char* kLastHeightKey = "ResizeDialogLastHeight";

    static void registerDefaults();
    explicit ResizeDialogController(const std::shared_ptr<ImageController>& imageController,
                                    std::function<void()> closeDelegate = {});
    ~ResizeDialogController() override;

    void showFromButton(QAbstractButton* button);
    void applyResize();
    void cancelResize();
    void closePopover();
    KRKPopover* popover() const { return m_popover; }

private:
    void popoverDidClose();

    std::weak_ptr<ImageController> m_imageController;
    QPointer<KRKPopover> m_popover;
    std::function<void()> m_closeDelegate;
    QPointer<QAbstractButton> m_originatingButton;
};
