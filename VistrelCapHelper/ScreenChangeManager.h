#pragma once

#include "Platform/Desktop/Screens.h"

#include <QList>
#include <QMetaObject>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ScreenChangedManagerDelegate {
public:
    virtual ~ScreenChangedManagerDelegate() = default;
    virtual void screenChangedWithScreen(const Platform::ScreenInfo& screen) = 0;
    virtual void screenChangedToNoScreen() = 0;
};

enum class ScreenChangeKind { UnknownChange, ResolutionChanged, ScreenChanged, NoScreen };

// Follows one screen across display changes for the recording controls: on every change of
// the screens (coalesced per turn of the event loop) it tells its delegate which screen to
// use now, or that none is left.
class ScreenChangeManager {
public:
    using ScreenSource = std::function<QList<Platform::ScreenInfo>()>;

    ScreenChangeManager() = delete;
    // Observes Qt's screen notifications when `observe` is set; tests call the handler.
    explicit ScreenChangeManager(const Platform::ScreenInfo& screen,
                                 ScreenSource source = &Platform::Screens::all,
                                 bool observe = true);
    ~ScreenChangeManager();
    ScreenChangeManager(const ScreenChangeManager&) = delete;
    ScreenChangeManager& operator=(const ScreenChangeManager&) = delete;

    std::shared_ptr<ScreenChangedManagerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<ScreenChangedManagerDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Classifies the change and reports it; the kind is returned for tests and logs.
    ScreenChangeKind applicationDidChangeScreenParameters();

    const Platform::ScreenInfo& originalScreen() const { return m_originalScreen; }
    const std::optional<Platform::ScreenInfo>& currentScreen() const { return m_currentScreen; }
    QSizeF currentResolution() const { return m_currentResolution; }
    qsizetype currentNumberOfScreens() const { return m_currentNumberOfScreens; }

private:
    void observe();
    void schedule();

    Platform::ScreenInfo m_originalScreen;
    std::optional<Platform::ScreenInfo> m_currentScreen;
    QSizeF m_currentResolution;
    qsizetype m_currentNumberOfScreens = 0;
    std::weak_ptr<ScreenChangedManagerDelegate> m_delegate;
    ScreenSource m_source;
    std::vector<QMetaObject::Connection> m_connections;
    std::shared_ptr<bool> m_scheduled = std::make_shared<bool>(false);
};
