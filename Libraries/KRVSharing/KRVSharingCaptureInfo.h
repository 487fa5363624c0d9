#pragma once

#include <QString>

// Stand-in for the maker's sharing framework: the description of one capture handed to a
// share. Only what a document fills in and the share manager reads back.
struct KRVSharingCaptureInfo {
    QString fileURL;  // the file to share
    double width = 0; // the canvas, in points
    double height = 0;
    QString title; // the document's name without its extension
};
