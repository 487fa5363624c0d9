/*
 * Supplies the two checklists, decides which store holds a task's completion key, and keeps the
 * record of new and existing users. One process-wide OnboardingServices carries the stores, the
 * notification centre and the openers; install swaps it as a whole. markTaskComplete stores a
 * finished task's key and posts the refresh notice, and isTaskComplete reads the key back from the
 * store that prefInSharedDefaults chooses. setIfUserIsNewOrExisting has to run before
 * initialViewIndex, whose starting page depends on its verdict.
 */
#include "QuorbitEditor/Onboarding/OnboardingTasks.h"

#include "Common/VistrelCommon/Diagnostics/DataCollector.h"
#include "Common/VistrelCommon/Foundation/Constants.h"
#include "Common/VistrelCommon/Help/HelpLauncher.h"
#include "Common/VistrelCommon/Help/VistrelKRVRedirecter.h"
#include "Common/VistrelCommon/Settings/OnboardingConstants.h"
#include "Common/VistrelCommon/Settings/VistrelSharedUserDefaults.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>

namespace {

OnboardingServices processServices() {
    OnboardingServices services;
    services.defaults = &Platform::UserDefaults::standardUserDefaults();
    services.shared = &VistrelSharedUserDefaults::standardUserDefaults();
    services.center = &Platform::NotificationCenter::defaultCenter();
    services.collector = &DataCollector::sharedDataCollector();
    services.openRedirect = [](const QString& tag) {
        VistrelKRVRedirecter::launchKRVURLRedirectTag(tag);
    };
    services.openHelp = [](const QString& tag) {
        HelpLauncher::shared().launchHelpWithRedirect(tag);
    };
    return services;
}

// Built at the first call and then kept. install and reset assign into this same object, so a
// reference from current() stays valid and sees the new values.
OnboardingServices& installed() {
    static OnboardingServices services = processServices();
    return services;
}

// Every record gets all four keys, since a row ignores clicks when one is missing; a task without
// a redirect passes "" and so has an empty entry, not an absent one.
OnboardingTask task(const QString& title, const char* tutorial, const char* redirect,
                    const char* pref) {
    return {{QString::fromLatin1(titleString), title},
            {QString::fromLatin1(tutorialNameString), QString::fromLatin1(tutorial)},
            {QString::fromLatin1(learnMoreRedirectString), QString::fromLatin1(redirect)},
            {QString::fromLatin1(prefString), QString::fromLatin1(pref)}};
}

QString tr(const char* text) {
    return QCoreApplication::translate("Onboarding", text);
}

bool isSet(const Platform::UserDefaults* store, const char* key) {
    return store && store->boolForKey(QString::fromLatin1(key));
}

} // namespace

OnboardingServices& OnboardingServices::current() {
    return installed();
}

void OnboardingServices::install(const OnboardingServices& services) {
    installed() = services;
}

void OnboardingServices::reset() {
    installed() = processServices();
}

namespace Onboarding {

// Builds a new list at each call. An index that is neither page's gives an empty list: no tasks,
// no tag and a null banner text.
OnboardingList listForIndex(int index) {
    using C = OnboardingConstants;
    OnboardingList list;
    if (index == GettingStartedIndex) {
        list.bannerImageName = QStringLiteral("onboarding-graphicGettingStarted");
        //: Onboarding Getting Started Banner Text
        list.bannerText = tr("Welcome! Click a task to learn how to do it, and use Vistrel to "
                             "check it off the list.");
        list.showMoreTag = QStringLiteral("showMoreGettingStartedOnboarding");
        list.tasks = {
            //: Install onboarding title
            task(tr("Install Vistrel"), "install_vistrel", "", C::onboardingInstalledVistrelPref),
            //: Take an image capture onboarding title
            task(tr("Take an Image Capture"), "taking_a_capture", "ONBOARDING_FIRSTCAPTURE",
                 Constants::kUserHasCaptured),
            //: Editing onboarding title
            task(tr("Use an Editing Tool to Mark Up Your Image"), "marking_up_an_image",
                 "ONBOARDING_MARKUP", C::onboardingMarkedUpImagePref),
            //: Share capture onboarding title
            task(tr("Share a Capture"), "share_a_capture_mac", "ONBOARDING_SHARE",
                 C::onboardingSharedACapturePref),
            //: Scrolling or pano capture onboarding title
            task(tr("Take a Scrolling or Panoramic Capture"), "scrolling_pano",
                 "ONBOARDING_SCROLLING_PANO", C::onboardingTookScrollingPanoCapturePref),
        };
    } else if (index == WhatsNewIndex) {
        list.bannerImageName = QStringLiteral("onboarding-graphicWhatsNew");
        //: Onboarding What's New Banner Text
        list.bannerText =
            tr("Do more with Vistrel! Click an item below to see how. Try it out to check it off.");
        list.showMoreTag = QStringLiteral("showMoreWhatsNewOnboarding");
        list.tasks = {
            //: Simplify onboarding title
            task(tr("Simplify Your Images"), "simplify", "ONBOARDING_SIMPLIFY",
                 C::onboardingSimplifyPref),
            task(tr("Combine Images into a Single Image"), "combine_images", "ONBOARDING_COMBINE",
                 C::onboardingCombineImagesPref),
            task(tr("Save Quick Styles to Your Favorites"), "favorites", "ONBOARDING_FAVORITES",
                 C::onboardingFavoritesPref),
            //: Smart Move onboarding title
            task(tr("Identify and Move Objects with Smart Move"), "smart_move",
                 "ONBOARDING_SMARTMOVE", C::onboardingSmartMovePref),
            //: Grab Text onboarding title
            task(tr("Grab Text from Your Images"), "grab_text", "ONBOARDING_GRABTEXT",
                 C::onboardingGrabTextPref),
            //: Theming onboarding title
            task(tr("Create and Share Quick Style Themes"), "theming_quickstyles",
                 "ONBOARDING_THEMING", C::onboardingThemingQuickStylePref),
        };
    }
    return list;
}

// Three keys live in the shared store, the others in the editor's own. The shared flag given to
// markTaskComplete has to agree: onboardingSharedACapturePref marked with false would land in the
// own store while isTaskComplete reads the shared one, and its row would stay unticked.
bool prefInSharedDefaults(const QString& key) {
    return key == QLatin1String(Constants::kUserHasCaptured) ||
           key == QLatin1String(OnboardingConstants::onboardingTookScrollingPanoCapturePref) ||
           key == QLatin1String(OnboardingConstants::onboardingSharedACapturePref);
}

bool isTaskComplete(const OnboardingServices& services, const QString& key) {
    // Done whatever the stores hold, so this task needs no stored mark.
    if (key == QLatin1String(OnboardingConstants::onboardingInstalledVistrelPref))
        return true;
    const Platform::UserDefaults* store =
        prefInSharedDefaults(key) ? services.shared : services.defaults;
    return store && store->boolForKey(key);
}

void markTaskComplete(const OnboardingServices& services, const QString& key, bool shared) {
    if (key.isEmpty())
        return;
    // Stored before the notice goes out, so that an observer reading the key finds it set.
    if (Platform::UserDefaults* store = shared ? services.shared : services.defaults)
        store->setBool(true, key);
    if (services.center)
        services.center->post(QString::fromLatin1(kRefreshOnboardingList));
}

int initialViewIndex(Platform::UserDefaults& defaults) {
    const QString key = QString::fromLatin1(OnboardingConstants::lastOnboardingViewPrefName);
    const bool existing = defaults.boolForKey(QString::fromLatin1(kIsExistingUser));
    // The registered value is a fallback for when no page is stored, so it has to be in place
    // before integerForKey reads the key.
    defaults.registerDefaults({{key, existing ? WhatsNewIndex : GettingStartedIndex}});
    // A stored number outside the two pages is brought to the nearer one, so the result is a valid
    // page index.
    return int(std::clamp<qint64>(defaults.integerForKey(key), GettingStartedIndex, WhatsNewIndex));
}

// The rows plus 202 points of banner and footer, but no more than the current height: the page
// shrinks to a short list and does not grow for a long one, whose rows scroll.
int fittedPageHeight(int rows, int currentHeight) {
    return std::min(kRowHeight * rows + kPageChromeHeight, currentHeight);
}

void setIfUserIsNewOrExisting(Platform::UserDefaults& defaults, Platform::UserDefaults& shared,
                              const Platform::Clock& clock) {
    const QString existingKey = QString::fromLatin1(kIsExistingUser);
    const QString dateKey = QString::fromLatin1(kInstalledVistrelDate);
    // With no verdict stored yet, one is written either way, so later calls go past this branch
    // while the key stays. Only a new user gets an install date, as only a new user is tested
    // against it below.
    if (!defaults.objectForKey(existingKey).isValid()) {
        const bool before = defaults.boolForKey(QString::fromLatin1(kHasLaunchedPreviously));
        defaults.setBool(before, existingKey);
        if (!before)
            defaults.setObject(clock.now(), dateKey);
        return;
    }
    if (defaults.boolForKey(existingKey))
        return;
    constexpr qint64 kSixtyDays = 60LL * 24 * 60 * 60;
    // An earlier build kept the day as seconds since 1970.
    const QVariant stored = defaults.objectForKey(dateKey);
    // A date is used as it is, another stored value is read as seconds, and with nothing stored
    // the result is invalid, which fails the test below and leaves the user new.
    const QDateTime installed =
        stored.metaType().id() == QMetaType::QDateTime
            ? stored.toDateTime()
            : (stored.isValid()
                   ? QDateTime::fromSecsSinceEpoch(qint64(defaults.doubleForKey(dateKey)), Qt::UTC)
                   : QDateTime());
    // Both limits are exclusive: a count of 21 and 61 days make the user existing, while a count
    // of 20 or exactly 60 days, 5,184,000 seconds, does not.
    if (shared.integerForKey(QString::fromLatin1(kCaptureLaunchCount)) > 20 &&
        installed.isValid() && installed.secsTo(clock.now()) > kSixtyDays)
        defaults.setBool(true, existingKey);
}

void saveOnboardingWatchedPreferences(const OnboardingServices& services) {
    using C = OnboardingConstants;
    Platform::UserDefaults* own = services.defaults;
    Platform::UserDefaults* shared = services.shared;
    if (!own)
        return;
    const QString gettingStartedSent =
        QString::fromLatin1(C::onboardingCompletedGettingStarted_TallyFinchEventSentPref);
    // Covers the four tasks that depend on a stored mark; installing is left out because
    // isTaskComplete takes it as done. Panoramic use counts as well as the scrolling capture.
    if (!own->boolForKey(gettingStartedSent) && isSet(shared, Constants::kUserHasCaptured) &&
        isSet(own, C::onboardingMarkedUpImagePref) &&
        isSet(shared, C::onboardingSharedACapturePref) &&
        (isSet(shared, C::onboardingTookScrollingPanoCapturePref) ||
         isSet(shared, Constants::kUserHasUsedPanoramic))) {
        // Set whether or not there is a collector, and before counting, so that a later call does
        // not count the same completion again.
        own->setBool(true, gettingStartedSent);
        if (services.collector)
            services.collector->incrementKey(QString::fromLatin1(kGettingStartedComplete),
                                             QString::fromLatin1(kUsageCategory));
    }
    const QString whatsNewSent =
        QString::fromLatin1(C::onboardingCompletedWhatsNew_TallyFinchEventSentPref);
    // These have to stay the keys of the What's New tasks in listForIndex, all six in the own
    // store. With five of them set, nothing is counted yet.
    const char* whatsNewKeys[] = {
        C::onboardingSimplifyPref,  C::onboardingSmartMovePref, C::onboardingCombineImagesPref,
        C::onboardingFavoritesPref, C::onboardingGrabTextPref,  C::onboardingThemingQuickStylePref};
    if (!own->boolForKey(whatsNewSent) &&
        std::all_of(std::begin(whatsNewKeys), std::end(whatsNewKeys),
                    [&](const char* key) { return isSet(own, key); })) {
        own->setBool(true, whatsNewSent);
        if (services.collector)
            services.collector->incrementKey(QString::fromLatin1(kWhatsNewComplete),
                                             QString::fromLatin1(kUsageCategory));
    }
}

} // namespace Onboarding
