#pragma once

#include <QString>
#include <QUuid>

#include <memory>

// The description of one capture handed to a share: what the document fills in, what the
// share plug-in reads, and the address the share ended at.
struct KRVSharingCaptureInfo {
    // Names one share while it runs; a cancel or a report finds its share by it.
    QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // The document the capture came from, when the editor shares one; never owned here.
    const void* document = nullptr;
    QString fileURL;  // the file to share
    double width = 0; // the canvas, in points
    double height = 0;
    QString title; // the document's name without its extension
    // After a share: where the capture went (a written file or a web address); empty when
    // the plug-in names none.
    QString uploadURL;
};
using KRVSharingCaptureInfoRef = std::shared_ptr<KRVSharingCaptureInfo>;
