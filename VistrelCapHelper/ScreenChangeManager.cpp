/*
 * Turns Qt's screen signals into one report per turn of the event loop about the screen a
 * recording started on. The signals lead to schedule(), whose zero timer runs
 * applicationDidChangeScreenParameters(), which reads the screen source again, compares it with
 * the stored state and calls the delegate. The shared flag m_scheduled both merges bursts of
 * signals and tells a pending timer whether the manager still exists.
 */
#include "VistrelCapHelper/ScreenChangeManager.h"

#include "Platform/Desktop/ScreenAdditions.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

ScreenChangeManager::ScreenChangeManager(const Platform::ScreenInfo& screen, ScreenSource source,
                                         bool observing)
    : m_originalScreen(screen), m_currentScreen(screen), m_currentResolution(screen.frame.size()),
      m_source(std::move(source)) {
    // The source is called here even when observing is off, so it must be callable.
    m_currentNumberOfScreens = m_source().size();
    if (observing)
        observe();
}

ScreenChangeManager::~ScreenChangeManager() {
    // The connections have the application as their context and capture `this`, so Qt would not
    // drop them with the manager; left connected, they would call into a destroyed object.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
}

void ScreenChangeManager::observe() {
    QGuiApplication* app = qGuiApp;
    if (!app)
        return;
    // Captures by value, because the screenAdded handler keeps a copy that runs after observe()
    // has returned.
    const auto watch = [this, app](QScreen* screen) {
        m_connections.push_back(
            QObject::connect(screen, &QScreen::geometryChanged, app, [this] { schedule(); }));
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    m_connections.push_back(
        QObject::connect(app, &QGuiApplication::screenAdded, app, [this, watch](QScreen* screen) {
            // The loop above reached only the screens present at the start, so a new one needs its
            // own geometry connection.
            watch(screen);
            schedule();
        }));
    m_connections.push_back(QObject::connect(app, &QGuiApplication::screenRemoved, app,
                                             [this](QScreen*) { schedule(); }));
    m_connections.push_back(QObject::connect(app, &QGuiApplication::primaryScreenChanged, app,
                                             [this](QScreen*) { schedule(); }));
}

void ScreenChangeManager::schedule() {
    if (*m_scheduled)
        return;
    *m_scheduled = true;
    // The timer can fire after the manager is gone. The flag dies with the manager, so a failed
    // lock means `this` must not be touched.
    std::weak_ptr<bool> alive = m_scheduled;
    QTimer::singleShot(0, qGuiApp, [this, alive] {
        const auto flag = alive.lock();
        if (!flag)
            return;
        *flag = false;
        // The flag is already cleared, so a change signalled while the delegate runs schedules
        // another pass.
        applicationDidChangeScreenParameters();
    });
}

ScreenChangeKind ScreenChangeManager::applicationDidChangeScreenParameters() {
    const QList<Platform::ScreenInfo> screens = m_source();
    ScreenChangeKind kind = ScreenChangeKind::UnknownChange;
    if (const auto found = ScreenAdditions::screenForDisplayID(m_originalScreen.id, screens)) {
        // A known screen going from 1920 x 1080 to 2560 x 1440 gives ResolutionChanged.
        if (found->frame.size() != m_currentResolution) {
            m_currentResolution = found->frame.size();
            m_currentScreen = found;
            kind = ScreenChangeKind::ResolutionChanged;
        }
    } else if (screens.size() != m_currentNumberOfScreens) {
        if (screens.isEmpty()) {
            m_currentResolution = QSizeF(0, 0);
            m_currentScreen.reset();
            kind = ScreenChangeKind::NoScreen;
        } else {
            // The walk for the original screen ends at a match or at the last screen.
            Platform::ScreenInfo chosen = screens.constLast();
            for (const Platform::ScreenInfo& screen : screens) {
                if (screen.id == m_originalScreen.id) {
                    chosen = screen;
                    break;
                }
            }
            m_currentScreen = chosen;
            m_currentResolution = chosen.frame.size();
            kind = ScreenChangeKind::ScreenChanged;
        }
    }
    // A delegate that is gone is skipped and the kind is still returned. UnknownChange also
    // reports the current screen, if there is one.
    if (const auto target = m_delegate.lock()) {
        if (kind == ScreenChangeKind::NoScreen)
            target->screenChangedToNoScreen();
        else if (m_currentScreen)
            target->screenChangedWithScreen(*m_currentScreen);
    }
    return kind;
}
