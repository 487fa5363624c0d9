#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class UpdateClient;

// The debug menu of builds made with it: the cloud and update-feed environment, the feature
// switches, and the test actions the editor adds.
class VistrelDebugController : public QObject {
    Q_OBJECT
public:
    enum Environment { Development = 0, Staging = 1, Live = 2 };

    // `updater` receives the feed address of a chosen environment; `liveFeedURL` is the one
    // the update client is configured with.
    VistrelDebugController(UpdateClient* updater, QUrl liveFeedURL, QObject* parent = nullptr);
    ~VistrelDebugController() override;

    // Whether this build carries the debug menu (the build option VISTREL_DEBUG_MENU).
    static bool buildShowsDebugMenu();
    // Adds the debug menu after the last menu of `bar` when `show` holds.
    void setupDebugMenu(QMenuBar& bar, bool show = buildShowsDebugMenu());

    QMenu* debugMenu() const { return m_debugMenu; }
    QAction* devEnvironmentMenuItem() const { return m_dev; }
    QAction* stageEnvironmentMenuItem() const { return m_stage; }
    QAction* liveEnvironmentMenuItem() const { return m_live; }
    QMenu* featureSwitchMenu() const { return m_featureSwitchMenu; }

    // A test action of the editor, at the end of the menu; `enabled` validates it.
    void addTestAction(const QString& title, std::function<void()> action,
                       std::function<bool()> enabled = {});

    QVariantMap featureSwitchDictionary() const;
    void featureSwitchSelected(QAction* item);
    // Marks the current environment; run whenever the menu is about to show.
    void validateMenu();

    void devMenuItemSelected();
    void stageMenuItemSelected();
    void liveMenuItemSelected();
    void updateCloudEnvironment(Environment environment, const QUrl& feedURL,
                                const QString& redirectBase);

    static QUrl devUpdateFeedURL();
    static QUrl stageUpdateFeedURL();
    static void restartAlert();

    static constexpr const char* kDevWebHost = "www-dev.korvane.com";
    static constexpr const char* kStageWebHost = "www-stage.korvane.com";

private:
    void setupFeatureSwitches();

    UpdateClient* m_updater;
    QUrl m_liveFeedURL;
    QMenu* m_debugMenu = nullptr;
    QAction* m_dev = nullptr;
    QAction* m_stage = nullptr;
    QAction* m_live = nullptr;
    QMenu* m_featureSwitchMenu = nullptr;
    QList<std::pair<QAction*, std::function<bool()>>> m_validated;
};

// Environment number to the cloud framework's identifier; empty for any other number.
QString environmentIdentifierFromEnum(int environment);
