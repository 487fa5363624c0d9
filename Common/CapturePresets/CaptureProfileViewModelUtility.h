#pragma once

#include "Common/CapturePresets/CaptureProfile.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// The texts and images the capture panel and the preset tooltips show for a preset. Texts
// come from the application's string table (the key is the English text).
class CaptureProfileViewModelUtility {
public:
    CaptureProfileViewModelUtility() = delete;

    // Type name and, when the last share task is a share destination, " to <destination>".
    static QString titleForCaptureProfile(const CaptureProfile& profile);
    // "captureWindow-allInOne", "captureWindow-image", "captureWindow-video"; empty otherwise.
    static QString imageNameForCaptureType(qint32 type);
    // "preset-captureAllInOne", "preset-captureImage", "preset-captureVideo"; empty otherwise.
    static QString captureImageNameForProfile(const CaptureProfile& profile);
    static QImage imageForCaptureType(qint32 type);
    static QImage imageForProfile(const CaptureProfile& profile);
    // Null when there is no image.
    static QImage imageForCaptureType(qint32 type, const QColor& tintColor);
    static QImage imageForProfile(const CaptureProfile& profile, const QColor& tintColor);
    static QImage captureImageForProfile(const CaptureProfile& profile);

    static QString selectionStringForProfile(const CaptureProfile& profile);
    static QString shareDestinationsStringForProfile(const CaptureProfile& profile);
    static QString effectsStringForProfile(const CaptureProfile& profile);
    static QString optionsStringForProfile(const CaptureProfile& profile);
    // "None" for no entries; otherwise the entries joined with "%@, %@".
    static QString stringFromArray(const QStringList& strings);
};
