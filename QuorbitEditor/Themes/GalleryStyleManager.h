#pragma once

#include "QuorbitEditor/Galleries/GalleryItem.h"

#include <QList>
#include <QString>

// Chosen quick styles written to a quick-style file, and, after an upgrade from a version before
// 3.0.3, the removal of that version's sample styles from the quick styles it left behind.
class GalleryStyleManager {
public:
    GalleryStyleManager() = delete;

    // The resource with the sample styles versions before 3.0.3 shipped.
    static constexpr const char* kOldStylesResource = "Old3xStyles";
    // The first version whose stored quick styles hold no old samples.
    static constexpr const char* kFirstVersionWithoutOldStyles = "3.0.3";

    // Once while the editor starts: the removal, when the previous run was of a version before
    // 3.0.3. Nothing records that it ran; the stored version alone decides.
    static void upgradeStyles();
    // Removes the old samples from "GalleryItems4.0" and has every gallery reload.
    static void removeOldStyles();
    // Removes from the data blocks under `key` each block that is, byte for byte, the archive of
    // an old item that some stored item equals (under the stored object's identity). Every other
    // block (also one that does not read) is written back as it was; a key that held nothing ends
    // up holding an empty list.
    static void removeStylesFromGallery(const QList<GalleryItemRef>& oldItems, const QString& key);
    // The old sample styles; none when the resource is missing or unreadable.
    static QList<GalleryItemRef> oldSampleStyles();

    // Lets the user save the items as a quick-style file: no name, no colours, the items that
    // have a dictionary form. Answers the file written; empty when nothing was.
    static QString promptAndExport(const QList<GalleryItemRef>& items);
};
