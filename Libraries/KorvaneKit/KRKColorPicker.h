#pragma once

#include <QColor>
#include <QColorDialog>
#include <QObject>
#include <QPointer>

#include <functional>

// Posted on the default notification centre, with no sender, when a colour picker pop-up or
// the shared colour picker closes.
inline constexpr const char* kKRKColorPickerPopupDidCloseNotification =
    "kKRKColorPickerPopupDidCloseNotification";

// The one colour picker panel the colour wells share. It exists from its first use.
class KRKColorPicker : public QObject {
    Q_OBJECT
public:
    // Null until a well first asks for the picker with create set.
    static KRKColorPicker* sharedColorPicker(bool create = false);

    bool isColorPickerShowing() const { return m_showing; }
    // Shows the panel with `color`; colours the user picks come back through colorPicked.
    // With `owner` the panel is a dialog of the main window that holds it (through its
    // parents' windows): the window manager keeps it above that window and its panels.
    void showWithColor(const QColor& color, QWidget* owner = nullptr);
    // Closes the panel and posts the close notification.
    void close();

    QColorDialog* dialog() const { return m_dialog; }
    // Runs at each showing of the panel, once it is up; the program hangs what it shows with
    // it here.
    static void setWillShowHook(std::function<void()> hook);

signals:
    void colorPicked(const QColor& color);

private:
    KRKColorPicker();
    QPointer<QColorDialog> m_dialog;
    bool m_showing = false;
};
