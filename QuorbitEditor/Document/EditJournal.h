#pragma once

#include <QString>

#include <chrono>

// The edits of an unsaved document made durable soon after they are made, between the whole
// writes of its project (which wait 15 seconds after the first change): its state, written as
// the project without its preview (the background's PNG bytes are kept, so no picture is
// encoded or rendered), to a hidden journal beside the project, ".<project name>.journal". A
// whole write that lands clears the document and the journal goes; a start after a crash
// makes each journal newer than its project the project's contents.
class EditJournal {
public:
    // The snapshot type (ImageDocument::snapshotOfType) of a journal.
    static constexpr const char* kSnapshotType = "com.korvane.vistproj.journal";
    // A journal is written once the edits have paused this long, and never later than
    // kLongestWait after the first edit it holds.
    static constexpr std::chrono::milliseconds kQuietTime{1000};
    static constexpr std::chrono::milliseconds kLongestWait{2000};

    static QString pathFor(const QString& project);
    // The journal of `project` goes, on the document write queue behind the writes already
    // asked for (a journal still on its way lands first).
    static void remove(const QString& project);
    // At start, before any document opens: each journal in `folder` newer than its project (or
    // whose project is missing) and readable as a project becomes the project's contents, written
    // whole; then every journal goes. Answers how many projects took their journal.
    static int recover(const QString& folder);
};
