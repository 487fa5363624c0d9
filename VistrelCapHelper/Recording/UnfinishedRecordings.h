#pragma once

#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QString>

// The movies a recording is writing, each with a small marker file beside it: a recording that
// ends the ordinary way (handed over, cancelled) removes its marker, so a marker whose movie is
// still there at a later start is a recording whose recorder or helper was killed. The marker
// holds the recorded rectangle, for the capture the movie becomes.
class UnfinishedRecordings {
public:
    static constexpr const char* kMarkerSuffix = ".recording";

    struct Recording {
        QString moviePath;
        QRectF frame;
        QDateTime started;
    };

    // Marks `moviePath` as being recorded; false when the marker could not be written.
    static bool begin(const QString& moviePath, const QRectF& frame);
    // The recording of `moviePath` ended: its marker goes.
    static void end(const QString& moviePath);
    // The recordings of `folder` whose marker and movie are both there, the oldest first; a
    // marker whose movie has gone is removed.
    static QList<Recording> leftBehind(const QString& folder);
    // Whether `path` holds a movie a player can open: an MPEG-4 file whose top-level boxes
    // begin with its type and hold the movie's header and some media data, as the recorder's
    // fragments leave it after every fragment. Read by box headers only, so the helper loads
    // no codec for it.
    static bool holdsMovie(const QString& path);
};
