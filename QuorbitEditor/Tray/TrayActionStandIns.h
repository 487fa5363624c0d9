#pragma once

#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>

// Stand-in for combining the selected captures into one image (replaced by the Combine
// Images window): says the command is not available.
class CombineImagesStandIn {
public:
    static void combine() { notAvailable(QCoreApplication::translate("TrayCollectionView", "Combine Images")); }
    static void notAvailable(const QString& title) {
        Platform::Alert alert;
        alert.messageText = title;
        alert.informativeText =
            QCoreApplication::translate("TrayCollectionView", "This command is not available in this version of Vistrel.");
        alert.runModal();
    }
};
