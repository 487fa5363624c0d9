/*
 * Holds the fixed strings of the help system: the notification name that HelpLauncher posts for
 * each request, and the tags that pick a help topic. When the network is reachable, a tag given to
 * launchHelpWithRedirect passes through VistrelKRVRedirecter to the redirect builder as the target
 * of the link. The constants are inline, so many source files can include them and still share one
 * definition.
 */
#pragma once

// Help topics named by the tags of the maker's redirect service, and the notification that
// counts each opening of help.
inline constexpr const char* kVistrelIncrementHelpCount = "vistrelIncrementHelpCount";

// The tags consist of ASCII letters and underscores, which need no percent-encoding, so a tag
// reads the same inside a link.
inline constexpr const char* kHelpRedirect_Help_Main = "HELP_VISTRELMAIN";
inline constexpr const char* kHelpRedirectOnboarding_AnimatedGIF = "ONBOARDING_GIF";
inline constexpr const char* kHelpRedirectOnboarding_CutVideo = "ONBOARDING_CUTVIDEO";
// A tag cannot be worked out from its constant's name: here RegionCapture stands beside
// FIRSTCAPTURE. Editing the text changes the link's target, while renaming the constant does not.
inline constexpr const char* kHelpRedirectOnboarding_RegionCapture = "ONBOARDING_FIRSTCAPTURE";
inline constexpr const char* kHelpRedirectOnboarding_ScrollingCapture = "ONBOARDING_SCROLLING";
inline constexpr const char* kHelpRedirectOnboarding_PanoramicCapture = "ONBOARDING_PANORAMIC";
// A separate target from ONBOARDING_GIF above, so the two are not interchangeable.
inline constexpr const char* kHelpRedirect_CreateGIF = "HELP_CREATEGIF";
// The tags of the tool constants leave out the word Tool, as in HELP_ARROW.
inline constexpr const char* kVistrelArrowToolHelpRedirect = "HELP_ARROW";
inline constexpr const char* kVistrelBlurToolHelpRedirect = "HELP_BLUR";
inline constexpr const char* kVistrelCalloutToolHelpRedirect = "HELP_CALLOUT";
inline constexpr const char* kVistrelMagnifyToolHelpRedirect = "HELP_MAGNIFY";
inline constexpr const char* kVistrelCropToolHelpRedirect = "HELP_CROP";
inline constexpr const char* kVistrelCutoutToolHelpRedirect = "HELP_CUTOUT";
inline constexpr const char* kVistrelEraserToolHelpRedirect = "HELP_ERASER";
inline constexpr const char* kVistrelFillToolHelpRedirect = "HELP_FILL";
inline constexpr const char* kVistrelFavoritesToolHelpRedirect = "HELP_FAVORITES";
inline constexpr const char* kVistrelHighlighterToolHelpRedirect = "HELP_HIGHLIGHTER";
inline constexpr const char* kVistrelMoveToolHelpRedirect = "HELP_MOVE";
inline constexpr const char* kVistrelSmartMoveHelpRedirect = "HELP_SMARTMOVE";
inline constexpr const char* kVistrelPenToolHelpRedirect = "HELP_PEN";
inline constexpr const char* kVistrelSelectionToolHelpRedirect = "HELP_SELECTION";
// Keeps an underscore between its words where HELP_SMARTMOVE has none; the spelling has to stay
// exactly as it is.
inline constexpr const char* kVistrelMagicWandToolHelpRedirect = "HELP_MAGIC_WAND";
inline constexpr const char* kVistrelShapeToolHelpRedirect = "HELP_SHAPE";
inline constexpr const char* kVistrelStampToolHelpRedirect = "HELP_STAMP";
inline constexpr const char* kVistrelStepToolHelpRedirect = "HELP_STEP";
inline constexpr const char* kVistrelTextToolHelpRedirect = "HELP_TEXT";
inline constexpr const char* kVistrelEffectsHelpRedirect = "HELP_EFFECTS";
inline constexpr const char* kVistrelCreateThemeHelpRedirect = "HELP_CREATETHEME";
inline constexpr const char* kVistrelEditThemeHelpRedirect = "HELP_EDITTHEME";
inline constexpr const char* kVistrelTranslationIssuesRedirect = "HELP_TRANSLATION_ISSUES";
inline constexpr const char* kVistrelHelpTranslateRedirect = "HELP_TRANSLATE";
inline constexpr const char* kVistrelHelpImportTranslationRedirect = "HELP_IMPORTTRANSLATIONS";
inline constexpr const char* kVistrelSimplifyToolHelpRedirect = "HELP_SIMPLIFY";
inline constexpr const char* kVistrelMissingFontHelpRedirect = "HELP_MISSINGTHEMEFONT";
inline constexpr const char* kVistrelCombineImagesHelpRedirect = "HELP_COMBINE";
inline constexpr const char* kVistrelMojavePermissionsHelpRedirect = "HELP_MOJAVE_PERMISSIONS";
