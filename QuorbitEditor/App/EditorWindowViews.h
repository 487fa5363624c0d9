#pragma once

#include "Platform/Core/ObserverToken.h"

#include <QLabel>
#include <QWidget>

#include <functional>

// The editor window's own views, painted in the colours of the interface theme and
// repainted when it changes.

// The window's content: while the toolbar shows, the canvas background colour with the
// brand blue over its top third; nothing of its own otherwise.
class EditorWindowView : public QWidget {
public:
    explicit EditorWindowView(std::function<bool()> toolbarVisible, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<bool()> m_toolbarVisible;
    Platform::ObserverToken m_themeObservation;
};

// The canvas area's background.
class ImageEditorView : public QWidget {
public:
    explicit ImageEditorView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Platform::ObserverToken m_themeObservation;
};

// The field that shows the window's title in the theme's text colour; whatever recolours
// it, it takes the theme's colour back at once.
class EditorTitleView : public QLabel {
public:
    explicit EditorTitleView(QWidget* parent = nullptr);
    QColor textColor() const;
    void updateTitleBarTextColor();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_recolouring = false;
};

// Which toolbar menu commands the editor offers: never hiding the toolbar, small icons or
// text-only items; icons with text only outside the dark theme.
struct ToolbarMenuCommand {
    bool hidden = false;
    bool enabled = true;
};
// `tag` is the display mode of "changeToolbarDisplayMode:" (1 icon and text, 3 text only);
// `base` the answer the window gives first.
ToolbarMenuCommand validateToolbarMenuCommand(const QString& action, int tag, bool isMenuItem,
                                              bool base);
