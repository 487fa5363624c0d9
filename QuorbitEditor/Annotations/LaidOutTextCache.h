#pragma once

#include "Platform/Graphics/AttributedString.h"

#include <QTextDocument>

#include <memory>

// Laid-out text documents kept between drawing passes, so that redrawing unchanged text (a
// zoom step, a move, an export) neither builds nor lays out its document again.
//
// Each thread keeps its own documents: a laid-out document holds the font engines of the
// thread that laid it out, and Qt's font engines may be neither used from nor freed on another
// thread. So a document is made, read and freed on one thread, and no lock is needed. An entry
// belongs to an owner (one per text object) and a slot (which of the owner's documents it is);
// it is used only while the text, the width and the font settings it was laid out under are
// unchanged, and is made anew otherwise. Changing an object therefore never needs to reach the
// cache, and copies of an object can never show each other's text. Beyond `kMaxEntries`
// documents or `kMaxCharacters` characters on a thread, or twice that on all threads together,
// a thread's least recently used go first.
class LaidOutTextCache {
public:
    static constexpr qsizetype kMaxEntries = 512;
    static constexpr qsizetype kMaxCharacters = qsizetype(1) << 16;
    static constexpr qsizetype kMaxEntriesInAll = 2 * kMaxEntries;
    static constexpr qsizetype kMaxCharactersInAll = 2 * kMaxCharacters;

    // A new owner number: every text object takes its own.
    static quint64 newOwner();
    // The document of `text` at `width` (TextGraphicBase::makeDocument), laid out. It is the
    // caller's to read (measure, draw) on this thread, never to change; it stays valid while
    // the caller holds it.
    static std::shared_ptr<QTextDocument>
    document(quint64 owner, int slot, const Platform::AttributedString& text, double width);

    struct Usage {
        qsizetype entries = 0;
        qsizetype characters = 0;
    };
    // What the calling thread keeps.
    static Usage usageOnThisThread();
    static Usage usageOfAllThreads();
    // Drops what the calling thread keeps.
    static void clearOnThisThread();
};
