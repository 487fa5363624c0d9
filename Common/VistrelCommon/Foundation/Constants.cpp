/*
 * Joins the slash and folder name once, on first call.
 */
#include "Common/VistrelCommon/Foundation/Constants.h"

const QString& Constants::kSimplifySubPath() {
    static const QString path = QLatin1Char('/') + QLatin1String(kSimplifyFolderName);
    return path;
}
