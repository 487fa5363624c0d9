/*
 * Runs a single QColorDialog that is made on the first showing and then hidden and shown again.
 * m_showing, not the dialog's visibility, decides whether a close is still due, so each showing
 * ends in at most one notification from here.
 */
#include "Libraries/KorvaneKit/KRKColorPicker.h"

#include "Platform/Core/NotificationCenter.h"

#include <QColorDialog>
#include <QWindow>

KRKColorPicker::KRKColorPicker() = default;

KRKColorPicker* KRKColorPicker::sharedColorPicker(bool create) {
    static KRKColorPicker* picker = nullptr;
    if (!picker && create)
        picker = new KRKColorPicker;
    return picker;
}

namespace {
std::function<void()>& willShowHook() {
    static std::function<void()> hook;
    return hook;
}
} // namespace

void KRKColorPicker::setWillShowHook(std::function<void()> hook) {
    willShowHook() = std::move(hook);
}

void KRKColorPicker::showWithColor(const QColor& color, QWidget* owner) {
    if (!m_dialog) {
        m_dialog = new QColorDialog;
        m_dialog->setWindowTitle(tr("Colors"));
        m_dialog->setOption(QColorDialog::ShowAlphaChannel);
        m_dialog->setOption(QColorDialog::NoButtons);
        connect(m_dialog, &QColorDialog::currentColorChanged, this, &KRKColorPicker::colorPicked);
        connect(m_dialog, &QColorDialog::finished, this, [this] {
            if (m_showing)
                close();
        });
    }
    // Without the block, setting the starting colour would come back through currentColorChanged
    // as if the user had picked it.
    m_dialog->blockSignals(true);
    m_dialog->setCurrentColor(color);
    m_dialog->blockSignals(false);
    m_showing = true;
    QWidget* main = owner ? owner->window() : nullptr;
    // Climbs from window to parent window, so a well inside a panel leads to the main window.
    while (main && main->parentWidget())
        main = main->parentWidget()->window();
    if (main && main->windowHandle()) {
        // Forces the native window into being; before that windowHandle() may be null.
        m_dialog->winId();
        if (QWindow* window = m_dialog->windowHandle())
            window->setTransientParent(main->windowHandle());
    }
    m_dialog->show();
    if (willShowHook())
        willShowHook()();
}

void KRKColorPicker::close() {
    if (!m_showing)
        return;
    // Cleared before hiding, so a nested close() returns at once.
    m_showing = false;
    if (m_dialog)
        m_dialog->hide();
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kKRKColorPickerPopupDidCloseNotification));
}
