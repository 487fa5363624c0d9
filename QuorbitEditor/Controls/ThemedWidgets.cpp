/*
 * Implements the small themed controls: separator line, selection marker, dimming label and image
 * buttons. Those that keep a colour or image register through observeTheme(), store the returned
 * token in a member and fetch their value again at each theme change. The selection marker asks
 * the theme manager while painting instead. The help button builds on ThemeableImageButton and
 * passes its clicks to a replaceable launcher.
 */
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Platform/Core/NotificationCenter.h"
#include "QuorbitEditor/Controls/DisabledTextLabel.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Controls/SelectionIndicatorView.h"
#include "QuorbitEditor/Controls/ThemedControls.h"
#include "QuorbitEditor/Controls/ThemedImageButtonCell.h"
#include "QuorbitEditor/Controls/ThemedLineView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace {

Platform::ObserverToken observeTheme(std::function<void()> handler) {
    return Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [handler = std::move(handler)](const Platform::Notification&) { handler(); });
}

std::function<void(const QString&)>& helpLauncher() {
    static std::function<void(const QString&)> launcher;
    return launcher;
}

} // namespace

ThemedLineView::ThemedLineView(QWidget* parent) : ColoredBackgroundView(parent) {
    // Set here as well as in the handler, which runs only for later theme changes.
    setBackgroundColor(themeManager().switchInactiveBackgroundColor());
    setCornerRadius(0.5);
    m_themeObservation = observeTheme([this] { themeDidChangeWithNotification(); });
}

void ThemedLineView::themeDidChangeWithNotification() {
    setBackgroundColor(themeManager().switchInactiveBackgroundColor());
}

void SelectionIndicatorView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), themeManager().vistrelBlueColor());
}

void DisabledTextLabel::setLabelEnabled(bool enabled) {
    setEnabled(enabled);
}

// The dimming hangs on the event and not on setLabelEnabled(), so a label that is disabled along
// with its parent fades too.
void DisabledTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        m_alpha = isEnabled() ? 1.0 : 0.5;
        if (m_alpha >= 1.0) {
            // The widget owns its effect: passing null deletes the installed one, and installing a
            // new effect deletes the one before.
            setGraphicsEffect(nullptr);
        } else {
            auto* effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(m_alpha);
            setGraphicsEffect(effect);
        }
    }
}

ThemedImageButtonCell::ThemedImageButtonCell(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // Layouts are built in code: nothing loads the cell later, so it observes from here.
    m_themeObservation = observeTheme([this] { themeDidChange(); });
}

void ThemedImageButtonCell::themeDidChange() {
    const bool dark = isDarkThemeKey(themeManager().themeKey());
    m_image = dark ? darkThemeImage : lightThemeImage;
    // Both pressed images must be present for the theme to choose between them. With one or none,
    // the image given to setAlternateImage() stays in place.
    if (!lightSelectedThemeImage.isNull() && !darkSelectedThemeImage.isNull())
        m_alternateImage = dark ? darkSelectedThemeImage : lightSelectedThemeImage;
    update();
}

void ThemedImageButtonCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A pressed button without a pressed image goes on showing its normal one. An 18 pixel image
    // in a 24 pixel button is drawn from 3, and a larger image starts at a negative offset and is
    // clipped evenly.
    const QImage& shown = isDown() && !m_alternateImage.isNull() ? m_alternateImage : m_image;
    if (!shown.isNull())
        painter.drawImage(
            QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), shown);
}

// Observes no theme and loads no image until setUpButton() is called.
ThemeableImageButton::ThemeableImageButton(QWidget* parent) : QPushButton(parent) {}

ThemeableImageButton::ThemeableImageButton(const QRect& frame, const QString& imageName,
                                           QWidget* parent)
    : QPushButton(parent) {
    setGeometry(frame);
    // Must be stored before setUpButton(), which loads the image by this name.
    m_imageThemeName = imageName;
    setUpButton();
}

ThemeableImageButton::~ThemeableImageButton() = default;

void ThemeableImageButton::setImage(const QImage& image) {
    m_image = image;
    update();
}

void ThemeableImageButton::setUpButton() {
    m_themeObservation = observeTheme([this] { themeDidChangeWithNotification(); });
    setText(QString());
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    updateImage();
}

void ThemeableImageButton::updateImage() {
    // Without a name, images placed by setImage() and setAlternateImage() survive theme changes.
    // With one, both are replaced, the pressed image being the normal one tinted with black at
    // alpha 77, about 30%.
    if (m_imageThemeName) {
        m_image = KRKImage::themedImageWithName(*m_imageThemeName);
        m_alternateImage = m_image.isNull()
                               ? QImage()
                               : KRKImage::imageTintedWithColor(m_image, QColor(0, 0, 0, 77));
    }
    update();
}

void ThemeableImageButton::themeDidChangeWithNotification() {
    updateImage();
}

// The branding tint is the last resort, reached when a pressed button has no alternate image, as
// after setImage() alone.
QImage ThemeableImageButton::imageToDraw() const {
    if (!isDown())
        return m_image;
    if (!m_alternateImage.isNull())
        return m_alternateImage;
    return KRKImage::imageTintedWithColor(m_image, themeManager().productBrandingColor());
}

void ThemeableImageButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Painted before the image is tested, so the background shows even when there is no image.
    if (m_backgroundColor)
        painter.fillRect(rect(), *m_backgroundColor);
    const QImage shown = imageToDraw();
    if (shown.isNull())
        return;
    const QRectF bounds(rect());
    const QPointF origin(bounds.x() + bounds.width() / 2 - shown.width() / 2.0,
                         bounds.y() + (bounds.height() - shown.height()) / 2);
    painter.drawImage(origin, shown);
}

HelpButton::HelpButton(const QRect& frame, const QString& imageName, QWidget* parent)
    : ThemeableImageButton(frame, imageName, parent) {}

// The constructor has already set up the image and theme observation; awakeFromNib() adds the
// click connection, without which the button would not open help.
HelpButton* HelpButton::fromLayout(QWidget* parent) {
    auto* button = new HelpButton(QRect(0, 0, 18, 18), QStringLiteral("editor-helpIcon"), parent);
    button->awakeFromNib();
    return button;
}

void HelpButton::awakeFromNib() {
    setFlat(true);
    // The unique connection lets this method run again without one click launching help twice.
    connect(this, &QPushButton::clicked, this, &HelpButton::buttonPressed, Qt::UniqueConnection);
    updateImage();
}

void HelpButton::buttonPressed() {
    // An installed launcher takes the place of the shared HelpLauncher entirely.
    if (helpLauncher())
        helpLauncher()(m_redirectTarget);
    else
        HelpLauncher::shared().launchHelpWithRedirect(m_redirectTarget);
}

void HelpButton::setHelpLauncher(std::function<void(const QString&)> launcher) {
    helpLauncher() = std::move(launcher);
}
