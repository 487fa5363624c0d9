/*
 * Builds the bar at the bottom of an editor window and keeps it in step with what the window
 * shows: an image, a movie or the library. The controls are made once; the will and did switch
 * methods then detach the old document, choose which controls are visible and attach the new one.
 * Clicks are handed to the window's view controllers or open a pop-over, and the toggle buttons
 * are set afterwards from the state those controllers report. The zoom and size titles are read
 * afresh in updateTitles() whenever a refresh is due. The library's thumbnail size is kept in the
 * user defaults and applied again each time the library appears.
 */
#include "QuorbitEditor/App/BottomBar.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Help/HelpRedirects.h"
#include "Common/VistrelCommon/Settings/FeatureSwitches.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Libraries/KorvaneKit/KRKPopover.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/EditorWindowViewController.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/ToolbarArtwork.h"
#include "QuorbitEditor/Controls/HelpButton.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/EditorCanvas/EditorImageView.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/ResizeDialogController.h"
#include "QuorbitEditor/EditorCanvas/ZoomViewController.h"
#include "QuorbitEditor/Library/CaptureBrowserController.h"
#include "QuorbitEditor/Library/LibraryViewController.h"
#include "QuorbitEditor/Library/TagViewController.h"
#include "QuorbitEditor/Tray/TrayButtonBarView.h"
#include "QuorbitEditor/Video/VideoController.h"
#include "QuorbitEditor/Video/VideoDocument.h"
#include "QuorbitEditor/Video/VideoEditorViewController.h"

#include <QSlider>

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>

namespace {

// The slider's value is kept as it stands; the library takes it as a fraction of the maximum.
constexpr const char* kLibraryZoomLevelPreferenceKey = "kLibraryZoomLevelPreferenceKey";
constexpr int kLibraryZoomMaximum = 100;

// The text passed in is also what is looked up in the "Localizable" table, so rewording a literal
// at a call changes its lookup too.
QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

KRKThemeManager& theme() {
    return KRKThemeManager::sharedInstance();
}

// The object name is fixed while the title is translated, so a button can be found by name in any
// language.
QToolButton* barButton(QWidget* parent, const char* name, const QString& text, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // A checkable button flips its own state before clicked is emitted. The click handlers
    // therefore set the state again, from what actually happened.
    button->setCheckable(checkable);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

// Every change of zoom or size repaints the canvas view: the titles follow its paints.
class RepaintWatcher : public QObject {
public:
    // The parent owns the watcher, so making the watched view its parent ends both together.
    RepaintWatcher(QObject* parent, std::function<void()> changed)
        : QObject(parent), m_changed(std::move(changed)) {}
    // A filter sees the event before the watched widget does, so the callback runs ahead of the
    // paint itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::Resize)
            m_changed();
        // The base class returns false, which lets the event go on to the view; returning true
        // here would stop the view from painting.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_changed;
};

} // namespace

void applyThemeColours(QWidget* widget) {
    // Starting from the widget's present palette keeps the roles that are not set here. Qt passes
    // the palette on to child widgets, so one call on the bar also recolours the titles of its
    // buttons.
    QPalette colours = widget->palette();
    colours.setColor(QPalette::ButtonText, theme().textColor());
    colours.setColor(QPalette::WindowText, theme().textColor());
    // Pressed buttons are drawn on the button colour: the theme's, so their titles stay legible.
    colours.setColor(QPalette::Button, theme().controlColor());
    widget->setPalette(colours);
}

BottomBarView::BottomBarView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BottomBarView"));
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) {
            applyThemeColours(this);
            // paintEvent() takes its colours straight from the theme, not from the palette, so a
            // repaint is asked for as well.
            update();
        });
    applyThemeColours(this);
}

void BottomBarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), theme().mainPanelColor());
    painter.setPen(theme().darkPanelColor());
    // The half-pixel offset puts the line on the middle of the top pixel row, so a pen one pixel
    // wide covers just that row.
    painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
}

BottomBarViewController::BottomBarViewController(EditorWindow& window) : m_window(window) {
    m_view = new BottomBarView;
    m_view->setFixedHeight(30);
    auto* layout = new QHBoxLayout(m_view);
    layout->setContentsMargins(8, 2, 8, 2);
    m_recentButton = barButton(m_view, "RecentButton", localized(QStringLiteral("Recent")), true);
    m_tagButton = barButton(m_view, "TagButton", localized(QStringLiteral("Tags")), false);
    m_zoomButton = barButton(m_view, "ZoomButton", QStringLiteral("100%"), true);
    m_zoomButton->setToolTip(localized(
        QStringLiteral("View Zoom options\n(Hold Option while scrolling to zoom in our out)")));
    // Starts without a title, because the size comes from a document; updateTitles() fills it in
    // once there is one.
    m_scaleButton = barButton(m_view, "ScaleButton", QString(), true);
    m_scaleButton->setToolTip(localized(QStringLiteral("Resize image")));
    for (QToolButton* button : {m_zoomButton, m_scaleButton}) {
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(16, 16));
    }
    // This can run before the remaining buttons exist, since it touches only the zoom and scale
    // buttons made above.
    updateUI();
    m_themeObservation = Platform::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
        [this](const Platform::Notification&) { updateUI(); });
    m_propertiesButton =
        barButton(m_view, "PropertiesButton", localized(QStringLiteral("Properties")), true);
    m_effectsButton =
        barButton(m_view, "EffectsButton", localized(QStringLiteral("Effects")), true);
    m_exportButton = barButton(m_view, "ExportButton", localized(QStringLiteral("Export")), false);
    m_translateButton =
        barButton(m_view, "TranslateButton", localized(QStringLiteral("Translate")), false);
    m_libraryZoomSlider = new QSlider(Qt::Horizontal, m_view);
    m_libraryZoomSlider->setObjectName(QStringLiteral("LibraryZoomSlider"));
    m_libraryZoomSlider->setRange(0, kLibraryZoomMaximum);
    m_libraryZoomSlider->setFixedWidth(120);
    m_libraryZoomSlider->setToolTip(localized(QStringLiteral("Thumbnail size")));
    // The library's help opens the main help: no topic of its own.
    m_helpButton = HelpButton::fromLayout(m_view);
    m_helpButton->setObjectName(QStringLiteral("LibraryHelpButton"));
    m_helpButton->setFixedSize(18, 18);
    m_helpButton->setRedirectTarget(QString::fromLatin1(kHelpRedirect_Help_Main));
    m_helpButton->setToolTip(localized(QStringLiteral("Help")));
    // The tray's buttons at the left edge, the panels' at the right, the canvas's zoom and
    // size in the dark bar between them, centred under the window's middle.
    m_leftGroup = new QWidget(m_view);
    auto* left = new QHBoxLayout(m_leftGroup);
    left->setContentsMargins(0, 0, 0, 0);
    // The layout owns both spacers once they are added. The members are kept so that
    // configureBaseUILibraryVisible() can change their widths, which start at 0 because the help
    // button is hidden outside the library.
    m_helpLeftSpacing = new QSpacerItem(0, 0);
    m_helpRightSpacing = new QSpacerItem(0, 0);
    left->addItem(m_helpLeftSpacing);
    left->addWidget(m_helpButton);
    left->addItem(m_helpRightSpacing);
    left->addWidget(m_recentButton);
    left->addWidget(m_tagButton);
    left->addStretch();
    m_rightGroup = new QWidget(m_view);
    auto* right = new QHBoxLayout(m_rightGroup);
    right->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first here but last in the left group, so any width added by
    // balanceSides() lies towards the middle and the buttons stay at the outer edges.
    right->addStretch();
    right->addWidget(m_translateButton);
    right->addWidget(m_exportButton);
    right->addWidget(m_libraryZoomSlider);
    right->addWidget(m_propertiesButton);
    right->addWidget(m_effectsButton);
    auto* centred = new QWidget;
    centred->setObjectName(QStringLiteral("CanvasButtons"));
    auto* middle = new QHBoxLayout(centred);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(8);
    middle->addWidget(m_zoomButton);
    middle->addWidget(m_scaleButton);
    m_buttonBar = new TrayButtonBarView(m_view);
    m_buttonBar->setCenteredView(centred);
    layout->addWidget(m_leftGroup);
    // Only the dark bar has a stretch factor, so it takes up the spare width when the window
    // grows.
    layout->addWidget(m_buttonBar, 1);
    layout->addWidget(m_rightGroup);

    // The connections have m_view as their context and end when it is destroyed. The clicked
    // signal comes from clicks and not from setChecked(), so the handlers can correct a button's
    // state without calling themselves again.
    QObject::connect(m_zoomButton, &QToolButton::clicked, m_view, [this] { zoomButtonPressed(); });
    QObject::connect(m_scaleButton, &QToolButton::clicked, m_view,
                     [this] { scaleButtonPressed(); });
    QObject::connect(m_recentButton, &QToolButton::clicked, m_view,
                     [this] { recentTrayPressed(); });
    QObject::connect(m_effectsButton, &QToolButton::clicked, m_view, [this] { toggleEffects(); });
    QObject::connect(m_propertiesButton, &QToolButton::clicked, m_view,
                     [this] { toggleProperties(); });
    QObject::connect(m_tagButton, &QToolButton::clicked, m_view, [this] { manageTags(); });
    // Besides being present, the library has to be on view: the export acts on its selection, and
    // the button is passed along with the request.
    QObject::connect(m_exportButton, &QToolButton::clicked, m_view, [this] {
        if (LibraryViewController* library = m_window.editorViewController().library();
            library && m_window.editorViewController().isLibraryVisible())
            library->exportSelectedURLs(m_exportButton);
    });
    QObject::connect(m_translateButton, &QToolButton::clicked, m_view, [this] {
        if (LibraryViewController* library = m_window.editorViewController().library();
            library && m_window.editorViewController().isLibraryVisible())
            library->translateSelectedURLs(m_translateButton);
    });
    // Unlike clicked, valueChanged is also emitted when code sets the value;
    // didSwitchToLibraryFromDocument() has to block it for that reason.
    QObject::connect(m_libraryZoomSlider, &QSlider::valueChanged, m_view,
                     [this] { zoomSliderChanged(); });
    // These two calls come last because between them they touch nearly every control, both spacers
    // and both side groups, all of which must exist by now. The bar starts out laid out for the
    // editor.
    setSidebarButtonStates();
    configureBaseUILibraryVisible(false);
}

BottomBarViewController::~BottomBarViewController() = default;

void BottomBarViewController::updateUI() {
    // The two canvas buttons carry a picture beside their title, in the colour of the titles
    // on the dark bar they sit in.
    for (const auto& [button, image] : {std::pair{m_zoomButton, "editor-bottomZoom"},
                                        std::pair{m_scaleButton, "editor-bottomResize"}})
        button->setIcon(QIcon(QPixmap::fromImage(ToolbarArtwork::imageNamed(
            QString::fromLatin1(image), 16, TrayButtonBarView::kTitleColour))));
}

void BottomBarViewController::balanceSides() {
    // Both side groups as wide as the wider one: the dark bar between them, and the buttons
    // centred in it, then lie under the middle of the window.
    int widest = 0;
    // The first loop measures and the second applies. If the left group needs 140 and the right
    // one 220, both get a minimum of 220 and the space between them is centred. Invalidating a
    // layout drops its cached sizes, so buttons shown or hidden a moment ago are already counted.
    for (QWidget* group : {m_leftGroup, m_rightGroup}) {
        group->layout()->invalidate();
        group->setMinimumWidth(0);
        widest = std::max(widest, group->sizeHint().width());
    }
    for (QWidget* group : {m_leftGroup, m_rightGroup})
        group->setMinimumWidth(widest);
}

void BottomBarViewController::setSidebarButtonStates() {
    // State 0 stands for the properties panel and 1 for the effects panel; any other value leaves
    // both buttons unchecked. The state is asked for each time, so this can be called after any
    // change of panel.
    const qint64 state = ImageEditorViewController::currentSidebarState();
    m_propertiesButton->setChecked(state == 0);
    m_effectsButton->setChecked(state == 1);
    // The button of the panel already shown gets no tool tip, since "Show" would no longer be true
    // of it.
    m_propertiesButton->setToolTip(state == 0 ? QString()
                                              : localized(QStringLiteral("Show Properties panel")));
    m_effectsButton->setToolTip(state == 1 ? QString()
                                           : localized(QStringLiteral("Show Effects panel")));
}

void BottomBarViewController::setRecentButtonState(bool visible) {
    m_recentButton->setChecked(visible);
    m_recentButton->setToolTip(visible
                                   ? localized(QStringLiteral("Hide the recent captures tray"))
                                   : localized(QStringLiteral("Show the recent captures tray")));
}

// Sets the starting point for either mode. didSwitchToEditorForDocument() narrows it further for
// movies, so it must call this first or its own choices would be overwritten.
void BottomBarViewController::configureBaseUILibraryVisible(bool library) {
    m_tagButton->setVisible(true);
    // Leaving the library enables the tag button again, as an empty selection there may have
    // disabled it. On entering, the state is left alone: librarySelectionStateDidChangeWithCount()
    // decides it.
    if (!library)
        m_tagButton->setEnabled(true);
    m_zoomButton->setVisible(!library);
    m_scaleButton->setVisible(!library);
    m_recentButton->setVisible(!library);
    m_exportButton->setVisible(library);
    m_translateButton->setVisible(library);
    m_libraryZoomSlider->setVisible(library);
    // Help only in the library: 18 wide, 12 from the edge, then 12 to the tray button or 5
    // to the tags when that is hidden.
    m_helpButton->setVisible(library);
    // Changing a spacer that is already in a layout has no effect until the layout is invalidated,
    // which balanceSides() does at the end of this method.
    m_helpLeftSpacing->changeSize(library ? 12 : 0, 0);
    m_helpRightSpacing->changeSize(library ? (m_recentButton->isVisibleTo(m_view) ? 12 : 5) : 0, 0);
    m_effectsButton->setVisible(!library);
    m_propertiesButton->setVisible(!library);
    // The library has no canvas: nothing to hold in the middle.
    m_buttonBar->setVisible(!library);
    // Has to follow all the visibility changes, because hidden controls do not count towards a
    // group's width.
    balanceSides();
}

// Called from several places and at times when parts are absent, so each step checks what it
// needs. With no editor, controller, canvas view or document, the title concerned simply keeps its
// last text.
void BottomBarViewController::updateTitles() {
    // A movie has no zoom of its own: the bar shows the video controller's fixed one and the
    // movie's size, never what the canvas behind it last held.
    const EditorWindowViewController* editor = m_window.editorViewControllerIfAny();
    if (!editor)
        return;
    // A video editor may exist while something else is on view, so it counts only when it is also
    // the current sub-view.
    if (VideoEditorViewController* video = editor->videoEditor();
        video && editor->subViewController() == video) {
        m_zoomButton->setText(video->controller().zoomValueAsString());
        if (const auto document = video->controller().document())
            m_scaleButton->setText(document->canvasSizeAsString());
        return;
    }
    const auto& controller = m_window.imageController();
    if (!controller)
        return;
    if (const auto* view = dynamic_cast<EditorImageView*>(controller->editorImageView()))
        m_zoomButton->setText(view->zoomAsString());
    if (const auto document = controller->document())
        m_scaleButton->setText(document->canvasSizeAsString());
    // An open zoom pop-over is refreshed in the same pass, so it does not lag behind the title.
    if (m_zoomVC)
        m_zoomVC->refresh();
}

// Moves the titles from one document to another. Passing null only detaches, which the will-switch
// methods use to stop the old document from changing the bar during the switch.
void BottomBarViewController::bindTitles(const std::shared_ptr<MediaDocument>& document) {
    m_zoomObservation = {};
    m_sizeObservation = {};
    if (!document)
        return;
    // The delayed call has m_view as its context, so Qt drops it if the view is destroyed before
    // it runs. It reads whatever is current at that time rather than the value that was reported.
    const auto refresh = [this](const Platform::KeyValueChange&) {
        // After the view has taken the new zoom.
        QTimer::singleShot(0, m_view, [this] { updateTitles(); });
    };
    // The observed names are plain strings that the compiler cannot check; they have to match the
    // names under which the document reports its changes.
    m_zoomObservation = document->observe(QStringLiteral("zoomValue"), 0, refresh);
    m_sizeObservation = document->observe(QStringLiteral("canvasSizeAsString"), 0, refresh);
    if (const auto& controller = m_window.imageController())
        if (auto* view = dynamic_cast<EditorImageView*>(controller->editorImageView());
            view && !view->findChild<RepaintWatcher*>(QString(), Qt::FindDirectChildrenOnly))
            view->installEventFilter(
                new RepaintWatcher(view, [this, guard = QPointer<QWidget>(m_view)] {
                    // The watcher belongs to the canvas view and not to the bar, so the bar's
                    // widget may be gone by the time a paint arrives.
                    if (guard)
                        updateTitles();
                }));
    // Fills in the titles at once instead of waiting for the first change.
    updateTitles();
}

// An earlier pop-over is closed first, and a new one is then made for the image controller of the
// moment, so it never works on a controller from before.
void BottomBarViewController::zoomButtonPressed() {
    if (m_zoomVC)
        m_zoomVC->closePopover();
    const auto& controller = m_window.imageController();
    if (!controller) {
        // The click has already checked the button; with no image there is nothing to open, so
        // that is undone.
        m_zoomButton->setChecked(false);
        return;
    }
    m_zoomVC = ZoomViewController::zoomViewControllerForImageController(controller);
    // A click on a button that was already checked turns it off, yet a pop-over opens here in any
    // case, so the state is set outright.
    m_zoomButton->setChecked(true);
    m_zoomVC->showFromButton(m_zoomButton);
    // Reached only when a pop-over was really opened, so presses without an image are not counted.
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Zoom Used"),
                                                      QStringLiteral("Editor"));
}

// Follows the same order as zoomButtonPressed(): close the old dialog, give up without a
// controller, then open a new one. Clicks do not get here for a movie, because the button is
// disabled then.
void BottomBarViewController::scaleButtonPressed() {
    if (m_resizeDialog)
        m_resizeDialog->closePopover();
    const auto& controller = m_window.imageController();
    if (!controller) {
        m_scaleButton->setChecked(false);
        return;
    }
    m_resizeDialog = new ResizeDialogController(controller);
    m_scaleButton->setChecked(true);
    m_resizeDialog->showFromButton(m_scaleButton);
}

// The button shows what the controller reports after the toggle, not what the click did to it, so
// the two agree even if the tray did not change.
void BottomBarViewController::recentTrayPressed() {
    m_window.editorViewController().toggleRecentsTray();
    setRecentButtonState(m_window.editorViewController().isRecentsTrayVisible());
}

// The click flips only the effects button, but the two panel buttons depend on one state, so both
// are set again afterwards. If the panel stays as it was, the button returns to its former state.
void BottomBarViewController::toggleEffects() {
    m_window.editorViewController().toggleEffects();
    setSidebarButtonStates();
}

void BottomBarViewController::toggleProperties() {
    m_window.editorViewController().toggleProperties();
    setSidebarButtonStates();
}

// The old document is detached before the switch, and the zoom pop-over is closed because it was
// made for the image controller in use until now.
void BottomBarViewController::willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>&) {
    bindTitles(nullptr);
    if (m_zoomVC)
        m_zoomVC->closePopover();
}

void BottomBarViewController::didSwitchToEditorForDocument(
    const std::shared_ptr<MediaDocument>& document) {
    configureBaseUILibraryVisible(false);
    // Anything that is not an image is treated like a movie here: no zoom and no side panels, with
    // the size button kept as a disabled label.
    const bool image = std::dynamic_pointer_cast<ImageDocument>(document) != nullptr;
    m_zoomButton->setVisible(image);
    m_effectsButton->setVisible(image);
    m_propertiesButton->setVisible(image);
    m_scaleButton->setEnabled(image);
    m_scaleButton->setToolTip(
        localized(image ? QStringLiteral("Resize image") : QStringLiteral("Video Dimensions")));
    // For a movie the size is written straight away from the document passed in, whatever the
    // window's current sub-view is at this point.
    if (image)
        setSidebarButtonStates();
    else if (const auto video = std::dynamic_pointer_cast<VideoDocument>(document))
        m_scaleButton->setText(video->canvasSizeAsString());
    // Balanced a second time, because configureBaseUILibraryVisible() measured the right group
    // with the panel buttons still shown.
    balanceSides();
    setRecentButtonState(m_window.editorViewController().isRecentsTrayVisible());
    bindTitles(document);
}

void BottomBarViewController::willSwitchToLibraryFromDocument(
    const std::shared_ptr<MediaDocument>&) {
    bindTitles(nullptr);
}

void BottomBarViewController::didSwitchToLibraryFromDocument(
    const std::shared_ptr<MediaDocument>&) {
    configureBaseUILibraryVisible(true);
    m_effectsButton->setVisible(false);
    m_propertiesButton->setVisible(false);
    const QVariant stored = Platform::UserDefaults::standardUserDefaults().objectForKey(
        QString::fromLatin1(kLibraryZoomLevelPreferenceKey));
    // Blocks the slider until the end of the method. Otherwise setting the value would run
    // zoomSliderChanged(), which could store a mere default as if the user had chosen it.
    const QSignalBlocker quiet(m_libraryZoomSlider);
    // Without a stored value: the middle, or a quarter for the list behind the library switch.
    const bool list = VistrelSharedUserDefaults::standardUserDefaults().isFeatureEnabled(
        QString::fromLatin1(KRVFeatureSwitchingMojaveLibraryKey));
    // The slider holds the value within 0 to 100, and the fraction below is read back from it: a
    // stored 140 becomes 100 and gives 1.0, while the list's default of 25 gives 0.25.
    m_libraryZoomSlider->setValue(stored.isValid() ? int(stored.toDouble()) : (list ? 25 : 50));
    // The blocked signal leaves the library untouched, so the size is applied to it directly.
    if (LibraryViewController* library = m_window.editorViewController().library())
        library->zoomBrowserItemsByPercentage(double(m_libraryZoomSlider->value()) /
                                              m_libraryZoomSlider->maximum());
}

void BottomBarViewController::zoomSliderChanged() {
    LibraryViewController* library = m_window.editorViewController().library();
    if (!library || !m_window.editorViewController().isLibraryVisible())
        return;
    // The conversion to double matters: 25 out of 100 has to give 0.25, where whole-number
    // division would give 0.
    library->zoomBrowserItemsByPercentage(double(m_libraryZoomSlider->value()) /
                                          m_libraryZoomSlider->maximum());
    // What is stored is the slider's position, 25 and not 0.25, because
    // didSwitchToLibraryFromDocument() puts it back on the slider unchanged.
    Platform::UserDefaults::standardUserDefaults().setObject(
        double(m_libraryZoomSlider->value()), QString::fromLatin1(kLibraryZoomLevelPreferenceKey));
}

// In the library, tags need at least one selected item; in the editor the tag button stays enabled
// whatever the count. Export follows the count alone, as its button is visible only in the
// library.
void BottomBarViewController::librarySelectionStateDidChangeWithCount(qsizetype count) {
    const bool library = m_window.editorViewController().isLibraryVisible();
    m_tagButton->setEnabled(!library || count > 0);
    m_exportButton->setEnabled(count > 0);
}

void BottomBarViewController::manageTags() {
    m_tagButton->setChecked(false);
    EditorWindowViewController& controller = m_window.editorViewController();
    // The library shows its own tagging pop-up, so the pop-over below and its list of files serve
    // the editor only.
    if (controller.isLibraryVisible() && controller.library()) {
        controller.library()->showTaggingPopupOnBottomBar(m_tagButton);
        return;
    }
    if (m_tagPopover) {
        // The button toggles the pop-over; what it holds is written once it has closed.
        m_tagPopover->close();
        return;
    }
    // The files are fixed when the pop-over opens and kept in a member, because the close handler
    // needs them long after this method has returned. A later change of selection does not
    // redirect the tags to other files.
    m_urlsToTag = m_window.selectedURLs();
    if (m_urlsToTag.isEmpty())
        return;
    m_tagViewController =
        new TagViewController(m_urlsToTag, {QObject::tr(CaptureBrowserItem::kFavoritesTag),
                                            CaptureBrowserController::noTagsTag()});
    m_tagPopover = KRKPopover::popoverForViewController(m_tagViewController);
    // Set before the pop-over is shown, so that no close can go unhandled. It runs however the
    // pop-over is closed, by the button or otherwise, and is the place where the tags are written.
    m_tagPopover->setDidClose([this] {
        if (m_tagViewController && !m_urlsToTag.isEmpty()) {
            m_tagViewController->saveTagsToDisk();
            m_tagViewController->applyTagsToFiles();
        }
        // With the list emptied, running the handler again would write nothing.
        m_urlsToTag.clear();
    });
    m_tagPopover->showRelativeToRect(m_tagButton->rect(), m_tagButton, KRKPopover::Edge::MinY);
    // Takes the focus once the pop-over is up, so that typing goes to the tags and not to whatever
    // had the focus before.
    m_tagViewController->setFocus(Qt::PopupFocusReason);
}
