#pragma once

// The onboarding's content version and preference keys. "Shared" keys live in the shared
// store, the others in the editor's own preferences; all are booleans unless noted.
class OnboardingConstants {
public:
    static constexpr double currentVersion = 1.0;
    // Editor, number: the version last seen.
    static constexpr const char* lastViewedVersionPref = "onboardingLastViewedVersionPref";
    static constexpr const char* onboardingInstalledVistrelPref = "onboardingInstalledVistrelPref";
    static constexpr const char* onboardingMarkedUpImagePref = "onboardingMarkedUpImagePref";
    // Shared.
    static constexpr const char* onboardingSharedACapturePref = "onboardingSharedACapturePref";
    // Shared.
    static constexpr const char* onboardingTookScrollingPanoCapturePref =
        "onboardingTookScrollingPanoCapturePref";
    static constexpr const char* onboardingVideoEditPref = "onboardingVideoEditPref";
    // Shared.
    static constexpr const char* onboardingPanoTutorialSeen = "onboardingPanoTutorialSeen";
    // Shared, integer: how often the capture window offered the onboarding.
    static constexpr const char* onboardingPanoTutorialCount = "onboardingPanoTutorialCount";
    static constexpr const char* onboardingSmartMovePref = "onboardingSmartMovePref";
    static constexpr const char* onboardingGrabTextPref = "onboardingGrabTextPref";
    static constexpr const char* onboardingThemingQuickStylePref =
        "onboardingThemingQuickStylePref";
    static constexpr const char* onboardingSimplifyPref = "onboardingSimplifyPref";
    static constexpr const char* onboardingSimplifyShownOnToolSwitch =
        "onboardingSimplifyShownOnToolSwitch";
    static constexpr const char* onboardingCombineImagesPref = "onboardingCombineImagesPref";
    static constexpr const char* onboardingFavoritesPref = "onboardingFavoritesPref";
    static constexpr const char* onboardingCompletedGettingStarted_TallyFinchEventSentPref =
        "onboardingCompletedGettingStarted_TallyFinchEventSentPref";
    static constexpr const char* onboardingCompletedWhatsNew_TallyFinchEventSentPref =
        "onboardingCompletedWhatsNew_TallyFinchEventSentPref";
    // Editor, integer: the onboarding page shown last.
    static constexpr const char* lastOnboardingViewPrefName = "lastOnboardingViewIndex";
};

// The onboarding table's cell and the keys of one page's dictionary.
inline constexpr const char* mainCellString = "MainCell";
inline constexpr const char* titleString = "title";
inline constexpr const char* tutorialNameString = "tutorialName";
inline constexpr const char* learnMoreRedirectString = "learnMoreString";
inline constexpr const char* prefString = "pref";
// Interface files of the onboarding views.
inline constexpr const char* onboardingSubViewControllerNibNameString =
    "OnboardingSubViewController";
inline constexpr const char* onboardingViewControllerNibNameString = "OnboardingViewController";
