/*
 * Paints the backgrounds behind the editor in theme colours and holds a title label to the theme's
 * text colour. The two background views repaint when the theme notification arrives, while the
 * label corrects itself when its palette changes. Colours are looked up at the time of use, so a
 * repaint is enough to pick up a new theme. A separate function decides how toolbar menu commands
 * appear.
 */
#include "QuorbitEditor/App/EditorWindowViews.h"

#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace {

// The handler keeps a bare widget pointer, so the observation must not outlast the widget; both
// callers store the token as a member.
Platform::ObserverToken repaintOnThemeChange(QWidget* widget) {
    return Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [widget](const Platform::Notification&) { widget->update(); });
}

KRKThemeManager& theme() {
    return KRKThemeManager::sharedInstance();
}

} // namespace

EditorWindowView::EditorWindowView(std::function<bool()> toolbarVisible, QWidget* parent)
    : QWidget(parent), m_toolbarVisible(std::move(toolbarVisible)) {
    setObjectName(QStringLiteral("EditorWindowView"));
    m_themeObservation = repaintOnThemeChange(this);
}

void EditorWindowView::paintEvent(QPaintEvent*) {
    if (!m_toolbarVisible || !m_toolbarVisible())
        return;
    QPainter painter(this);
    // The whole view is filled first and the band is painted over it: at a height of 900 the top
    // 300 end up blue.
    painter.fillRect(rect(), theme().canvasBackgroundColor());
    // The top third in view coordinates that grow downwards.
    painter.fillRect(QRectF(0, 0, width(), height() / 3.0), theme().vistrelBlueColor());
}

ImageEditorView::ImageEditorView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ImageEditorView"));
    m_themeObservation = repaintOnThemeChange(this);
}

void ImageEditorView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), theme().canvasBackgroundColor());
}

EditorTitleView::EditorTitleView(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("EditorTitleView"));
    updateTitleBarTextColor();
}

QColor EditorTitleView::textColor() const {
    return palette().color(QPalette::WindowText);
}

void EditorTitleView::updateTitleBarTextColor() {
    // Setting the palette sends a palette change straight back to this label; the flag keeps that
    // event from starting another round.
    m_recolouring = true;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, theme().textColor());
    setPalette(colours);
    m_recolouring = false;
}

void EditorTitleView::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // Reacts to palette changes made elsewhere, and only if they altered the text colour.
    if (event->type() == QEvent::PaletteChange && !m_recolouring &&
        textColor() != theme().textColor())
        updateTitleBarTextColor();
}

ToolbarMenuCommand validateToolbarMenuCommand(const QString& action, int tag, bool isMenuItem,
                                              bool base) {
    const ToolbarMenuCommand hidden{true, false};
    // Only menu items are hidden; the same actions from another sender fall through to the base
    // answer.
    if ((action == QLatin1String("toggleToolbarShown:") ||
         action == QLatin1String("toggleUsingSmallToolbarIcons:")) &&
        isMenuItem)
        return hidden;
    if (action == QLatin1String("changeToolbarDisplayMode:")) {
        if (tag == 3)
            return hidden;
        // Tag 1 ignores the base answer in either theme; tags other than 1 and 3 keep it.
        if (tag == 1)
            return theme().isCurrentThemeForKeyWithThemeKey(QStringLiteral("Dark"))
                       ? hidden
                       : ToolbarMenuCommand{false, true};
    }
    return ToolbarMenuCommand{false, base};
}
