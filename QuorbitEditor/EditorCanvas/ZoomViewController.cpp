/*
 * Ties a slider, a text field and two buttons to the zoom of one canvas, which is held weakly.
 * Accepted input goes to the canvas first and refresh then reads the zoom back from the view, so
 * the widgets show what the canvas took and not what was asked for. While refresh writes to the
 * widgets, m_refreshing keeps the slider's signal from being taken for input. The button that
 * opened the pop-over is unchecked again when it closes.
 */
#include "QuorbitEditor/EditorCanvas/ZoomViewController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Platform/Core/StringTables.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

EditorImageView* canvasView(const std::weak_ptr<ImageController>& weak) {
    // Null stands both for a canvas that is gone and for a view of another type, so callers need
    // only one test.
    const auto controller = weak.lock();
    return controller ? dynamic_cast<EditorImageView*>(controller->editorImageView()) : nullptr;
}

} // namespace

ZoomViewController* ZoomViewController::zoomViewControllerForImageController(
    const std::shared_ptr<ImageController>& controller) {
    return new ZoomViewController(controller);
}

ZoomViewController::ZoomViewController(const std::shared_ptr<ImageController>& controller)
    : m_imageController(controller) {
    setObjectName(QStringLiteral("ZoomViewController"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_zoomSlider = new QSlider(Qt::Horizontal, this);
    m_zoomSlider->setObjectName(QStringLiteral("ZoomSlider"));
    // The range is symmetric, which puts 0, the level actualSizePressed sets, in the middle; a
    // slider value of 500 is sent as 500 / 1000 = 0.5.
    m_zoomSlider->setRange(-kSliderSteps, kSliderSteps);
    m_zoomSlider->setMinimumWidth(160);
    m_zoomTextField = new QLineEdit(this);
    m_zoomTextField->setObjectName(QStringLiteral("ZoomField"));
    m_zoomTextField->setFixedWidth(60);
    row->addWidget(m_zoomSlider);
    row->addWidget(m_zoomTextField);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    m_fitToScreenButton = new QPushButton(localized(QStringLiteral("Fit")), this);
    m_fitToScreenButton->setObjectName(QStringLiteral("Fit"));
    m_actualSizeButton = new QPushButton(localized(QStringLiteral("Actual Size")), this);
    m_actualSizeButton->setObjectName(QStringLiteral("ActualSize"));
    // Both buttons as wide as the wider title needs.
    int width = 0;
    for (QPushButton* button : {m_fitToScreenButton, m_actualSizeButton})
        width = std::max(width, button->fontMetrics().horizontalAdvance(button->text()) + 24);
    for (QPushButton* button : {m_fitToScreenButton, m_actualSizeButton}) {
        button->setMinimumWidth(width);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);

    connect(m_fitToScreenButton, &QPushButton::clicked, this, [this] { fitToScreenPressed(); });
    connect(m_actualSizeButton, &QPushButton::clicked, this, [this] { actualSizePressed(); });
    connect(m_zoomSlider, &QSlider::valueChanged, this, [this](int value) {
        // The slider also signals when refresh moves it. Without this return the rounded step
        // would go back to the canvas: a zoom amount of 0.12345 shows as step 123 and would become
        // 0.123.
        if (m_refreshing)
            return;
        if (const auto c = m_imageController.lock())
            c->setImageViewZoomLevel(double(value) / kSliderSteps);
        refresh();
    });
    connect(m_zoomTextField, &QLineEdit::returnPressed, this, [this] { zoomTextEntered(); });
    refresh();
}

void ZoomViewController::refresh() {
    const EditorImageView* view = canvasView(m_imageController);
    m_refreshing = true;
    if (view) {
        // The int conversion cuts towards zero, so half a step is added away from zero first:
        // 0.2996 gives 299.6 + 0.5 and so 300, and -0.2996 gives -300.
        m_zoomSlider->setValue(int(view->zoomSliderValue() * kSliderSteps +
                                   (view->zoomSliderValue() < 0 ? -0.5 : 0.5)));
        m_zoomTextField->setText(view->zoomAsString());
        m_fitToScreenButton->setEnabled(!view->isZoomedToFit());
        m_actualSizeButton->setEnabled(!view->isActualSize());
    }
    setEnabled(view != nullptr);
    m_refreshing = false;
}

void ZoomViewController::showFromButton(QAbstractButton* button) {
    m_originatingButton = button;
    m_popover = KRKPopover::popoverForViewController(this);
    // Serves a pop-over that closes by itself. When closePopover did it, m_popover is already null
    // and the button already unchecked, so the body is skipped.
    m_popover->setDidClose([this] {
        if (m_popover) {
            m_popover = nullptr;
            if (m_originatingButton)
                m_originatingButton->setChecked(false);
        }
    });
    m_popover->showRelativeToRect(button ? button->rect() : QRect(), button,
                                  KRKPopover::Edge::MinY);
    // Typing goes to the zoom at once.
    m_zoomTextField->setFocus();
    m_zoomTextField->selectAll();
}

void ZoomViewController::closePopover() {
    if (m_originatingButton)
        m_originatingButton->setChecked(false);
    if (KRKPopover* popover = m_popover) {
        // Cleared before the close, so that the callback set in showFromButton finds null; the
        // local pointer still reaches the pop-over.
        m_popover = nullptr;
        popover->close();
    }
}

void ZoomViewController::fitToScreenPressed() {
    if (const auto c = m_imageController.lock())
        c->zoomImageViewToFit();
    refresh();
}

void ZoomViewController::actualSizePressed() {
    if (const auto c = m_imageController.lock())
        c->setImageViewZoomLevel(0);
    refresh();
}

void ZoomViewController::zoomTextEntered() {
    const QString text = m_zoomTextField->text();
    const auto number =
        ControlFormatterErrorHandler::scanNumber(QString(text).remove(QLatin1Char('%')));
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // numbers.
    if (!number || !(*number > 0)) {
        // Not a zoom: the shared handler's beep, and the field shows the zoom as it is.
        ControlFormatterErrorHandler::beep();
        refresh();
        return;
    }
    // The view gets a whole percentage without its sign: "66.6%" is scanned as 66.6, and 66.6 +
    // 0.5 cut to an integer is 67.
    if (EditorImageView* view = canvasView(m_imageController))
        view->setZoomAsString(QString::number(int(*number + 0.5)));
    refresh();
}
