/*
 * Shows a small dark readout beside the pointer, giving a size or a single length in whole pixels.
 * The factory builds it hidden, and each later show call fills in the text and moves it to where
 * the pointer is now. Lengths arrive in points and are multiplied by the document scale fixed at
 * construction. Without a parent widget there is no window, and the show calls do nothing, as they
 * also do after closing.
 */
#include "QuorbitEditor/EditorCanvas/PixelInfoController.h"

#include "Platform/Core/StringTables.h"

#include <QCursor>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace {

QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

} // namespace

std::unique_ptr<PixelInfoController>
PixelInfoController::controllerWithParentWindow(QWidget* parent, double documentScale) {
    std::unique_ptr<PixelInfoController> controller(new PixelInfoController(parent, documentScale));
    controller->showWithSize(QSizeF(0, 0));
    return controller;
}

// A scale that is zero, negative, infinite or NaN becomes 1, so lengths are then shown as given.
PixelInfoController::PixelInfoController(QWidget* parent, double documentScale)
    : m_scale(std::isfinite(documentScale) && documentScale > 0 ? documentScale : 1.0),
      m_pointer([parent] { return parent ? parent->mapFromGlobal(QCursor::pos()) : QPoint(); }) {
    if (!parent)
        return;
    auto* window = new QWidget(parent);
    window->setObjectName(QStringLiteral("PixelInfoController"));
    // The readout sits close to the pointer, so mouse events must pass through to the widget
    // below.
    window->setAttribute(Qt::WA_TransparentForMouseEvents);
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 200));
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);
    auto* layout = new QGridLayout(window);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setHorizontalSpacing(6);
    layout->setVerticalSpacing(0);
    m_wLabel = new QLabel(localized(QStringLiteral("W:")), window);
    m_hLabel = new QLabel(localized(QStringLiteral("H:")), window);
    m_widthLabel = new QLabel(window);
    m_heightLabel = new QLabel(window);
    for (QLabel* value : {m_widthLabel.data(), m_heightLabel.data()})
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(m_wLabel, 0, 0);
    layout->addWidget(m_widthLabel, 0, 1);
    layout->addWidget(m_hLabel, 1, 0);
    layout->addWidget(m_heightLabel, 1, 1);
    m_window = window;
    window->raise();
}

PixelInfoController::~PixelInfoController() {
    close();
}

void PixelInfoController::close() {
    // Gone from the screen at once, though the widget goes only when the event loop runs.
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
    }
    // Clearing the pointer makes a second close harmless, such as the destructor's after an
    // explicit one.
    m_window = nullptr;
}

QString PixelInfoController::textForPoints(double points, double documentScale) {
    // Part pixels are dropped, not rounded: 10.75 points at scale 2 are 21.5 and show as 21.
    const double pixels = std::trunc(points * documentScale);
    QString digits = QString::number(std::abs(pixels), 'f', 0);
    const QString separator = localized(QStringLiteral(","));
    // Separators go in from the right, so positions still to come do not shift: 1234567 becomes
    // 1,234,567.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, separator);
    // The sign comes last so the grouping never counts it; -123 would otherwise gain a separator.
    if (pixels < 0)
        digits.prepend(u'-');
    return localized(digits + QStringLiteral(" px"));
}

void PixelInfoController::positionWindow() {
    if (!m_window)
        return;
    // Sized first, because the move below uses the height.
    m_window->adjustSize();
    const QPoint pointer = m_pointer ? m_pointer() : QPoint();
    // Its lower left corner 20 pixels to the right of and above the pointer.
    m_window->move(pointer.x() + 20, pointer.y() - 20 - m_window->height());
    m_window->raise();
}

void PixelInfoController::showWithSize(const QSizeF& size) {
    if (!m_window)
        return;
    // Hidden only when both sides are zero; a flat 40 by 0 drag still shows.
    m_window->setVisible(!(size.width() == 0 && size.height() == 0));
    if (m_widthLabel)
        m_widthLabel->setText(textForPoints(size.width(), m_scale));
    if (m_heightLabel)
        m_heightLabel->setText(textForPoints(size.height(), m_scale));
    positionWindow();
}

void PixelInfoController::showWithPixels(double length) {
    if (!m_window)
        return;
    // With one length to show, only the width's value label stays.
    for (QLabel* label : {m_wLabel.data(), m_hLabel.data(), m_heightLabel.data()})
        if (label)
            label->hide();
    if (m_widthLabel)
        m_widthLabel->setText(textForPoints(length, m_scale));
    m_window->setVisible(true);
    m_window->setFixedSize(60, 26);
    positionWindow();
}
