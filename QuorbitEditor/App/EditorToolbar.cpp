/*
 * Makes the editor's image, library and video toolbars and keeps their items, enabled states and
 * stored layout in step with the shown document, tool, theme and outputs. ToolbarManager builds
 * items from identifiers and chooses the toolbar the window shows; EditorToolbar places the items,
 * hides what does not fit and saves the list; the customize dialog edits through the toolbar. The
 * parts signal each other through the notification center, and selection and document changes
 * reach the Copy All, Share and Finish buttons through one shared ActionsViewState. Item views
 * point back to the manager, so the toolbars must go before it.
 */
#include "QuorbitEditor/App/EditorToolbar.h"

#include "Common/CaptureInfo/CaptureArchive.h"
#include "Common/CaptureInfo/CaptureTasks.h"
#include "Common/Sharing/OutputManager.h"
#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Libraries/KorvaneKit/KRKImage.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Archive/ArchivedCollections.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "QuorbitEditor/App/BottomBar.h"
#include "QuorbitEditor/App/EditorWindow.h"
#include "QuorbitEditor/App/ImageEditorViewController.h"
#include "QuorbitEditor/App/MenuManager.h"
#include "QuorbitEditor/App/TitleBarAccessoryViewController.h"
#include "QuorbitEditor/App/ToolbarArtwork.h"
#include "QuorbitEditor/App/ToolbarItemFactory.h"
#include "QuorbitEditor/Document/EditorDocumentController.h"
#include "QuorbitEditor/Document/ImageDocument.h"
#include "QuorbitEditor/Document/MediaDocument.h"
#include "QuorbitEditor/Document/TrayManagerProtocol.h"
#include "QuorbitEditor/EditorCanvas/ImageController.h"
#include "QuorbitEditor/EditorCanvas/OCRCommandsProtocol.h"
#include "QuorbitEditor/EditorCanvas/Tools/ToolController.h"
#include "QuorbitEditor/EditorCanvas/Tools/VectorSelectionTool.h"
#include "QuorbitEditor/InAppMessages/InAppMessageActionHandler.h"
#include "QuorbitEditor/InAppMessages/InAppMessageViewController.h"
#include "QuorbitEditor/InAppMessages/PendingInAppMessages.h"
#include "QuorbitEditor/InAppMessages/RemoteMessageFeed.h"
#include "QuorbitEditor/Preferences/OutputsPrefsController.h"
#include "QuorbitEditor/Sharing/ShareButtonForProgress.h"
#include "QuorbitEditor/Sharing/ShareDestinationToolbarItem.h"
#include "QuorbitEditor/Sharing/SharingManagerEditor.h"
#include "QuorbitEditor/Utilities/FileDataHelper.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace TF = ToolbarItemFactory;

namespace {

// A picture of 24 in a button of 32 leaves 4 pixels on each side.
constexpr int kButtonSize = 32;
constexpr int kImageSize = 24;

// The English text is itself the key looked up in the table, so changing a text here also changes
// which translation is found.
QString localized(const QString& text) {
    return Platform::tr(QStringLiteral("Localizable"), text);
}

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

Platform::NotificationCenter& center() {
    return Platform::NotificationCenter::defaultCenter();
}

KRKThemeManager& theme() {
    return KRKThemeManager::sharedInstance();
}

bool darkTheme() {
    return theme().isCurrentThemeForKeyWithThemeKey(QStringLiteral("Dark"));
}

// The colour a toolbar picture is drawn in: the theme's on the toolbar, the light theme's in
// the dialog and in menus, which are always light.
QColor iconColour(bool intoToolbar) {
    return intoToolbar ? theme().textColor() : ToolbarArtwork::lightThemeTextColor();
}

// The picture with its pressed (on) form in the brand blue.
QIcon toggleIcon(const QString& image, bool intoToolbar) {
    QIcon icon;
    const QImage off = ToolbarArtwork::imageNamed(image, kImageSize, iconColour(intoToolbar));
    // A missing picture gives an empty icon; there is nothing to tint for the pressed form.
    if (off.isNull())
        return icon;
    // Qt draws the On picture while a button is checked, so the blue form shows only on checkable
    // buttons.
    icon.addPixmap(QPixmap::fromImage(off), QIcon::Normal, QIcon::Off);
    icon.addPixmap(
        QPixmap::fromImage(KRKImage::imageTintedWithColor(off, theme().vistrelBlueColor())),
        QIcon::Normal, QIcon::On);
    return icon;
}

// A flexible space takes up spare width, a plain one is 8 pixels wide. The widget has no parent
// until it is inserted into a toolbar.
QWidget* spaceView(bool flexible) {
    auto* space = new QWidget;
    if (flexible)
        space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
        space->setFixedWidth(8);
    return space;
}

// The video editor's documents are of their own class.
bool isVideoDocument(const std::shared_ptr<MediaDocument>& document) {
    return document &&
           document->isKindOfClass(QStringLiteral("VideoDocument")); // animated GIFs too
}

} // namespace

// EditorToolbar.

EditorToolbar::EditorToolbar(const QString& identifier, ToolbarManager& manager)
    : QToolBar(&manager.window()), m_identifier(identifier), m_manager(manager) {
    setObjectName(identifier);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(kImageSize, kImageSize));
    // Hiding the toolbar is no command of the editor.
    toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A new toolbar is made on each theme change: it takes the theme's colours once.
    applyThemeColours(this);
    // Some states change without a notification, so they are polled every 300 ms. Toolbars kept in
    // memory but not shown skip the work.
    m_validationTimer = new QTimer(this);
    m_validationTimer->setInterval(300);
    connect(m_validationTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            validateVisibleItems();
    });
    m_validationTimer->start();
    m_overflowButton = new QToolButton(this);
    m_overflowButton->setObjectName(QStringLiteral("ToolbarOverflowButton"));
    m_overflowButton->setAutoRaise(true);
    m_overflowButton->setText(QStringLiteral("\u00BB"));
    m_overflowButton->setToolTip(localized(QStringLiteral("More")));
    m_overflowButton->setPopupMode(QToolButton::InstantPopup);
    m_overflowButton->setMenu(new QMenu(m_overflowButton));
    // Filled as it opens, so its entries carry the titles, pictures and enabled states of that
    // moment.
    connect(m_overflowButton->menu(), &QMenu::aboutToShow, this, [this] { fillOverflowMenu(); });
    // Added before any item. insertBuiltItem() puts new items in front of this action, which keeps
    // the overflow button at the right end.
    m_overflowAction = addWidget(m_overflowButton);
    m_overflowAction->setVisible(false);
}

void EditorToolbar::resizeEvent(QResizeEvent* event) {
    QToolBar::resizeEvent(event);
    fitItemsToWidth();
}

// Hides items until the rest fit, starting afresh from the full set each time. Changing visibility
// lays the toolbar out again and can bring another resize event, so m_fitting stops the method
// from running inside itself. It also returns early while the overflow action does not exist yet.
void EditorToolbar::fitItemsToWidth() {
    if (m_fitting || !m_overflowAction || !layout())
        return;
    m_fitting = true;
    // QToolBar's own layout says what fits (it squeezes items before it overflows): every item
    // is shown, then while its overflow would start, the next item in hiding order goes.
    const auto qtOverflows = [this] {
        // Forces the layout now. Otherwise the answer would describe the toolbar as it was before
        // the latest change of visibility.
        layout()->invalidate();
        layout()->activate();
        // This is the object name Qt gives a toolbar's own extension button. isHidden() is asked
        // rather than isVisible(), because children of a toolbar that is not on screen are never
        // visible.
        const auto* own =
            findChild<QWidget*>(QStringLiteral("qt_toolbarext_button"), Qt::FindDirectChildrenOnly);
        if (own && !own->isHidden())
            return true;
        // Items the layout had no room for are hidden by it while their actions stay visible.
        for (const auto& item : m_items)
            if (item.action && item.action->isVisible() && item.view && item.view->isHidden())
                return true;
        return false;
    };
    // Items hidden at a smaller width get their chance again, so widening the window brings them
    // back.
    for (const auto& item : m_items)
        if (item.action && !item.action->isVisible())
            item.action->setVisible(true);
    // The overflow button must not take up width while it is still open whether it is needed. Once
    // it is, it is shown before items are hidden, so that its own width counts.
    m_overflowAction->setVisible(false);
    if (qtOverflows()) {
        m_overflowAction->setVisible(true);
        // Indexes are sorted, not the items, which stay in toolbar order. With priorities 0, 0, 5,
        // 0 the hiding order is 3, 1, 0, 2: the right-most plain item goes first and the item with
        // priority 5 last.
        QList<int> order;
        for (int i = 0; i < m_items.size(); ++i)
            order << i;
        // Lowest priority first; among equals the right-most first.
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            if (m_items[a].visibilityPriority != m_items[b].visibilityPriority)
                return m_items[a].visibilityPriority < m_items[b].visibilityPriority;
            return a > b;
        });
        // Measured again after each hidden item, so no more are hidden than the width requires.
        for (int i : order) {
            if (m_items[i].action)
                m_items[i].action->setVisible(false);
            if (!qtOverflows())
                break;
        }
    }
    m_fitting = false;
}

// An action's visibility is the flag fitItemsToWidth() sets, so the answer does not depend on the
// toolbar being on screen.
QStringList EditorToolbar::overflowedItemIdentifiers() const {
    QStringList hidden;
    for (const auto& item : m_items)
        if (item.action && !item.action->isVisible())
            hidden << item.identifier;
    return hidden;
}

// Each entry stands for the button of a hidden item and works by clicking it, so an overflowed
// item acts just as a visible one does. When the item's view is not a button itself, the first
// button found inside it is used.
void EditorToolbar::fillOverflowMenu() {
    QMenu* menu = m_overflowButton->menu();
    menu->clear();
    for (const auto& item : m_items) {
        if (!item.action || item.action->isVisible() || !item.view)
            continue;
        auto* button = qobject_cast<QAbstractButton*>(item.view.data());
        if (!button)
            button = item.view->findChild<QAbstractButton*>();
        // Spaces and headings have nothing to offer.
        if (!button)
            continue;
        // The title falls back from the item's label to the button's text and then to the
        // identifier, so an entry is never blank.
        const QString title = !item.label.isEmpty() ? item.label : button->text();
        QAction* entry = menu->addAction(button->icon(), title.isEmpty() ? item.identifier : title);
        entry->setEnabled(button->isEnabled() && item.view->isEnabled());
        // The entries stay in the menu until it is next filled, while the items may be replaced in
        // between; the guard turns a click on a deleted button into nothing.
        QPointer<QAbstractButton> guarded(button);
        connect(entry, &QAction::triggered, this, [guarded] {
            if (guarded)
                guarded->click();
        });
    }
}

// Goes over the overflowed items as well as the visible ones, since the overflow menu copies their
// enabled state. Output buttons validate themselves, the actions view refreshes from its shared
// state, and the buttons of the listed commands ask the router.
void EditorToolbar::validateVisibleItems() {
    // Buttons for other actions are left as they were built.
    static const QStringList validated = {
        QStringLiteral("flattenAll:"),  QStringLiteral("saveDocument:"), QStringLiteral("delete:"),
        QStringLiteral("moveToTrash:"), QStringLiteral("duplicate:"),    QStringLiteral("undo:"),
        QStringLiteral("redo:")};
    Platform::CommandRouter& router = m_manager.window().router();
    for (const auto& item : m_items) {
        if (auto* share = dynamic_cast<ShareDestinationToolbarButton*>(item.view.data())) {
            share->setEnabled(share->validateToolbarItem());
            continue;
        }
        // A share's progress starts and ends without a state change.
        if (auto* actions = dynamic_cast<ActionsViewController*>(item.view.data())) {
            actions->updateCurrentState();
            continue;
        }
        const auto spec = TF::buttonItem(item.identifier);
        if (!spec || !item.view || !validated.contains(spec->action))
            continue;
        // This value stands for "moveToTrash:" and "duplicate:" when no target answers them: both
        // stay enabled.
        bool enabled = true;
        const bool answered = !router.target(spec->action).isEmpty();
        if (answered)
            enabled = router.validate(spec->action).enabled;
        else if (spec->action != QLatin1String("moveToTrash:") &&
                 spec->action != QLatin1String("duplicate:"))
            // Without a canvas or a history nothing can be deleted, flattened, saved or undone.
            enabled = spec->action == QLatin1String("saveDocument:") ||
                              spec->action == QLatin1String("flattenAll:") ||
                              spec->action == QLatin1String("delete:")
                          ? !m_manager.window().imageController()
                          : false;
        item.view->setEnabled(enabled);
    }
}

// This body runs before Qt deletes the child widgets, so each controller still finds its view.
EditorToolbar::~EditorToolbar() {
    // The item views go with the toolbar; their controllers with them.
    for (const auto& item : m_items)
        delete item.more;
}

QStringList EditorToolbar::itemIdentifiers() const {
    QStringList identifiers;
    for (const auto& item : m_items)
        identifiers << item.identifier;
    return identifiers;
}

// Null for an index out of range, which lets itemWithIdentifier() pass on the -1 of a failed
// search. The pointer goes into m_items and must not be kept across a change of the items.
const EditorToolbarItem* EditorToolbar::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? &m_items[index] : nullptr;
}

const EditorToolbarItem* EditorToolbar::itemWithIdentifier(const QString& identifier) const {
    return itemAt(indexOfItemWithIdentifier(identifier));
}

// Finds the first match. Spaces may occur several times, and the later ones cannot be reached by
// identifier.
int EditorToolbar::indexOfItemWithIdentifier(const QString& identifier) const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].identifier == identifier)
            return i;
    return -1;
}

// Puts an item that is already built into both the toolbar and m_items. The index is clamped: with
// 4 items, 9 becomes 4 and the item is appended. Nothing is saved here; that is left to the
// callers.
void EditorToolbar::insertBuiltItem(EditorToolbarItem item, int index) {
    index = std::clamp(index, 0, int(m_items.size()));
    QAction* before = index < m_items.size() ? m_items[index].action : m_overflowAction;
    // An item that came without a view gets a plain space, so that each entry has a widget and an
    // action that can be removed later.
    QWidget* view = item.view ? item.view.data() : spaceView(false);
    view->setProperty("toolbarItemIdentifier", item.identifier);
    item.view = view;
    item.action = insertWidget(before, view);
    // m_items must keep the same order as the actions, because indexes into it decide where the
    // next item goes.
    m_items.insert(index, item);
    fitItemsToWidth();
}

void EditorToolbar::insertItemWithItemIdentifier(const QString& identifier, int index) {
    auto item = m_manager.itemForIdentifier(identifier, true);
    // An identifier that yields no item leaves both the toolbar and the stored configuration
    // untouched.
    if (!item)
        return;
    // Told before the insertion, but the manager's work waits on a timer and so sees the item in
    // place.
    m_manager.toolbarWillAddItem(*this, identifier);
    insertBuiltItem(*item, index);
    applyDisplayMode();
    saveConfiguration();
}

// The item is copied out of the list first, since its identifier is needed at the end. The manager
// is told last, when list, layout and stored configuration agree, because it may insert the same
// item again at once, and that insertion saves once more.
void EditorToolbar::removeItemAtIndex(int index) {
    if (index < 0 || index >= m_items.size())
        return;
    const EditorToolbarItem item = m_items.takeAt(index);
    removeAction(item.action);
    if (item.view)
        item.view->deleteLater();
    delete item.more;
    fitItemsToWidth();
    saveConfiguration();
    m_manager.toolbarDidRemoveItem(*this, item.identifier);
}

void EditorToolbar::setItemLabel(int index, const QString& label) {
    if (index < 0 || index >= m_items.size())
        return;
    // The label is kept on the item too: the overflow menu and the customize dialog read it there
    // and not from the button.
    m_items[index].label = label;
    if (auto* button = qobject_cast<QToolButton*>(m_items[index].view.data()))
        button->setText(label);
}

// The toolbar's identifier is part of the key, so each toolbar has a stored list of its own.
QString EditorToolbar::configurationKey(const QString& identifier) {
    return QStringLiteral("NSToolbar Configuration ") + identifier;
}

// Starts from the default set and replaces it only with a stored list that can be read. An
// unreadable one is logged but not overwritten here; it stays until the next save.
void EditorToolbar::loadConfiguration() {
    const QVariant stored = defaults().objectForKey(configurationKey(m_identifier));
    QStringList identifiers = TF::defaultItemIdentifiers(m_identifier);
    if (stored.isValid()) {
        const QVariant list = stored.toMap().value(QStringLiteral("TB Item Identifiers"));
        if (const auto kept = TF::sanitizedConfiguration(m_identifier, list))
            identifiers = *kept;
        else
            Platform::log(
                QStringLiteral(
                    "The stored configuration of %@ is unreadable; the default set is used"),
                m_identifier);
    }
    setItemIdentifiers(identifiers);
}

// Replaces all items at once. Unlike removeItemAtIndex() it does not tell the manager, so items
// the manager would put back are not inserted in the middle of the rebuild. It does not save
// either: the dialog does that after calling it. Identifiers that yield no item are skipped.
void EditorToolbar::setItemIdentifiers(const QStringList& identifiers) {
    while (!m_items.isEmpty()) {
        const EditorToolbarItem item = m_items.takeLast();
        removeAction(item.action);
        if (item.view)
            item.view->deleteLater();
        delete item.more;
    }
    for (const QString& identifier : identifiers)
        if (auto item = m_manager.itemForIdentifier(identifier, true))
            insertBuiltItem(*item, int(m_items.size()));
    applyDisplayMode();
}

// Stores the identifiers in toolbar order, overflowed items and repeated spaces included, because
// m_items holds them all whatever the width.
void EditorToolbar::saveConfiguration() const {
    QVariantList identifiers;
    for (const auto& item : m_items)
        identifiers << item.identifier;
    defaults().setObject(QVariantMap{{QStringLiteral("TB Item Identifiers"), identifiers}},
                         configurationKey(m_identifier));
}

void EditorToolbar::setDisplayMode(int mode) {
    // Any other value, such as a stored one that is out of range, becomes icon and label.
    if (mode != kDisplayModeIconAndLabel && mode != kDisplayModeIconOnly)
        mode = kDisplayModeIconAndLabel;
    // The dark theme's forced icons-only mode is never stored: the choice returns with the light
    // one.
    if (!darkTheme())
        defaults().setInteger(mode, QString::fromLatin1(kDisplayModeKey));
    m_displayMode = mode;
    applyDisplayMode();
    m_manager.window().setWindowTitle(m_manager.window().windowTitle());
}

// Also runs after items are added, because a new button does not yet have the toolbar's style. It
// ends with a new fitting, since showing or hiding the texts changes the widths.
void EditorToolbar::applyDisplayMode() {
    const Qt::ToolButtonStyle style = m_displayMode == kDisplayModeIconOnly
                                          ? Qt::ToolButtonIconOnly
                                          : Qt::ToolButtonTextUnderIcon;
    setToolButtonStyle(style);
    for (const auto& item : m_items) {
        // An output's button shows its picture alone, whatever the mode.
        if (auto* share = dynamic_cast<ShareDestinationToolbarButton*>(item.view.data());
            share && !share->icon().isNull())
            continue;
        if (auto* button = qobject_cast<QToolButton*>(item.view.data())) {
            button->setToolButtonStyle(style);
        } else if (item.view) {
            // The more-tools item's label comes and goes as the buttons' labels do.
            if (auto* label = item.view->findChild<QLabel*>(QStringLiteral("MoreLabel")))
                label->setVisible(m_displayMode != kDisplayModeIconOnly &&
                                  !label->text().isEmpty());
        }
    }
    fitItemsToWidth();
}

void EditorToolbar::runCustomizationPalette() {
    m_manager.openToolbarCustomizePalette();
}

// ImageEditorToolbarButton.

ImageEditorToolbarButton::ImageEditorToolbarButton(qint64 toolType, bool intoToolbar,
                                                   QWidget* parent)
    : QToolButton(parent), m_toolType(toolType) {
    setCheckable(true);
    setAutoRaise(true);
    setMinimumSize(kButtonSize, kButtonSize);
    setIconSize(QSize(kImageSize, kImageSize));
    setIcon(toggleIcon(ToolbarArtwork::toolImageName(toolType), intoToolbar));
    // Qt toggles a checkable button on the click itself, so toolSelected() ends by setting the
    // look again. Clicking the active tool leaves it pressed, and clicking without a canvas does
    // not leave the button pressed.
    QObject::connect(this, &QToolButton::clicked, this, [this] { toolSelected(); });
    // Either event can change the active tool: choosing another one, or switching to a document
    // with a canvas of its own.
    const auto update = [this](const Platform::Notification&) { updateState(); };
    m_toolTypeObservation = center().addObserver(
        QString::fromLatin1(ToolController::kToolTypeChangedNotification), nullptr, update);
    m_documentObservation =
        center().addObserver(EditorWindow::kDocumentChangedNotification, nullptr, update);
}

// The manager comes from a dynamic property as an untyped pointer, so what is stored there must be
// exactly a ToolbarManager pointer. Without the property the result is null and the click only
// resets the look.
void ImageEditorToolbarButton::toolSelected() {
    auto* manager = static_cast<ToolbarManager*>(property("toolbarManager").value<void*>());
    if (const auto tools = manager ? manager->toolController() : nullptr)
        tools->clearSelectionAndSetToolType(int(m_toolType));
    updateState();
}

// Not called in the constructor, because the manager property is set only afterwards;
// itemForIdentifier() calls it once that is done.
void ImageEditorToolbarButton::updateState() {
    auto* manager = static_cast<ToolbarManager*>(property("toolbarManager").value<void*>());
    const auto tools = manager ? manager->toolController() : nullptr;
    setChecked(tools && tools->toolType() == m_toolType);
}

// ImageEffectToolbarButton.

ImageEffectToolbarButton::ImageEffectToolbarButton(const QString& effectClass, EditorWindow& window)
    : m_effectClass(effectClass), m_window(window) {
    setCheckable(true);
    setAutoRaise(true);
    setMinimumSize(kButtonSize, kButtonSize);
    QObject::connect(this, &QToolButton::clicked, this, [this] { effectSelected(); });
    m_stateObservation =
        center().addObserver(QString::fromLatin1(kEffectStateChangeNotification), nullptr,
                             [this](const Platform::Notification&) { effectStateChanged(); });
    // The window is known from the start here, so the first state can be read at once.
    effectStateChanged();
}

// Only asks for the change. The lasting pressed look comes from effectStateChanged(), which reads
// the effects controller when the state notification arrives.
void ImageEffectToolbarButton::effectSelected() {
    m_window.editorViewController().imageEditor().toggleEffectOfClass(m_effectClass);
}

void ImageEffectToolbarButton::effectStateChanged() {
    setChecked(
        m_window.editorViewController().imageEditor().effectsController().effectOfClassSelected(
            m_effectClass));
}

// MoreToolsViewController.

void MoreToolsViewController::registerDefaults() {
    // The static makes this run once per process, however many managers and controllers call it.
    static const bool registered = [] {
        defaults().registerDefaults({{QString::fromLatin1(kCurrentToolKey), qint64(7)}});
        return true;
    }();
    (void)registered;
}

MoreToolsViewController::MoreToolsViewController(ToolbarManager& manager, bool intoToolbar)
    : m_manager(manager), m_intoToolbar(intoToolbar) {
    registerDefaults();
    // Made without a parent; it gets one when it is inserted into a toolbar.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("MoreToolsView"));
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    m_toolButton = new QToolButton(view);
    m_toolButton->setObjectName(QStringLiteral("MoreToolButton"));
    m_toolButton->setCheckable(true);
    m_toolButton->setAutoRaise(true);
    m_toolButton->setMinimumSize(kButtonSize, kButtonSize);
    m_toolButton->setIconSize(QSize(kImageSize, kImageSize));
    m_moreButton = new QToolButton(view);
    m_moreButton->setObjectName(QStringLiteral("MoreButton"));
    m_moreButton->setAutoRaise(true);
    m_moreButton->setArrowType(Qt::DownArrow);
    m_moreButton->setToolTip(
        localized(QStringLiteral("View additional tools and toolbar customization options.")));
    row->addWidget(m_toolButton);
    row->addWidget(m_moreButton);
    layout->addLayout(row);
    m_label = new QLabel(view);
    m_label->setObjectName(QStringLiteral("MoreLabel"));
    m_label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(m_label);
    m_view = view;
    m_menu = new QMenu(view);
    m_menu->setObjectName(QStringLiteral("MoreMenu"));
    // The view is the context object of both connections, so they end when it is deleted.
    QObject::connect(m_toolButton, &QToolButton::clicked, view, [this] { toolButtonClicked(); });
    QObject::connect(m_moreButton, &QToolButton::clicked, view, [this] { moreButtonClicked(); });

    // Must be registered before setCurrentTool() below posts the notification: that is how the
    // label gets its first text, which itemForIdentifier() reads straight after construction.
    m_moreToolObservation =
        center().addObserver(QString::fromLatin1(kMoreToolDidChangeNotification), nullptr,
                             [this](const Platform::Notification& note) {
                                 updateMoreLabelForToolType(
                                     note.userInfo.value(QStringLiteral("toolType")).toLongLong());
                             });
    // A change of tool can change the menu's check marks and also the tool this item shows, so the
    // whole menu is built again.
    m_toolTypeObservation =
        center().addObserver(QString::fromLatin1(ToolController::kToolTypeChangedNotification),
                             nullptr, [this](const Platform::Notification&) { rebuildMenu(); });
    const qint64 stored = defaults().integerForKey(QString::fromLatin1(kCurrentToolKey));
    // -1 is the stored form of "no tool to show", so there is nothing to restore.
    if (stored != -1)
        setCurrentTool(stored);
}

// Deletion is deferred because the toolbar and the dialog also delete the view, or schedule that,
// around the deletion of the controller, and must not meet a view that is already gone.
MoreToolsViewController::~MoreToolsViewController() {
    if (m_view)
        m_view->deleteLater();
}

// Makes a tool the one this item shows, and stores it for the next start. -1 hides the tool
// button. Without a canvas the button stays enabled, and a click then only resets its pressed
// look.
void MoreToolsViewController::setCurrentTool(qint64 type) {
    m_currentToolType = type;
    defaults().setInteger(type, QString::fromLatin1(kCurrentToolKey));
    m_toolButton->setVisible(type != -1);
    if (type != -1) {
        m_toolButton->setIcon(toggleIcon(ToolbarArtwork::toolImageName(type), m_intoToolbar));
        const auto tools = m_manager.toolController();
        m_toolButton->setEnabled(!tools || tools->listOfTools().contains(type));
    }
    // The observer in this class answers by rewriting the label. It must not rebuild the menu,
    // because rebuildMenu() can itself end in this method and the two would call each other
    // without end.
    center().post(QString::fromLatin1(kMoreToolDidChangeNotification), nullptr,
                  {{QStringLiteral("toolType"), type}});
}

void MoreToolsViewController::toolTypeChanged() {
    const auto tools = m_manager.toolController();
    m_toolButton->setChecked(tools && tools->toolType() == m_currentToolType);
}

void MoreToolsViewController::toolButtonClicked() {
    if (const auto tools = m_manager.toolController())
        tools->clearSelectionAndSetToolType(int(m_currentToolType));
    toolTypeChanged();
}

// Built again right before it opens, since items may have moved on or off the toolbar; it drops
// down from the button's lower left corner.
void MoreToolsViewController::moreButtonClicked() {
    rebuildMenu();
    m_menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
}

// Offers the tools that are not on the installed toolbar, then the customize command, and finally
// lets showOverflowItem() bring the tool button into line with the new menu.
void MoreToolsViewController::rebuildMenu() {
    m_menu->clear();
    const auto tools = m_manager.toolController();
    const EditorToolbar* toolbar = m_manager.toolbar();
    for (const QString& identifier : TF::imageEditorToolIdentifiers(tools != nullptr)) {
        if (toolbar && toolbar->indexOfItemWithIdentifier(identifier) >= 0)
            continue;
        // Dereferenced without a check, so each identifier from this list must contain a tool
        // type.
        const qint64 type = *TF::toolTypeOfIdentifier(identifier);
        const auto& table = ToolController::listOfTools();
        const auto tool = table.value(type);
        const QString title =
            tool ? tool->shortName() : localized(ToolbarArtwork::toolShortName(type));
        QAction* entry = m_menu->addAction(QIcon(QPixmap::fromImage(ToolbarArtwork::imageNamed(
                                               ToolbarArtwork::toolImageName(type), kImageSize,
                                               ToolbarArtwork::lightThemeTextColor()))),
                                           title);
        // Only tool entries carry data. showOverflowItem() and selectFirstToolNotOnToolbar() rely
        // on that to tell them from the separator and the customize command.
        entry->setData(type);
        entry->setCheckable(true);
        entry->setChecked(tools && tools->toolType() == type);
        // A tool missing from the table is still listed, under a fallback name, but cannot be
        // chosen.
        entry->setEnabled(tool != nullptr);
        if (tool)
            entry->setToolTip(tool->tooltip());
        // The tool controller is looked up when the entry is chosen, as the document may have
        // changed since the menu was built.
        QObject::connect(entry, &QAction::triggered, m_menu, [this, type] {
            if (const auto now = m_manager.toolController())
                now->clearSelectionAndSetToolType(int(type));
        });
    }
    m_menu->addSeparator();
    QAction* customize = m_menu->addAction(localized(QStringLiteral("Customize Toolbar...")));
    QObject::connect(customize, &QAction::triggered, m_menu, [this] {
        // After the menu has closed: the dialog is modal.
        ToolbarManager* manager = &m_manager;
        // The manager is captured instead of this controller, which a rebuilt toolbar may have
        // deleted before the timer fires. With the window as context, the call is dropped if the
        // window goes first.
        QTimer::singleShot(0, &m_manager.window(),
                           [manager] { manager->openToolbarCustomizePalette(); });
    });
    showOverflowItem();
}

// Chooses the tool for the button. An active tool that is in the menu wins; otherwise the
// remembered one stays while the menu still has it; otherwise the first entry is taken. Say 7 is
// remembered: with 3 active and the menu 3, 7 it becomes 3; with 3 on the toolbar and the menu 5,
// 7 it stays 7; with the menu 5, 9 it becomes 5.
void MoreToolsViewController::showOverflowItem() {
    const auto tools = m_manager.toolController();
    // -2 stands for no canvas and is kept apart from -1, which means no tool to show.
    const qint64 active = tools ? tools->toolType() : -2;
    bool rememberedFound = false;
    for (QAction* entry : m_menu->actions()) {
        if (!entry->data().isValid())
            continue;
        const qint64 type = entry->data().toLongLong();
        if (type == active) {
            setCurrentTool(type);
            toolTypeChanged();
            return;
        }
        rememberedFound = rememberedFound || type == m_currentToolType;
    }
    // Without a canvas the remembered tool is left alone, so a state with no image open does not
    // overwrite the stored choice.
    if (!rememberedFound && tools)
        selectFirstToolNotOnToolbar();
    toolTypeChanged();
}

// Relies on the tools coming first in the menu. When all of them are on the toolbar, the first
// entry is the separator, which has no data, and -1 hides the tool button.
void MoreToolsViewController::selectFirstToolNotOnToolbar() {
    const QList<QAction*> entries = m_menu->actions();
    const bool first = !entries.isEmpty() && entries.first()->data().isValid();
    setCurrentTool(first ? entries.first()->data().toLongLong() : -1);
}

void MoreToolsViewController::updateMoreLabelForToolType(qint64 type) {
    const auto tool = ToolController::listOfTools().value(type);
    QString name;
    if (type != -1)
        name = tool ? tool->shortName() : localized(ToolbarArtwork::toolShortName(type));
    // The text is set even when the label will be hidden: applyDisplayMode() shows the label again
    // only if it has one.
    m_label->setText(name.isEmpty() ? QString() : formattedStringWithTitle(name));
    const EditorToolbar* toolbar = m_manager.toolbar();
    const bool iconsOnly = toolbar && toolbar->displayMode() == EditorToolbar::kDisplayModeIconOnly;
    m_label->setVisible(!name.isEmpty() && !iconsOnly);
}

// Pads short names so that the label's width varies less from tool to tool. A name of 4 characters
// gets 14 spaces and the closing character, 19 in all; one of 18 or more gets only the closing
// character. That one, U+2800, draws as blank but is no space, so the text does not end in white
// space.
QString MoreToolsViewController::formattedStringWithTitle(const QString& title) {
    QString padded = title;
    if (padded.size() < 18)
        padded += QString(18 - padded.size(), QLatin1Char(' '));
    return padded + QChar(0x2800);
}

void MoreToolsViewController::setEnabled(bool enabled) {
    m_view->setEnabled(enabled);
    // Dimmed to half while disabled.
    auto* dim = new QGraphicsOpacityEffect(m_view);
    dim->setOpacity(enabled ? 1.0 : 0.5);
    // The widget takes over the effect and deletes the one set before, so a new one on each call
    // does not pile up.
    m_view->setGraphicsEffect(dim);
}

// ActionsViewState.

ActionsViewState& ActionsViewState::currentState() {
    // One state for the whole process, read by each actions view, whichever window it is in.
    static ActionsViewState state;
    return state;
}

// An unchanged value posts nothing. Selection changes call this each time, and a post makes the
// actions views refresh.
void ActionsViewState::setCopyEnabled(bool on) {
    if (on == m_copyEnabled)
        return;
    m_copyEnabled = on;
    center().post(QString::fromLatin1(kActionStateChangedNotification));
}

void ActionsViewState::setShareEnabled(bool on) {
    if (on == m_shareEnabled)
        return;
    m_shareEnabled = on;
    center().post(QString::fromLatin1(kActionStateChangedNotification));
}

// Sets state 1 when the file has at least one stored share task and 0 otherwise, which decides the
// page the actions view shows. An empty path, as used for the library, gives 0 without reading a
// file.
void ActionsViewState::updateStateWithURL(const QString& path) {
    unsigned state = 0;
    if (!path.isEmpty()) {
        // Read with the capture classes: without them no stored task decodes and the bar
        // never offers Finish.
        const auto tasks = FileDataHelper::getFileDataForFileURL(
            path, QString::fromLatin1(FileDataHelper::kCaptureTasksKey),
            CaptureArchive::allowedClasses());
        if (tasks && !tasks->toList().isEmpty())
            state = 1;
    }
    if (state == m_viewState)
        return;
    m_viewState = state;
    center().post(QString::fromLatin1(kActionStateChangedNotification));
}

// ActionsViewController.

namespace {

void styleButton(QPushButton& button, const QColor& background, const QColor& text) {
    button.setFlat(true);
    button.setAutoFillBackground(false);
    // A fully transparent background is written as the keyword. Others are written with their
    // alpha first: the green 64, 191, 67 becomes #ff40bf43. The disabled text is the same colour
    // at alpha 128 of 255, about half.
    button.setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 2px;"
                       " padding: 3px 10px; } QPushButton:disabled { color: %3; }")
            .arg(background.alpha() == 0 ? QStringLiteral("transparent")
                                         : background.name(QColor::HexArgb),
                 text.name(QColor::HexArgb),
                 QColor(text.red(), text.green(), text.blue(), 128).name(QColor::HexArgb)));
}

} // namespace

ActionsViewController::ActionsViewController(EditorWindow& window) : m_window(window) {
    setObjectName(QStringLiteral("ActionsView"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 5, 0);
    m_tabView = new QStackedWidget(this);
    m_tabView->setObjectName(QStringLiteral("ActionsTabs"));
    outer->addWidget(m_tabView);

    auto* idle = new QWidget(m_tabView);
    auto* idleLayout = new QHBoxLayout(idle);
    idleLayout->setContentsMargins(0, 0, 0, 0);
    m_copyAll = new QPushButton(localized(QStringLiteral("Copy All")), idle);
    m_copyAll->setObjectName(QStringLiteral("CopyAllButton"));
    m_share = new ShareButtonForProgress(idle);
    m_share->setMinimumWidth(70);
    idleLayout->addWidget(m_copyAll);
    idleLayout->addWidget(m_share);

    auto* pending = new QWidget(m_tabView);
    auto* pendingLayout = new QHBoxLayout(pending);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    // A widget can sit on one page only, so the second page has its own Copy All button with the
    // same action.
    m_smallCopyAll = new QPushButton(localized(QStringLiteral("Copy All")), pending);
    m_smallCopyAll->setObjectName(QStringLiteral("SmallCopyAllButton"));
    m_cancel = new QPushButton(localized(QStringLiteral("Cancel")), pending);
    m_cancel->setObjectName(QStringLiteral("CancelTasksButton"));
    m_finish = new QPushButton(localized(QStringLiteral("Finish")), pending);
    m_finish->setObjectName(QStringLiteral("FinishTasksButton"));
    pendingLayout->addWidget(m_smallCopyAll);
    pendingLayout->addWidget(m_cancel);
    pendingLayout->addWidget(m_finish);
    // The order matters: updateCurrentState() selects the pages by index, 0 for the idle one and 1
    // for the one with Finish and Cancel.
    m_tabView->addWidget(idle);
    m_tabView->addWidget(pending);

    connect(m_copyAll, &QPushButton::clicked, this, [this] { copyAllPressed(); });
    connect(m_smallCopyAll, &QPushButton::clicked, this, [this] { copyAllPressed(); });
    connect(m_share, &QPushButton::clicked, this, [this] { sharePressed(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { finishPressed(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelPressed(); });

    m_stateObservation = center().addObserver(
        QString::fromLatin1(ActionsViewState::kActionStateChangedNotification), nullptr,
        [this](const Platform::Notification&) { updateCurrentState(); });
    m_themeObservation =
        center().addObserver(QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
                             [this](const Platform::Notification&) { setupUI(); });
    setupUI();
    // Taken after setupUI(), because the bold font and the padding change the size. The stack's
    // size hint covers its largest page, so switching pages does not shift the neighbouring items.
    setFixedWidth(sizeHint().width());
}

// Runs again on each theme change, since the style sheets hold fixed colours. It ends by setting
// the enabled states afresh.
void ActionsViewController::setupUI() {
    const KRKThemeManager& theme = KRKThemeManager::sharedInstance();
    QFont bold = m_share->font();
    bold.setBold(true);
    m_share->setFont(bold);
    styleButton(*m_copyAll, Qt::transparent, theme.textColor());
    styleButton(*m_smallCopyAll, Qt::transparent, theme.textColor());
    styleButton(*m_finish, QColor(64, 191, 67), Qt::white);
    styleButton(*m_cancel, theme.controlColor(), theme.textColor());
    updateCurrentState();
}

// Copies the shared state into the buttons. It runs on the state notification and also from the
// toolbar's timer, which catches a share that starts or ends without one.
void ActionsViewController::updateCurrentState() {
    const ActionsViewState& state = ActionsViewState::currentState();
    m_tabView->setCurrentIndex(state.viewState() == 1 ? 1 : 0);
    m_copyAll->setEnabled(state.copyEnabled());
    m_smallCopyAll->setEnabled(state.copyEnabled());
    // A running share stays reachable: its click is the one way to cancel it.
    m_share->setEnabled(state.shareEnabled() || m_share->isSharing());
    // Finish and Cancel need a file to work on as well as stored tasks, so they stay disabled
    // while the library shows.
    const bool pending = state.viewState() == 1 && !documentPath().isEmpty();
    m_finish->setEnabled(pending);
    m_cancel->setEnabled(pending);
}

// Empty while the library shows, even if a document is still open behind it, so the buttons do not
// act on something out of sight.
QString ActionsViewController::documentPath() const {
    const auto document = m_window.currentDocument();
    return document && !m_window.isLibraryShowing() ? document->fileURL() : QString();
}

void ActionsViewController::copyAllPressed() {
    // Sent through the router, so the target that answers the command decides what is copied.
    m_window.router().perform(QStringLiteral("copyAll:"));
}

// The button has two meanings: it cancels a running share, or else opens the Share menu below
// itself.
void ActionsViewController::sharePressed() {
    SharingManagerEditor& sharing = SharingManagerEditor::sharedMangerEditor();
    if (m_share->isSharing()) {
        // A share that cannot be stopped runs to its end; the click does nothing.
        if (m_share->canCancel())
            sharing.cancelShare();
        return;
    }
    // The Share menu of the menu bar, kept current for what is shown or selected.
    auto* menus = dynamic_cast<MenuManager*>(&ShareMenuProvider::shared());
    // A provider of another class, or one without a menu, leaves the click without effect.
    if (!menus || !menus->shareMenu())
        return;
    // Configured here for the shown document only; with the library showing, the menu is opened as
    // it stands.
    if (const auto document = m_window.currentDocument(); document && !m_window.isLibraryShowing())
        menus->configureForDocumentURL(document->fileURL(), false, document->sharingUTIType());
    menus->shareMenu()->popup(m_share->mapToGlobal(QPoint(0, m_share->height())));
}

// Runs the share tasks that were stored with a capture, in their stored order. A given runner
// takes the place of the sharing manager and receives each task with the path. An empty path does
// nothing.
void ActionsViewController::finishLocalCaptureTasksForDocument(const QString& path,
                                                               const TaskRunner& runner) {
    if (path.isEmpty())
        return;
    const QString key = QString::fromLatin1(FileDataHelper::kCaptureTasksKey);
    // Read before the removal below, which leaves nothing in the file to read.
    const auto stored =
        FileDataHelper::getFileDataForFileURL(path, key, CaptureArchive::allowedClasses());
    // Forgotten before anything runs: a second Finish finds nothing left to do.
    FileDataHelper::removeFileDataForFileURL(path, key);
    if (stored) {
        for (const QVariant& entry : Platform::listItems(*stored)) {
            const auto task = Platform::objectFromVariantAs<ShareDestinationTask>(entry);
            // An entry that does not decode to a share task is skipped, and the others still run.
            if (!task)
                continue;
            if (runner) {
                runner(task, path);
                continue;
            }
            SharingManagerEditor& sharing = SharingManagerEditor::sharedMangerEditor();
            // A task's own output comes before its service title; a task with neither is passed
            // over.
            if (task->shareGUID() && !task->shareGUID()->isEmpty())
                sharing.shareToShareGuid(*task->shareGUID(), path);
            else if (!task->shareServiceTitle().isEmpty())
                sharing.shareToServiceTitle(task->shareServiceTitle(), path);
        }
    }
    // Reads the file again. The tasks are gone by now, so the state returns to 0 and the idle page
    // comes back.
    ActionsViewState::currentState().updateStateWithURL(path);
}

// Forgets the stored tasks without running them, then refreshes the shared state in the same way
// as finishing does.
void ActionsViewController::cancelLocalCaptureTasksForDocument(const QString& path) {
    if (path.isEmpty())
        return;
    FileDataHelper::removeFileDataForFileURL(path,
                                             QString::fromLatin1(FileDataHelper::kCaptureTasksKey));
    ActionsViewState::currentState().updateStateWithURL(path);
}

void ActionsViewController::finishPressed() {
    finishLocalCaptureTasksForDocument(documentPath());
}

void ActionsViewController::cancelPressed() {
    cancelLocalCaptureTasksForDocument(documentPath());
}

// ToolbarCustomizeDialog.

ToolbarCustomizeDialog::ToolbarCustomizeDialog(EditorToolbar& toolbar, ToolbarManager& manager,
                                               QWidget* parent)
    : QDialog(parent), m_toolbar(toolbar), m_manager(manager) {
    setObjectName(QStringLiteral("ToolbarCustomizeDialog"));
    setWindowTitle(localized(QStringLiteral("Customize Toolbar")));
    // The dialog is always light, as menus are.
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    m_allowed = new QListWidget(this);
    m_allowed->setObjectName(QStringLiteral("AllowedItems"));
    m_current = new QListWidget(this);
    m_current->setObjectName(QStringLiteral("ToolbarItems"));
    auto* buttons = new QVBoxLayout;
    // Captures the constructor's locals by reference, so it must not be used after the constructor
    // returns. The action itself is moved into the connection and lives on there.
    const auto addButton = [&](const QString& title, std::function<void()> action) {
        auto* button = new QPushButton(localized(title), this);
        connect(button, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(button);
    };
    addButton(QStringLiteral("Add"), [this] { addSelected(); });
    addButton(QStringLiteral("Remove"), [this] { removeSelected(); });
    addButton(QStringLiteral("Move Up"), [this] { moveSelected(-1); });
    addButton(QStringLiteral("Move Down"), [this] { moveSelected(1); });
    addButton(QStringLiteral("Use Default Set"), [this] { useDefaultSet(); });
    buttons->addStretch();
    lists->addWidget(m_allowed, 1);
    lists->addLayout(buttons);
    lists->addWidget(m_current, 1);
    layout->addLayout(lists);

    for (const QString& identifier : TF::allowedItemIdentifiers(toolbar.identifier())) {
        // The row joins the list at once. It is deleted again below when the identifier yields no
        // item, and deleting a QListWidgetItem also takes it out of its list.
        auto* row = new QListWidgetItem(m_allowed);
        row->setData(Qt::UserRole, identifier);
        if (TF::isSeparatorIdentifier(identifier)) {
            // Headings group the choices; one dragged into a toolbar does not stay there.
            row->setText(localized(TF::separatorLabel(identifier)));
            QFont bold = row->font();
            bold.setBold(true);
            row->setFont(bold);
        } else if (auto item = manager.itemForIdentifier(identifier, false)) {
            // Text and picture come from a real item, built with intoToolbar false so that it has
            // the light theme's colours.
            row->setText(item->label);
            if (auto* button = qobject_cast<QToolButton*>(item->view.data()))
                row->setIcon(button->icon());
            // Built only to describe the choice: gone before anything else can reach it.
            delete item->more;
            delete item->view.data();
        } else {
            delete row;
        }
    }
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(localized(QStringLiteral("Show")), this));
    m_displayMode = new QComboBox(this);
    m_displayMode->setObjectName(QStringLiteral("DisplayMode"));
    m_displayMode->addItem(localized(QStringLiteral("Icon and Text")),
                           EditorToolbar::kDisplayModeIconAndLabel);
    m_displayMode->addItem(localized(QStringLiteral("Icon Only")),
                           EditorToolbar::kDisplayModeIconOnly);
    // Index 1 is "Icon Only", following the order in which the two entries were added.
    m_displayMode->setCurrentIndex(
        toolbar.displayMode() == EditorToolbar::kDisplayModeIconOnly ? 1 : 0);
    // activated is sent for a user's choice and not for setCurrentIndex(), so filling the box does
    // not change the toolbar. A choice takes effect at once, as the other edits in this dialog do.
    connect(m_displayMode, &QComboBox::activated, this, [this](int index) {
        m_toolbar.setDisplayMode(m_displayMode->itemData(index).toInt());
    });
    bottom->addWidget(m_displayMode);
    bottom->addStretch();
    auto* done = new QDialogButtonBox(QDialogButtonBox::Close, this);
    done->button(QDialogButtonBox::Close)->setText(localized(QStringLiteral("Done")));
    // A Close button reports itself as rejected. Either way of ending the dialog sends finished,
    // which is what the manager waits for.
    connect(done, &QDialogButtonBox::rejected, this, &QDialog::accept);
    bottom->addWidget(done);
    layout->addLayout(bottom);
    refreshCurrent();
    resize(640, 420);
}

// Lists the toolbar's items one row each and in the same order. Removing and moving use the row
// number as the item's index, so no item may be left out here.
void ToolbarCustomizeDialog::refreshCurrent() {
    m_current->clear();
    for (int i = 0; i < m_toolbar.count(); ++i) {
        const EditorToolbarItem* item = m_toolbar.itemAt(i);
        QString text = item->label;
        // Spaces have no label of their own and are named here.
        if (item->identifier == TF::kSpaceItem)
            text = localized(QStringLiteral("Space"));
        else if (item->identifier == TF::kFlexibleSpaceItem)
            text = localized(QStringLiteral("Flexible Space"));
        else if (text.isEmpty())
            text = item->identifier;
        auto* row = new QListWidgetItem(text, m_current);
        row->setData(Qt::UserRole, item->identifier);
    }
}

// Adds the choice to the toolbar itself. A heading can be added too, but the manager takes it out
// again shortly afterwards and refreshes this list.
void ToolbarCustomizeDialog::addSelected() {
    const QListWidgetItem* chosen = m_allowed->currentItem();
    if (!chosen)
        return;
    const QString identifier = chosen->data(Qt::UserRole).toString();
    // Only spaces may appear more than once.
    if (!TF::isSystemItem(identifier) && m_toolbar.indexOfItemWithIdentifier(identifier) >= 0)
        return;
    // Goes in after the selected row, or at the end when none is selected: with row 2 selected the
    // new item gets index 3.
    const int at = m_current->currentRow() >= 0 ? m_current->currentRow() + 1 : m_toolbar.count();
    m_toolbar.insertItemWithItemIdentifier(identifier, at);
    refreshCurrent();
}

void ToolbarCustomizeDialog::removeSelected() {
    const int row = m_current->currentRow();
    if (row < 0)
        return;
    m_toolbar.removeItemAtIndex(row);
    // Listed afresh instead of dropping one row, because the manager may have put the removed item
    // straight back.
    refreshCurrent();
}

// Moves one place by building the whole toolbar again from the reordered identifiers. The first
// item cannot go up nor the last one down, and with no selection nothing happens.
void ToolbarCustomizeDialog::moveSelected(int step) {
    const int row = m_current->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= m_toolbar.count())
        return;
    QStringList identifiers = m_toolbar.itemIdentifiers();
    identifiers.move(row, to);
    m_toolbar.setItemIdentifiers(identifiers);
    // setItemIdentifiers() neither saves nor updates the more-tools menu, so both are done here.
    m_toolbar.saveConfiguration();
    m_manager.rebuildMoreToolMenu();
    refreshCurrent();
    // Refilling the list loses the selection. Setting it on the moved row lets repeated presses
    // carry the same item along.
    m_current->setCurrentRow(to);
}

void ToolbarCustomizeDialog::useDefaultSet() {
    // Here too the stored list and the more-tools menu have to be brought up to date by the
    // caller.
    m_toolbar.setItemIdentifiers(TF::defaultItemIdentifiers(m_toolbar.identifier()));
    m_toolbar.saveConfiguration();
    m_manager.rebuildMoreToolMenu();
    refreshCurrent();
}

// ToolbarManager.

void ToolbarManager::registerDefaults() {
    static const bool registered = [] {
        defaults().registerDefaults(
            {{QString::fromLatin1(EditorToolbar::kDisplayModeKey), qint64(1)}});
        return true;
    }();
    (void)registered;
}

ToolbarManager::ToolbarManager(EditorWindow& window) : m_window(window) {
    // The default values come first, because installing a toolbar reads the display mode and
    // building the more-tools item reads the remembered tool.
    registerDefaults();
    MoreToolsViewController::registerDefaults();
    m_themeObservation =
        center().addObserver(QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
                             [this](const Platform::Notification&) { themeDidChange(); });
    m_removedObservation =
        center().addObserver(QString::fromLatin1(OutputManager::kProfileRemovedNotification),
                             nullptr, [this](const Platform::Notification& note) {
                                 updateToolbarForRemovedProfileGuid(
                                     note.userInfo.value(QStringLiteral("profileGuid")).toString());
                             });
    m_renamedObservation = center().addObserver(
        QString::fromLatin1(OutputsPrefsController::kProfileRenamedNotification), nullptr,
        [this](const Platform::Notification& note) {
            updateToolbarForRenamedProfileGuid(
                note.userInfo.value(QStringLiteral("profileGuid")).toString(),
                note.userInfo.value(QStringLiteral("profileName")).toString());
        });
    // A capture's share tasks are kept once its file is written, after the editor showed it.
    m_tasksObservation = center().addObserver(
        QString::fromLatin1(EditorDocumentController::kCaptureTasksStoredNotification), nullptr,
        [this](const Platform::Notification& note) {
            const auto document = m_window.currentDocument();
            const QString path = note.userInfo.value(QStringLiteral("path")).toString();
            // Tasks stored for a file that is not on show leave the buttons alone.
            if (document && !m_window.isLibraryShowing() && document->fileURL() == path)
                ActionsViewState::currentState().updateStateWithURL(path);
        });
    // The messages shipped with the editor are offered the first time a window is made.
    static bool offered = false;
    if (!offered) {
        offered = true;
        PendingInAppMessages::sharedMessages().offerBundledMessages(
            PendingInAppMessages::bundledMessagesFolder());
    }
    // The remote tips, when an address is set and a day has passed since the last read.
    RemoteMessageFeed::shared().loadRemoteMessages();
    // The first banner does not depend on this notification: installing a toolbar refreshes the
    // banner as well.
    m_bannerObservation = center().addObserver(
        QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged), nullptr,
        [this](const Platform::Notification&) { refreshInAppMessage(); });
}

// The accessory is made once. A later call keeps it with its first callbacks and only installs it
// into the window again.
void ToolbarManager::installTitleBarAccessory(
    std::function<std::shared_ptr<KRVAccountMenuController>()> menuForIdentity,
    std::function<void(const QString& target)> redirect) {
    if (!m_titleBar)
        m_titleBar =
            new TitleBarAccessoryViewController({std::move(menuForIdentity), std::move(redirect)});
    m_titleBar->installTitlebarAccessoryViewControllerIntoWindow(m_window);
}

TitleBarAccessoryViewController* ToolbarManager::titleBarController() const {
    return m_titleBar;
}

InAppMessageViewController* ToolbarManager::inAppMessageBanner() const {
    return m_banner;
}

// Takes down the present banner in any case and builds a new one if there is a message to show.
// Banners belong to the image toolbar and are held back while it is being customized.
void ToolbarManager::refreshInAppMessage() {
    if (m_bannerBar) {
        m_window.removeToolBar(m_bannerBar);
        m_bannerBar->deleteLater();
        m_bannerBar = nullptr;
        m_banner = nullptr;
    }
    m_bannerActions.reset();
    const auto message = PendingInAppMessages::sharedMessages().messageToShow();
    // The order of the tests matters: isImageToolbar() is true only with a toolbar installed, so
    // m_installed can be dereferenced after it.
    if (!message || !isImageToolbar() || m_installed->customizationPaletteIsRunning() || m_dialog)
        return;
    InAppMessageActionHandler::Services services;
    // The tool controller is looked up on each call, because the banner can stay while the
    // document changes. False reports that no canvas was there to take the tool.
    services.setToolType = [this](int type) {
        const auto tools = toolController();
        if (!tools)
            return false;
        tools->setToolType(type);
        return true;
    };
    services.currentToolIsMove = [this] {
        const auto tools = toolController();
        return tools && tools->toolType() == InAppMessageActionHandler::kMoveTool;
    };
    // Works only while the selection tool is the active one; with another tool, or no canvas, it
    // changes nothing and returns false.
    services.setSmartMoveEnabled = [this](bool on) {
        const auto tools = toolController();
        auto* move = tools ? dynamic_cast<VectorSelectionTool*>(tools->currentBaseTool()) : nullptr;
        if (!move)
            return false;
        move->setSmartMoveEnabled(on);
        return true;
    };
    services.grabText = [this] {
        // The shown document only, and only an image's canvas recognises text.
        if (m_window.isLibraryShowing() ||
            !std::dynamic_pointer_cast<ImageDocument>(m_window.currentDocument()))
            return;
        if (const auto& canvas = m_window.imageController())
            if (OCRCommandsProtocol* commands = canvas->ocrCommands();
                commands && commands->canGrabText())
                commands->grabText();
    };
    m_bannerActions = std::make_shared<InAppMessageActionHandler>(services);
    m_bannerBar = new QToolBar(&m_window);
    m_bannerBar->setObjectName(QStringLiteral("inAppMessageBar"));
    m_bannerBar->setMovable(false);
    m_bannerBar->setFloatable(false);
    // Keeps the banner's bar from being offered as an entry wherever the window lists its
    // toolbars.
    m_bannerBar->toggleViewAction()->setVisible(false);
    m_bannerBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_bannerBar->setContentsMargins(0, 0, 0, 0);
    m_bannerBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_bannerBar->layout()->setSpacing(0);
    m_bannerBar->setStyleSheet(
        QStringLiteral("QToolBar#inAppMessageBar { border: none; padding: 0px; spacing: 0px; }"));
    m_banner = new InAppMessageViewController(m_bannerBar);
    m_banner->setActionDelegate(m_bannerActions);
    m_banner->setMessage(message);
    // The callback may come after the banner has been replaced. The guard notices a deleted bar,
    // and the comparison keeps an old banner from clearing the pointers of the new one.
    QPointer<QToolBar> bar = m_bannerBar;
    m_banner->setOnUninstall([this, bar] {
        if (bar && bar == m_bannerBar) {
            m_window.removeToolBar(bar);
            bar->deleteLater();
            m_bannerBar = nullptr;
            m_banner = nullptr;
        }
    });
    m_bannerBar->addWidget(m_banner);
    // The break puts the banner in a row of its own after the toolbars already added, which is why
    // installToolbarWithIdentifier() refreshes it last.
    m_window.addToolBarBreak(Qt::TopToolBarArea);
    m_window.addToolBar(Qt::TopToolBarArea, m_bannerBar);
    m_bannerBar->show();
}

void ToolbarManager::updateToolbarForRemovedProfileGuid(const QString& profileGuid) {
    // An empty guid has to stop here: every string contains the empty one, so the first output on
    // the toolbar would be taken for it.
    if (!m_installed || profileGuid.isEmpty())
        return;
    for (int i = 0; i < m_installed->count(); ++i) {
        const QString& identifier = m_installed->itemAt(i)->identifier;
        if (TF::isSharingIdentifier(identifier) && identifier.contains(profileGuid)) {
            m_installed->removeItemAtIndex(i);
            // Leaves at once, since the removal has shifted the items and the identifier reference
            // no longer points at a valid entry.
            return;
        }
    }
}

// The identifier contains the output's guid, so a new name changes only the label and the item
// keeps its place and its stored entry.
void ToolbarManager::updateToolbarForRenamedProfileGuid(const QString& profileGuid,
                                                        const QString& profileName) {
    if (!m_installed || profileGuid.isEmpty())
        return;
    for (int i = 0; i < m_installed->count(); ++i) {
        const EditorToolbarItem* item = m_installed->itemAt(i);
        if (TF::isSharingIdentifier(item->identifier) && item->identifier.contains(profileGuid)) {
            m_installed->setItemLabel(i, profileName);
            return;
        }
    }
}

ToolbarManager::~ToolbarManager() {
    // The window owns the toolbars, but their buttons ask this manager: they go first.
    for (QPointer<EditorToolbar>* slot : {&m_imageToolbar, &m_libraryToolbar, &m_videoToolbar})
        delete slot->data();
}

// The pointer shares ownership of the canvas while pointing at the tool controller inside it, so
// holding the result keeps both alive. It is null without a canvas or when the controller is of
// another class.
std::shared_ptr<ToolController> ToolbarManager::toolController() const {
    const auto& canvas = m_window.imageController();
    return canvas ? std::dynamic_pointer_cast<ToolController>(
                        std::shared_ptr<ToolControllerProtocol>(canvas, &canvas->toolController()))
                  : nullptr;
}

bool ToolbarManager::haveToolController() const {
    return toolController() != nullptr;
}

// Each toolbar is made and loaded on first use and then kept in its slot, so switching back finds
// the same object. An unknown identifier gives null.
EditorToolbar* ToolbarManager::newToolbarWithIdentifier(const QString& identifier) {
    QPointer<EditorToolbar>* slot = identifier == TF::kImageEditorToolbar   ? &m_imageToolbar
                                    : identifier == TF::kLibraryToolbar     ? &m_libraryToolbar
                                    : identifier == TF::kVideoEditorToolbar ? &m_videoToolbar
                                                                            : nullptr;
    if (!slot)
        return nullptr;
    if (!*slot) {
        *slot = new EditorToolbar(identifier, *this);
        (*slot)->loadConfiguration();
    }
    return *slot;
}

// Swaps the window's toolbar. m_installed is set before the later steps because the more-tools
// menu, the favorites tool and the banner all ask which toolbar is installed.
void ToolbarManager::installToolbarWithIdentifier(const QString& identifier) {
    EditorToolbar* toolbar = newToolbarWithIdentifier(identifier);
    if (!toolbar)
        return;
    // This is the user's own choice, which the dark theme overrides below without storing
    // anything.
    const int stored =
        int(defaults().integerForKey(QString::fromLatin1(EditorToolbar::kDisplayModeKey)));
    if (m_installed && m_installed != toolbar) {
        // Taken off the window but not deleted; its slot still holds it for the next switch.
        m_window.removeToolBar(m_installed);
    }
    m_installed = toolbar;
    m_window.addToolBar(Qt::TopToolBarArea, toolbar);
    // Removing a toolbar from a window hides it, so one that comes back has to be shown
    // explicitly.
    toolbar->show();
    toolbar->setDisplayMode(darkTheme() ? EditorToolbar::kDisplayModeIconOnly : stored);
    rebuildMoreToolMenu();
    installFavoritesTool();
    refreshInAppMessage();
}

void ToolbarManager::installToolbarWithIdentifierIfNeeded(const QString& identifier) {
    // Moving between documents of the same kind keeps the toolbar, which saves a rebuild and the
    // flicker of a swap.
    if (!m_installed || m_installed->identifier() != identifier)
        installToolbarWithIdentifier(identifier);
}

bool ToolbarManager::isImageToolbar() const {
    return m_installed && m_installed->identifier() == TF::kImageEditorToolbar;
}

// Adds the tool once per user. The stored flag and not the toolbar's contents decides, so a user
// who removes the tool does not get it back. With another toolbar installed the flag stays unset
// and the step waits.
void ToolbarManager::installFavoritesTool() {
    const QString key = QString::fromLatin1(kHasInstalledFavoritesToolKey);
    if (defaults().boolForKey(key) || !isImageToolbar())
        return;
    const QString favorites = TF::identifierForImageEditorToolWithToolType(20);
    if (m_imageToolbar->indexOfItemWithIdentifier(favorites) < 0) {
        // Right after the first flexible space. Without one the search gives -1, and -1 + 1 = 0
        // puts the tool at the front.
        const int at = m_imageToolbar->indexOfItemWithIdentifier(TF::kFlexibleSpaceItem) + 1;
        m_imageToolbar->insertItemWithItemIdentifier(favorites, at);
    }
    defaults().setBool(true, key);
}

// Does nothing when no toolbar is installed or the user has removed the more-tools item.
void ToolbarManager::rebuildMoreToolMenu() {
    if (!m_installed)
        return;
    if (const EditorToolbarItem* more = m_installed->itemWithIdentifier(TF::kMoreItem);
        more && more->more)
        more->more->rebuildMenu();
}

// Pictures and colours are fixed when a toolbar is built, so all three are dropped and the shown
// one is made anew; the others follow when next needed. Their items come back from the stored
// configuration.
void ToolbarManager::themeDidChange() {
    // Noted first, because the slots and m_installed are cleared below.
    const QString shown = m_installed ? m_installed->identifier() : QString();
    for (QPointer<EditorToolbar>* slot : {&m_imageToolbar, &m_libraryToolbar, &m_videoToolbar}) {
        if (*slot) {
            m_window.removeToolBar(*slot);
            (*slot)->deleteLater();
        }
        *slot = nullptr;
    }
    m_installed = nullptr;
    if (!shown.isEmpty())
        installToolbarWithIdentifier(shown);
}

QToolButton* ToolbarManager::standardButton(const QString& image, const QString& title,
                                            const QString& tooltip, bool intoToolbar) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setMinimumSize(kButtonSize, kButtonSize);
    button->setIconSize(QSize(kImageSize, kImageSize));
    button->setIcon(QIcon(QPixmap::fromImage(
        ToolbarArtwork::imageNamed(image, kImageSize, iconColour(intoToolbar)))));
    button->setText(title);
    button->setToolTip(tooltip);
    return button;
}

// Builds the item for an identifier, trying one kind after another. With intoToolbar false it is a
// sample for the customize dialog, drawn in the light theme's colours. An empty result means the
// item cannot be had now, and callers leave it out. A returned view has no parent, so the caller
// must insert or delete it.
std::optional<EditorToolbarItem> ToolbarManager::itemForIdentifier(const QString& identifier,
                                                                   bool intoToolbar) {
    EditorToolbarItem item;
    item.identifier = identifier;
    // These are not offered as choices, which fits with toolbarDidRemoveItem() putting each of
    // them back when it is removed.
    if (!intoToolbar && (identifier == TF::kLibraryItem || identifier == TF::kActionsItem ||
                         identifier == TF::kEditorItem))
        return std::nullopt;
    if (const auto spec = TF::buttonItem(identifier)) {
        item.label = localized(spec->label);
        QToolButton* button =
            standardButton(spec->image, item.label, localized(spec->tooltip), intoToolbar);
        button->setObjectName(identifier);
        const QString action = spec->action;
        QObject::connect(button, &QToolButton::clicked, button,
                         [this, action] { m_window.router().perform(action); });
        item.view = button;
        return item;
    }
    if (identifier == TF::kActionsItem) {
        item.view = new ActionsViewController(m_window);
        // fitItemsToWidth() hides items in rising order of this value.
        item.visibilityPriority = ActionsViewController::kVisibilityPriority;
        return item;
    }
    if (identifier == TF::kMoreItem) {
        item.more = new MoreToolsViewController(*this, intoToolbar);
        item.view = item.more->view();
        item.label = item.more->label()->text();
        return item;
    }
    if (TF::isSeparatorIdentifier(identifier)) {
        item.label = localized(TF::separatorLabel(identifier));
        item.view = new QLabel(item.label);
        return item;
    }
    if (TF::isSystemItem(identifier)) {
        item.view = spaceView(identifier == TF::kFlexibleSpaceItem);
        return item;
    }
    if (const auto type = TF::toolTypeOfIdentifier(identifier)) {
        // Tool buttons are made only while a canvas exists, so a toolbar filled without one has
        // none.
        if (!TF::imageEditorToolTypes().contains(*type) || !haveToolController())
            return std::nullopt;
        const auto tool = ToolController::listOfTools().value(*type);
        auto* button = new ImageEditorToolbarButton(*type, intoToolbar);
        button->setObjectName(identifier);
        // Must be set before updateState() below, which finds the active tool through this
        // property.
        button->setProperty("toolbarManager", QVariant::fromValue(static_cast<void*>(this)));
        item.label = tool ? tool->shortName() : localized(ToolbarArtwork::toolShortName(*type));
        button->setText(item.label);
        button->setToolTip(tool ? tool->tooltip() : item.label);
        // A tool this build does not have yet keeps its place but cannot be chosen.
        button->setEnabled(tool != nullptr);
        button->updateState();
        item.view = button;
        return item;
    }
    if (TF::isSharingIdentifier(identifier)) {
        ShareDestinationToolbarButton::Context context;
        // Asked when the button needs the path, not when it is built, so one button serves
        // whichever document is shown.
        context.documentPath = [this] {
            const auto document = m_window.currentDocument();
            return document && !m_window.isLibraryShowing() ? document->fileURL() : QString();
        };
        context.isMultiSelect = [this] { return m_window.isMultiSelect(); };
        ShareDestinationToolbarButton* button =
            ShareDestinationToolbarItem::toolbarButtonForShareDestinationWithIdentifier(identifier,
                                                                                        context);
        if (!button)
            return std::nullopt;
        item.label = button->text();
        item.view = button;
        return item;
    }
    if (TF::isEffectIdentifier(identifier)) {
        const QString effectClass = TF::effectClassForIdentifier(identifier);
        // The effect's own name, picture and description; every kind of the records has its
        // panel effect.
        const EffectRef effect =
            m_window.editorViewController().imageEditor().effectsController().panelEffectOfClass(
                effectClass);
        if (!effect)
            return std::nullopt;
        item.label = effect->humanReadableName();
        auto* button = new ImageEffectToolbarButton(effectClass, m_window);
        button->setObjectName(identifier);
        button->setText(item.label);
        button->setToolTip(effect->descriptionTooltip());
        button->setIconSize(QSize(kImageSize, kImageSize));
        button->setIcon(toggleIcon(
            intoToolbar ? effect->previewIconName() : effect->lightSheetIconName(), intoToolbar));
        item.view = button;
        return item;
    }
    // An identifier of no known kind comes back without a view, and insertBuiltItem() gives it a
    // plain space.
    return item;
}

void ToolbarManager::toolbarWillAddItem(EditorToolbar& toolbar, const QString& identifier) {
    (void)identifier;
    QPointer<EditorToolbar> guarded(&toolbar);
    // Waits until the insertion is done. The toolbar is the timer's context and is guarded as
    // well, as a theme change may delete it meanwhile. The items are then walked from the end,
    // because a removal shifts those after it.
    QTimer::singleShot(100, &toolbar, [this, guarded] {
        if (!guarded)
            return;
        rebuildMoreToolMenu();
        // The item added 0.1 s ago: a heading does not stay in the toolbar.
        for (int i = guarded->count() - 1; i >= 0; --i)
            if (TF::isSeparatorIdentifier(guarded->itemAt(i)->identifier))
                removeSeparatorItem(*guarded, guarded->itemAt(i)->view);
        // An open dialog may still list a heading that was just removed.
        if (m_dialog)
            m_dialog->refreshCurrent();
    });
}

// Found by its widget, since indexes can have shifted since the caller looked. The identifier is
// checked too, so that no ordinary item is removed.
void ToolbarManager::removeSeparatorItem(EditorToolbar& toolbar, QWidget* itemView) {
    for (int i = 0; i < toolbar.count(); ++i)
        if (toolbar.itemAt(i)->view == itemView &&
            TF::isSeparatorIdentifier(toolbar.itemAt(i)->identifier)) {
            toolbar.removeItemAtIndex(i);
            return;
        }
}

// Library and Editor return to the front and the actions to the end, so removing one of them only
// resets its position. Other items stay away, and a removed tool then appears in the more-tools
// menu.
void ToolbarManager::toolbarDidRemoveItem(EditorToolbar& toolbar, const QString& identifier) {
    if (identifier == TF::kLibraryItem || identifier == TF::kEditorItem)
        toolbar.insertItemWithItemIdentifier(identifier, 0);
    else if (identifier == TF::kActionsItem)
        toolbar.insertItemWithItemIdentifier(identifier, toolbar.count());
    rebuildMoreToolMenu();
}

void ToolbarManager::openToolbarCustomizePalette() {
    // One palette at a time: a second request while it is open is ignored.
    if (!m_installed || m_dialog)
        return;
    DataCollector::sharedDataCollector().incrementKey(QStringLiteral("Customize Toolbar"),
                                                      QStringLiteral("Editor"));
    // Set before the notification at the end, so that the refresh it causes finds the palette
    // running and takes the banner down.
    m_installed->setCustomizationPaletteIsRunning(true);
    // A theme change can delete this toolbar while the dialog is open, so the closing handler has
    // to check it.
    QPointer<EditorToolbar> toolbar = m_installed;
    m_dialog = new ToolbarCustomizeDialog(*m_installed, *this, &m_window);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(m_dialog, &QDialog::finished, &m_window, [this, toolbar] {
        if (toolbar)
            toolbar->setCustomizationPaletteIsRunning(false);
        // The dialog deletes itself on closing, so the pointer is dropped here. It must happen
        // before the refresh, which holds the banner back while m_dialog is set.
        m_dialog = nullptr;
        // The banner stepped aside for the palette and comes back.
        refreshInAppMessage();
    });
    // open() returns at once, which is why the cleanup sits in the finished handler and not after
    // this call.
    m_dialog->open();
    center().post(QString::fromLatin1(PendingInAppMessages::bannerNotificationsChanged));
}

// Only the video toolbar is put up ahead of the switch. An image's waits for
// didSwitchToEditorForDocument(), as its tool buttons need the canvas.
void ToolbarManager::willSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) {
    if (isVideoDocument(document))
        installToolbarWithIdentifierIfNeeded(TF::kVideoEditorToolbar);
}

void ToolbarManager::didSwitchToEditorForDocument(const std::shared_ptr<MediaDocument>& document) {
    // A null document gives an empty path, which clears any pending Finish page.
    ActionsViewState::currentState().updateStateWithURL(document ? document->fileURL() : QString());
    // The library's selection counted while it showed; the tray's holds again.
    if (const TrayManagerProtocol* tray = m_window.trayManager())
        traySelectionStateDidChangeWithCount(tray->selectionCount());
    // The video toolbar was installed before the switch, so nothing is left to do for it here.
    if (!document || isVideoDocument(document))
        return;
    if (std::dynamic_pointer_cast<ImageDocument>(document)) {
        installToolbarWithIdentifierIfNeeded(TF::kImageEditorToolbar);
        // Needed even when the toolbar stayed in place: the new document brings its own canvas and
        // active tool.
        rebuildMoreToolMenu();
    } else {
        Platform::log(QStringLiteral("unuspported document kind"));
    }
}

void ToolbarManager::didSwitchToLibraryFromDocument(
    const std::shared_ptr<MediaDocument>& document) {
    (void)document;
    // The library has no single file with tasks, so the actions go back to the idle page.
    ActionsViewState::currentState().updateStateWithURL(QString());
    installToolbarWithIdentifierIfNeeded(TF::kLibraryToolbar);
}

// Several items can be copied together but only one shared: with 3 selected Copy All is on and
// Share off, with 1 both are on, with 0 both are off.
void ToolbarManager::librarySelectionStateDidChangeWithCount(qsizetype count) {
    ActionsViewState::currentState().setCopyEnabled(count != 0);
    ActionsViewState::currentState().setShareEnabled(count == 1);
    // Keys act without their menu being opened: Print follows the library's selection.
    m_window.router().refresh();
}

// Stricter than the library: here copying also needs exactly one item, so with 3 selected both are
// off.
void ToolbarManager::traySelectionStateDidChangeWithCount(qsizetype count) {
    ActionsViewState::currentState().setCopyEnabled(count == 1);
    ActionsViewState::currentState().setShareEnabled(count == 1);
}
