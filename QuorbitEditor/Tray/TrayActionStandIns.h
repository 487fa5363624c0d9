#pragma once

#include "Platform/Desktop/Alert.h"

#include <QCoreApplication>

class MediaDocument;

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

// Stand-in for exporting the selected captures in one go (replaced by the batch exporter):
// says the command is not available.
class BatchExporterStandIn {
public:
    static void exportItems() {
        CombineImagesStandIn::notAvailable(QCoreApplication::translate("TrayCollectionView", "Export Items"));
    }
};

// Stand-in for the information popover of a capture (its file, size, tags and text; replaced
// by the Get Info view): says the command is not available, with or without an open document.
class GetInfoStandIn {
public:
    static void showInfo(const MediaDocument&) { showInfo(); }
    static void showInfo() {
        CombineImagesStandIn::notAvailable(QCoreApplication::translate("TrayCollectionView", "Get Info"));
    }
};
