#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class DataCollector;

namespace Platform {
class Clock;
class NotificationCenter;
class UserDefaults;
} // namespace Platform

// One task of an onboarding list: "title", "tutorialName", "learnMoreString" and "pref"
// (the keys of OnboardingConstants.h). An empty tutorial name means the task has none.
using OnboardingTask = QMap<QString, QString>;

// The index of an onboarding list; no other value names one.
enum OnboardingViewIndex : int { GettingStartedIndex = 0, WhatsNewIndex = 1 };

// One list as its page shows it.
struct OnboardingList {
    QString bannerImageName;
    QString bannerText;
    QList<OnboardingTask> tasks;
    QString showMoreTag;
};

// Where the onboarding reads and writes: the editor's own preferences, the store shared with
// the capture helper, the notification centre, the redirect and help openers and the usage
// counters. The editor's are the process's own; tests install their own.
struct OnboardingServices {
    Platform::UserDefaults* defaults = nullptr;
    Platform::UserDefaults* shared = nullptr;
    Platform::NotificationCenter* center = nullptr;
    DataCollector* collector = nullptr;
    // Opens a redirect tag (the maker's redirect links).
    std::function<void(const QString& tag)> openRedirect;
    // Opens help for a redirect tag.
    std::function<void(const QString& tag)> openHelp;

    static OnboardingServices& current();
    static void install(const OnboardingServices& services);
    // Back to the process's own stores and openers.
    static void reset();
};

namespace Onboarding {
inline constexpr const char* kIsExistingUser = "isExistingUser";
inline constexpr const char* kInstalledVistrelDate = "installedVistrelDate";
inline constexpr const char* kHasLaunchedPreviously = "hasLaunchedVistrelPreviously";
inline constexpr const char* kCaptureLaunchCount = "captureLaunchCount";
inline constexpr const char* kUsageCategory = "Onboarding";
inline constexpr const char* kTutorialClicked = "Tutorial clicked";
inline constexpr const char* kGettingStartedComplete = "Getting Started Complete";
inline constexpr const char* kWhatsNewComplete = "Whats New Complete";
inline constexpr const char* kRefreshOnboardingList = "refreshOnboardingList";
inline constexpr const char* kSystemColorTutorialShown = "systemColorTutorialShown";

// The list of an index, translated; an index naming no list gives an empty list.
OnboardingList listForIndex(int index);
// Whether a completion key lives in the shared store.
bool prefInSharedDefaults(const QString& key);
// Whether the task of a completion key is done: Install always, the others by their key's
// boolean in its store (a value that is no boolean, number or yes-text counts as not done).
bool isTaskComplete(const OnboardingServices& services, const QString& key);
// Sets a completion key in its store and announces it to open lists. An empty key writes
// nothing and announces nothing.
void markTaskComplete(const OnboardingServices& services, const QString& key, bool shared);

// The list the panel opens on: registers the default (What's New for an existing user) and
// reads "lastOnboardingViewIndex", a value above 1 taken as 1 (and one below 0 as 0).
int initialViewIndex(Platform::UserDefaults& defaults);
// The height of a page of `rows` tasks within a page area now `currentHeight` high: it only
// ever shrinks.
int fittedPageHeight(int rows, int currentHeight);
inline constexpr int kRowHeight = 53;
inline constexpr int kPageChromeHeight = 202;

// At launch: whether the user counts as an existing one ("isExistingUser").
void setIfUserIsNewOrExisting(Platform::UserDefaults& defaults, Platform::UserDefaults& shared,
                              const Platform::Clock& clock);
// At quit: counts "Getting Started Complete" and "Whats New Complete" once each per user,
// when all their tasks are done.
void saveOnboardingWatchedPreferences(const OnboardingServices& services);
} // namespace Onboarding
