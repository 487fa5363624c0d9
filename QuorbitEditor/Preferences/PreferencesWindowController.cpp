/*
 * Runs a single preferences window whose central widget is the view of the selected pane, with a
 * toolbar to switch between panes. Panes are registered by identifier, and m_panesOrder sets the
 * order of the toolbar, of refreshing and of the search for a pane that loads. Opening builds the
 * window and toolbar, loads the last used pane and then refreshes the panes in the order; a
 * toolbar click goes through the same loading method. Pane views belong to their panes, so they
 * are taken out of the window before it is replaced or destroyed. Closing destroys the window but
 * keeps the panes, and the next opening builds a new window around them.
 */
#include "QuorbitEditor/Preferences/PreferencesWindowController.h"

#include "Common/VistrelCommon/Controls/ControlFormatterErrorHandler.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelLink/VistrelProcesses.h"
#include "Libraries/KorvaneKit/KRKThemeManager.h"
#include "Platform/Core/Format.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Desktop/Alert.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

namespace {

QString text(const char* key) {
    return Platform::tr(QStringLiteral("Preferences"), QString::fromUtf8(key));
}

} // namespace

// The window: its close runs the controller's close steps; it wears the editor's theme.
class PreferencesWindowController::Window : public QMainWindow {
public:
    // CustomizeWindowHint turns off the default title bar buttons, so only the title and the close
    // button asked for here remain.
    explicit Window(PreferencesWindowController& controller)
        : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowCloseButtonHint),
          m_controller(controller) {
        setObjectName(QStringLiteral("PreferencesWindow"));
        // Closed with the keys that close a window here, as its close button does.
        for (const QKeySequence& key :
             {QKeySequence(QKeySequence::Close), QKeySequence(Qt::Key_Escape)}) {
            auto* shortcut = new QShortcut(key, this);
            QObject::connect(shortcut, &QShortcut::activated, this, &QWidget::close);
        }
        applyTheme();
        m_themeToken = Platform::NotificationCenter::defaultCenter().addObserver(
            QString::fromLatin1(KRKThemeDidChangeNotification), nullptr,
            [this](const Platform::Notification&) { applyTheme(); });
    }

    void applyTheme() {
        setPalette(KRKThemeManager::sharedInstance().popoverAppearance());
        setAutoFillBackground(true);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        // A field being edited takes its value before the window goes.
        if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
            focus->clearFocus();
        event->accept();
        // This call leads to the window's own deletion, which destroyPreferencesWindow leaves to
        // deleteLater, so the window still exists while this handler returns.
        m_controller.windowWillClose();
    }

private:
    PreferencesWindowController& m_controller;
    Platform::ObserverToken m_themeToken;
};

PreferencesWindowController::PreferencesWindowController(const QList<Pane>& panes,
                                                         Platform::UserDefaults* defaults)
    : m_defaults(defaults ? *defaults : Platform::UserDefaults::standardUserDefaults()) {
    for (const Pane& pane : panes)
        activatePaneWithPaneController(pane);
}

// Going away this way posts no closing notification; that comes only from windowWillClose.
PreferencesWindowController::~PreferencesWindowController() {
    destroyPreferencesWindow();
}

QString PreferencesWindowController::lastPaneKey() {
    return QString::fromLatin1(VistrelProcesses::kEditor.identifier) +
           QStringLiteral("_Preferences_Last_Pane_Defaults_Key");
}

QString PreferencesWindowController::toolbarIdentifier() {
    return QString::fromLatin1(VistrelProcesses::kEditor.identifier) +
           QStringLiteral("_Preferences_Toolbar_Identifier");
}

void PreferencesWindowController::debugLog(const QString& message) const {
    if (debug)
        Platform::log("[--- PREFERENCES DEBUG MESSAGE ---]\r%@\r\r", message);
}

// Registering an identifier a second time replaces the pane but keeps its place in the order. A
// null pane or an empty identifier is skipped.
void PreferencesWindowController::activatePaneWithPaneController(const Pane& pane) {
    if (!pane || pane->paneIdentifier().isEmpty()) {
        debugLog(QStringLiteral("Skipped a pane without an identifier"));
        return;
    }
    const QString identifier = pane->paneIdentifier();
    if (!m_preferencePanes.contains(identifier))
        m_panesOrder.append(identifier);
    m_preferencePanes.insert(identifier, pane);
}

// Unknown and repeated identifiers are dropped: with panes A, B and C, the list C, X, C, A gives
// C, A. B stays registered but gets no toolbar item and no refresh. The toolbar is filled when the
// window is made, so a new order reaches it only with the next window.
void PreferencesWindowController::setPanesOrder(const QStringList& identifiers) {
    m_panesOrder.clear();
    for (const QString& identifier : identifiers)
        if (m_preferencePanes.contains(identifier) && !m_panesOrder.contains(identifier))
            m_panesOrder.append(identifier);
}

QString PreferencesWindowController::selectedPrefPaneIdentifier() const {
    return m_prefsWindow ? m_selected : QString();
}

int PreferencesWindowController::toolbarHeightForWindow() const {
    // isHidden is asked rather than isVisible because the first pane is laid out before the window
    // is shown, when a toolbar in use is not yet visible but must still count.
    if (!m_prefsWindow || !m_prefsToolbar || m_prefsToolbar->isHidden() ||
        m_prefsToolbar->parent() != m_prefsWindow)
        return 0;
    return m_prefsToolbar->sizeHint().height();
}

void PreferencesWindowController::showPreferencesWindow() {
    createPrefsAndShowWindow(true);
}

void PreferencesWindowController::createPrefsAndShowWindow(bool display) {
    createPreferencesWindowAndDisplay(display);
    if (!m_prefsWindow)
        return;
    // The frame and limits are noted after the first pane has been laid in, so they are the ones
    // each refresh is measured against.
    const QRect frame = m_prefsWindow->geometry();
    const QSize minimum = m_prefsWindow->minimumSize();
    const QSize maximum = m_prefsWindow->maximumSize();
    for (const QString& identifier : m_panesOrder) {
        m_preferencePanes.value(identifier)->refresh();
        // A pane's refresh never leaves the window resized.
        if (m_prefsWindow && m_prefsWindow->geometry().size() != frame.size()) {
            // The limits go back before the frame: a refresh that called
            // adjustPrefWindowForPrefPanelSize has fixed the size, and setGeometry would be held
            // to that size.
            m_prefsWindow->setMinimumSize(minimum);
            m_prefsWindow->setMaximumSize(maximum);
            m_prefsWindow->setGeometry(frame);
        }
    }
}

void PreferencesWindowController::createPreferencesWindowAndDisplay(bool display) {
    // A window that exists is shown and raised whatever `display` says; the flag counts only for a
    // window made below. It is centred again only when it was hidden, so a visible window stays
    // where the user put it.
    if (m_prefsWindow) {
        if (alwaysOpensCentered && !m_prefsWindow->isVisible())
            if (QScreen* screen = QGuiApplication::primaryScreen())
                m_prefsWindow->move(screen->availableGeometry().center() -
                                    m_prefsWindow->rect().center());
        m_prefsWindow->show();
        m_prefsWindow->raise();
        m_prefsWindow->activateWindow();
        return;
    }
    auto* window = new Window(*this);
    m_prefsWindow = window;
    // The placeholder carries no vistrelPaneSize property, which is how the loading and closing
    // code knows that it may delete it.
    window->setCentralWidget(new QWidget);
    window->resize(350, 200);
    window->setWindowTitle(text("Preferences"));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
    createPrefsToolbar();
    // The hook runs with the toolbar in place but before a pane is loaded, so the central widget
    // is still the placeholder.
    if (windowCreated)
        windowCreated(*window);

    // A registered default counts only while no value is stored, so the first pane opens until the
    // user has had another one selected.
    if (!m_panesOrder.isEmpty())
        m_defaults.registerDefaults({{lastPaneKey(), m_panesOrder.first()}});
    const QString last = m_defaults.stringForKey(lastPaneKey());
    // The last used pane is tried first, then the others in order without trying it again. With
    // the order A, B, C and B stored but failing, the tries are B, A, C.
    bool loaded = m_panesOrder.contains(last) && loadPrefsPaneWithIdentifier(last, false);
    for (int i = 0; !loaded && i < m_panesOrder.size(); ++i)
        if (m_panesOrder.at(i) != last)
            loaded = loadPrefsPaneWithIdentifier(m_panesOrder.at(i), false);
    if (!loaded) {
        debugLog(QStringLiteral("No pane could be loaded"));
        Platform::Alert alert;
        alert.messageText = text("Preferences");
        alert.informativeText = Platform::format(text("Preferences are not available for %@."),
                                                 QString::fromLatin1(Constants::VistrelBundleName));
        alert.buttons = {text("OK")};
        alert.runModal();
        // With the window gone, createPrefsAndShowWindow stops before refreshing, and the next
        // request starts from the beginning.
        destroyPreferencesWindow();
        return;
    }
    if (display) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

// Puts a pane's view into the window and fits the window to it. Without a window or a view it
// returns false before touching anything, so the pane shown before stays.
bool PreferencesWindowController::loadPrefsPaneWithIdentifier(const QString& identifier,
                                                              bool display) {
    // Frame changes are not animated here, so showing and not showing lay the pane in alike.
    Q_UNUSED(display)
    if (!m_prefsWindow) {
        ControlFormatterErrorHandler::beep();
        debugLog(Platform::format(QStringLiteral("Could not load \"%@\": there is no window"),
                                  identifier));
        return false;
    }
    const Pane pane = m_preferencePanes.value(identifier);
    QWidget* view = pane ? pane->paneView() : nullptr;
    if (!view) {
        debugLog(Platform::format(QStringLiteral("Could not load the pane \"%@\""), identifier));
        return false;
    }
    QMainWindow& window = *m_prefsWindow;
    // The pane's view keeps the size it was made with; the window takes that size.
    QSize paneSize = view->property("vistrelPaneSize").toSize();
    // The size is settled once and stored on the view: an explicit resize wins, else the size
    // hint. Later loads reuse it even if the layout has stretched the view since. The property
    // also marks the widget as a pane's view.
    if (!paneSize.isValid()) {
        paneSize = view->size().isValid() && view->testAttribute(Qt::WA_Resized) ? view->size()
                                                                                 : view->sizeHint();
        view->setProperty("vistrelPaneSize", paneSize);
    }
    // setCentralWidget deletes the central widget it replaces, so the old view is taken out first
    // and can be shown again later. When the same pane is loaded again, the view is only taken out
    // and put back.
    if (QWidget* old = window.takeCentralWidget(); old && old != view) {
        // Pane views belong to their panes; only the placeholder is the window's.
        if (old->property("vistrelPaneSize").isValid())
            old->setParent(nullptr);
        else
            old->deleteLater();
    }
    const QRect old = window.geometry();
    // The window must hold the toolbar as well: a pane of 500 by 300 under a toolbar 60 high gives
    // a window of 500 by 360.
    const QRect frame(old.x(), old.y(), paneSize.width(),
                      paneSize.height() + toolbarHeightForWindow());
    pane->paneWillShow();
    // The limits left by the previous pane would hold setGeometry to the old size, so they are
    // opened before the new frame is set.
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.setGeometry(frame);
    view->setMinimumSize(pane->allowsHorizontalResizing() ? 0 : paneSize.width(),
                         pane->allowsVerticalResizing() ? 0 : paneSize.height());
    window.setCentralWidget(view);
    view->show();
    // In a direction the pane does not allow, minimum and maximum are equal and the user cannot
    // resize; in an allowed one the pane's size is only the minimum.
    window.setMinimumSize(frame.size());
    window.setMaximumSize(pane->allowsHorizontalResizing() ? QWIDGETSIZE_MAX : frame.width(),
                          pane->allowsVerticalResizing() ? QWIDGETSIZE_MAX : frame.height());
    // With a single pane and no toolbar the window keeps its general title.
    if (m_prefsToolbarItems.size() > 1 || alwaysShowsToolbar)
        window.setWindowTitle(pane->humanReadablePaneName());

    // The choice is stored and m_selected set before the notification, so observers that ask for
    // the selected pane get the new one. paneDidShow comes last, when the view is in place and the
    // pane may fit the window to its content.
    m_defaults.setObject(identifier, lastPaneKey());
    m_selected = identifier;
    if (QAction* item = m_prefsToolbarItems.value(identifier))
        item->setChecked(true);
    Platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kTabSwitchNotification));
    pane->paneDidShow();
    return true;
}

void PreferencesWindowController::prefsToolbarItemClicked(const QString& identifier) {
    const Pane pane = m_preferencePanes.value(identifier);
    if (m_prefsWindow && pane && m_prefsWindow->windowTitle() == pane->humanReadablePaneName()) {
        // The pane shows already: keep the toolbar on it.
        if (QAction* item = m_prefsToolbarItems.value(m_selected))
            item->setChecked(true);
        return;
    }
    // The click has already checked the new item in the exclusive group, so after a failed load
    // the check goes back to the pane still showing.
    if (!loadPrefsPaneWithIdentifier(identifier, true))
        if (QAction* item = m_prefsToolbarItems.value(m_selected))
            item->setChecked(true);
}

void PreferencesWindowController::createPrefsToolbar() {
    m_prefsToolbarItems.clear();
    auto* toolbar = new QToolBar(m_prefsWindow);
    toolbar->setObjectName(toolbarIdentifier());
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // No customisation and nothing to hide it with.
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_prefsWindow->setContextMenuPolicy(Qt::NoContextMenu);
    // Mode 2 shows icons only and mode 3 text only; any other value shows the text under the icon.
    toolbar->setToolButtonStyle(toolbarDisplayMode == 2   ? Qt::ToolButtonIconOnly
                                : toolbarDisplayMode == 3 ? Qt::ToolButtonTextOnly
                                                          : Qt::ToolButtonTextUnderIcon);
    auto* group = new QActionGroup(toolbar);
    group->setExclusive(true);
    m_itemGroup = group;
    for (const QString& identifier : m_panesOrder) {
        const Pane pane = m_preferencePanes.value(identifier);
        if (!pane)
            continue;
        auto* item = new QAction(pane->paneIcon(), pane->humanReadablePaneName(), toolbar);
        item->setObjectName(identifier);
        item->setCheckable(true);
        item->setToolTip(pane->paneToolTip().isEmpty() ? QString() : pane->paneToolTip());
        group->addAction(item);
        toolbar->addAction(item);
        // Only a user's click emits triggered; the setChecked calls elsewhere do not, so marking
        // an item never loads a pane again. With the toolbar as context, the connection ends when
        // the toolbar is deleted.
        QObject::connect(item, &QAction::triggered, toolbar,
                         [this, identifier] { prefsToolbarItemClicked(identifier); });
        m_prefsToolbarItems.insert(identifier, item);
    }
    m_prefsToolbar = toolbar;
    // A hidden toolbar counts as height 0 in toolbarHeightForWindow, so a single pane fills the
    // whole window.
    if (m_prefsToolbarItems.size() > 1 || alwaysShowsToolbar)
        m_prefsWindow->addToolBar(Qt::TopToolBarArea, toolbar);
    else
        toolbar->hide();
}

// `size` is the content alone and the toolbar's height is added: 500 by 420 under a toolbar 60
// high gives 500 by 480. The size is then fixed, also for a pane that allows resizing, until a
// pane is next loaded.
void PreferencesWindowController::adjustPrefWindowForPrefPanelSize(const QSize& size) {
    if (!m_prefsWindow)
        return;
    const QRect old = m_prefsWindow->geometry();
    const QRect frame(old.x(), old.y(), size.width(), size.height() + toolbarHeightForWindow());
    m_prefsWindow->setMinimumSize(0, 0);
    m_prefsWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_prefsWindow->setGeometry(frame);
    m_prefsWindow->setFixedSize(frame.size());
}

// The notification goes out first, while the window and the selected identifier still exist; after
// the destruction selectedPrefPaneIdentifier gives an empty string.
void PreferencesWindowController::windowWillClose() {
    Platform::NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kBeingClosedNotification));
    destroyPreferencesWindow();
}

void PreferencesWindowController::destroyPreferencesWindow() {
    if (!m_prefsWindow)
        return;
    QMainWindow* window = m_prefsWindow;
    // Cleared before the teardown, so a call that comes back here meanwhile finds no window and
    // returns.
    m_prefsWindow = nullptr;
    // A child left in the window would be deleted with it, so a pane's view is detached for its
    // pane to use again, and only the placeholder is deleted.
    if (QWidget* content = window->takeCentralWidget()) {
        if (content->property("vistrelPaneSize").isValid()) {
            content->hide();
            content->setParent(nullptr);
        } else {
            delete content;
        }
    }
    m_prefsToolbarItems.clear();
    m_selected.clear();
    window->hide();
    window->deleteLater();
}
