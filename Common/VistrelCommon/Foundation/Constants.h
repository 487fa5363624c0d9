#pragma once

#include <QString>

// Fixed texts that the drawing pipeline, the documents, the pasteboard and both applications
// exchange, spelt once here. Instances are allowed and hold nothing.
class Constants {
public:
    // Keys of the context-info dictionary handed down every drawing operation.
    static constexpr const char* kContextInfoMainLayer = "layer";
    static constexpr const char* kContextColorSpace = "colorspace";
    static constexpr const char* kContextInfoDirtyRect = "dirtyRect";
    static constexpr const char* kContextInfoBounds = "bounds";
    static constexpr const char* kContextInfoRendering = "rendering";
    static constexpr const char* kEffectCurrentTargetRect = "effectCurrentTargetRect";
    static constexpr const char* kContextInfoScaleFactor = "scaleFactor";
    static constexpr const char* kContextInfoTrueScaleFactor = "trueScaleFactor";

    // The project file's type identifier, under both names in use.
    static constexpr const char* kKRVVistrelProjectUTI = "com.korvane.vistproj";
    static constexpr const char* VistProjUTI = "com.korvane.vistproj";
    // Copied annotation objects on the pasteboard.
    static constexpr const char* KRVQuorbitPboardType = "KRVVistrelPboardType";
    static constexpr const char* VistrelProductName = "Vistrel";
    // The product with its version year: the editor's name and the shared group folder.
    static constexpr const char* VistrelBundleName = "Vistrel 2019";
    static constexpr const char* kSimplifyFolderName = "SUI";
    // "/" + kSimplifyFolderName.
    static const QString& kSimplifySubPath();
    static constexpr const char* kStampFolderName = "Stamps.localized";
    static constexpr const char* kStampAccentsFolderName = "Accents.localized";
    // Shared-store flags: a capture was made; a panoramic (scrolling) capture was made.
    static constexpr const char* kUserHasCaptured = "userHasCaptured";
    static constexpr const char* kUserHasUsedPanoramic = "userHasUsedPanoramic";
    // Output identifiers that must not be offered.
    static constexpr const char* restrictedOutputs = "RestrictedOutputs";
    // Editor preference: no account menu.
    static constexpr const char* disableProductLogin = "DisableProductLogin";
};
